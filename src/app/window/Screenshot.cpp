/*
 * Reads the colour buffer back from OpenGL ES and saves it as a PNG. WriteScreenshot takes the
 * bottom-up pixels from ReadPixels, reverses their rows, encodes them into a string in memory and
 * hands that to AtomicFile. Both functions need the GL context current on the calling thread.
 */
#include "app/window/Screenshot.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <vector>

#include "engine/io/AtomicFile.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace app {

std::vector<unsigned char> ReadPixels(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
  // No padding between rows: WriteScreenshot steps through them at exactly width * 4 bytes. The
  // setting stays in the GL context afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

bool WriteScreenshot(const std::string& path, int width, int height, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "empty framebuffer";
    return false;
  }
  std::vector<unsigned char> pixels = ReadPixels(width, height);
  // GL rows are bottom-up; PNG rows top-down.
  std::vector<unsigned char> flipped(pixels.size());
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  // With height 3, output rows 0, 1, 2 come from source rows 2, 1, 0.
  for (int y = 0; y < height; ++y)
    std::copy_n(pixels.data() + static_cast<std::size_t>(height - 1 - y) * row, row,
                flipped.data() + static_cast<std::size_t>(y) * row);
  std::string png;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        // Appends, so the PNG builds up correctly however many pieces the encoder hands over.
        static_cast<std::string*>(ctx)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
      },
      &png, width, height, 4, flipped.data(), static_cast<int>(row));
  if (png.empty()) {
    error = "PNG encoding failed";
    return false;
  }
  return engine::AtomicFile::Write(path, png, &error);
}

}  // namespace app
