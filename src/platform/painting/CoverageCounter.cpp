#include "platform/painting/CoverageCounter.h"

#include <string>

namespace platform::painting {

CoverageCounter::CoverageCounter(engine::Log& log, Counts counts) : log_(log), counts_(counts) {}

void CoverageCounter::Link(PaintableTexture* texture) {
  texture_ = texture;
  Publish();
}

void CoverageCounter::Update() {
  Publish();
}

void CoverageCounter::Publish() {
  if (!texture_) {
    alphaCount_ = 0;
    total_ = 0;
    return;
  }
  total_ = texture_->texelCount();
  int remaining = texture_->remaining();
  alphaCount_ = counts_ == Counts::Remaining ? remaining : total_ - remaining;
}

void CoverageCounter::SetAlphaCount(int value) {
  if (value < 0 || value > total_) {
    log_.Warning("Coverage counter: alpha count " + std::to_string(value) + " is outside 0.." +
                 std::to_string(total_) + "; ignored");
    return;
  }
  alphaCount_ = value;
  if (value == 0 && texture_) texture_->AdvanceStage();
}

}  // namespace platform::painting
