#include "app/lib/DemoScene.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"

namespace app {

namespace {

class Turntable : public engine::Behaviour {
 public:
  void Start() override { StartCoroutine(Report()); }
  void Update() override { transform().Rotate({0, 30.0f * engine().time().deltaTime, 0}); }

 private:
  engine::Routine Report() {
    for (;;) {
      co_await engine::WaitSeconds{1.0};
      engine().log().Info("Turntable heading " +
                          std::to_string(static_cast<int>(transform().eulerAngles().y)));
    }
  }
};

engine::GameObject* Shape(engine::Engine& e, const char* name, engine::MeshPtr mesh,
                          engine::Color color, engine::Vector3 pos, engine::Transform* parent) {
  auto* go = e.CreateGameObject(name, parent);
  go->transform().setLocalPosition(pos);
  go->AddComponent<engine::MeshRenderer>(std::move(mesh), engine::Material::Create(name, color));
  return go;
}

}  // namespace

void RegisterDemoScene(engine::Engine& engine) {
  engine.RegisterScene(0, "Demo", [](engine::Engine& e) {
    Shape(e, "Floor", engine::Mesh::Plane(30, 30), {0.35f, 0.36f, 0.38f}, {}, nullptr);
    auto* table = e.CreateGameObject("Turntable");
    table->AddComponent<Turntable>();
    engine::Color olive{0.33f, 0.38f, 0.22f};
    Shape(e, "Hull", engine::Mesh::Box({3, 1, 5}), olive, {0, 0.9f, 0}, &table->transform());
    Shape(e, "Turret", engine::Mesh::Cylinder(2, 0.8f), olive, {0, 1.8f, -0.3f},
          &table->transform());
    auto* barrel = Shape(e, "Barrel", engine::Mesh::Cylinder(0.25f, 3), {0.25f, 0.28f, 0.18f},
                         {0, 1.9f, 1.8f}, &table->transform());
    barrel->transform().setLocalEulerAngles({90, 0, 0});
    for (int side : {-1, 1})
      Shape(e, "Track", engine::Mesh::Box({0.7f, 0.8f, 5.4f}), {0.12f, 0.12f, 0.12f},
            {1.7f * static_cast<float>(side), 0.4f, 0}, &table->transform());
    auto* cam = e.CreateGameObject("Main Camera");
    cam->setTag(engine::Camera::kMainCameraTag);
    cam->AddComponent<engine::Camera>();
    cam->transform().setPosition({0, 4, -9});
    cam->transform().LookAt({0, 1, 0});
    auto* sun = e.CreateGameObject("Sun");
    sun->AddComponent<engine::Light>();
    sun->transform().setEulerAngles({50, 30, 0});
  });
}

}  // namespace app
