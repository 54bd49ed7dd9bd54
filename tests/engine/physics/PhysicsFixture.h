/*
 * Test support for physics: helpers build small scenes from real engine components, advance the
 * engine by whole physics steps, and log the callbacks an object receives. A test places objects
 * through the fixture, adds a probe to the one it watches, runs steps, then compares the recorded
 * strings or hit data. The builders return raw pointers to objects created through the engine.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EngineFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace enginetest {

// Records the physics callbacks an object receives as "Enter:other", "Exit:other", "Hit:other".
class ContactProbe : public engine::Behaviour {
 public:
  void OnTriggerEnter(engine::Collider& other) override {
    events.push_back("Enter:" + other.gameObject().name());
  }
  void OnTriggerExit(engine::Collider& other) override {
    events.push_back("Exit:" + other.gameObject().name());
  }
  void OnControllerColliderHit(const engine::ControllerColliderHit& hit) override {
    events.push_back("Hit:" + hit.gameObject->name());
    hits.push_back(hit);
  }
  // Matches the whole string, so "Enter:Box" does not count "Enter:Box2".
  int Count(const std::string& e) const {
    int n = 0;
    for (const auto& x : events) n += x == e;
    return n;
  }
  std::vector<std::string> events;
  // Grows only with "Hit:" entries, in the same order; trigger events in between shift the
  // indices, so hits[i] need not belong to events[i].
  std::vector<engine::ControllerColliderHit> hits;
};

class PhysicsTest : public EngineTest {
 protected:
  engine::PhysicsWorld& physics() { return engine_.Get<engine::PhysicsWorld>(); }

  // Position is the centre: a unit box at z = 5 has its near face at 4.5. Unlike Ball, it gets no
  // Rigidbody.
  engine::GameObject* Box(const std::string& name, engine::Vector3 position,
                          engine::Vector3 size = {1, 1, 1}, bool trigger = false) {
    engine::GameObject* o = engine_.CreateGameObject(name);
    o->transform().setPosition(position);
    auto* box = o->AddComponent<engine::BoxCollider>();
    box->setSize(size);
    box->setIsTrigger(trigger);
    return o;
  }
  // A 40 x 1 x 40 slab whose top face is at y = 0.
  engine::GameObject* Floor(float top = 0) { return Box("Floor", {0, top - 0.5f, 0}, {40, 1, 40}); }
  engine::GameObject* Ball(const std::string& name, engine::Vector3 position, float radius = 0.5f) {
    engine::GameObject* o = engine_.CreateGameObject(name);
    o->transform().setPosition(position);
    o->AddComponent<engine::SphereCollider>()->setRadius(radius);
    o->AddComponent<engine::Rigidbody>();
    return o;
  }
  // A 2 m tall, 0.5 m radius controller whose feet are at `feet`.
  engine::CharacterController* Player(engine::Vector3 feet) {
    engine::GameObject* o = engine_.CreateGameObject("Player");
    o->setTag("Player");
    o->transform().setPosition(feet + engine::Vector3{0, 1, 0});
    auto* cc = o->AddComponent<engine::CharacterController>();
    cc->setRadius(0.5f);
    cc->setHeight(2.0f);
    return cc;
  }
  // Runs half-step frames until exactly n more physics steps have run.
  void Steps(int n) {
    // The small margin absorbs rounding in the summed time, which could otherwise cost an extra
    // step. With n = 0 no frame runs.
    double target = engine_.time().fixedTime + n * engine::Time::kFixedDeltaTime - 1e-6;
    while (engine_.time().fixedTime < target) engine_.Step(engine::Time::kFixedDeltaTime / 2);
  }
  static float Feet(const engine::CharacterController& cc) {
    // Undoes the 1 m lift in Player, so it holds only for a height of 2.
    return cc.transform().position().y - 1.0f;
  }
};

}  // namespace enginetest
