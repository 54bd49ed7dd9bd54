#pragma once

#include <initializer_list>
#include <vector>

namespace game {

// A designer curve: keys of (time, value) with in and out slopes, evaluated by cubic Hermite
// interpolation between neighbouring keys and held flat outside the first and last key. Used by
// the camera's head bob and field-of-view kick.
class KeyframeCurve {
 public:
  struct Key {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
  };

  KeyframeCurve() = default;
  // Keys are sorted by time; keys with equal times keep their given order.
  explicit KeyframeCurve(std::vector<Key> keys);

  // Keys through the given (time, value) points with slopes that make the curve smooth (each
  // slope is that of the line through the neighbouring points; the end slopes are flat).
  static KeyframeCurve Smooth(std::initializer_list<std::pair<float, float>> points);
  // From (t0, v0) to (t1, v1), flat at both ends.
  static KeyframeCurve EaseInOut(float t0, float v0, float t1, float v1);

  float Evaluate(float time) const;

  const std::vector<Key>& keys() const { return keys_; }
  // Time of the last key (0 without keys).
  float duration() const { return keys_.empty() ? 0.0f : keys_.back().time; }

 private:
  std::vector<Key> keys_;
};

}  // namespace game
