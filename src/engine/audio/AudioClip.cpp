/*
 * Makes sound clips from samples, synthesis, WAV bytes or deferred rendering, and reads frames
 * back out for playback. Tone, Sweep, Noise, Silence and ParseWav fill a float vector and pass it
 * to Create, whose constructor cleans it; Rendered and Generated fix the frame count first and
 * keep a callback or generator to supply the frames later. Read serves both kinds, taking frames
 * from the generator or from samples(), which runs the render callback once. Samples are
 * interleaved, so frame f starts at index f * channels.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"

namespace engine {

namespace {

constexpr float kTwoPi = 2.0f * Mathf::PI;

// Treats the vector as mono. Each ramp lasts 1/200 s, or half the clip if that is shorter, so the
// two never overlap: 220 samples at 44100 Hz, but 50 for a clip of 100. The outermost samples
// become exactly 0, and a fade of 0 skips the loop and its division.
void ApplyFades(std::vector<float>& s, int frequency) {
  std::size_t fade = std::min(s.size() / 2, static_cast<std::size_t>(frequency / 200));
  for (std::size_t i = 0; i < fade; ++i) {
    float g = static_cast<float>(i) / static_cast<float>(fade);
    s[i] *= g;
    s[s.size() - 1 - i] *= g;
  }
}

// Lengths are capped at 600 s, and a zero, negative or non-finite length gives an empty clip. Half
// a second at 44100 Hz is 22050 frames.
std::size_t FrameCount(float seconds, int frequency) {
  if (!std::isfinite(seconds) || seconds <= 0) return 0;
  return static_cast<std::size_t>(std::min(seconds, 600.0f) * static_cast<float>(frequency));
}

float Wave(AudioClip::Waveform w, float phase) {  // phase in cycles, 0..1
  switch (w) {
    case AudioClip::Waveform::Sine:
      return std::sin(kTwoPi * phase);
    case AudioClip::Waveform::Square:
      return phase < 0.5f ? 1.0f : -1.0f;
    case AudioClip::Waveform::Triangle:
      // Rises from -1 at phase 0 to 1 at 0.5, then falls back: phase 0.75 gives 3 - 3 = 0.
      return phase < 0.5f ? 4 * phase - 1 : 3 - 4 * phase;
    case AudioClip::Waveform::Saw:
      return 2 * phase - 1;
  }
  return 0;
}

// Puts the bytes together lowest first, so the result depends neither on the machine's byte order
// nor on the alignment of `p`.
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<float> samples, int channels, int frequency)
    : name_(std::move(name)),
      samples_(std::move(samples)),
      channels_(std::clamp(channels, 1, 8)),
      frequency_(std::clamp(frequency, 1000, 192000)) {
  // channels_ is at least 1 after the clamp, so the remainder is defined. Seven stereo samples
  // shrink to six, which makes three frames.
  samples_.resize(samples_.size() - samples_.size() % static_cast<std::size_t>(channels_));
  for (float& v : samples_)
    if (!std::isfinite(v)) v = 0;
  frames_ = samples_.size() / static_cast<std::size_t>(channels_);
}

// Leaves samples_ empty for a callback or generator to supply. The cap is 600 s at the highest
// rate, whatever this clip's own rate is.
AudioClip::AudioClip(std::string name, std::size_t frames, int channels, int frequency)
    : name_(std::move(name)),
      frames_(std::min<std::size_t>(frames, static_cast<std::size_t>(600) * 192000)),
      channels_(std::clamp(channels, 1, 8)),
      frequency_(std::clamp(frequency, 1000, 192000)) {}

std::shared_ptr<AudioClip> AudioClip::Rendered(std::string name, std::size_t frames, int channels,
                                               int frequency, RenderFunction render) {
  // This constructor is private, so make_shared could not reach it.
  std::shared_ptr<AudioClip> clip(new AudioClip(std::move(name), frames, channels, frequency));
  clip->render_ = std::move(render);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Generated(std::string name,
                                                std::shared_ptr<const AudioGenerator> generator,
                                                std::size_t frames, int channels, int frequency) {
  std::shared_ptr<AudioClip> clip(new AudioClip(std::move(name), frames, channels, frequency));
  clip->generator_ = std::move(generator);
  // With nothing to compute frames, the clip becomes empty and Read gives silence.
  if (!clip->generator_) clip->frames_ = 0;
  return clip;
}

// Several threads may ask at once: call_once lets one render while the others wait, and later
// calls go straight to the result. The wait lasts as long as the rendering, so Prepare is there to
// take it early.
const std::vector<float>& AudioClip::samples() const {
  if (render_)
    std::call_once(renderOnce_, [this] {
      samples_.assign(frames_ * static_cast<std::size_t>(channels_), 0.0f);
      render_(samples_, frequency_);
      // The callback gets the vector itself and may resize it; Read relies on the size matching
      // frames_.
      samples_.resize(frames_ * static_cast<std::size_t>(channels_));
      for (float& v : samples_)
        if (!std::isfinite(v)) v = 0;
    });
  return samples_;
}

// A generated clip shares its generator with the copy. Any other clip has its samples copied,
// which renders a deferred clip first, so the copy is a plain sample clip.
std::shared_ptr<AudioClip> AudioClip::WithLoopStart(double seconds) const {
  std::shared_ptr<AudioClip> copy;
  if (generator_) {
    copy = Generated(name_, generator_, frames_, channels_, frequency_);
  } else {
    copy = Create(name_, samples(), channels_, frequency_);
  }
  double frame = std::isfinite(seconds) ? std::max(seconds, 0.0) * frequency_ : 0.0;
  // Staying at or below the last frame keeps the loop at least one frame long, so Wrap never
  // divides by zero.
  copy->loopStart_ =
      frames_ > 0 ? std::min(static_cast<std::size_t>(frame), frames_ - 1) : std::size_t{0};
  return copy;
}

// Frames past the end cycle through [loopStart_, frames_). With 100 frames and a loop start of 40,
// frame 100 maps to 40 and frame 130 to 40 + 90 % 60 = 70.
std::int64_t AudioClip::Wrap(std::int64_t frame) const {
  const auto n = static_cast<std::int64_t>(frames_);
  if (frame < n) return frame;
  const auto start = static_cast<std::int64_t>(loopStart_);
  return start + (frame - start) % (n - start);
}

void AudioClip::Read(std::int64_t first, int count, float* out, bool loop) const {
  if (!out || count <= 0) return;
  const auto cc = static_cast<std::size_t>(channels_);
  // Clearing everything first means the paths below that skip frames or return early leave silence
  // behind.
  std::fill(out, out + static_cast<std::size_t>(count) * cc, 0.0f);
  const auto n = static_cast<std::int64_t>(frames_);
  if (n == 0) return;
  int done = 0;
  while (done < count) {
    std::int64_t frame = first + done;
    // Frames before the start stay silent even in a looping read: from -10, ten frames are skipped
    // and reading goes on at frame 0.
    if (frame < 0) {
      done += static_cast<int>(std::min<std::int64_t>(-frame, count - done));
      continue;
    }
    if (frame >= n) {
      if (!loop) return;
      frame = Wrap(frame);
    }
    // A run ends at the clip's end or the request's, whichever is nearer. With 100 frames and a
    // loop start of 40, reading 30 from frame 90 copies 10 frames, then 20 from frame 40.
    int run = static_cast<int>(std::min<std::int64_t>(n - frame, count - done));
    float* dst = out + static_cast<std::size_t>(done) * cc;
    if (generator_) {
      generator_->Render(frame, run, dst);
    } else {
      const float* src = samples().data() + static_cast<std::size_t>(frame) * cc;
      std::copy(src, src + static_cast<std::size_t>(run) * cc, dst);
    }
    done += run;
  }
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples,
                                             int channels, int frequency) {
  return std::make_shared<AudioClip>(std::move(name), std::move(samples), channels, frequency);
}

std::shared_ptr<AudioClip> AudioClip::Tone(std::string name, float hz, float seconds,
                                           float amplitude, Waveform wave, int frequency) {
  // Clamped before the constructor would do it, since the frame count, phase step and fades all
  // use the rate.
  frequency = std::clamp(frequency, 1000, 192000);
  std::vector<float> s(FrameCount(seconds, frequency));
  // The step is in cycles per sample: 441 Hz at 44100 Hz moves 0.01 each time.
  float phase = 0, step = std::isfinite(hz) ? hz / static_cast<float>(frequency) : 0;
  for (float& v : s) {
    v = amplitude * Wave(wave, phase);
    phase = std::fmod(phase + step, 1.0f);
  }
  ApplyFades(s, frequency);
  return Create(std::move(name), std::move(s), 1, frequency);
}

std::shared_ptr<AudioClip> AudioClip::Sweep(std::string name, float fromHz, float toHz,
                                            float seconds, float amplitude, int frequency) {
  frequency = std::clamp(frequency, 1000, 192000);
  std::vector<float> s(FrameCount(seconds, frequency));
  float phase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    float t = static_cast<float>(i) / static_cast<float>(s.size());
    float hz = Mathf::LerpUnclamped(fromHz, toHz, t);
    s[i] = amplitude * std::sin(kTwoPi * phase);
    // Adding up the phase sample by sample keeps the wave continuous while the frequency changes.
    phase = std::fmod(phase + hz / static_cast<float>(frequency), 1.0f);
  }
  ApplyFades(s, frequency);
  return Create(std::move(name), std::move(s), 1, frequency);
}

std::shared_ptr<AudioClip> AudioClip::Noise(std::string name, float seconds, float amplitude,
                                            std::uint32_t seed, bool decay, int frequency) {
  frequency = std::clamp(frequency, 1000, 192000);
  std::vector<float> s(FrameCount(seconds, frequency));
  // Xorshift never leaves zero, so a zero seed would give a constant instead of noise.
  std::uint32_t x = seed ? seed : 1;
  for (std::size_t i = 0; i < s.size(); ++i) {
    x ^= x << 13;  // xorshift32
    x ^= x >> 17;
    x ^= x << 5;
    // Maps the 32-bit range onto -1..1; 2147483648 lands on 0.
    float white = static_cast<float>(x) / 2147483648.0f - 1.0f;
    float env = decay ? 1.0f - static_cast<float>(i) / static_cast<float>(s.size()) : 1.0f;
    s[i] = amplitude * white * env;
  }
  ApplyFades(s, frequency);
  return Create(std::move(name), std::move(s), 1, frequency);
}

std::shared_ptr<AudioClip> AudioClip::Silence(std::string name, float seconds, int frequency) {
  frequency = std::clamp(frequency, 1000, 192000);
  return Create(std::move(name), std::vector<float>(FrameCount(seconds, frequency)), 1, frequency);
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path, Log& log) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    log.Error("Could not open sound " + path);
    return nullptr;
  }
  in.seekg(0, std::ios::end);
  // tellg gives -1 on failure, which becomes an empty buffer that ParseWav refuses for lack of a
  // header.
  auto size = static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0));
  if (size > kMaxFileBytes) {
    log.Error("Sound too large: " + path);
    return nullptr;
  }
  in.seekg(0);
  std::vector<std::uint8_t> bytes(size);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
  // Without a slash, npos + 1 wraps to 0 and the whole path is kept. "sfx/door.open.wav" becomes
  // "door.open".
  std::string name = path.substr(path.find_last_of('/') + 1);
  name = name.substr(0, name.find_last_of('.'));
  return ParseWav(name, bytes, log);
}

std::shared_ptr<AudioClip> AudioClip::ParseWav(std::string name, const std::vector<std::uint8_t>& b,
                                               Log& log) {
  auto fail = [&](const std::string& why) {
    log.Error("Sound " + name + " is not a usable WAV file: " + why);
    return nullptr;
  };
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
      std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return fail("no RIFF/WAVE header");
  int format = 0, channels = 0, rate = 0, bits = 0;
  const std::uint8_t* data = nullptr;
  std::size_t dataSize = 0;
  // Each chunk is a four-byte id, a four-byte size and a body. Unknown chunks are stepped over,
  // and the format is checked only after the loop, so "fmt " and "data" may come in either order.
  for (std::size_t pos = 12; pos + 8 <= b.size();) {
    std::uint32_t chunk = U32(b.data() + pos + 4);
    const std::uint8_t* body = b.data() + pos + 8;
    std::size_t avail = b.size() - pos - 8;
    if (chunk > avail) chunk = static_cast<std::uint32_t>(avail);  // a truncated last chunk
    if (std::memcmp(b.data() + pos, "fmt ", 4) == 0) {
      if (chunk < 16) return fail("short format chunk");
      format = U16(body);
      channels = U16(body + 2);
      rate = static_cast<int>(U32(body + 4));
      bits = U16(body + 14);
      if (format == 0xFFFE && chunk >= 26) format = U16(body + 24);  // extensible
    } else if (std::memcmp(b.data() + pos, "data", 4) == 0) {
      data = body;
      dataSize = chunk;
    }
    // Chunk bodies are padded to an even length: a body of 5 bytes moves on by 14.
    pos += 8 + chunk + (chunk & 1);
  }
  if (!data) return fail("no data chunk");
  if (channels < 1 || channels > 8) return fail("unsupported channel count");
  // A rate too large for int turns negative in the cast above and is refused here as well.
  if (rate < 1000 || rate > 192000) return fail("unsupported sample rate");
  bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  bool flt = format == 3 && bits == 32;
  if (!pcm && !flt) return fail("unsupported sample format");
  const std::size_t bytesPer = static_cast<std::size_t>(bits / 8);
  // The division drops an incomplete last sample, so no read below passes the end of the data.
  std::vector<float> s(dataSize / bytesPer);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::uint8_t* p = data + i * bytesPer;
    if (flt) {
      std::uint32_t u = U32(p);
      float f;
      std::memcpy(&f, &u, 4);
      s[i] = std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
    } else if (bits == 8) {
      // 8-bit samples are unsigned with silence at 128, unlike the signed wider formats: 0 becomes
      // -1 and 192 becomes 0.5.
      s[i] = (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    } else if (bits == 16) {
      s[i] = static_cast<float>(static_cast<std::int16_t>(U16(p))) / 32768.0f;
    } else if (bits == 24) {
      // The three bytes fill the top of the word so that the shift back down carries the sign: FF
      // FF FF becomes -1, not 16777215.
      std::uint32_t u = static_cast<std::uint32_t>(p[0]) << 8 |
                        static_cast<std::uint32_t>(p[1]) << 16 |
                        static_cast<std::uint32_t>(p[2]) << 24;
      std::int32_t v = static_cast<std::int32_t>(u) >> 8;
      s[i] = static_cast<float>(v) / 8388608.0f;
    } else {
      s[i] = static_cast<float>(static_cast<std::int32_t>(U32(p))) / 2147483648.0f;
    }
  }
  return Create(std::move(name), std::move(s), channels, rate);
}

}  // namespace engine
