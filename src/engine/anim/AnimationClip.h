#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class GameObject;
class Log;

// What a curve drives on its target object.
enum class AnimProperty {
  LocalPosition,     // Vector3
  LocalRotation,     // Quaternion, spherical interpolation
  LocalEulerAngles,  // Vector3 degrees, interpolated as angles (so spins beyond 180 work)
  LocalScale,        // Vector3
  Active,            // bool, stepped: a key holds until the next
  Color,             // the colour of a UI graphic on the target
};

struct Keyframe {
  float time = 0;
  std::array<float, 4> value{};
};

// One animated property of one object, found by `path` below the animator's object ("" is the
// animator's own object, "Turret/Barrel" a grandchild).
struct AnimationCurve {
  std::string path;
  AnimProperty property = AnimProperty::LocalPosition;
  std::vector<Keyframe> keys;  // ascending time
};

// A short key-framed animation. Between keys values are interpolated linearly (rotations
// spherically); before the first key the first value holds, after the last the last.
class AnimationClip {
 public:
  explicit AnimationClip(std::string name = {}) : name_(std::move(name)) {}
  static std::shared_ptr<AnimationClip> Create(std::string name) {
    return std::make_shared<AnimationClip>(std::move(name));
  }

  const std::string& name() const { return name_; }
  // The last key's time unless set longer.
  float length() const { return length_; }
  void setLength(float seconds);
  bool loop = false;

  AnimationClip& AddPositionKeys(std::string path,
                                 const std::vector<std::pair<float, Vector3>>& keys);
  AnimationClip& AddRotationKeys(std::string path,
                                 const std::vector<std::pair<float, Quaternion>>& keys);
  AnimationClip& AddEulerKeys(std::string path, const std::vector<std::pair<float, Vector3>>& keys);
  AnimationClip& AddScaleKeys(std::string path, const std::vector<std::pair<float, Vector3>>& keys);
  AnimationClip& AddActiveKeys(std::string path, const std::vector<std::pair<float, bool>>& keys);
  AnimationClip& AddColorKeys(std::string path, const std::vector<std::pair<float, Color>>& keys);
  // Keys are sorted by time; non-finite keys are dropped by the caller (see FromJson).
  AnimationClip& AddCurve(AnimationCurve curve);
  const std::vector<AnimationCurve>& curves() const { return curves_; }

  // Poses the objects under `root` as at `time` seconds into the clip (wrapped when looping).
  void Sample(GameObject& root, float time) const;
  // The clip time that `time` seconds of playing reach.
  float WrapTime(float time) const;

  // {"length": s, "loop": b, "curves": [{"path": "", "property": "position",
  //   "keys": [[t, x, y, z], ...]}]}; property names: position, rotation (x, y, z, w),
  // euler, scale, active (0/1), color (r, g, b, a). Errors are logged; null on failure.
  static std::shared_ptr<AnimationClip> FromJson(std::string name, std::string_view json, Log& log);

 private:
  std::string name_;
  float length_ = 0;
  std::vector<AnimationCurve> curves_;
};

}  // namespace engine
