#pragma once

namespace engine {

class Engine;

// An engine service with hooks into the frame (physics, UI events, animation, particles, audio).
// Created on first use through Engine::Get<T>() and kept for the engine's life; hooks run in
// creation order.
class Subsystem {
 public:
  explicit Subsystem(Engine& engine) : engine_(engine) {}
  virtual ~Subsystem() = default;
  Subsystem(const Subsystem&) = delete;
  Subsystem& operator=(const Subsystem&) = delete;

  Engine& engine() const { return engine_; }

  // After FixedUpdate of one fixed step: simulate, then raise the step's callbacks.
  virtual void FixedStep(float /*dt*/) {}
  // Frame step 5: input and UI events.
  virtual void ProcessInput() {}
  // Frame step 9, before LateUpdate.
  virtual void Animate(float /*dt*/) {}
  // After the frame's destroys took effect.
  virtual void EndFrame() {}
  // Before a scene's objects are destroyed for a scene load.
  virtual void SceneUnloading() {}

 private:
  Engine& engine_;
};

}  // namespace engine
