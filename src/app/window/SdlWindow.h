#pragma once

#include <SDL.h>

#include <string>

namespace app {

// The SDL window with its OpenGL ES 3.0 context (24-bit depth, 8-bit stencil), landscape
// 1280 x 720 by default and resizable. Closing it shuts SDL down.
class SdlWindow {
 public:
  SdlWindow() = default;
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // False, with SDL's reason, when there is no display or no GLES 3 context. A hidden window
  // still renders (tests); vsync is off for it and for timed runs.
  bool Open(int width, int height, bool hidden, bool vsync, std::string& error);
  void ToggleFullscreen();
  void Swap() { SDL_GL_SwapWindow(window_); }
  // Framebuffer pixels (may differ from window points on high-density screens).
  void DrawableSize(int& width, int& height) const;
  void WindowSize(int& width, int& height) const;
  SDL_Window* window() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool initialised_ = false;
  bool fullscreen_ = false;
};

}  // namespace app
