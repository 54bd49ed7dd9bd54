#pragma once

#include <string>

namespace app {

// Reads the current GL framebuffer and writes it as a PNG (through the crash-safe writer).
bool WriteScreenshot(const std::string& path, int width, int height, std::string& error);

}  // namespace app
