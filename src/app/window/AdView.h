#pragma once

#include <map>

#include "app/window/AdLayout.h"
#include "app/window/SdlInput.h"
#include "engine/input/KeyCode.h"

namespace engine {
class Engine;
}

namespace app {

class UiRenderer;

// The simulated ads as the person at the window sees them: banner strips, the full-screen
// interstitial and rewarded overlays with their countdown and buttons, and the consent form.
// It reads the SDK simulators' screen state each frame and hands presses back to them as the
// user's actions. With real SDK bindings there are no simulators and nothing is drawn.
class AdView {
 public:
  // Reads what is on screen now. When a modal overlay comes up, the game's held fingers are
  // cancelled: the overlay takes the pointer, as a native ad view does on a phone.
  void Update(engine::Engine& engine, int width, int height);
  // Adds the ads' quads to the UI renderer's batch; the caller flushes it.
  void Draw(UiRenderer& ui) const;

  // A pointer event in screen pixels; true when the ads took it (the game must not see it).
  // A press that starts on an ad keeps its finger until release; the release acts when it ends
  // on what was pressed.
  bool Pointer(engine::Engine& engine, const PointerEvent& event);
  // Keys while a modal is up go nowhere else; Escape is the phone's back button and closes an
  // overlay that may be closed.
  bool Key(engine::Engine& engine, engine::KeyCode key);

  const AdLayout& layout() const { return layout_; }
  // Performs a press's meaning on the simulators; false when it did nothing.
  static bool Act(engine::Engine& engine, const AdHit& hit);

 private:
  AdLayout layout_;
  std::map<int, AdHit> pressed_;  // fingers pressed on an ad, and what they pressed
};

}  // namespace app
