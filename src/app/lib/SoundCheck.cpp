/*
 * Plays a scene headless while the audio system captures its output, then offers measurements on
 * the samples. Render sets up a temporary data folder, runs the script and copies the capture and
 * the started sounds out before the game ends. The measuring functions build on each other:
 * BandSignal mixes to mono and filters, EnergyDb averages a stretch of that, and ClipBandDb and
 * EventBand apply both to single clips. Silence and empty ranges read as -200 dB throughout.
 */
#include "app/lib/SoundCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/lib/GameSetup.h"
#include "app/lib/ScenarioRunner.h"
#include "app/lib/ScenarioScript.h"
#include "content/Game.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Biquad.h"
#include "engine/core/Engine.h"
#include "engine/io/AtomicFile.h"

namespace app::soundcheck {

namespace {

constexpr std::size_t kMaxScriptBytes = 1 << 20;

std::string MakeTempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "tw-soundcheck-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer; an empty
  // result means failure.
  char* made = ::mkdtemp(templ.data());
  return made ? std::string(made) : std::string();
}

// The factor is 10, not 20, because the input is already squared: a mean square of 0.25 gives
// about -6 dB. Zero gets the floor, as its logarithm is minus infinity.
double Db(double meanSquare) {
  return meanSquare > 0 ? 10 * std::log10(meanSquare) : -200.0;
}

}  // namespace

std::string DefaultScene() {
  return (std::filesystem::path(content::DefaultAssetsDir()).parent_path() / "docs" / "audio" /
          "scene" / "workshop.scn")
      .string();
}

Run Render(const Options& options) {
  Run run;
  const std::string file = options.scenarioFile.empty() ? DefaultScene() : options.scenarioFile;
  std::string error;
  auto text = engine::AtomicFile::Read(file, kMaxScriptBytes, &error);
  if (!text) {
    run.error = "cannot read the scene " + file + ": " + error;
    return run;
  }
  auto script = ScenarioScript::Parse(*text, error);
  if (!script) {
    run.error = file + ": " + error;
    return run;
  }
  const std::string dataDir = MakeTempDir();
  if (dataDir.empty()) {
    run.error = "cannot make a data folder";
    return run;
  }
  CommandLine cl;
  cl.mode = CommandLine::Mode::Scenario;
  cl.scenarioFile = file;
  cl.dataDir = dataDir;
  cl.assetsDir = options.assetsDir.empty() ? std::filesystem::path(file).parent_path().string()
                                           : options.assetsDir;
  cl.quiet = true;
  std::ostringstream out;
  {
    // The inner block destroys the runner, and with it the game, before the data folder is
    // removed. The setup holds references to cl and options, which both outlive it.
    ScenarioRunner runner(
        cl,
        [&](engine::Engine& e, std::string& err) {
          if (!SetUpGame(e, cl, err)) return false;
          // From the very first frame, so the capture holds the whole scene.
          e.Get<engine::AudioSystem>().StartCapture(options.sampleRate, options.channels);
          return true;
        },
        out);
    // The capture and the history belong to the engine, so it has to survive the end of the script
    // to be read below.
    runner.KeepGameAfterScript(true);
    runner.CaptureLog(false);
    // The scene's designer data has no language table of its own: the game's is used.
    runner.Do("setting localizationDataUrl \"file://" + content::DefaultAssetsDir() +
              "/localization/LanguageTable.tsv\"");
    runner.Do("pref Music " + std::to_string(options.music));
    runner.Do("pref Sound " + std::to_string(options.sound));
    run.status = runner.Run(*script);
    if (engine::Engine* e = runner.engine()) {
      auto& audio = e->Get<engine::AudioSystem>();
      run.samples = audio.captured();
      run.sampleRate = audio.captureRate();
      run.channels = audio.captureChannels();
      for (const auto& r : audio.history())
        if (r.kind == engine::AudioRecord::Kind::Play ||
            r.kind == engine::AudioRecord::Kind::OneShot)
          run.events.push_back({r.clip, r.source, r.time - audio.captureStartTime(), r.volume});
    } else {
      run.error = "the game did not run";
    }
  }
  run.log = out.str();
  std::error_code ignored;
  std::filesystem::remove_all(dataDir, ignored);
  return run;
}

std::vector<Band> OctaveBands() {
  std::vector<Band> bands;
  // Doubling from 62.5 reaches 8000 exactly, giving eight bands. Each runs from centre/√2 to
  // centre·√2, so the 1000 Hz band spans about 707 to 1414 Hz and neighbours meet at their edges.
  for (double centre = 62.5; centre <= 8000; centre *= 2)
    bands.push_back({centre / std::sqrt(2.0), centre * std::sqrt(2.0)});
  return bands;
}

std::vector<float> BandSignal(const std::vector<float>& samples, int channels, int sampleRate,
                              Band band) {
  const auto cc = static_cast<std::size_t>(std::max(channels, 1));
  // The division drops an incomplete last frame, so the loop below cannot read past the samples.
  std::vector<float> mono(samples.size() / cc);
  // Two second-order filters in series make each fourth-order slope. They carry state from sample
  // to sample, so every call builds its own and runs the frames in order.
  engine::Biquad hp1 = engine::Biquad::HighPass(sampleRate, band.low),
                 hp2 = engine::Biquad::HighPass(sampleRate, band.low),
                 lp1 = engine::Biquad::LowPass(sampleRate, band.high),
                 lp2 = engine::Biquad::LowPass(sampleRate, band.high);
  for (std::size_t f = 0; f < mono.size(); ++f) {
    double sum = 0;
    for (std::size_t c = 0; c < cc; ++c) sum += samples[f * cc + c];
    double x = sum / static_cast<double>(cc);
    mono[f] = static_cast<float>(lp2.Process(lp1.Process(hp2.Process(hp1.Process(x)))));
  }
  return mono;
}

double EnergyDb(const std::vector<float>& mono, int sampleRate, double from, double to) {
  // Clamping comes before the cast because converting a negative or too large double to an
  // unsigned type is undefined. A range beyond the signal shrinks to what exists.
  const auto a = static_cast<std::size_t>(
      std::clamp(from * sampleRate, 0.0, static_cast<double>(mono.size())));
  const auto b =
      static_cast<std::size_t>(std::clamp(to * sampleRate, 0.0, static_cast<double>(mono.size())));
  if (b <= a) return -200.0;
  double sum = 0;
  for (std::size_t i = a; i < b; ++i) sum += static_cast<double>(mono[i]) * mono[i];
  return Db(sum / static_cast<double>(b - a));
}

double PeakWindowDb(const std::vector<float>& mono, int sampleRate, double from, double to,
                    double window) {
  double best = -200.0;
  // Windows overlap by half, so a short peak on a boundary is still caught: 0 to 0.03 s with a
  // 0.01 s window starts at 0, 0.005, 0.01, 0.015 and 0.02. The tiny tolerance keeps the last one
  // despite rounding; a range shorter than the window gives -200.
  for (double t = from; t + window <= to + 1e-9; t += window / 2)
    best = std::max(best, EnergyDb(mono, sampleRate, t, t + window));
  return best;
}

double ClipBandDb(const engine::AudioClip& clip, Band band, double seconds) {
  std::size_t frames = clip.sampleFrames();
  if (seconds > 0) frames = std::min(frames, static_cast<std::size_t>(seconds * clip.frequency()));
  std::vector<float> samples(frames * static_cast<std::size_t>(clip.channels()));
  clip.Read(0, static_cast<int>(frames), samples.data(), false);
  const auto mono = BandSignal(samples, clip.channels(), clip.frequency(), band);
  return EnergyDb(mono, clip.frequency(), 0, static_cast<double>(frames) / clip.frequency());
}

Band EventBand(const engine::AudioClip& clip, const engine::AudioClip& reference) {
  const auto bands = OctaveBands();
  constexpr double kLongest = 10;  // seconds of a long clip (the music) are enough to judge it
  std::vector<double> own;
  double loudest = -200;
  for (const Band& b : bands) {
    own.push_back(ClipBandDb(clip, b, kLongest));
    loudest = std::max(loudest, own.back());
  }
  Band best = bands.front();
  double margin = -1e9;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    // A band more than 15 dB under the clip's loudest is skipped, however quiet the reference is
    // there. With a loudest band of -20 dB, one at -40 is out and one at -30 competes. The loudest
    // itself passes, so a band is chosen.
    if (own[i] < loudest - 15) continue;
    const double over = own[i] - ClipBandDb(reference, bands[i]);
    if (over > margin) {
      margin = over;
      best = bands[i];
    }
  }
  return best;
}

float Peak(const std::vector<float>& samples) {
  float peak = 0;
  for (float v : samples) peak = std::max(peak, std::fabs(v));
  return peak;
}

}  // namespace app::soundcheck
