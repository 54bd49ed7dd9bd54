#include "content/Sounds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Biquad.h"
#include "engine/audio/Sequencer.h"
#include "engine/audio/SprayContactSound.h"
#include "engine/core/Engine.h"
#include "engine/fx/ParticleSystem.h"
#include "game/shell/GamePlaySound.h"

using game::GamePlaySound;

namespace content {

namespace {

using engine::AudioClip;
using engine::Biquad;
using engine::WhiteNoise;
using Samples = std::vector<float>;

constexpr int kRate = AudioClip::kDefaultRate;

// Source volumes of the mix (the clips themselves are made at a common level: loops by their
// RMS, short sounds by their peak).
constexpr float kMusicVolume = 0.3f;
constexpr float kSanderVolume = 0.8f;
constexpr float kContactVolume = 0.7f;
constexpr float kSprayVolume = 0.8f;
constexpr double kTwoPi = 2 * std::numbers::pi;

std::size_t Frames(double seconds) {
  return static_cast<std::size_t>(seconds * kRate);
}

double Seconds(std::size_t frame) {
  return static_cast<double>(frame) / kRate;
}

// A mono clip of `seconds`, drawn by `draw` the first time it is needed.
Sounds::Clip Rendered(std::string name, double seconds, std::function<void(Samples&)> draw) {
  return AudioClip::Rendered(std::move(name), Frames(seconds), 1, kRate,
                             [draw = std::move(draw)](Samples& s, int) { draw(s); });
}

void Normalise(Samples& s, float peak) {
  float top = 0;
  for (float v : s) top = std::max(top, std::fabs(v));
  if (top > 0)
    for (float& v : s) v *= peak / top;
}

// Scales `s` to an RMS of `rms`, or less where that would put a peak over `maxPeak`.
void NormaliseRms(Samples& s, float rms, float maxPeak = 0.9f) {
  double sum = 0;
  float peak = 0;
  for (float v : s) {
    sum += static_cast<double>(v) * v;
    peak = std::max(peak, std::fabs(v));
  }
  const double now = s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
  if (now <= 0) return;
  const double gain = std::min(rms / now, static_cast<double>(maxPeak) / peak);
  for (float& v : s) v = static_cast<float>(v * gain);
}

// Short fades at both ends, so a clip starts and stops without a click.
void Fade(Samples& s, double in = 0.002, double out = 0.01) {
  const std::size_t a = std::min(Frames(in), s.size() / 2), b = std::min(Frames(out), s.size() / 2);
  for (std::size_t i = 0; i < a; ++i) s[i] *= static_cast<float>(i) / static_cast<float>(a);
  for (std::size_t i = 0; i < b; ++i)
    s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(b);
}

// Makes `s` loop without a seam: it is drawn `overlap` longer than it will be, and the extra tail
// is crossfaded (equal power) into the head.
void FoldLoop(Samples& s, std::size_t frames) {
  const std::size_t overlap = s.size() - frames;
  for (std::size_t i = 0; i < overlap; ++i) {
    const double x = (static_cast<double>(i) + 0.5) / static_cast<double>(overlap);
    const auto in = static_cast<float>(std::sin(x * std::numbers::pi / 2));
    const auto out = static_cast<float>(std::cos(x * std::numbers::pi / 2));
    s[i] = s[i] * in + s[frames + i] * out;
  }
  s.resize(frames);
}

// A damped sine added at `at` seconds: the ring of a struck piece of metal or plastic.
void Ring(Samples& s, double at, double hz, double amplitude, double tau) {
  const std::size_t start = Frames(at);
  const std::size_t end = std::min(s.size(), start + Frames(tau * 7));
  for (std::size_t i = start; i < end; ++i) {
    const double t = Seconds(i - start);
    s[i] += static_cast<float>(amplitude * std::exp(-t / tau) * std::sin(kTwoPi * hz * t));
  }
}

// A burst of filtered noise with an instant attack and an exponential decay.
void Burst(Samples& s, double at, double tau, double amplitude, Biquad filter, std::uint32_t seed,
           double attack = 0.0005) {
  WhiteNoise noise(seed);
  const std::size_t start = Frames(at);
  const std::size_t end = std::min(s.size(), start + Frames(tau * 7 + attack));
  for (std::size_t i = start; i < end; ++i) {
    const double t = Seconds(i - start);
    const double env = std::min(1.0, t / attack) * std::exp(-t / tau);
    s[i] += static_cast<float>(amplitude * env * filter.Process(noise.Next()));
  }
}

// --- interface ---

Sounds::Clip Click() {
  return Rendered("Click", 0.06, [](Samples& s) {
    // The key going down: a bright tick and the key's plastic body; coming up, a softer tick.
    Burst(s, 0.0, 0.0012, 0.9, Biquad::BandPass(kRate, 4200, 1.2), 3);
    Ring(s, 0.0, 1850, 0.35, 0.006);
    Ring(s, 0.0, 3100, 0.2, 0.004);
    Burst(s, 0.021, 0.001, 0.45, Biquad::BandPass(kRate, 5200, 1.2), 4);
    Ring(s, 0.021, 2300, 0.15, 0.004);
    Normalise(s, 0.5f);
    Fade(s, 0.0002, 0.005);
  });
}

Sounds::Clip TaskComplete() {
  return Rendered("Task Complete", 1.3, [](Samples& s) {
    // Two marimba bars a fifth apart: a fundamental and the bar's high overtone near 4 x.
    const double notes[][2] = {{0.0, 659.25}, {0.13, 987.77}};
    for (const auto& [at, hz] : notes) {
      Ring(s, at, hz, 0.8, 0.35);
      Ring(s, at, hz * 3.93, 0.18, 0.05);
      Ring(s, at, hz * 2.0, 0.08, 0.15);
      Burst(s, at, 0.002, 0.15, Biquad::LowPass(kRate, 2500), 31);
    }
    Normalise(s, 0.35f);
    Fade(s);
  });
}

// --- tools ---

Sounds::Clip Sander() {
  constexpr double kLoop = 1.0;
  return Rendered("Sander", kLoop, [](Samples& s) {
    Samples m(Frames(kLoop + 0.08));
    // The motor turns at 190 rev/s; the orbit wobbles the load 12 times a second. Whole numbers
    // of cycles per second keep the tonal part seamless over the one-second loop.
    const double f0 = 190, orbit = 12;
    const double harmonics[][2] = {{1, 0.5},  {2, 0.32}, {3, 0.24},  {4, 0.1},   {5, 0.09},
                                   {6, 0.05}, {7, 0.04}, {9, 0.025}, {12, 0.03}, {18, 0.012}};
    WhiteNoise noise(17);
    Biquad air = Biquad::BandPass(kRate, 1400, 0.6), hum = Biquad::LowPass(kRate, 500);
    Biquad grit = Biquad::HighPass(kRate, 3000);
    for (std::size_t i = 0; i < m.size(); ++i) {
      const double t = Seconds(i);
      double tone = 0;
      for (const auto& [h, a] : harmonics) tone += a * std::sin(kTwoPi * f0 * h * t + h * 0.7);
      const double wobble = 1 + 0.18 * std::sin(kTwoPi * orbit * t);
      const double n = noise.Next();
      m[i] = static_cast<float>(0.55 * tone * wobble + 0.55 * air.Process(n) * wobble +
                                0.25 * hum.Process(n) + 0.05 * grit.Process(n));
    }
    FoldLoop(m, s.size());
    s = std::move(m);
    NormaliseRms(s, 0.2f);
  });
}

Sounds::Clip SanderContact() {
  constexpr double kLoop = 1.0;
  return Rendered("Sander Contact", kLoop, [](Samples& s) {
    Samples m(Frames(kLoop + 0.06));
    // Grit scratching steel: bright noise broken into grains of a few milliseconds, over the
    // duller rasp of the pad dragging on the surface.
    WhiteNoise noise(23), grains(29);
    Biquad scratch = Biquad::BandPass(kRate, 3200, 0.7), edge = Biquad::HighShelf(kRate, 6000, 4);
    Biquad rasp = Biquad::BandPass(kRate, 700, 1.2), smooth = Biquad::LowPass(kRate, 180);
    for (std::size_t i = 0; i < m.size(); ++i) {
      const double grain =
          0.55 + 0.9 * std::max(0.0, smooth.Process(static_cast<double>(grains.Next())) * 6);
      const double n = noise.Next();
      m[i] = static_cast<float>(grain * edge.Process(scratch.Process(n)) + 0.45 * rasp.Process(n));
    }
    FoldLoop(m, s.size());
    s = std::move(m);
    NormaliseRms(s, 0.2f);
  });
}

// The spray's hiss as a seamless one-second loop: compressed air, brightest around 7 kHz.
Samples HissLoop() {
  constexpr double kLoop = 1.0;
  Samples m(Frames(kLoop + 0.08));
  WhiteNoise noise(41), flutter(43);
  Biquad high = Biquad::HighPass(kRate, 1600), peak = Biquad::Peaking(kRate, 7000, 1.2, 6);
  Biquad body = Biquad::BandPass(kRate, 2600, 0.8), slow = Biquad::LowPass(kRate, 25);
  for (std::size_t i = 0; i < m.size(); ++i) {
    const double n = noise.Next();
    const double wobble = 1 + 2.5 * slow.Process(static_cast<double>(flutter.Next()));
    m[i] = static_cast<float>(wobble * (peak.Process(high.Process(n)) + 0.3 * body.Process(n)));
  }
  FoldLoop(m, Frames(kLoop));
  NormaliseRms(m, 0.16f);
  return m;
}

// The valve of the spray gun: a small metallic snap.
void Valve(Samples& s, double at, double scale, std::uint32_t seed) {
  Burst(s, at, 0.0008, 0.7 * scale, Biquad::BandPass(kRate, 3800, 1.0), seed);
  Ring(s, at, 2650, 0.3 * scale, 0.004);
  Ring(s, at, 5100, 0.18 * scale, 0.003);
  Ring(s, at, 1180, 0.12 * scale, 0.008);
}

Sounds::Clip SprayHiss() {
  constexpr double kIntro = 0.12, kLoop = 1.0;
  auto clip = Rendered("Spray", kIntro + kLoop, [](Samples& s) {
    const Samples hiss = HissLoop();
    const std::size_t intro = Frames(kIntro);
    // The valve snaps open, then the hiss swells in; from the loop point on the clip is the
    // hiss loop itself, so looping back there is seamless.
    for (std::size_t i = 0; i < s.size(); ++i) {
      const std::size_t k = (i + hiss.size() - intro % hiss.size()) % hiss.size();
      const double t = Seconds(i) - 0.012;
      const double swell = t <= 0 ? 0 : std::min(1.0, t / 0.07);
      s[i] = static_cast<float>(hiss[k] * swell * swell);
    }
    Valve(s, 0.0, 1.0, 47);
  });
  return clip->WithLoopStart(kIntro);
}

Sounds::Clip SprayValveClose() {
  return Rendered("Spray Valve Close", 0.12, [](Samples& s) {
    // The last of the hiss cut short as the valve shuts, and the snap.
    const Samples hiss = HissLoop();
    for (std::size_t i = 0; i < s.size(); ++i) {
      const double t = Seconds(i);
      s[i] = static_cast<float>(hiss[i] * std::max(0.0, 1 - t / 0.025));
    }
    Valve(s, 0.012, 0.85, 53);
    Fade(s, 0.001, 0.02);
  });
}

// --- parts ---

Sounds::Clip Ratchet() {
  return Rendered("Ratchet", 0.85, [](Samples& s) {
    // Two strokes of a socket ratchet, four pawl clicks each, then the bolt lets go with a
    // short clank.
    WhiteNoise jitter(61);
    const double strokes[] = {0.0, 0.27};
    std::uint32_t seed = 62;
    for (double stroke : strokes)
      for (int c = 0; c < 4; ++c) {
        const double at = stroke + 0.043 * c + 0.004 * jitter.Next();
        const double a = 0.8 + 0.2 * jitter.Next();
        Burst(s, at, 0.0007, 0.9 * a, Biquad::BandPass(kRate, 5200, 1.0), seed++);
        Ring(s, at, 2950 + 60 * jitter.Next(), 0.35 * a, 0.01);
        Ring(s, at, 4420, 0.22 * a, 0.007);
        Ring(s, at, 6150, 0.12 * a, 0.005);
        Ring(s, at, 1240, 0.1 * a, 0.012);
      }
    const double clank = 0.6;
    Ring(s, clank, 680, 0.35, 0.06);
    Ring(s, clank, 1430, 0.22, 0.045);
    Ring(s, clank, 2210, 0.15, 0.03);
    Ring(s, clank, 145, 0.3, 0.03);
    Burst(s, clank, 0.004, 0.5, Biquad::BandPass(kRate, 2500, 0.8), seed);
    Normalise(s, 0.6f);
    Fade(s, 0.0002, 0.03);
  });
}

Sounds::Clip Clunk() {
  return Rendered("Clunk", 0.75, [](Samples& s) {
    // A heavy steel part dropping onto its seat: a low thump whose pitch sinks as it settles,
    // the part's own ring, and a second small knock as it comes to rest.
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const double t = Seconds(i);
      const double hz = 72 + 45 * std::exp(-t / 0.04);
      phase += kTwoPi * hz / kRate;
      s[i] += static_cast<float>(0.9 * std::exp(-t / 0.07) * std::sin(phase));
    }
    Ring(s, 0.0, 230, 0.35, 0.04);
    const double ring[][3] = {
        {410, 0.16, 0.25}, {1030, 0.11, 0.18}, {1710, 0.08, 0.12}, {2630, 0.05, 0.08}};
    for (const auto& r : ring) Ring(s, 0.0, r[0], r[1], r[2]);
    Burst(s, 0.0, 0.008, 0.6, Biquad::LowPass(kRate, 2200), 71);
    Ring(s, 0.095, 95, 0.3, 0.03);
    Ring(s, 0.095, 1030, 0.05, 0.06);
    Burst(s, 0.095, 0.004, 0.25, Biquad::LowPass(kRate, 1800), 72);
    Normalise(s, 0.7f);
    Fade(s, 0.0002, 0.05);
  });
}

// --- the repair bench and money ---

Sounds::Clip BenchFill() {
  return Rendered("Bench Fill", 2.2, [](Samples& s) {
    // The bench's pump works up to speed through the two-second fill: a motor whose pitch
    // rises, a hydraulic hiss, a pump stroke eight times a second; a bell says it is done.
    WhiteNoise noise(81);
    Biquad hiss = Biquad::BandPass(kRate, 900, 0.9), strokeNoise = Biquad::BandPass(kRate, 1600, 2);
    double phase = 0;
    const std::size_t end = Frames(1.95);
    for (std::size_t i = 0; i < end && i < s.size(); ++i) {
      const double t = Seconds(i);
      const double x = t / 1.95;
      const double hz = 120 + 150 * x;
      phase += kTwoPi * hz / kRate;
      double tone = 0;
      for (int h = 1; h <= 8; ++h) tone += std::sin(h * phase) / h;
      const double env = std::min(1.0, t / 0.15) * std::min(1.0, (1.95 - t) / 0.05);
      const double stroke = std::pow(0.5 + 0.5 * std::cos(kTwoPi * 8 * t), 8);
      const double n = noise.Next();
      s[i] = static_cast<float>(env * (0.22 * tone + 0.5 * hiss.Process(n) * (0.5 + 0.5 * x) +
                                       0.9 * stroke * strokeNoise.Process(n)));
    }
    Ring(s, 1.96, 1568, 0.35, 0.12);
    Ring(s, 1.96, 1568 * 2.76, 0.08, 0.05);
    Normalise(s, 0.5f);
    Fade(s, 0.01, 0.03);
  });
}

Sounds::Clip Cash() {
  return Rendered("Cash", 1.1, [](Samples& s) {
    // A register: the drawer's thunk, its bell struck twice (a bright bell's inharmonic
    // partials), then coins settling in the tray.
    Ring(s, 0.0, 120, 0.5, 0.03);
    Burst(s, 0.0, 0.01, 0.4, Biquad::LowPass(kRate, 1500), 91);
    const double bells[][2] = {{0.05, 2093}, {0.17, 2637}};
    const double partials[][3] = {{1, 0.45, 0.35},
                                  {2.0, 0.16, 0.25},
                                  {2.76, 0.14, 0.18},
                                  {4.1, 0.08, 0.1},
                                  {5.4, 0.05, 0.07}};
    for (const auto& [at, hz] : bells) {
      for (const auto& p : partials) Ring(s, at, hz * p[0], p[1], p[2]);
      Burst(s, at, 0.001, 0.3, Biquad::HighPass(kRate, 3000), 92);
    }
    WhiteNoise coins(93);
    for (int c = 0; c < 7; ++c) {
      const double at = 0.26 + 0.045 * c + 0.015 * coins.Next();
      const double hz = 4200 + 2500 * coins.Uniform();
      Ring(s, at, hz, 0.12 * (1 - 0.08 * c), 0.012);
      Ring(s, at, hz * 1.47, 0.06 * (1 - 0.08 * c), 0.008);
    }
    Normalise(s, 0.6f);
    Fade(s, 0.0002, 0.05);
  });
}

// --- the room and the player's body ---

Sounds::Clip RoomTone() {
  constexpr double kLoop = 4.0;
  return Rendered("Room Tone", kLoop, [](Samples& s) {
    // Still air in a big room: a low rumble, the 100 Hz hum of the lights' chokes and their
    // harmonics, and a faint hiss of the ventilation.
    Samples m(Frames(kLoop + 0.3));
    WhiteNoise noise(101);
    Biquad rumble = Biquad::LowPass(kRate, 160), rumble2 = Biquad::LowPass(kRate, 400);
    Biquad vent = Biquad::BandPass(kRate, 2200, 0.5);
    for (std::size_t i = 0; i < m.size(); ++i) {
      const double t = Seconds(i);
      const double n = noise.Next();
      const double hum = 0.05 * std::sin(kTwoPi * 100 * t) + 0.03 * std::sin(kTwoPi * 200 * t) +
                         0.015 * std::sin(kTwoPi * 300 * t);
      m[i] = static_cast<float>(2.2 * rumble2.Process(rumble.Process(n)) + hum +
                                0.05 * vent.Process(n));
    }
    FoldLoop(m, s.size());
    s = std::move(m);
    NormaliseRms(s, 0.012f);
  });
}

Sounds::Clip Footstep(int variant) {
  return Rendered("Footstep " + std::to_string(variant), 0.3, [variant](Samples& s) {
    // A shoe on concrete: the heel's dull impact, the sole slapping down after it, and a gritty
    // scuff. Each variant moves the impacts' pitch and spacing, the scuff's timing, brightness
    // and weight, and the step's loudness.
    WhiteNoise v(static_cast<std::uint32_t>(200 + variant * 17));
    const auto seed = static_cast<std::uint32_t>(300 + variant * 7);
    const double heelHz = 70 + 70 * v.Uniform();
    const double toeAt = 0.03 + 0.05 * v.Uniform();
    const double toe = 0.35 + 0.45 * v.Uniform();
    const double scuffAt = 0.01 + 0.08 * v.Uniform();
    const double scuffHz = 1800 + 2600 * v.Uniform();
    const double scuff = 0.2 + 0.35 * v.Uniform();
    Ring(s, 0.0, heelHz, 0.25, 0.02);
    Burst(s, 0.0, 0.012 + 0.01 * v.Uniform(), 0.9, Biquad::LowPass(kRate, 350 + 400 * v.Uniform()),
          seed, 0.001);
    Ring(s, toeAt, heelHz * (1.3 + 0.4 * v.Uniform()), 0.12 * toe, 0.015);
    Burst(s, toeAt, 0.01, 0.6 * toe, Biquad::BandPass(kRate, 500 + 500 * v.Uniform(), 0.8),
          seed + 1, 0.001);
    Burst(s, scuffAt, 0.01 + 0.02 * v.Uniform(), scuff, Biquad::BandPass(kRate, scuffHz, 0.9),
          seed + 2, 0.002);
    Normalise(s, static_cast<float>(0.45 * std::pow(10.0, (v.Uniform() - 0.5) * 3 / 20)));
    Fade(s, 0.0005, 0.03);
  });
}

Sounds::Clip Jump() {
  return Rendered("Jump", 0.2, [](Samples& s) {
    // Clothes and a push off the floor: a soft rising swish.
    WhiteNoise noise(111);
    Biquad band = Biquad::BandPass(kRate, 900, 0.8);
    for (std::size_t i = 0; i < s.size(); ++i) {
      const double t = Seconds(i);
      const double env = std::sin(std::numbers::pi * t / 0.2);
      s[i] = static_cast<float>(env * env * band.Process(noise.Next()));
    }
    Ring(s, 0.0, 110, 0.2, 0.02);
    Normalise(s, 0.25f);
    Fade(s);
  });
}

Sounds::Clip Land() {
  return Rendered("Land", 0.3, [](Samples& s) {
    Ring(s, 0.0, 70, 0.6, 0.04);
    Burst(s, 0.0, 0.03, 0.9, Biquad::LowPass(kRate, 420), 121, 0.001);
    Burst(s, 0.03, 0.02, 0.3, Biquad::BandPass(kRate, 2600, 0.9), 122, 0.002);
    Normalise(s, 0.5f);
    Fade(s, 0.0005, 0.03);
  });
}

// --- music ---

// A small deterministic random source for the composition.
class Dice {
 public:
  explicit Dice(std::uint32_t seed) : noise_(seed) {}
  double Uniform() { return noise_.Uniform(); }
  int Below(int n) { return std::min(n - 1, static_cast<int>(Uniform() * n)); }
  bool Chance(double p) { return Uniform() < p; }

 private:
  WhiteNoise noise_;
};

float Hz(int midi) {
  return static_cast<float>(440.0 * std::pow(2.0, (midi - 69) / 12.0));
}

// The workshop radio: a laid-back tune in D dorian at 92 beats a minute. Sections of four or
// eight bars (intro, A, B, A', C, B', A'', bridge, outro) each have their own chords; the
// melody is composed afresh for every section from a short motif (repeated sections keep the
// chords and vary the tune: rhythm, ornaments, register), so nothing repeats for the track's
// 56 bars, about two and a half minutes; then it starts again.
std::shared_ptr<engine::Sequencer> Score() {
  enum { kPiano, kBass, kLead, kPad, kBlock };
  std::vector<engine::SynthInstrument> instruments(5);
  instruments[kPiano] = {
      {{1, 0.5f, 1.4f}, {2, 0.22f, 2.8f}, {3, 0.08f, 4.5f}, {4, 0.05f, 7}}, 0.006f, 0.35f};
  instruments[kBass] = {{{1, 0.8f, 0.9f}, {2, 0.35f, 1.8f}, {3, 0.12f, 3.5f}}, 0.01f, 0.09f};
  instruments[kLead] = {
      {{1, 0.6f, 1.1f}, {2, 0.12f, 2.5f}, {3.93f, 0.14f, 9}, {5.0f, 0.03f, 12}}, 0.004f, 0.25f};
  instruments[kPad] = {
      {{1, 0.18f, 0}, {1.004f, 0.16f, 0}, {2, 0.07f, 0}, {3, 0.03f, 0}}, 0.7f, 0.9f};
  instruments[kBlock] = {{{1, 0.35f, 45}, {2.71f, 0.15f, 70}}, 0.001f, 0.02f};

  const double beat = 60.0 / 92, bar = 4 * beat;
  // Chords as MIDI roots and chord tones above them.
  struct Chord {
    int root;
    std::vector<int> tones;
  };
  const Chord Dm7{50, {0, 3, 7, 10}}, G7{43, {0, 4, 7, 10}}, Cmaj7{48, {0, 4, 7, 11}},
      Am7{45, {0, 3, 7, 10}}, Fmaj7{41, {0, 4, 7, 11}}, Em7{40, {0, 3, 7, 10}},
      Bbmaj7{46, {0, 4, 7, 11}}, Gm7{43, {0, 3, 7, 10}}, A7{45, {0, 4, 7, 10}},
      Csus{48, {0, 5, 7, 10}};
  struct Section {
    std::vector<Chord> chords;  // one a bar
    bool melody, pad, groove;
    int octave;  // melody register shift in semitones
  };
  const std::vector<Chord> a = {Dm7, G7, Cmaj7, Am7, Dm7, G7, Bbmaj7, A7};
  const std::vector<Chord> b = {Fmaj7, Em7, Dm7, Csus, Fmaj7, Em7, Gm7, A7};
  const std::vector<Chord> c = {Bbmaj7, Am7, Gm7, Fmaj7, Em7, A7, Dm7, A7};
  const std::vector<Section> form = {
      {{Dm7, G7, Dm7, A7}, false, true, false, 0},
      {a, true, false, true, 0},
      {b, true, true, true, 0},
      {a, true, false, true, 12},
      {c, true, true, true, 0},
      {b, true, true, true, 12},
      {a, true, true, true, 0},
      {{Gm7, A7, Dm7, Dm7}, false, true, false, 0},
  };
  const std::vector<int> scale = {0, 2, 3, 5, 7, 9, 10};  // D dorian, from D
  auto inScale = [&](int midi) {
    int pc = ((midi - 62) % 12 + 12) % 12;
    return std::find(scale.begin(), scale.end(), pc) != scale.end();
  };
  // Rhythms of one bar, as beat offsets and lengths.
  const std::vector<std::vector<std::pair<double, double>>> rhythms = {
      {{0, 1}, {1, 0.5}, {1.5, 0.5}, {2, 1.5}},
      {{0, 0.5}, {0.5, 0.5}, {1, 1}, {2.5, 0.5}, {3, 1}},
      {{0, 1.5}, {1.5, 0.5}, {2, 0.5}, {2.5, 1.5}},
      {{0.5, 0.5}, {1, 0.5}, {1.5, 1}, {3, 0.5}, {3.5, 0.5}},
      {{0, 2}, {2, 0.5}, {2.5, 0.5}, {3, 1}},
      {{0, 0.75}, {0.75, 0.75}, {1.5, 0.5}, {2, 2}},
  };

  std::vector<engine::SynthNote> notes;
  Dice dice(2024);
  int lead = 69;  // A4
  double at = 0;
  for (std::size_t si = 0; si < form.size(); ++si) {
    const Section& section = form[si];
    for (std::size_t bi = 0; bi < section.chords.size(); ++bi) {
      const Chord& chord = section.chords[bi];
      const double t0 = at + static_cast<double>(bi) * bar;
      const bool phraseEnd = bi % 4 == 3;
      // Bass: root on one, a fifth or the octave on three, a walk-up on the last eighth.
      notes.push_back({t0, beat * 1.6, Hz(chord.root), 0.55f, kBass, 0});
      const int second = dice.Chance(0.5) ? chord.root + 7 : chord.root + 12;
      notes.push_back({t0 + 2 * beat, beat * 1.2, Hz(second), 0.45f, kBass, 0});
      if (dice.Chance(0.4))
        notes.push_back({t0 + 3.5 * beat, beat * 0.4, Hz(chord.root + 10), 0.35f, kBass, 0});
      // Piano: the chord in the middle register, on one and pushed on the "and" of two.
      const double stabs[] = {0, dice.Chance(0.5) ? 1.5 : 2.5};
      for (double s : stabs)
        for (std::size_t k = 0; k < chord.tones.size(); ++k) {
          int midi = chord.root + 12 + chord.tones[k];
          while (midi < 55) midi += 12;
          while (midi > 70) midi -= 12;
          notes.push_back({t0 + s * beat + 0.012 * static_cast<double>(k), beat * 0.9, Hz(midi),
                           0.2f, kPiano, -0.3f + 0.2f * static_cast<float>(k)});
        }
      if (section.pad)
        for (int tone : {0, chord.tones[1], chord.tones[2]})
          notes.push_back({t0, bar, Hz(chord.root + 24 + tone), 0.16f, kPad, 0.4f});
      if (section.groove)
        for (int e = 1; e < 8; e += 2)
          notes.push_back({t0 + e * beat / 2, 0.02, 1150.0f + 70.0f * static_cast<float>(e % 3),
                           e == 7 ? 0.22f : 0.14f, kBlock, 0.5f});
      if (!section.melody) continue;
      // Melody: chord tones on the strong beats, steps of the scale between, a rest now and
      // then, and the phrase ending long on a chord tone.
      const auto& rhythm =
          rhythms[static_cast<std::size_t>(dice.Below(static_cast<int>(rhythms.size())))];
      for (std::size_t ni = 0; ni < rhythm.size(); ++ni) {
        const auto [offset, length] = rhythm[ni];
        if (ni > 0 && dice.Chance(0.12)) continue;
        const bool strong = std::fmod(offset, 1.0) == 0;
        int target = lead + (dice.Chance(0.5) ? 1 : -1) * (1 + dice.Below(3));
        target = std::clamp(target, 62, 81);
        if (strong) {
          // Nearest chord tone.
          int best = target, bestDistance = 99;
          for (int m = target - 6; m <= target + 6; ++m) {
            int pc = ((m - chord.root) % 12 + 12) % 12;
            if (std::find(chord.tones.begin(), chord.tones.end(), pc) != chord.tones.end() &&
                std::abs(m - target) < bestDistance) {
              best = m;
              bestDistance = std::abs(m - target);
            }
          }
          target = best;
        } else {
          while (!inScale(target)) ++target;
        }
        lead = target;
        double len = length * beat * 0.92;
        if (phraseEnd && ni + 1 == rhythm.size()) len = std::max(len, 1.5 * beat);
        const float velocity = static_cast<float>((strong ? 0.42 : 0.34) + 0.06 * dice.Uniform());
        notes.push_back(
            {t0 + offset * beat, len, Hz(lead + section.octave), velocity, kLead, 0.15f});
        // A grace note from below, sometimes.
        if (dice.Chance(0.1))
          notes.push_back({t0 + offset * beat - 0.06, 0.05, Hz(lead + section.octave - 2),
                           velocity * 0.6f, kLead, 0.15f});
      }
    }
    at += static_cast<double>(section.chords.size()) * bar;
  }
  // The last chord rings out.
  for (int tone : {0, 3, 7, 12})
    notes.push_back({at, 2 * bar, Hz(50 + 12 + tone), 0.18f, kPiano, 0});
  std::erase_if(notes, [](const engine::SynthNote& n) { return n.start < 0; });
  return std::make_shared<engine::Sequencer>(std::move(instruments), std::move(notes), kRate, 1);
}

Sounds::Clip Music() {
  auto score = Score();
  const auto frames = static_cast<std::size_t>(std::ceil(score->length() * kRate));
  return AudioClip::Generated("Workshop Radio", score, frames, 1, kRate);
}

}  // namespace

std::vector<Sounds::Clip> Sounds::All() const {
  std::vector<Clip> all = {click,     music,           taskComplete, sander, sanderContact,
                           sprayHiss, sprayValveClose, ratchet,      clunk,  benchFill,
                           cash,      roomTone,        jump,         land};
  all.insert(all.end(), footsteps.begin(), footsteps.end());
  return all;
}

const engine::AudioClip* Sounds::Find(std::string_view name) const {
  for (const Clip& c : All())
    if (c && c->name() == name) return c.get();
  return nullptr;
}

const Sounds& Sounds::Get() {
  static const Sounds sounds = [] {
    Sounds s;
    s.click = Click();
    s.music = Music();
    s.taskComplete = TaskComplete();
    s.sander = Sander();
    s.sanderContact = SanderContact();
    s.sprayHiss = SprayHiss();
    s.sprayValveClose = SprayValveClose();
    s.ratchet = Ratchet();
    s.clunk = Clunk();
    s.benchFill = BenchFill();
    s.cash = Cash();
    s.roomTone = RoomTone();
    s.jump = Jump();
    s.land = Land();
    for (int i = 0; i < 6; ++i) s.footsteps.push_back(Footstep(i));
    return s;
  }();
  return sounds;
}

void SetUpMusicPlayer(engine::AudioSource& music) {
  // The game manager starts it when it applies the stored switch, so it never sounds for a
  // moment before a switch that is off silences it.
  music.playOnAwake = false;
  music.clip = Sounds::Get().music;
  music.loop = true;
  music.group = engine::AudioGroup::Music;
  music.setVolume(kMusicVolume);
}

void SetUpInterfacePlayer(engine::AudioSource& clicks) {
  clicks.group = engine::AudioGroup::Interface;
}

void AddWorkshopAudio(engine::Engine& e, GamePlaySound& player, engine::GameObject* sandingTool) {
  const Sounds& sounds = Sounds::Get();
  if (auto* sander = player.rustingMachine.get()) {
    sander->ducksMusic = true;
    sander->setVolume(kSanderVolume);
  }
  if (auto* spray = player.sprayGun.get()) spray->setVolume(kSprayVolume);
  if (auto* general = player.gameSound.get()) general->group = engine::AudioGroup::Interface;

  // Abrasive on steel, heard from where the spray lands.
  auto* contactObject = e.CreateGameObject("Sanding Contact");
  auto* contact = contactObject->AddComponent<engine::AudioSource>();
  contact->playOnAwake = false;
  contact->loop = true;
  contact->clip = sounds.sanderContact;
  contact->spatialBlend = 0.6f;
  contact->minDistance = 1.5f;
  auto* follower = contactObject->AddComponent<engine::SprayContactSound>();
  follower->motor = player.rustingMachine;
  follower->contact = contact;
  follower->contactVolume = kContactVolume;
  if (sandingTool)
    follower->spray = sandingTool->GetComponentInChildren<engine::ParticleSystem>(true);

  auto* room = e.CreateGameObject("Room Tone")->AddComponent<engine::AudioSource>();
  room->playOnAwake = false;
  room->loop = true;
  room->clip = sounds.roomTone;
  room->group = engine::AudioGroup::Ambience;
  player.roomTone = room;
  player.sprayValveClose = sounds.sprayValveClose;
  player.partTakenOffSound = sounds.ratchet;
  player.partPutBackSound = sounds.clunk;
  player.repairFillSound = sounds.benchFill;
  player.cashSound = sounds.cash;
}

}  // namespace content
