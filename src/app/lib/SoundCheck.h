#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class AudioClip;
}

namespace app {

// Renders the audio of a scripted scene through the engine's mixer, headless, and measures it:
// what tools/soundcheck prints and the sound test checks.
namespace soundcheck {

struct Options {
  std::string scenarioFile;  // empty: DefaultScene()
  std::string assetsDir;     // empty: the folder the scene file is in
  int sampleRate = 48000;
  int channels = 2;
  int music = 1;  // the stored switches the run starts with
  int sound = 1;
};

// A sound that started playing, with its moment in the capture.
struct Event {
  std::string clip, source;
  double time = 0;  // seconds from the capture's first sample
  float volume = 1;
};

struct Run {
  int status = 2;              // the scenario runner's exit status
  std::string error;           // why the run could not be made
  std::string log;             // the game's log and the runner's failures
  std::vector<float> samples;  // interleaved
  int sampleRate = 0, channels = 0;
  std::vector<Event> events;
  double seconds() const {
    return channels > 0 && sampleRate > 0
               ? static_cast<double>(samples.size() / static_cast<std::size_t>(channels)) /
                     sampleRate
               : 0.0;
  }
};

// The scene of the documentation: menu, then the workshop (walk, take a part off, pay for its
// repair, put it back, sand, paint, deliver).
std::string DefaultScene();

// Plays the scene on a fresh data folder and returns everything heard.
Run Render(const Options& options);

// A frequency band, in Hz.
struct Band {
  double low = 0, high = 0;
};
// The octave bands the measurements choose from (63 Hz .. 8 kHz centres).
std::vector<Band> OctaveBands();

// The mono sum of `samples` band-passed to `band` (fourth-order high and low passes).
std::vector<float> BandSignal(const std::vector<float>& samples, int channels, int sampleRate,
                              Band band);
// Mean square over [from, to) seconds of a mono signal, in dB relative to full scale.
double EnergyDb(const std::vector<float>& mono, int sampleRate, double from, double to);
// The loudest `window` seconds within [from, to) of a mono signal, in dB.
double PeakWindowDb(const std::vector<float>& mono, int sampleRate, double from, double to,
                    double window = 0.01);

// The band in which `clip` stands furthest above `reference` (the room tone), among the bands
// that hold a fair share of the clip's own energy.
Band EventBand(const engine::AudioClip& clip, const engine::AudioClip& reference);
// Energy of a clip in a band, in dB, over its first `seconds` (all of it by default).
double ClipBandDb(const engine::AudioClip& clip, Band band, double seconds = 0);

// The largest absolute sample.
float Peak(const std::vector<float>& samples);

}  // namespace soundcheck
}  // namespace app
