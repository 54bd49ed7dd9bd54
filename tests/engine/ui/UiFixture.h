#pragma once

#include "engine/core/EngineFixture.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvents.h"

namespace uitest {

// A 1280x720 screen with one canvas authored at that resolution (scale 1), so canvas units are
// pixels unless a test changes the screen.
class UiTest : public enginetest::EngineTest {
 protected:
  UiTest() {
    engine_.SetScreenSize(1280, 720);
    canvasObject = engine_.CreateGameObject("Canvas");
    canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->referenceResolution = {1280, 720};
  }

  // A rectangle centred on `centre` (canvas units from the lower-left) under `parent`.
  engine::RectTransform* MakeRect(const std::string& name, engine::GameObject* parent,
                                  engine::Vector2 centre, engine::Vector2 size) {
    engine::GameObject* o = engine_.CreateGameObject(name, &parent->transform());
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->Set({0, 0}, {0, 0}, {0.5f, 0.5f}, centre, size);
    return rt;
  }
  engine::Image* Panel(const std::string& name, engine::GameObject* parent, engine::Vector2 centre,
                       engine::Vector2 size) {
    return MakeRect(name, parent, centre, size)->gameObject().AddComponent<engine::Image>();
  }
  // An image with a button whose clicks are counted.
  engine::Button* CountingButton(const std::string& name, engine::GameObject* parent,
                                 engine::Vector2 centre, int& clicks) {
    engine::Image* face = Panel(name, parent, centre, {200, 80});
    auto* b = face->gameObject().AddComponent<engine::Button>();
    b->targetGraphic = face;
    b->onClick.AddListener([&clicks] { ++clicks; });
    return b;
  }
  // A tap takes two frames: the press, then the release with its click.
  void TapAndRun(engine::Vector2 p) {
    ui().Tap(p);
    engine_.Run(2);
  }
  engine::UIEvents& ui() { return engine_.Get<engine::UIEvents>(); }

  engine::GameObject* canvasObject = nullptr;
  engine::Canvas* canvas = nullptr;
};

}  // namespace uitest
