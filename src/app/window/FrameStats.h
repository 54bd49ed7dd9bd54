#pragma once

#include <cstddef>
#include <vector>

namespace app {

// Timings of a run of frames (milliseconds) and their summary for the frame-time report.
class FrameStats {
 public:
  void Add(double milliseconds) { samples_.push_back(milliseconds); }
  std::size_t count() const { return samples_.size(); }
  // The middle value (the mean of the two middle ones for an even count); 0 when empty.
  double Median() const;
  // Nearest-rank percentile (0 < p <= 100): the smallest sample with at least p % of the samples
  // at or below it; 0 when empty.
  double Percentile(double p) const;

 private:
  std::vector<double> samples_;
};

}  // namespace app
