#pragma once

#include <cstddef>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/InvokeTable.h"
#include "engine/core/Routine.h"

namespace engine {

class Collider;
class ControllerColliderHit;

// A component with an enabled flag and lifecycle calls. See docs/engine.md for the frame order.
class Behaviour : public Component {
 public:
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  // Schedules one of this type's registered operations by name, `seconds` of game time from now.
  void Invoke(std::string_view name, double seconds);
  virtual const InvokeTable& invokeTable() const;

  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(RoutineHandle handle);
  void StopAllCoroutines();

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The base versions of the three per-frame calls tell the engine that the behaviour's type has
  // none of its own, and the frame stops calling them: most behaviours have one of the three or
  // none.
  virtual void Update();
  virtual void FixedUpdate();
  virtual void LateUpdate();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnParticleCollision(GameObject& /*other*/) {}
  virtual void OnControllerColliderHit(const ControllerColliderHit& /*hit*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

  // Lifecycle state, read by the engine.
  bool awoken() const { return awoken_; }
  bool started() const { return started_; }

 private:
  friend class Engine;
  friend class GameObject;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableSent_ = false;  // OnEnable delivered and not yet matched by OnDisable
  // Mirror of the object's state kept by GameObject and Engine: active in the hierarchy and not
  // being destroyed.
  bool ownerLive_ = false;
  // Position in the engine's behaviour list (kNotListed before it joins and after it leaves).
  static constexpr std::size_t kNotListed = ~std::size_t{0};
  std::size_t listIndex_ = kNotListed;
};

}  // namespace engine
