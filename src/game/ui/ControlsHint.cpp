/*
 * Keeps a controls hint in step with the way the player is playing. One optional flag, shared by
 * the whole engine and once set, is settled in EndFrame from that frame's touches and key presses.
 * A hint compares it with the value it last showed and rewrites its label on a difference.
 */
#include "game/ui/ControlsHint.h"

#include <algorithm>
#include <iterator>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "game/localization/LocalizedLabel.h"

namespace game {

namespace {

// The keys the desktop's hint names.
constexpr engine::KeyCode kDesktopKeys[] = {
    engine::KeyCode::W,         engine::KeyCode::A,          engine::KeyCode::S,
    engine::KeyCode::D,         engine::KeyCode::UpArrow,    engine::KeyCode::DownArrow,
    engine::KeyCode::LeftArrow, engine::KeyCode::RightArrow, engine::KeyCode::Space,
    engine::KeyCode::E,         engine::KeyCode::J,          engine::KeyCode::Escape};

}  // namespace

void ControlsInUse::EndFrame() {
  // Until a first value is set, input is ignored and cannot pre-empt the expected controls.
  if (!touchScreen) return;
  const engine::Input& input = engine().Get<engine::Input>();
  const auto& touches = input.touches();
  // The keys and the mouse hold on-screen controls with fingers of their own: only a hand on
  // the screen means a touch screen.
  if (std::any_of(touches.begin(), touches.end(), [](const engine::Touch& t) {
        return engine::Input::IsHandOnScreen(t.fingerId);
      })) {
    // A hand wins over a key pressed in the same frame.
    touchScreen = true;
  } else if (std::any_of(std::begin(kDesktopKeys), std::end(kDesktopKeys),
                         [&input](engine::KeyCode key) { return input.GetKeyDown(key); })) {
    touchScreen = false;
  }
}

void ControlsHint::Start() {
  ControlsInUse& inUse = engine().Get<ControlsInUse>();
  // The first hint may fill the flag; later ones take over what it holds.
  if (!inUse.touchScreen) inUse.touchScreen = touchScreen;
  touchScreen = *inUse.touchScreen;
  Show();
}

void ControlsHint::Update() {
  const std::optional<bool>& inUse = engine().Get<ControlsInUse>().touchScreen;
  if (!inUse || *inUse == touchScreen) return;
  touchScreen = *inUse;
  Show();
}

void ControlsHint::Show() {
  localized_label::Show(GetComponent<engine::TextLabel>(), shownHint());
}

}  // namespace game
