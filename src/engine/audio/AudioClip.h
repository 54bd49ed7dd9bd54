#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Log;

// PCM sound: interleaved float samples in -1..1. Immutable once made, so the mixer can read it
// on the audio thread while the game holds it; shared by handle.
class AudioClip {
 public:
  enum class Waveform { Sine, Square, Triangle, Saw };

  static constexpr int kDefaultRate = 44100;
  // WAV files larger than this are refused.
  static constexpr std::size_t kMaxFileBytes = 64u << 20;

  // Channels are clamped to 1..8 and the rate to 1000..192000 Hz; a trailing partial frame is
  // dropped; non-finite samples become 0.
  static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> samples,
                                           int channels = 1, int frequency = kDefaultRate);
  // Generated sounds, with 5 ms fades at both ends so they start and stop without clicks.
  static std::shared_ptr<AudioClip> Tone(std::string name, float hz, float seconds,
                                         float amplitude = 0.5f, Waveform wave = Waveform::Sine,
                                         int frequency = kDefaultRate);
  static std::shared_ptr<AudioClip> Sweep(std::string name, float fromHz, float toHz, float seconds,
                                          float amplitude = 0.5f, int frequency = kDefaultRate);
  // White noise from a fixed seed (the same burst every run), optionally decaying to silence.
  static std::shared_ptr<AudioClip> Noise(std::string name, float seconds, float amplitude = 0.3f,
                                          std::uint32_t seed = 1, bool decay = false,
                                          int frequency = kDefaultRate);
  static std::shared_ptr<AudioClip> Silence(std::string name, float seconds,
                                            int frequency = kDefaultRate);
  // 8/16/24/32-bit integer or 32-bit float PCM WAV; problems are logged and give null.
  static std::shared_ptr<AudioClip> LoadWav(const std::string& path, Log& log);
  static std::shared_ptr<AudioClip> ParseWav(std::string name,
                                             const std::vector<std::uint8_t>& bytes, Log& log);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  std::size_t sampleFrames() const { return samples_.size() / static_cast<std::size_t>(channels_); }
  float length() const {
    return static_cast<float>(sampleFrames()) / static_cast<float>(frequency_);
  }
  const std::vector<float>& samples() const { return samples_; }

  AudioClip(std::string name, std::vector<float> samples, int channels, int frequency);

 private:
  std::string name_;
  std::vector<float> samples_;
  int channels_ = 1;
  int frequency_ = kDefaultRate;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace engine
