#pragma once

namespace engine {
class Engine;
}

namespace app {

class UiRenderer;

// A small cross at the screen's centre, where the view ray points, drawn over the UI while the
// workshop's view is what the centre shows (no panel, loading screen or menu over it). Its quads
// join the UI renderer's batch: the caller flushes it.
void DrawCrosshair(UiRenderer& ui, engine::Engine& engine, int width, int height);

}  // namespace app
