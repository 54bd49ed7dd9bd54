// soundcheck: renders a scripted scene's audio headless through the engine's mixer into a WAV
// file and prints each sound's moment and level (see docs/audio/README.md).
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/lib/SoundCheck.h"
#include "content/Sounds.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/LoudnessMeter.h"
#include "engine/audio/WavWriter.h"
#include "engine/core/Log.h"

namespace {

const char* kUsage =
    "usage: soundcheck [--out FILE.wav] [--scene FILE] [--assets DIR] [--rate HZ] [--mono]\n"
    "                  [--music 0|1] [--sound 0|1]\n";

// Values under 1000 print as whole hertz and the rest as thousands with one decimal, so 250 gives
// "250" and 2500 gives "2.5k".
std::string Khz(double hz) {
  char buf[32];
  std::snprintf(buf, sizeof buf, hz >= 1000 ? "%.1fk" : "%.0f", hz >= 1000 ? hz / 1000 : hz);
  return buf;
}

}  // namespace

// Exit codes: 2 for a bad command line or a render error, 1 when the WAV cannot be written,
// otherwise the run's own status.
int main(int argc, char** argv) {
  namespace sc = app::soundcheck;
  sc::Options options;
  std::string out;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Captures i by reference, so taking a value also moves the loop past it. A missing value ends
    // the process here, which is why callers need no check.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "soundcheck: %s needs a value\n%s", a.c_str(), kUsage);
        std::exit(2);
      }
      return args[++i];
    };
    // std::stoi throws on text that is not a number or does not fit an int; both end in the catch
    // below.
    try {
      if (a == "--out")
        out = value();
      else if (a == "--scene")
        options.scenarioFile = value();
      else if (a == "--assets")
        options.assetsDir = value();
      else if (a == "--rate")
        options.sampleRate = std::stoi(value());
      else if (a == "--mono")
        options.channels = 1;
      else if (a == "--music")
        options.music = std::stoi(value());
      else if (a == "--sound")
        options.sound = std::stoi(value());
      else if (a == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
      } else {
        std::fprintf(stderr, "soundcheck: unknown option %s\n%s", a.c_str(), kUsage);
        return 2;
      }
    } catch (const std::exception&) {
      std::fprintf(stderr, "soundcheck: %s needs a number\n%s", a.c_str(), kUsage);
      return 2;
    }
  }

  const sc::Run run = sc::Render(options);
  // An error ends the program before any table is printed. A non-zero status alone only adds the
  // log on stderr: the table and WAV still follow, and the status is returned at the end.
  if (!run.error.empty()) {
    std::fprintf(stderr, "soundcheck: %s\n", run.error.c_str());
    return 2;
  }
  if (run.status != 0) std::fputs(run.log.c_str(), stderr);

  const auto& room = *content::Sounds::Get().roomTone;
  // Stays 1 when the run has no room tone event; with several, the last one's volume counts.
  float roomVolume = 1;
  for (const auto& e : run.events)
    if (e.clip == room.name()) roomVolume = e.volume;
  std::printf("%9s  %-18s %-16s %-12s %10s %12s\n", "moment", "sound", "source", "band (Hz)",
              "level", "over room");
  std::map<double, std::vector<float>> signals;  // band-passed captures, by the band's low edge
  for (const auto& e : run.events) {
    if (e.clip == room.name()) continue;
    const engine::AudioClip* clip = content::Sounds::Get().Find(e.clip);
    if (!clip) continue;
    const sc::Band band = sc::EventBand(*clip, room);
    auto& signal = signals[band.low];
    // An empty entry means this low edge has not been filtered yet; later events with the same
    // edge reuse the result.
    if (signal.empty()) signal = sc::BandSignal(run.samples, run.channels, run.sampleRate, band);
    const double level = sc::PeakWindowDb(signal, run.sampleRate, e.time, e.time + 0.05);
    // The volume is added in decibels: 0.5 lowers a room band of -60 dB to about -66, so an event
    // at -40 dBFS prints as +26.0. The 1e-6 minimum keeps the logarithm finite at volume 0.
    const double floor = sc::ClipBandDb(room, band) + 20 * std::log10(std::max(roomVolume, 1e-6f));
    std::printf("%8.3fs  %-18s %-16s %-12s %6.1f dBFS %+9.1f dB\n", e.time, e.clip.c_str(),
                e.source.c_str(), (Khz(band.low) + "-" + Khz(band.high)).c_str(), level,
                level - floor);
  }
  engine::LoudnessMeter meter(run.channels, run.sampleRate);
  // The meter takes a count per channel: 96000 stereo samples are passed as 48000.
  meter.Add(run.samples.data(), run.samples.size() / static_cast<std::size_t>(run.channels));
  // The 1e-10 minimum makes complete silence print as -200.0 dBFS instead of minus infinity.
  std::printf(
      "%.1f s, %d Hz, %d channel(s); peak %.3f (%.1f dBFS); integrated loudness %.1f LUFS\n",
      run.seconds(), run.sampleRate, run.channels, sc::Peak(run.samples),
      20 * std::log10(std::max(sc::Peak(run.samples), 1e-10f)), meter.Integrated());
  if (!out.empty()) {
    engine::Log log;
    if (!engine::WavWriter::Write(out, run.samples, run.channels, run.sampleRate, log)) {
      std::fprintf(stderr, "soundcheck: cannot write %s\n", out.c_str());
      return 1;
    }
    std::printf("wrote %s\n", out.c_str());
  }
  return run.status;
}
