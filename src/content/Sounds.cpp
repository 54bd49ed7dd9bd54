#include "content/Sounds.h"

#include <cmath>

#include "engine/audio/AudioClip.h"

namespace content {

namespace {

// A slow four-chord loop for the workshop radio: sine pads, one chord a second.
std::shared_ptr<engine::AudioClip> Music() {
  const int rate = engine::AudioClip::kDefaultRate;
  const float chords[4][3] = {{220.0f, 277.2f, 329.6f},
                              {196.0f, 246.9f, 293.7f},
                              {174.6f, 220.0f, 261.6f},
                              {196.0f, 246.9f, 329.6f}};
  std::vector<float> samples;
  samples.reserve(static_cast<std::size_t>(rate) * 4);
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < rate; ++i) {
      float t = static_cast<float>(i) / static_cast<float>(rate);
      float envelope = std::min(1.0f, t * 8) * std::min(1.0f, (1 - t) * 8);
      float v = 0;
      for (float hz : chords[c]) v += std::sin(2 * 3.14159265f * hz * (static_cast<float>(c) + t));
      samples.push_back(0.06f * envelope * v);
    }
  return engine::AudioClip::Create("Workshop Radio", std::move(samples));
}

}  // namespace

const Sounds& Sounds::Get() {
  static const Sounds sounds = [] {
    Sounds s;
    s.click = engine::AudioClip::Tone("Click", 1200, 0.04f, 0.35f);
    s.music = Music();
    s.taskComplete = engine::AudioClip::Sweep("Task Complete", 520, 1040, 0.35f, 0.4f);
    s.sander = engine::AudioClip::Noise("Sander", 0.6f, 0.18f, 7);
    s.sprayHiss = engine::AudioClip::Noise("Spray", 0.6f, 0.12f, 11);
    s.jump = engine::AudioClip::Sweep("Jump", 300, 500, 0.12f, 0.3f);
    s.land = engine::AudioClip::Noise("Land", 0.12f, 0.35f, 13, true);
    for (std::uint32_t i = 0; i < 4; ++i)
      s.footsteps.push_back(
          engine::AudioClip::Noise("Footstep " + std::to_string(i), 0.09f, 0.25f, 20 + i, true));
    return s;
  }();
  return sounds;
}

}  // namespace content
