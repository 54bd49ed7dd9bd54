/*
 * Owns the SDL window and its GL context from start-up to shutdown. Open must succeed before the
 * other methods are used, since they work on the window it creates. If Open fails halfway, what it
 * has made stays in the members for the destructor to release.
 */
#include "app/window/SdlWindow.h"

namespace app {

SdlWindow::~SdlWindow() {
  // The context goes before its window and SDL itself last; the checks skip whatever Open never
  // reached.
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (initialised_) SDL_Quit();
}

bool SdlWindow::Open(int width, int height, bool hidden, bool vsync, std::string& error) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return false;
  }
  initialised_ = true;
  SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
  // SDL reads these attributes when it creates the window and the context, so they must be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  // A phone holds the game in landscape, either way up; desktop windows ignore the hint.
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (hidden) flags |= SDL_WINDOW_HIDDEN;
  window_ = SDL_CreateWindow("Tankworks", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                             height, flags);
  if (!window_) {
    error = SDL_GetError();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error = SDL_GetError();
    return false;
  }
  // Interval 0 lets Swap return without waiting for the display's refresh.
  SDL_GL_SetSwapInterval(vsync && !hidden ? 1 : 0);
  return true;
}

void SdlWindow::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  // Desktop fullscreen keeps the display's current mode and resizes the window to it, so the
  // drawable size can change here.
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void SdlWindow::DrawableSize(int& width, int& height) const {
  SDL_GL_GetDrawableSize(window_, &width, &height);
}

void SdlWindow::WindowSize(int& width, int& height) const {
  SDL_GetWindowSize(window_, &width, &height);
}

}  // namespace app
