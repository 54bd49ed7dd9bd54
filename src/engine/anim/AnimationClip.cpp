/*
 * Stores key-framed curves and poses objects from them. The typed Add functions and FromJson turn
 * their keys into four-float keyframes and pass them through AddCurve, which sorts them and
 * stretches the clip's length. Sample wraps the time, finds the two keys around it in each curve,
 * and writes the blended value to the object at the curve's path. Sampling changes nothing in the
 * clip, so the playing position belongs to the caller.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/ui/Graphic.h"

namespace engine {

namespace {

// Turns typed keys into the common four-float form; pack decides which slot each component takes.
// Sample must read the slots back in the same order.
template <class T, class F>
AnimationCurve MakeCurve(std::string path, AnimProperty property,
                         const std::vector<std::pair<float, T>>& keys, F&& pack) {
  AnimationCurve c;
  c.path = std::move(path);
  c.property = property;
  for (const auto& [t, v] : keys) c.keys.push_back({t, pack(v)});
  return c;
}

std::array<float, 4> Pack(const Vector3& v) {
  return {v.x, v.y, v.z, 0};
}

Vector3 AsVector3(const std::array<float, 4>& a) {
  return {a[0], a[1], a[2]};
}

// Normalized because key values may come straight from JSON and needn't have unit length.
Quaternion AsQuaternion(const std::array<float, 4>& a) {
  return Quaternion(a[0], a[1], a[2], a[3]).normalized();
}

// The number of values a JSON key must have after its time. A new property whose size isn't three
// needs a case here, or FromJson will refuse its keys.
int ValueCount(AnimProperty p) {
  switch (p) {
    case AnimProperty::Active:
      return 1;
    case AnimProperty::LocalRotation:
    case AnimProperty::Color:
      return 4;
    default:
      return 3;
  }
}

}  // namespace

// Can only lengthen the clip, so no key ever falls outside it. With a last key at 2, a call with
// 1.5 does nothing and one with 3 holds the last pose for another second. NaN and infinity are
// ignored.
void AnimationClip::setLength(float seconds) {
  if (std::isfinite(seconds) && seconds > length_) length_ = seconds;
}

AnimationClip& AnimationClip::AddCurve(AnimationCurve curve) {
  // Sample's binary search needs ascending times. The stable sort keeps keys with equal times in
  // the order given, so such a pair makes a jump: the first ends the blend before it and the last
  // starts the one after.
  std::stable_sort(curve.keys.begin(), curve.keys.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  if (!curve.keys.empty()) length_ = std::max(length_, curve.keys.back().time);
  curves_.push_back(std::move(curve));
  return *this;
}

AnimationClip& AnimationClip::AddPositionKeys(std::string path,
                                              const std::vector<std::pair<float, Vector3>>& k) {
  return AddCurve(MakeCurve(std::move(path), AnimProperty::LocalPosition, k, Pack));
}

AnimationClip& AnimationClip::AddRotationKeys(std::string path,
                                              const std::vector<std::pair<float, Quaternion>>& k) {
  return AddCurve(
      MakeCurve(std::move(path), AnimProperty::LocalRotation, k, [](const Quaternion& q) {
        return std::array<float, 4>{q.x, q.y, q.z, q.w};
      }));
}

// Angles are blended per axis as plain numbers, so keys of 0 and 720 make two full turns, where
// rotation keys would see no change at all.
AnimationClip& AnimationClip::AddEulerKeys(std::string path,
                                           const std::vector<std::pair<float, Vector3>>& k) {
  return AddCurve(MakeCurve(std::move(path), AnimProperty::LocalEulerAngles, k, Pack));
}

AnimationClip& AnimationClip::AddScaleKeys(std::string path,
                                           const std::vector<std::pair<float, Vector3>>& k) {
  return AddCurve(MakeCurve(std::move(path), AnimProperty::LocalScale, k, Pack));
}

AnimationClip& AnimationClip::AddActiveKeys(std::string path,
                                            const std::vector<std::pair<float, bool>>& k) {
  return AddCurve(MakeCurve(std::move(path), AnimProperty::Active, k, [](bool b) {
    return std::array<float, 4>{b ? 1.0f : 0.0f, 0, 0, 0};
  }));
}

AnimationClip& AnimationClip::AddColorKeys(std::string path,
                                           const std::vector<std::pair<float, Color>>& k) {
  return AddCurve(MakeCurve(std::move(path), AnimProperty::Color, k, [](const Color& c) {
    return std::array<float, 4>{c.r, c.g, c.b, c.a};
  }));
}

float AnimationClip::WrapTime(float time) const {
  // Also keeps fmod from dividing by zero for an empty clip or one whose only keys are at 0.
  if (length_ <= 0) return 0;
  if (loop) {
    // fmod keeps the sign of the time, hence the shift below. With a length of 2, a time of 5
    // gives 1 and -0.5 gives 1.5. A time of exactly 2 gives 0, so a loop shows its first pose
    // there, not its last.
    float t = std::fmod(time, length_);
    return t < 0 ? t + length_ : t;
  }
  return Mathf::Clamp(time, 0.0f, length_);
}

// Curves are applied in the order they were added, so of two that drive the same property of one
// object the later wins.
void AnimationClip::Sample(GameObject& root, float time) const {
  const float t = WrapTime(time);
  for (const AnimationCurve& c : curves_) {
    if (c.keys.empty()) continue;
    Transform* target = c.path.empty() ? &root.transform() : root.transform().Find(c.path);
    // A path that finds no object is skipped silently, so a clip can be played on a hierarchy that
    // lacks some of its targets.
    if (!target) continue;

    // The segment holding t: keys[i - 1] .. keys[i].
    auto it = std::upper_bound(c.keys.begin(), c.keys.end(), t,
                               [](float v, const Keyframe& k) { return v < k.time; });
    // Before the first key a and b are both the first, and from the last key on both are the last,
    // which holds the end values.
    const Keyframe& a = it == c.keys.begin() ? c.keys.front() : *(it - 1);
    const Keyframe& b = it == c.keys.end() ? c.keys.back() : *it;
    float span = b.time - a.time;
    // With keys at 1 and 3, a time of 1.5 gives 0.25. When a and b are the same key the span is 0
    // and the key's own value is used.
    float u = span > 0 ? Mathf::Clamp01((t - a.time) / span) : 1.0f;
    if (c.property == AnimProperty::Active) u = 0;  // stepped
    std::array<float, 4> v{};
    for (int i = 0; i < 4; ++i) v[i] = Mathf::LerpUnclamped(a.value[i], b.value[i], u);

    switch (c.property) {
      case AnimProperty::LocalPosition:
        target->setLocalPosition(AsVector3(v));
        break;
      case AnimProperty::LocalScale:
        target->setLocalScale(AsVector3(v));
        break;
      case AnimProperty::LocalEulerAngles:
        target->setLocalEulerAngles(AsVector3(v));
        break;
      case AnimProperty::LocalRotation:
        // Works from the keys themselves: the component-wise blend in v isn't a proper rotation
        // between them.
        target->setLocalRotation(
            Quaternion::Slerp(AsQuaternion(a.value), AsQuaternion(b.value), u));
        break;
      case AnimProperty::Active:
        target->gameObject().SetActive(a.value[0] >= 0.5f);
        break;
      case AnimProperty::Color:
        // A target without a Graphic is left alone.
        if (auto* g = target->gameObject().GetComponent<Graphic>())
          g->color = {v[0], v[1], v[2], v[3]};
        break;
    }
  }
}

// Stops at the first mistake, logs it with the clip's name and returns null, so a caller never
// gets a half-read clip.
std::shared_ptr<AnimationClip> AnimationClip::FromJson(std::string name, std::string_view text,
                                                       Log& log) {
  // With exceptions turned off, broken JSON comes back as a discarded value, which is checked
  // next.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    log.Error("Animation clip " + name + ": not a JSON object");
    return nullptr;
  }
  auto clip = Create(name);
  auto fail = [&](const std::string& why) {
    log.Error("Animation clip " + name + ": " + why);
    return nullptr;
  };
  clip->loop = j.value("loop", false);
  static const std::pair<const char*, AnimProperty> kProps[] = {
      {"position", AnimProperty::LocalPosition}, {"rotation", AnimProperty::LocalRotation},
      {"euler", AnimProperty::LocalEulerAngles}, {"scale", AnimProperty::LocalScale},
      {"active", AnimProperty::Active},          {"color", AnimProperty::Color}};
  // A clip without "curves" is valid and simply poses nothing.
  const nlohmann::json curves = j.value("curves", nlohmann::json::array());
  if (!curves.is_array()) return fail("\"curves\" must be a list");
  for (const auto& cj : curves) {
    if (!cj.is_object()) return fail("a curve must be an object");
    AnimationCurve curve;
    curve.path = cj.value("path", "");
    std::string prop = cj.value("property", "");
    auto found = std::find_if(std::begin(kProps), std::end(kProps),
                              [&](const auto& p) { return prop == p.first; });
    if (found == std::end(kProps)) return fail("unknown property \"" + prop + "\"");
    curve.property = found->second;
    const int n = ValueCount(curve.property);
    const nlohmann::json keys = cj.value("keys", nlohmann::json::array());
    if (!keys.is_array() || keys.empty()) return fail("curve " + prop + " has no keys");
    for (const auto& kj : keys) {
      // A position key is [t, x, y, z], four entries, while a rotation or color key has five.
      if (!kj.is_array() || static_cast<int>(kj.size()) != n + 1)
        return fail("a " + prop + " key needs a time and " + std::to_string(n) + " values");
      Keyframe k;
      for (int i = 0; i <= n; ++i) {
        if (!kj[static_cast<std::size_t>(i)].is_number()) return fail("key values must be numbers");
        float v = kj[static_cast<std::size_t>(i)].get<float>();
        if (!std::isfinite(v)) return fail("key values must be finite");
        (i == 0 ? k.time : k.value[static_cast<std::size_t>(i - 1)]) = v;
      }
      // Clip time starts at 0, so an earlier key could never be reached.
      if (k.time < 0) return fail("key times must not be negative");
      curve.keys.push_back(k);
    }
    // Keys may be listed in any order in the JSON, since AddCurve sorts them.
    clip->AddCurve(std::move(curve));
  }
  // Read after the curves, but the order doesn't matter: a length shorter than the last key has no
  // effect.
  if (j.contains("length")) {
    if (!j["length"].is_number()) return fail("\"length\" must be a number");
    clip->setLength(j["length"].get<float>());
  }
  return clip;
}

}  // namespace engine
