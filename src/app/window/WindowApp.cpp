#include "app/window/WindowApp.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/lib/GameSetup.h"
#include "app/lib/HeadlessRunner.h"
#include "app/window/SceneRenderer.h"
#include "app/window/Screenshot.h"
#include "app/window/SdlAudio.h"
#include "app/window/SdlInput.h"
#include "app/window/UiRenderer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"

namespace app {

namespace {

struct SdlWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ~SdlWindow() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

bool OpenWindow(SdlWindow& w, bool hidden, std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (hidden) flags |= SDL_WINDOW_HIDDEN;
  w.window = SDL_CreateWindow("Tankworks", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280,
                              720, flags);
  if (!w.window) {
    error = SDL_GetError();
    return false;
  }
  w.context = SDL_GL_CreateContext(w.window);
  if (!w.context) {
    error = SDL_GetError();
    return false;
  }
  SDL_GL_SetSwapInterval(hidden ? 0 : 1);
  return true;
}

}  // namespace

int RunWindow(const CommandLine& cl) {
  SdlWindow sdl;
  std::string error;
  const bool capture = !cl.screenshotFile.empty();
  if (!OpenWindow(sdl, false, error)) {
    std::fprintf(stderr, "tankworks: no window (%s); running headless\n", error.c_str());
    return RunHeadless(cl);
  }
  engine::EngineOptions options;
  options.dataDir = cl.dataDir;
  options.seed = cl.seed;
  engine::Engine engine(options);
  if (cl.quiet) engine.log().SetEchoLevel(engine::LogLevel::Warning);
  engine.log().Info(std::string("Renderer: ") +
                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  if (!SetUpGame(engine, cl, error)) {
    std::fprintf(stderr, "tankworks: the game cannot start: %s\n", error.c_str());
    return 2;
  }

  SceneRenderer scene;
  UiRenderer ui;
  if (!scene.Init(error) || !ui.Init(error)) {
    std::fprintf(stderr, "tankworks: shader error: %s\n", error.c_str());
    return 1;
  }

  SdlAudio audio;
  if (!capture && !audio.Open(engine.Get<engine::AudioSystem>()))
    engine.log().Warning(std::string("No audio device (") + SDL_GetError() + "); playing silently");

  long framesLeft = cl.frames >= 0 ? cl.frames : (capture ? 30 : -1);
  bool fullscreen = false;
  auto last = std::chrono::steady_clock::now();
  while (!engine.quitRequested() && framesLeft != 0) {
    int width = 0, height = 0, winW = 0, winH = 0;
    SDL_GL_GetDrawableSize(sdl.window, &width, &height);
    SDL_GetWindowSize(sdl.window, &winW, &winH);
    engine.SetScreenSize(width, height);
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      FeedInput(engine, ev, width, height, winW, winH);
      switch (ev.type) {
        case SDL_QUIT:
          engine.Quit();
          break;
        case SDL_WINDOWEVENT:
          if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
              ev.window.event == SDL_WINDOWEVENT_MINIMIZED) {
            if (!engine.paused()) engine.Pause(true);
          } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                     ev.window.event == SDL_WINDOWEVENT_RESTORED) {
            if (engine.paused()) engine.Pause(false);
          }
          break;
        case SDL_KEYDOWN:
          if (ev.key.keysym.sym == SDLK_F11) {
            fullscreen = !fullscreen;
            SDL_SetWindowFullscreen(sdl.window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
          }
          break;
        default:
          break;
      }
    }
    if (engine.quitRequested()) break;
    auto now = std::chrono::steady_clock::now();
    double dt = capture ? 1.0 / 60.0 : std::chrono::duration<double>(now - last).count();
    last = now;
    engine.Step(dt);
    scene.Draw(engine, width, height);
    ui.Draw(engine, width, height);
    if (framesLeft > 0) --framesLeft;
    if (capture && framesLeft == 0) {
      if (!WriteScreenshot(cl.screenshotFile, width, height, error)) {
        std::fprintf(stderr, "tankworks: screenshot failed: %s\n", error.c_str());
        return 1;
      }
      engine.log().Info("Screenshot written to " + cl.screenshotFile);
    }
    SDL_GL_SwapWindow(sdl.window);
  }
  if (!engine.quitRequested()) engine.Quit();
  return 0;
}

}  // namespace app
