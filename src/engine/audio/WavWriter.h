#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Log;

// 16-bit PCM WAV files of float samples (clamped to -1..1, rounded to the nearest step).
class WavWriter {
 public:
  static std::vector<std::uint8_t> Encode(const std::vector<float>& interleaved, int channels,
                                          int sampleRate);
  // False, with an error line, when the file cannot be written.
  static bool Write(const std::string& path, const std::vector<float>& interleaved, int channels,
                    int sampleRate, Log& log);
};

}  // namespace engine
