/*
 * Builds a WAV image in memory, a 44-byte header followed by little-endian 16-bit samples, and
 * writes it to disk in one go. Write takes its bytes from Encode, so both give the same content.
 */
#include "engine/audio/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/core/Log.h"

namespace engine {

std::vector<std::uint8_t> WavWriter::Encode(const std::vector<float>& interleaved, int channels,
                                            int sampleRate) {
  channels = std::clamp(channels, 1, 8);
  // Whole frames only: 7 stereo samples give 3 frames, and the last sample is dropped.
  const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
  const auto dataBytes =
      static_cast<std::uint32_t>(frames * static_cast<std::size_t>(channels) * 2);
  std::vector<std::uint8_t> b;
  b.reserve(44 + dataBytes);
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own 8 bytes of tag and size, hence 36 rather than 44.
  u32(36 + dataBytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(1);
  u16(static_cast<std::uint32_t>(channels));
  u32(static_cast<std::uint32_t>(sampleRate));
  u32(static_cast<std::uint32_t>(sampleRate * channels * 2));
  u16(static_cast<std::uint32_t>(channels * 2));
  u16(16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  u32(dataBytes);
  for (std::size_t i = 0; i < frames * static_cast<std::size_t>(channels); ++i) {
    // NaN and infinities become silence here, since lround has no meaningful result for them.
    float v = std::isfinite(interleaved[i]) ? std::clamp(interleaved[i], -1.0f, 1.0f) : 0.0f;
    // Scaling by 32767 keeps both ends in range: 1 gives 32767, -1 gives -32767, and 0.5 rounds
    // from 16383.5 to 16384.
    auto s = static_cast<std::int16_t>(std::lround(v * 32767.0f));
    u16(static_cast<std::uint16_t>(s));
  }
  return b;
}

bool WavWriter::Write(const std::string& path, const std::vector<float>& interleaved, int channels,
                      int sampleRate, Log& log) {
  const auto bytes = Encode(interleaved, channels, sampleRate);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out)
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    log.Error("Could not write the sound file " + path);
    return false;
  }
  return true;
}

}  // namespace engine
