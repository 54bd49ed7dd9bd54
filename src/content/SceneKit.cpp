/*
 * Each builder makes one object under the given parent, places it in that parent's frame and
 * returns it, so the caller can attach more.
 */
#include "content/SceneKit.h"

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"

namespace content {

engine::GameObject* Prop(engine::Engine& e, const std::string& name, engine::PrimitiveType mesh,
                         engine::Vector3 size, engine::Vector3 position, engine::Color color,
                         engine::Transform* parent, bool solid) {
  engine::GameObject* o = e.CreateGameObject(name, parent);
  o->transform().setLocalPosition(position);
  o->AddComponent<engine::MeshRenderer>(engine::Mesh::Primitive(mesh, size),
                                        engine::Material::Create(name, color));
  // The collider is a box of the full `size` whatever primitive is drawn, so a mesh of another
  // shape still collides at its box's corners.
  if (solid) o->AddComponent<engine::BoxCollider>()->setSize(size);
  return o;
}

engine::GameObject* TriggerZone(engine::Engine& e, const std::string& name, engine::Vector3 size,
                                engine::Vector3 position, engine::Transform* parent) {
  engine::GameObject* o = e.CreateGameObject(name, parent);
  o->transform().setLocalPosition(position);
  auto* box = o->AddComponent<engine::BoxCollider>();
  box->setSize(size);
  // Without this the zone would be an unseen solid box.
  box->setIsTrigger(true);
  return o;
}

}  // namespace content
