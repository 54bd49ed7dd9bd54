#include "app/window/Crosshair.h"

#include <algorithm>

#include "app/lib/ScreenButtons.h"
#include "app/window/UiRenderer.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"

namespace app {

void DrawCrosshair(UiRenderer& ui, engine::Engine& engine, int width, int height) {
  if (width <= 0 || height <= 0 || !engine::Camera::main(engine)) return;
  const engine::Vector2 centre{static_cast<float>(width) / 2, static_cast<float>(height) / 2};
  if (!OnTheView(engine, centre)) return;
  // Sized to the screen's height so it reads the same on a phone and a desktop monitor.
  const float arm = std::max(6.0f, static_cast<float>(height) * 0.014f);
  const float thick = std::max(2.0f, static_cast<float>(height) * 0.003f);
  const float gap = thick * 1.5f;
  const engine::Color outline{0, 0, 0, 0.6f}, fill{1, 1, 1, 0.9f};
  auto cross = [&](float grow, engine::Color c) {
    const float t = thick / 2 + grow;
    // Four arms around a gap, so the spot aimed at stays visible.
    ui.Rect({centre.x - gap - arm - grow, centre.y - t, arm + 2 * grow, 2 * t}, c);
    ui.Rect({centre.x + gap - grow, centre.y - t, arm + 2 * grow, 2 * t}, c);
    ui.Rect({centre.x - t, centre.y - gap - arm - grow, 2 * t, arm + 2 * grow}, c);
    ui.Rect({centre.x - t, centre.y + gap - grow, 2 * t, arm + 2 * grow}, c);
  };
  cross(1, outline);
  cross(0, fill);
}

}  // namespace app
