#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "app/lib/SoundCheck.h"
#include "content/Sounds.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioLimiter.h"
#include "engine/audio/LoudnessMeter.h"

namespace {

namespace sc = app::soundcheck;

sc::Run Scene(int music, int sound) {
  sc::Options options;
  options.music = music;
  options.sound = sound;
  return sc::Render(options);
}

bool Heard(const sc::Run& run, const std::string& clip) {
  return std::any_of(run.events.begin(), run.events.end(),
                     [&](const sc::Event& e) { return e.clip.rfind(clip, 0) == 0; });
}

// The documented scene, heard as a player with both switches on hears it.
TEST(SoundScene, StaysUnderFullScaleAtTheTargetLoudness) {
  const sc::Run run = Scene(1, 1);
  ASSERT_TRUE(run.error.empty()) << run.error;
  ASSERT_EQ(run.status, 0) << run.log;
  ASSERT_GT(run.seconds(), 30.0);
  EXPECT_LE(sc::Peak(run.samples), engine::AudioLimiter::kCeiling) << "no sample beyond full scale";
  EXPECT_GT(sc::Peak(run.samples), 0.3f);
  engine::LoudnessMeter meter(run.channels, run.sampleRate);
  meter.Add(run.samples.data(), run.samples.size() / static_cast<std::size_t>(run.channels));
  EXPECT_NEAR(meter.Integrated(), -16.0, 3.0) << "integrated loudness, LUFS";
  for (const char* clip :
       {"Workshop Radio", "Room Tone", "Click", "Footstep", "Sander", "Sander Contact", "Spray",
        "Spray Valve Close", "Task Complete", "Ratchet", "Clunk", "Bench Fill", "Cash"})
    EXPECT_TRUE(Heard(run, clip)) << clip;
  // The tank's own sounds come from the tank: placed in the world where the part is.
  for (const sc::Event& e : run.events)
    if (e.clip == "Ratchet" || e.clip == "Clunk") {
      EXPECT_EQ(e.source, "point") << e.clip;
    }
  // Money rings twice: the repair's charge and the delivery.
  EXPECT_EQ(std::count_if(run.events.begin(), run.events.end(),
                          [](const sc::Event& e) { return e.clip == "Cash"; }),
            2);
}

// Without the music, so that each sound is judged against the room it plays in: every sound
// that starts rises at least 10 dB over the room tone, in its own band, within 50 ms.
TEST(SoundScene, EverySoundIsHeardOverTheRoomToneWithinFiftyMilliseconds) {
  const sc::Run run = Scene(0, 1);
  ASSERT_TRUE(run.error.empty()) << run.error;
  ASSERT_EQ(run.status, 0) << run.log;
  const content::Sounds& sounds = content::Sounds::Get();
  const engine::AudioClip& room = *sounds.roomTone;
  auto tone = std::find_if(run.events.begin(), run.events.end(),
                           [&](const sc::Event& e) { return e.clip == room.name(); });
  ASSERT_NE(tone, run.events.end()) << "the workshop has its room tone";
  EXPECT_FALSE(Heard(run, "Workshop Radio"));
  int judged = 0;
  std::set<std::string> kinds;
  std::map<double, std::vector<float>> signals;  // by the band's low edge
  for (const sc::Event& e : run.events) {
    if (e.clip == room.name()) continue;
    const engine::AudioClip* clip = sounds.Find(e.clip);
    ASSERT_NE(clip, nullptr) << e.clip << " is not one of the game's sounds";
    const sc::Band band = sc::EventBand(*clip, room);
    auto& signal = signals[band.low];
    if (signal.empty()) signal = sc::BandSignal(run.samples, run.channels, run.sampleRate, band);
    const double floor = sc::ClipBandDb(room, band) + 20 * std::log10(tone->volume);
    const double level = sc::PeakWindowDb(signal, run.sampleRate, e.time, e.time + 0.05);
    EXPECT_GE(level - floor, 10.0)
        << e.clip << " at " << e.time << " s, band " << band.low << "-" << band.high << " Hz";
    ++judged;
    kinds.insert(e.clip.substr(0, e.clip.find(' ')));
  }
  EXPECT_GE(judged, 20);
  EXPECT_GE(kinds.size(), 6u);
}

TEST(SoundScene, BothSwitchesOffIsSilence) {
  const sc::Run run = Scene(0, 0);
  ASSERT_TRUE(run.error.empty()) << run.error;
  ASSERT_EQ(run.status, 0) << run.log;
  ASSERT_GT(run.seconds(), 30.0);
  EXPECT_EQ(sc::Peak(run.samples), 0.0f);
  EXPECT_TRUE(run.events.empty()) << run.events.front().clip;
}

}  // namespace
