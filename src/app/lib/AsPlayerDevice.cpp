/*
 * Forwards keys and mouse input to the scenario runner's desktop and advances its engine one frame
 * per call; input is silently dropped while there is no desktop.
 */
#include "app/lib/AsPlayerDevice.h"

#include "app/lib/DesktopEvents.h"
#include "app/lib/ScenarioRunner.h"
#include "engine/core/Engine.h"

namespace app {

engine::Engine* HeadlessDevice::engine() {
  return runner_.engine();
}

void HeadlessDevice::Key(engine::KeyCode key, bool down) {
  if (auto* desktop = runner_.desktop()) desktop->Key(key, down);
}

void HeadlessDevice::Mouse(MouseButton button, bool down, engine::Vector2 at) {
  if (auto* desktop = runner_.desktop()) desktop->Mouse(button, down, at);
}

void HeadlessDevice::MouseMove(engine::Vector2 delta) {
  if (auto* desktop = runner_.desktop()) desktop->MouseMove(delta);
}

// A quit requested during the step still returns true; the next call returns false without
// stepping. The engine is fetched again afterwards because it may be gone.
bool HeadlessDevice::Frame() {
  if (!engine() || engine()->quitRequested()) return false;
  runner_.Frames(1);
  return engine() != nullptr;
}

// Zero also means no engine, not just a game at its start.
double HeadlessDevice::GameTime() {
  return engine() ? engine()->time().time : 0;
}

}  // namespace app
