#pragma once

namespace engine {
class Engine;
}

namespace app {

// A small lit scene (floor, a tank shape on a turntable, camera, light) the runners show while
// no game content is registered.
void RegisterDemoScene(engine::Engine& engine);

}  // namespace app
