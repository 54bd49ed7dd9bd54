#pragma once

#include <string>
#include <vector>

namespace app {

// The colour buffer being drawn, RGBA8, rows bottom-up as GL reads them (row 0 at the bottom,
// the same frame as the engine's screen points).
std::vector<unsigned char> ReadPixels(int width, int height);

// Reads the current GL framebuffer and writes it as a PNG (through the crash-safe writer).
bool WriteScreenshot(const std::string& path, int width, int height, std::string& error);

}  // namespace app
