#include "app/window/AppLifecycle.h"

#include "app/window/SdlAudio.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"

namespace app {

void AppLifecycle::SetPaused(bool paused) {
  // Focus and minimise events come in pairs and repeats; the game hears each change once.
  if (engine_.paused() == paused || engine_.quitRequested()) return;
  engine_.Pause(paused);
  engine_.Get<engine::AudioSystem>().paused = paused;
  audio_.SetPaused(paused);
}

void AppLifecycle::Close() {
  if (!engine_.quitRequested()) engine_.Quit();
}

bool AppLifecycle::inBackground() const {
  return engine_.paused();
}

}  // namespace app
