#include "platform/painting/CoverageCounter.h"

#include <algorithm>
#include <string>
#include <utility>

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
  } else {
    total_ = texture_->texelCount();
    const int remaining = texture_->remaining();
    alphaCount_ = counts_ == Counts::Remaining ? remaining : total_ - remaining;
  }
  JudgeWatches();
}

void CoverageCounter::SetAlphaCount(int value) {
  if (value < 0 || value > total_) {
    log_.Warning("Coverage counter: alpha count " + std::to_string(value) + " is outside 0.." +
                 std::to_string(total_) + "; ignored");
    return;
  }
  alphaCount_ = value;
  if (value == 0 && texture_) texture_->AdvanceStage();
  JudgeWatches();
}

void CoverageCounter::SetCounts(Counts counts) {
  counts_ = counts;
}

int CoverageCounter::WatchBelow(float threshold, bool inverse, ThresholdCallback callback) {
  const int id = nextWatchId_++;
  Watch watch{id, threshold, inverse, false, std::move(callback)};
  watch.below = Below(watch);
  watches_.push_back(watch);
  if (watch.below && watch.callback) watch.callback(true);
  return id;
}

void CoverageCounter::Unwatch(int id) {
  // Marked here and dropped by the next judgement, so a callback can end its own watch while
  // the watches are being walked.
  for (Watch& watch : watches_)
    if (watch.id == id) watch.callback = nullptr;
}

int CoverageCounter::watchCount() const {
  return static_cast<int>(std::count_if(watches_.begin(), watches_.end(),
                                        [](const Watch& w) { return w.callback != nullptr; }));
}

bool CoverageCounter::Below(const Watch& watch) const {
  if (total_ <= 0) return false;
  float r = static_cast<float>(alphaCount_) / static_cast<float>(total_);
  if (watch.inverse) r = 1.0f - r;
  return r < watch.threshold;
}

void CoverageCounter::JudgeWatches() {
  std::erase_if(watches_, [](const Watch& w) { return !w.callback; });
  // By index and id: a callback may add or end watches, or change the counts again (which
  // judges the watches afresh before this walk goes on).
  for (std::size_t i = 0; i < watches_.size(); ++i) {
    const bool below = Below(watches_[i]);
    if (below == watches_[i].below || !watches_[i].callback) continue;
    watches_[i].below = below;
    ThresholdCallback callback = watches_[i].callback;
    callback(below);
  }
}

}  // namespace platform::painting
