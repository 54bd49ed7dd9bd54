/*
 * Builds a small scene in code and registers it with the engine as scene 0. The tank's parts are
 * children of one turntable object, so turning that object carries them all, while the floor,
 * camera, light and canvas stay still. A button on the canvas reaches the turntable through its
 * click listener and reverses the spin. Parents are created before their children, since each
 * child is given its parent's transform on creation.
 */
#include "app/lib/DemoScene.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/text/ArabicFixer.h"

namespace app {

namespace {

// Spins its object and logs the heading once a second. The sign of `speed` is the direction, so
// Reverse changes the way it turns and keeps the rate.
class Turntable : public engine::Behaviour {
 public:
  void Reverse() { speed = -speed; }
  void Start() override { StartCoroutine(Report()); }
  float speed = 30.0f;
  // `speed` is an amount per second; scaling by the frame's time keeps the spin even at any frame
  // rate. At 30, a frame of 0.02 s turns it by 0.6.
  void Update() override { transform().Rotate({0, speed * engine().time().deltaTime, 0}); }

 private:
  // Runs without end, and the wait is what hands control back to the engine on each pass; without
  // it the loop would never return. The wait comes first, so the first line appears a second after
  // Start.
  engine::Routine Report() {
    for (;;) {
      co_await engine::WaitSeconds{1.0};
      engine().log().Info("Turntable heading " +
                          std::to_string(static_cast<int>(transform().eulerAngles().y)));
    }
  }
};

// `pos` is relative to `parent`, or to the scene when that is null. `name` labels both the object
// and its own new material. The object is returned so that the caller can adjust it further, as
// the barrel needs.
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
    // The heights are chosen to meet, with each mesh centred on its position: the hull is 1 high
    // at 0.9 and ends at 1.4, where the turret, 0.8 high at 1.8, begins. The tracks, 0.8 high at
    // 0.4, stand on the floor at 0.
    Shape(e, "Hull", engine::Mesh::Box({3, 1, 5}), olive, {0, 0.9f, 0}, &table->transform());
    Shape(e, "Turret", engine::Mesh::Cylinder(2, 0.8f), olive, {0, 1.8f, -0.3f},
          &table->transform());
    auto* barrel = Shape(e, "Barrel", engine::Mesh::Cylinder(0.25f, 3), {0.25f, 0.28f, 0.18f},
                         {0, 1.9f, 1.8f}, &table->transform());
    // A quarter turn about X lays the upright cylinder along Z, so its length of 3 around 1.8
    // reaches from 0.3 to 3.3.
    barrel->transform().setLocalEulerAngles({90, 0, 0});
    for (int side : {-1, 1})
      Shape(e, "Track", engine::Mesh::Box({0.7f, 0.8f, 5.4f}), {0.12f, 0.12f, 0.12f},
            {1.7f * static_cast<float>(side), 0.4f, 0}, &table->transform());
    auto* cam = e.CreateGameObject("Main Camera");
    cam->setTag(engine::Camera::kMainCameraTag);
    cam->AddComponent<engine::Camera>();
    // The position is set before LookAt, which aims from where the camera stands.
    cam->transform().setPosition({0, 4, -9});
    cam->transform().LookAt({0, 1, 0});
    auto* canvasObject = e.CreateGameObject("Canvas");
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    // The sizes and offsets below are written for a canvas of 1280 by 720.
    canvas->referenceResolution = {1280, 720};
    canvasObject->AddComponent<engine::RectTransform>()->Stretch();
    // The one anchor fills all three leading arguments of Set, so `pos` is an offset from that
    // point of the canvas: {0.5, 1} with {0, -10} hangs the bar 10 below the top centre, and {1,
    // 0} with {-30, 30} sets the button 30 in from the bottom right corner.
    auto rect = [&](const char* name, engine::Vector2 anchor, engine::Vector2 pos,
                    engine::Vector2 size) {
      auto* o = e.CreateGameObject(name, &canvasObject->transform());
      auto* rt = o->AddComponent<engine::RectTransform>();
      rt->Set(anchor, anchor, anchor, pos, size);
      return o;
    };
    auto* bar = rect("Title bar", {0.5f, 1}, {0, -10}, {620, 70});
    bar->AddComponent<engine::Image>()->color = {0, 0, 0, 0.55f};
    auto* title = e.CreateGameObject("Title", &bar->transform());
    title->AddComponent<engine::RectTransform>()->Stretch();
    auto* label = title->AddComponent<engine::Text>();
    label->text = "Tankworks  " +
                  platform::ArabicFixer::Fix(
                      "\u0648\u0631\u0634\u0629 \u0627\u0644\u062f\u0628\u0627\u0628\u0627\u062a");
    label->fontSize = 34;
    label->alignment = engine::TextAnchor::MiddleCenter;
    auto* button = rect("Spin", {1, 0}, {-30, 30}, {220, 80});
    auto* face = button->AddComponent<engine::Image>();
    face->color = {0.85f, 0.55f, 0.1f, 1};
    auto* spin = button->AddComponent<engine::Button>();
    spin->targetGraphic = face;
    auto* caption = e.CreateGameObject("Caption", &button->transform());
    caption->AddComponent<engine::RectTransform>()->Stretch();
    auto* captionText = caption->AddComponent<engine::Text>();
    captionText->text = "Reverse";
    captionText->fontSize = 30;
    captionText->alignment = engine::TextAnchor::MiddleCenter;
    // The caption is stretched over the whole button, so it stays out of raycasts and leaves the
    // pointer to the face beneath.
    captionText->raycastTarget = false;
    // The listener is kept after this function returns, so it captures the Ref by value and tests
    // it on each click in case the turntable is gone.
    engine::Ref<Turntable> turntable(table->GetComponent<Turntable>());
    spin->onClick.AddListener([turntable] {
      if (turntable) turntable->Reverse();
    });
    auto* sun = e.CreateGameObject("Sun");
    sun->AddComponent<engine::Light>();
    sun->transform().setEulerAngles({50, 30, 0});
  });
}

}  // namespace app
