#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class Log;

// A sound computed as it is played: any frame on demand, the same frame every time, so voices can
// start, loop and seek anywhere without state of their own. Called from the mixer's thread.
class AudioGenerator {
 public:
  virtual ~AudioGenerator() = default;
  // Writes frames [first, first + count) of the sound, interleaved, into `out`.
  virtual void Render(std::int64_t first, int count, float* out) const = 0;
};

// PCM sound: interleaved float samples in -1..1. Immutable once made, so the mixer can read it
// on the audio thread while the game holds it; shared by handle. A clip may be made three ways:
// from samples, from a render function run the first time its samples are needed (so a game
// that never mixes, headless, never pays for its sound design), or from a generator that
// computes its frames as they play (long music, which would otherwise fill memory).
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
  // `frames` frames that `render` writes into its vector (sized frames x channels, zeros) the
  // first time they are needed; samples are then cleaned as Create does.
  using RenderFunction = std::function<void(std::vector<float>& samples, int frequency)>;
  static std::shared_ptr<AudioClip> Rendered(std::string name, std::size_t frames, int channels,
                                             int frequency, RenderFunction render);
  // A clip of `frames` frames computed by `generator` while it plays.
  static std::shared_ptr<AudioClip> Generated(std::string name,
                                              std::shared_ptr<const AudioGenerator> generator,
                                              std::size_t frames, int channels, int frequency);
  // 8/16/24/32-bit integer or 32-bit float PCM WAV; problems are logged and give null.
  static std::shared_ptr<AudioClip> LoadWav(const std::string& path, Log& log);
  static std::shared_ptr<AudioClip> ParseWav(std::string name,
                                             const std::vector<std::uint8_t>& bytes, Log& log);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  std::size_t sampleFrames() const { return frames_; }
  float length() const {
    return static_cast<float>(sampleFrames()) / static_cast<float>(frequency_);
  }
  // The samples (rendering them first if the clip is rendered on first use); empty for a
  // generated clip, which is read with Read.
  const std::vector<float>& samples() const;
  bool generated() const { return generator_ != nullptr; }

  // Where a loop goes back to: a clip may open with a part heard once (a valve opening before
  // the hiss it lets through). 0 by default; kept below the clip's end.
  std::size_t loopStart() const { return loopStart_; }
  std::shared_ptr<AudioClip> WithLoopStart(double seconds) const;

  // Renders a clip made with Rendered now (the main thread does it before the mixer needs it).
  void Prepare() const { (void)samples(); }
  // Frames [first, first + count), interleaved, into `out`: a looping read wraps to loopStart
  // past the end, otherwise frames outside the clip are silence. Thread-safe.
  void Read(std::int64_t first, int count, float* out, bool loop) const;

  AudioClip(std::string name, std::vector<float> samples, int channels, int frequency);
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

 private:
  AudioClip(std::string name, std::size_t frames, int channels, int frequency);
  std::int64_t Wrap(std::int64_t frame) const;

  std::string name_;
  mutable std::vector<float> samples_;  // written once, under renderOnce_, when rendered lazily
  mutable std::once_flag renderOnce_;
  RenderFunction render_;
  std::shared_ptr<const AudioGenerator> generator_;
  std::size_t frames_ = 0;
  std::size_t loopStart_ = 0;
  int channels_ = 1;
  int frequency_ = kDefaultRate;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace engine
