#include "app/window/WindowApp.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>

#include "app/lib/AsPlayer.h"
#include "app/lib/AsPlayerDevice.h"
#include "app/lib/DesktopControls.h"
#include "app/lib/GameSetup.h"
#include "app/lib/HeadlessRunner.h"
#include "app/lib/ScenarioRunner.h"
#include "app/lib/ScenarioScript.h"
#include "app/window/AppLifecycle.h"
#include "app/window/FrameStats.h"
#include "app/window/GameView.h"
#include "app/window/Screenshot.h"
#include "app/window/SdlAudio.h"
#include "app/window/SdlInput.h"
#include "app/window/SdlWindow.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/io/AtomicFile.h"

namespace app {

namespace {

constexpr double kFixedFrame = 1.0 / 60.0;
constexpr long kDefaultShotFrames = 30;
constexpr std::size_t kMaxScriptBytes = 1 << 20;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double ThreadCpuMilliseconds() {
  timespec ts{};
#ifdef __EMSCRIPTEN__
  // A page has no CPU clock (the call fails and leaves zero); its one thread's step is timed by
  // the monotonic clock instead.
  clock_gettime(CLOCK_MONOTONIC, &ts);
#else
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
#endif
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The game the window shows: started plainly, or played up to the end of a scenario first.
struct RunningGame {
  std::unique_ptr<engine::Engine> own;
  std::unique_ptr<ScenarioRunner> runner;
  int scenarioStatus = 0;
  engine::Engine* engine() const { return runner ? runner->engine() : own.get(); }
};

// Returns the process exit code on failure (nothing in `game`), or -1 when the game runs.
int StartGame(const CommandLine& cl, RunningGame& game) {
  std::string error;
  if (cl.mode != CommandLine::Mode::Scenario) {
    engine::EngineOptions options;
    options.dataDir = cl.dataDir;
    options.seed = cl.seed;
    game.own = std::make_unique<engine::Engine>(options);
    if (cl.quiet) game.own->log().SetEchoLevel(engine::LogLevel::Warning);
    if (!SetUpGame(*game.own, cl, error)) {
      std::fprintf(stderr, "tankworks: the game cannot start: %s\n", error.c_str());
      return 2;
    }
    return -1;
  }
  auto text = engine::AtomicFile::Read(cl.scenarioFile, kMaxScriptBytes, &error);
  if (!text) {
    std::fprintf(stderr, "tankworks: cannot read the scenario: %s\n", error.c_str());
    return 2;
  }
  auto script = ScenarioScript::Parse(*text, error);
  if (!script) {
    std::fprintf(stderr, "tankworks: %s: %s\n", cl.scenarioFile.c_str(), error.c_str());
    return 2;
  }
  game.runner = std::make_unique<ScenarioRunner>(cl, std::cout);
  game.runner->KeepGameAfterScript(true);
  game.scenarioStatus = game.runner->Run(*script);
  if (game.scenarioStatus == 2) return 2;
  if (!game.engine()) {
    std::fprintf(stderr, "tankworks: the scenario ended the game; nothing left to draw\n");
    return game.scenarioStatus;
  }
  return -1;
}

struct Frame {
  SdlWindow& window;
  engine::Engine& engine;
  GameView& view;
  AppLifecycle& app;
  DesktopControls& desktop;
  int width = 0, height = 0, windowWidth = 0, windowHeight = 0;
  bool exposed = false;  // the window system lost what was on screen
  // Timed and screenshot runs are not a player's session: focus changes do not pause them.
  bool interactive = true;
};

// The desktop's mouse buttons and movement as the desktop controls play them; true when used.
bool HandleDesktopMouse(Frame& f, const SDL_Event& ev) {
  if (f.view.ads().layout().Modal()) return false;
  float sx =
      f.windowWidth > 0 ? static_cast<float>(f.width) / static_cast<float>(f.windowWidth) : 1.0f;
  float sy =
      f.windowHeight > 0 ? static_cast<float>(f.height) / static_cast<float>(f.windowHeight) : 1.0f;
  using Button = DesktopControls::MouseButton;
  switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (ev.button.which == SDL_TOUCH_MOUSEID) return false;
      if (ev.button.button != SDL_BUTTON_LEFT && ev.button.button != SDL_BUTTON_RIGHT) return false;
      Button b = ev.button.button == SDL_BUTTON_LEFT ? Button::Left : Button::Right;
      engine::Vector2 at{static_cast<float>(ev.button.x) * sx,
                         static_cast<float>(f.height) - static_cast<float>(ev.button.y) * sy};
      bool used =
          ev.type == SDL_MOUSEBUTTONDOWN ? f.desktop.MouseDown(b, at) : f.desktop.MouseUp(b, at);
      // Looking with the mouse has no edge of the screen: the pointer is held while it looks.
      if (b == Button::Right && f.interactive)
        SDL_SetRelativeMouseMode(f.desktop.looking() ? SDL_TRUE : SDL_FALSE);
      return used;
    }
    case SDL_MOUSEMOTION:
      if (ev.motion.which == SDL_TOUCH_MOUSEID) return false;
      f.desktop.MouseMotion(
          {static_cast<float>(ev.motion.xrel) * sx, -static_cast<float>(ev.motion.yrel) * sy});
      // While it looks, the mouse is not also a pointer hovering the screen.
      return f.desktop.looking();
    default:
      return false;
  }
}

void HandleEvent(Frame& f, const SDL_Event& ev) {
  if (HandleDesktopMouse(f, ev)) return;
  if (auto pointer = ToPointerEvent(ev, f.width, f.height, f.windowWidth, f.windowHeight)) {
    if (!f.view.ads().Pointer(f.engine, *pointer)) FeedPointer(f.engine, *pointer);
    return;
  }
  switch (ev.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      f.app.Close();
      return;
    case SDL_APP_WILLENTERBACKGROUND:
      f.app.Background();
      return;
    case SDL_APP_DIDENTERFOREGROUND:
      f.app.Foreground();
      return;
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_EXPOSED) f.exposed = true;
      if (!f.interactive) return;
#ifdef __EMSCRIPTEN__
      // A page is in the background when it is hidden, not when it loses the keyboard focus.
      if (ev.window.event == SDL_WINDOWEVENT_HIDDEN) {
        f.desktop.ReleaseAll();
        f.app.Background();
      } else if (ev.window.event == SDL_WINDOWEVENT_SHOWN) {
        f.app.Foreground();
      }
      return;
#endif
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
          ev.window.event == SDL_WINDOWEVENT_MINIMIZED) {
        f.desktop.ReleaseAll();
        f.app.Background();
      } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                 ev.window.event == SDL_WINDOWEVENT_RESTORED)
        f.app.Foreground();
      return;
    case SDL_KEYDOWN:
      if (ev.key.keysym.sym == SDLK_F11) {
        if (!ev.key.repeat) f.window.ToggleFullscreen();
        return;
      }
      if (f.view.ads().Key(f.engine, ToKeyCode(ev.key.keysym.sym))) return;
      if (!ev.key.repeat) f.desktop.KeyDown(ToKeyCode(ev.key.keysym.sym));
      FeedKeyOrWheel(f.engine, ev);
      return;
    case SDL_KEYUP:
      if (ev.key.keysym.sym == SDLK_F11) return;
      f.desktop.KeyUp(ToKeyCode(ev.key.keysym.sym));
      FeedKeyOrWheel(f.engine, ev);
      return;
    case SDL_MOUSEWHEEL:
      if (!f.view.ads().layout().Modal()) FeedKeyOrWheel(f.engine, ev);
      return;
    default:
      return;
  }
}

// The window played by the as-player bot: its keys and mouse are SDL events pushed into the
// window's own queue, so they take the same path as a person's. Frames are fixed 1/60 s steps;
// the picture is drawn every few frames (the test display renders in software) and written to
// numbered screenshots every `shotEvery` seconds of game time when a screenshot file is given.
using WindowFrame = Frame;

class WindowDevice : public AsPlayerDevice {
 public:
  WindowDevice(WindowFrame& f, const CommandLine& cl) : f_(f), shotFile_(cl.screenshotFile) {}

  engine::Engine* engine() override { return f_.engine.quitRequested() ? nullptr : &f_.engine; }
  void Key(engine::KeyCode key, bool down) override {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.windowID = SDL_GetWindowID(f_.window.window());
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = ToSdlKey(key);
    ev.key.keysym.scancode = SDL_GetScancodeFromKey(ev.key.keysym.sym);
    SDL_PushEvent(&ev);
  }
  void Mouse(MouseButton button, bool down, engine::Vector2 at) override {
    SDL_Event ev{};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.windowID = SDL_GetWindowID(f_.window.window());
    ev.button.which = 0;
    ev.button.button = button == MouseButton::Left ? SDL_BUTTON_LEFT : SDL_BUTTON_RIGHT;
    ev.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.button.clicks = 1;
    ToWindow(at, ev.button.x, ev.button.y);
    mouseX_ = ev.button.x;
    mouseY_ = ev.button.y;
    if (button == MouseButton::Left) left_ = down;
    if (button == MouseButton::Right) right_ = down;
    SDL_PushEvent(&ev);
  }
  void MouseMove(engine::Vector2 delta) override {
    // SDL moves the mouse in whole window pixels: the fractions are carried to the next move.
    restX_ += delta.x / ScaleX();
    restY_ -= delta.y / ScaleY();
    const int dx = static_cast<int>(std::lround(restX_)),
              dy = static_cast<int>(std::lround(restY_));
    if (dx == 0 && dy == 0) return;
    restX_ -= static_cast<float>(dx);
    restY_ -= static_cast<float>(dy);
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.windowID = SDL_GetWindowID(f_.window.window());
    ev.motion.which = 0;
    ev.motion.state = (left_ ? SDL_BUTTON_LMASK : 0u) | (right_ ? SDL_BUTTON_RMASK : 0u);
    mouseX_ += dx;
    mouseY_ += dy;
    ev.motion.x = mouseX_;
    ev.motion.y = mouseY_;
    ev.motion.xrel = dx;
    ev.motion.yrel = dy;
    SDL_PushEvent(&ev);
  }
  bool Frame() override {
    if (f_.engine.quitRequested()) return false;
    f_.window.DrawableSize(f_.width, f_.height);
    f_.window.WindowSize(f_.windowWidth, f_.windowHeight);
    f_.engine.SetScreenSize(f_.width, f_.height);
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) HandleEvent(f_, ev);
    if (f_.engine.quitRequested()) return false;
    f_.engine.Step(kFixedFrame);
    const bool shot = !shotFile_.empty() && f_.engine.time().time >= nextShot_;
    if (++frame_ % kDrawEvery == 0 || shot) {
      f_.view.Draw(f_.engine, f_.width, f_.height);
      if (shot) {
        std::string error, file = ShotName(shots_++);
        if (WriteScreenshot(file, f_.width, f_.height, error))
          f_.engine.log().Info("Screenshot written to " + file);
        nextShot_ += kShotEvery;
      }
      f_.window.Swap();
    }
    return true;
  }
  double GameTime() override { return f_.engine.time().time; }
  bool AdShowing(engine::Vector2& closeAt, bool& canClose) override {
    const auto& overlays = f_.view.ads().layout().overlays();
    canClose = false;
    if (overlays.empty()) return false;
    canClose = overlays.back().canClose;
    closeAt = overlays.back().closeButton.center();
    return true;
  }

 private:
  static constexpr int kDrawEvery = 30;
  static constexpr double kShotEvery = 20;

  float ScaleX() const {
    return f_.windowWidth > 0 ? static_cast<float>(f_.width) / static_cast<float>(f_.windowWidth)
                              : 1.0f;
  }
  float ScaleY() const {
    return f_.windowHeight > 0 ? static_cast<float>(f_.height) / static_cast<float>(f_.windowHeight)
                               : 1.0f;
  }
  void ToWindow(engine::Vector2 at, Sint32& x, Sint32& y) const {
    x = static_cast<Sint32>(std::lround(at.x / ScaleX()));
    y = static_cast<Sint32>(std::lround((static_cast<float>(f_.height) - at.y) / ScaleY()));
  }
  // FILE.png becomes FILE-003.png.
  std::string ShotName(int n) const {
    char number[16];
    std::snprintf(number, sizeof number, "-%03d", n);
    auto dot = shotFile_.rfind('.');
    if (dot == std::string::npos || dot < shotFile_.find_last_of('/') + 1)
      return shotFile_ + number;
    return shotFile_.substr(0, dot) + number + shotFile_.substr(dot);
  }

  WindowFrame& f_;
  std::string shotFile_;
  long frame_ = 0;
  int shots_ = 0;
  double nextShot_ = 0;
  bool left_ = false, right_ = false;
  Sint32 mouseX_ = 0, mouseY_ = 0;
  float restX_ = 0, restY_ = 0;
};

void PrintBench(const FrameStats& frames, const FrameStats& steps, int width, int height,
                int drawCalls) {
  std::printf("Bench: %zu frames at %dx%d on %s\n", frames.count(), width, height,
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  std::printf("Frame time: median %.2f ms, 95th percentile %.2f ms\n", frames.Median(),
              frames.Percentile(95));
  std::printf("Engine step CPU time: median %.2f ms, 95th percentile %.2f ms\n", steps.Median(),
              steps.Percentile(95));
  std::printf("Draw calls in the last frame: %d\n", drawCalls);
  std::fflush(stdout);
}

// Everything a running window holds, and one turn of its loop. On the desktop the loop calls
// Turn() until it says stop; in the browser the page calls it once per animation frame, so
// the session lives on the heap for as long as the page does.
struct WindowSession {
  SdlWindow window;
  RunningGame game;
  GameView view;
  SdlAudio audio;
  std::unique_ptr<AppLifecycle> lifecycle;
  std::unique_ptr<DesktopControls> desktop;
  std::unique_ptr<Frame> f;
  FrameStats frameTimes, stepTimes;
  std::string screenshotFile;
  bool capture = false, bench = false, interactive = true;
  long framesLeft = -1;
  int exitCode = 0;
  Clock::time_point last;

  // Returns the process exit code on failure, or -1 when the session runs.
  int Start(const CommandLine& cl);
  // One frame. False once the session is over; exitCode then holds the result.
  bool Turn();
  void Finish();
};

int WindowSession::Start(const CommandLine& cl) {
  screenshotFile = cl.screenshotFile;
  // The as-player bot's screenshots are taken along its play, not at the end.
  capture = !screenshotFile.empty() && !cl.asPlayer;
  bench = cl.benchFrames > 0;
  interactive = !capture && !bench && !cl.asPlayer;
  std::string error;
  if (!window.Open(cl.windowWidth, cl.windowHeight, false, interactive, error)) {
    // A picture or a timing cannot be had without a window; playing can.
    if (!interactive) {
      std::fprintf(stderr, "tankworks: no window for %s (%s)\n",
                   cl.asPlayer ? "--as-player"
                   : capture   ? "--screenshot"
                               : "--bench-frames",
                   error.c_str());
      return 1;
    }
    std::fprintf(stderr, "tankworks: no window (%s); running headless\n", error.c_str());
    return RunHeadless(cl);
  }
  if (int failed = StartGame(cl, game); failed >= 0) return failed;
  engine::Engine& engine = *game.engine();
  engine.log().Info(std::string("Renderer: ") +
                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

  if (!view.Init(error)) {
    std::fprintf(stderr, "tankworks: the window cannot draw: %s\n", error.c_str());
    return 1;
  }
  if (interactive && !audio.Open(engine.Get<engine::AudioSystem>()))
    engine.log().Warning(std::string("No audio device (") + SDL_GetError() + "); playing silently");

  framesLeft = bench     ? cl.benchFrames
               : capture ? std::max(1L, cl.frames >= 0 ? cl.frames : kDefaultShotFrames)
                         : (cl.frames >= 0 ? cl.frames : -1);
  lifecycle = std::make_unique<AppLifecycle>(engine, audio);
  desktop = std::make_unique<DesktopControls>(engine);
  f = std::make_unique<Frame>(Frame{window, engine, view, *lifecycle, *desktop});
  f->interactive = interactive;
#ifdef __EMSCRIPTEN__
  // A hidden page may be closed before its next frame: the game goes to the background (and
  // saves) inside the browser's visibility event, not a frame later.
  SDL_AddEventWatch(
      [](void* s, SDL_Event* ev) {
        auto* session = static_cast<WindowSession*>(s);
        if (session->interactive && ev->type == SDL_WINDOWEVENT &&
            ev->window.event == SDL_WINDOWEVENT_HIDDEN)
          session->lifecycle->Background();
        return 0;
      },
      this);
#endif
  exitCode = game.scenarioStatus;
  last = Clock::now();
  return -1;
}

bool WindowSession::Turn() {
  engine::Engine& engine = *game.engine();
  if (engine.quitRequested() || framesLeft == 0) return false;
  const auto frameStart = Clock::now();
  window.DrawableSize(f->width, f->height);
  window.WindowSize(f->windowWidth, f->windowHeight);
  engine.SetScreenSize(f->width, f->height);
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) HandleEvent(*f, ev);
  if (engine.quitRequested()) return false;
  if (interactive && lifecycle->inBackground()) {
    // In the background a phone runs no frames; wait for the window to come back, showing
    // the last frame again when the window system asks for it.
    if (f->exposed) {
      view.Draw(engine, f->width, f->height);
      window.Swap();
      f->exposed = false;
    }
#ifndef __EMSCRIPTEN__
    SDL_WaitEventTimeout(nullptr, 250);
#endif
    last = Clock::now();
    return true;
  }
  const auto now = Clock::now();
  const double dt = interactive ? std::chrono::duration<double>(now - last).count() : kFixedFrame;
  last = now;
  const double cpuBefore = ThreadCpuMilliseconds();
  engine.Step(dt);
  stepTimes.Add(ThreadCpuMilliseconds() - cpuBefore);
  view.Draw(engine, f->width, f->height);
  if (framesLeft > 0) --framesLeft;
  if (capture && framesLeft == 0) {
    std::string error;
    if (!WriteScreenshot(screenshotFile, f->width, f->height, error)) {
      std::fprintf(stderr, "tankworks: screenshot failed: %s\n", error.c_str());
      engine.Quit();
      exitCode = 1;
      return false;
    }
    engine.log().Info("Screenshot written to " + screenshotFile);
  }
  window.Swap();
  // A timed frame counts until the picture is really done, not just queued.
  if (bench) {
#ifdef __EMSCRIPTEN__
    // WebGL's finish does not wait for the drawing; reading a pixel back does.
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
#else
    glFinish();
#endif
  }
  frameTimes.Add(Milliseconds(Clock::now() - frameStart));
  return true;
}

void WindowSession::Finish() {
  engine::Engine& engine = *game.engine();
  if (bench) PrintBench(frameTimes, stepTimes, f->width, f->height, view.scene().drawCalls());
  if (!engine.quitRequested()) engine.Quit();
}

}  // namespace

int RunWindow(const CommandLine& cl, const std::function<void(engine::Engine&)>& started) {
  auto session = std::make_unique<WindowSession>();
  if (int failed = session->Start(cl); failed >= 0) return failed;
  if (started) started(*session->game.engine());
#ifdef __EMSCRIPTEN__
  // The browser owns the loop: it calls one turn per animation frame, and the page (not this
  // function) ends. The session is handed over and never freed.
  emscripten_set_main_loop_arg(
      [](void* s) {
        auto* running = static_cast<WindowSession*>(s);
        if (!running->Turn()) {
          running->Finish();
          emscripten_cancel_main_loop();
          return;
        }
        // Turns so far, for the page (its first-frame time and its test).
        EM_ASM({ Module.twFrames = (Module.twFrames || 0) + 1; });
      },
      session.release(), 0, false);
  return 0;
#else
  if (cl.asPlayer) {
    WindowDevice device(*session->f, cl);
    const int status = PlayAsPlayer(device, cl.orders, std::cout);
    session->Finish();
    return status;
  }
  while (session->Turn()) {
  }
  session->Finish();
  return session->exitCode;
#endif
}

}  // namespace app
