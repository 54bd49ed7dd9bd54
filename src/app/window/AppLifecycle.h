#pragma once

namespace engine {
class Engine;
}

namespace app {

class SdlAudio;

// What the window does when it loses focus or is minimised, comes back, or is closed: the same
// as a phone sending the app to the background, bringing it back, or ending it. The game hears
// pause(true/false) or quit (the engine flushes the stored settings and the game saves), and the
// sound stops at once and later goes on from where it was.
class AppLifecycle {
 public:
  AppLifecycle(engine::Engine& engine, SdlAudio& audio) : engine_(engine), audio_(audio) {}

  void Background() { SetPaused(true); }
  void Foreground() { SetPaused(false); }
  void Close();
  bool inBackground() const;

 private:
  void SetPaused(bool paused);
  engine::Engine& engine_;
  SdlAudio& audio_;
};

}  // namespace app
