/*
 * Builds curves from keys and evaluates them. The constructor sorts the keys by time, and Evaluate
 * depends on that order for its binary search and for holding the end values.
 */
#include "game/player/KeyframeCurve.h"

#include <algorithm>
#include <cmath>

namespace game {

KeyframeCurve::KeyframeCurve(std::vector<Key> keys) : keys_(std::move(keys)) {
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const Key& a, const Key& b) { return a.time < b.time; });
}

KeyframeCurve KeyframeCurve::Smooth(std::initializer_list<std::pair<float, float>> points) {
  std::vector<Key> keys;
  for (const auto& [t, v] : points) keys.push_back({t, v, 0, 0});
  // Slopes are taken from neighbours by index, so the points must be in time order before the
  // loop.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const Key& a, const Key& b) { return a.time < b.time; });
  for (std::size_t i = 1; i + 1 < keys.size(); ++i) {
    float dt = keys[i + 1].time - keys[i - 1].time;
    // For points (0, 0), (1, 3) and (2, 4) the middle slope is (4 - 0) / (2 - 0) = 2. Neighbours
    // at the same time get slope 0 instead of a division by zero.
    float slope = dt > 0 ? (keys[i + 1].value - keys[i - 1].value) / dt : 0.0f;
    keys[i].inTangent = keys[i].outTangent = slope;
  }
  return KeyframeCurve(std::move(keys));
}

KeyframeCurve KeyframeCurve::EaseInOut(float t0, float v0, float t1, float v1) {
  return KeyframeCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

float KeyframeCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0.0f;
  // NaN and both infinities give the first key's value.
  if (!std::isfinite(time) || time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // The two checks above leave a time strictly between the first and last key, so a key exists on
  // both sides.
  auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                               [](float t, const Key& k) { return t < k.time; });
  const Key& b = *next;
  const Key& a = *(next - 1);
  float span = b.time - a.time;
  if (span <= 0) return b.value;
  float s = (time - a.time) / span;
  float s2 = s * s;
  float s3 = s2 * s;
  float h00 = 2 * s3 - 3 * s2 + 1;
  float h10 = s3 - 2 * s2 + s;
  float h01 = -2 * s3 + 3 * s2;
  float h11 = s3 - s2;
  // Slopes are per unit of time while s runs from 0 to 1, hence the factor span. EaseInOut(0, 0,
  // 1, 1) at 0.25 gives 0.15625.
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

}  // namespace game
