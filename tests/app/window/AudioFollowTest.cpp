#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "WindowTestSupport.h"
#include "app/window/AppLifecycle.h"
#include "app/window/SdlAudio.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"

namespace {

using window_test::Play;
using window_test::TempDir;

// Loudness of the next tenth of a second the window's audio callback would play.
double Loudness(engine::Engine& e) {
  std::vector<float> out(4800 * 2);
  e.Get<engine::AudioSystem>().Mix(out.data(), 4800, 2, 48000);
  double sum = 0;
  for (float v : out) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / static_cast<double>(out.size()));
}

TEST(AudioFollow, MusicSwitchDecidesWhetherTheMixerHearsMusic) {
  auto on = Play("pref Music 1\npref Sound 1\nstart\nframes 30\n", TempDir());
  ASSERT_EQ(on->status, 0) << on->out.str();
  EXPECT_GT(Loudness(*on->engine()), 0.01);
  // One game at a time: the game's singletons are process-wide.
  on.reset();

  auto off = Play("pref Music 0\npref Sound 1\nstart\nframes 30\n", TempDir());
  ASSERT_EQ(off->status, 0) << off->out.str();
  EXPECT_EQ(Loudness(*off->engine()), 0.0);
  off.reset();

  // Switching the music off in the settings panel silences it from the next frames on.
  auto switched = Play(
      "pref Music 1\npref Sound 0\nstart\nframes 10\npress OnPressSettingBtn\n"
      "press OnChangeMusic\nframes 5\nexpect pref Music 0\n",
      TempDir());
  ASSERT_EQ(switched->status, 0) << switched->out.str();
  EXPECT_EQ(Loudness(*switched->engine()), 0.0);
}

TEST(AudioFollow, SoundSwitchDecidesWhetherButtonsClick) {
  for (int sound : {0, 1}) {
    SCOPED_TRACE(sound);
    auto game = Play("pref Music 0\npref Sound " + std::to_string(sound) +
                         "\nstart\nframes 10\npress OnPressSettingBtn\n",
                     TempDir());
    ASSERT_EQ(game->status, 0) << game->out.str();
    EXPECT_EQ(game->engine()->Get<engine::AudioSystem>().PlayCount("Click"), sound);
  }
}

// Going to the background as a phone does: the game is paused, the audio device stops at once
// and the mixer stays silent; coming back resumes both, and closing quits.
TEST(AudioFollow, BackgroundPausesTheGameAndItsSoundAndForegroundResumes) {
  // SDL's dummy driver opens a device that calls back like a real one, with no sound card.
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto game = Play("pref Music 1\nstart\nframes 20\n", TempDir());
  ASSERT_EQ(game->status, 0) << game->out.str();
  engine::Engine& e = *game->engine();
  app::SdlAudio audio;
  ASSERT_TRUE(audio.Open(e.Get<engine::AudioSystem>())) << SDL_GetError();
  EXPECT_TRUE(audio.playing());
  app::AppLifecycle app(e, audio);

  app.Background();
  EXPECT_TRUE(app.inBackground());
  EXPECT_TRUE(e.paused());
  EXPECT_FALSE(audio.playing());
  EXPECT_TRUE(e.Get<engine::AudioSystem>().paused);
  e.Step(1.0 / 60.0);
  EXPECT_EQ(Loudness(e), 0.0);
  // A second focus loss changes nothing.
  app.Background();
  EXPECT_TRUE(e.paused());

  app.Foreground();
  EXPECT_FALSE(e.paused());
  EXPECT_TRUE(audio.playing());
  e.Step(1.0 / 60.0);
  EXPECT_GT(Loudness(e), 0.01);

  app.Close();
  EXPECT_TRUE(e.quitRequested());
  // After quit, focus events do nothing.
  app.Background();
  EXPECT_FALSE(e.paused());
}

}  // namespace
