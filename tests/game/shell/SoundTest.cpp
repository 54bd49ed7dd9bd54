/*
 * Checks that the sound and music switches agree everywhere they show up: the stored settings, the
 * flags of the sound controller, the sprites and labels of the settings panel, the workshop's tool
 * sounds and the footstep flag. A test writes stored values before StartMenu, flips the switches
 * through the game manager and then reads the results back. Play counts show how often a clip was
 * started, while isPlaying shows whether a source is running now.
 */
#include <gtest/gtest.h>

#include "game/shell/ShellFixture.h"

using game::FirstPersonController;
using game::GamePlaySound;
using game::SoundController;

namespace {

class SoundTest : public shelltest::Shell {
 protected:
  // Counts by clip name, so it covers the fixture's one click clip no matter which component
  // played it.
  int Clicks() { return audio().PlayCount("click"); }
  engine::AudioSource& music() { return *sound().bgMusicPlayer; }
};

TEST_F(SoundTest, FirstStartStoresBothSwitchesOnAndShowsThem) {
  // The test means something only with empty settings. The default of -1 used below likewise tells
  // a missing key from a stored 0.
  ASSERT_FALSE(engine_.settings().HasKey("Sound"));
  ASSERT_FALSE(engine_.settings().HasKey("Music"));
  StartMenu();
  EXPECT_EQ(engine_.settings().GetInt("Sound", -1), 1);
  EXPECT_EQ(engine_.settings().GetInt("Music", -1), 1);
  EXPECT_TRUE(sound().isSoundOn);
  EXPECT_TRUE(sound().isMusicOn);
  EXPECT_TRUE(music().isPlaying());
  EXPECT_EQ(gm().soundBtn->sprite, soundSprites[1]);
  EXPECT_EQ(gm().musicBtn->sprite, musicSprites[1]);
  EXPECT_EQ(gm().soundText->text, "On");
  EXPECT_EQ(gm().musicText->text, "On");
}

TEST_F(SoundTest, StoredSwitchesAreAppliedAtStart) {
  engine_.settings().SetInt("Sound", 0);
  engine_.settings().SetInt("Music", 0);
  StartMenu();
  EXPECT_FALSE(sound().isSoundOn);
  EXPECT_FALSE(music().isPlaying());
  EXPECT_EQ(gm().soundBtn->sprite, soundSprites[0]);
  EXPECT_EQ(gm().musicText->text, "Off");
  // Calling the controller directly shows that it checks the switch itself and does not rely on
  // its callers.
  sound().OnPlayInteractionSound(click);
  EXPECT_EQ(Clicks(), 0);
}

TEST_F(SoundTest, StoredSwitchOutsideZeroAndOneIsReportedAndTakenAsOn) {
  engine_.settings().SetInt("Sound", 7);
  StartMenu();
  EXPECT_TRUE(engine_.log().Contains("Stored setting Sound = 7 is not 0 or 1; using 1"));
  EXPECT_EQ(gm().soundCounter, 1);
  // The corrected value is also written back, so the 7 is gone from the settings.
  EXPECT_EQ(engine_.settings().GetInt("Sound"), 1);
  EXPECT_EQ(gm().soundBtn->sprite, soundSprites[1]);
}

TEST_F(SoundTest, TurningSoundOffIsSilentAndOnClicks) {
  StartMenu();
  gm().OnChangeSound();
  // The new state has to apply before the button's click is played: switching off is therefore
  // silent, and switching on gives the first click.
  EXPECT_EQ(Clicks(), 0);
  EXPECT_FALSE(sound().isSoundOn);
  EXPECT_EQ(engine_.settings().GetInt("Sound"), 0);
  EXPECT_EQ(gm().soundBtn->sprite, soundSprites[0]);
  EXPECT_EQ(gm().soundText->text, "Off");
  EXPECT_TRUE(music().isPlaying()) << "the music has its own switch";

  gm().OnChangeSound();
  EXPECT_EQ(Clicks(), 1);
  EXPECT_TRUE(sound().isSoundOn);
  EXPECT_EQ(engine_.settings().GetInt("Sound"), 1);
  EXPECT_EQ(gm().soundBtn->sprite, soundSprites[1]);
  EXPECT_EQ(gm().soundText->text, "On");
}

TEST_F(SoundTest, MusicOffStopsTheTrackAndOnRestartsItFromTheBeginning) {
  StartMenu();
  // 120 frames are two seconds, which puts the track well past the 1.5 seconds checked next.
  Frames(120);
  ASSERT_GT(music().time(), 1.5f);
  gm().OnChangeMusic();
  EXPECT_FALSE(music().isPlaying());
  EXPECT_EQ(engine_.settings().GetInt("Music"), 0);
  EXPECT_EQ(Clicks(), 1) << "sound effects are still on";
  Frames(10);
  gm().OnChangeMusic();
  EXPECT_TRUE(music().isPlaying());
  // No frame runs between the toggle and this check, so the position is exactly zero. A track that
  // had only been paused would still stand beyond 1.5 seconds.
  EXPECT_EQ(music().time(), 0.0f);
  EXPECT_EQ(engine_.settings().GetInt("Music"), 1);
}

TEST_F(SoundTest, MusicPlaysOnAcrossSceneLoadsAndTheSecondControllerGoes) {
  StartMenu();
  // The address identifies the controller, as the second StartMenu builds another one that must be
  // gone by the time of the checks.
  SoundController* first = SoundController::instance.get();
  GoToWorkshop();
  StartMenu();
  EXPECT_EQ(SoundController::instance.get(), first);
  EXPECT_EQ(engine_.FindObjectsOfType<SoundController>().size(), 1u);
  EXPECT_TRUE(music().isPlaying());
  // The count separates uninterrupted playback from a stop and restart, which isPlaying alone
  // could not.
  EXPECT_EQ(audio().PlayCount("music"), 1) << "the track was never restarted";
}

TEST_F(SoundTest, WithSoundOffEveryEffectIsSilentButTheClipIsKept) {
  StartMenu();
  GoToWorkshop();
  GamePlaySound& gameplay = *GamePlaySound::instance;
  auto spray = engine::AudioClip::Tone("spray", 500, 2);
  auto machine = engine::AudioClip::Tone("machine", 90, 2);
  auto done = engine::AudioClip::Tone("done", 1000, 0.2f);
  gm().OnChangeSound();  // off

  gameplay.SprayGunSoundPlay(spray);
  gameplay.RustingMachineSound(machine);
  gameplay.GameSound(done);
  sound().OnPlayInteractionSound(done);
  EXPECT_FALSE(gameplay.sprayGun->isPlaying());
  EXPECT_FALSE(gameplay.rustingMachine->isPlaying());
  EXPECT_EQ(audio().PlayCount("done"), 0);
  // The clip is assigned even while the switch is off; this is what lets Play below work without
  // being given a clip.
  EXPECT_EQ(gameplay.sprayGun->clip, spray);
  EXPECT_EQ(gameplay.rustingMachine->clip, machine);
  EXPECT_TRUE(music().isPlaying());

  gm().OnChangeSound();  // on again: the stored clips play
  gameplay.sprayGun->Play();
  EXPECT_EQ(audio().PlayCount("spray"), 1);
}

TEST_F(SoundTest, ToolSoundsStartAndStopAndSwitchingOffDoesNotCutARunningLoop) {
  StartMenu();
  GoToWorkshop();
  GamePlaySound& gameplay = *GamePlaySound::instance;
  auto spray = engine::AudioClip::Tone("spray", 500, 2);
  gameplay.sprayGun->loop = true;
  gameplay.SprayGunSoundPlay(spray);
  EXPECT_TRUE(gameplay.sprayGun->isPlaying());
  gm().OnChangeSound();  // off while the button is held
  Frames(30);
  EXPECT_TRUE(gameplay.sprayGun->isPlaying());
  gameplay.SprayGunSoundStop();
  EXPECT_FALSE(gameplay.sprayGun->isPlaying());

  // Sound has to be on again here, or the machine would stay silent from the start.
  gm().OnChangeSound();
  gameplay.RustingMachineSound(engine::AudioClip::Tone("machine", 90, 2));
  EXPECT_TRUE(gameplay.rustingMachine->isPlaying());
  gameplay.RustingGunStop();
  EXPECT_FALSE(gameplay.rustingMachine->isPlaying());
}

TEST_F(SoundTest, FootstepsFollowTheSoundSwitchAlsoWhenOnlyMusicIsToggled) {
  StartMenu();
  GoToWorkshop();
  FirstPersonController& body = *FirstPersonController::instance;
  // The flag is forced to the wrong value so that the next check passes only if toggling the music
  // rewrites it from the sound switch.
  body.isMusicOnFootStep = false;
  gm().OnChangeMusic();  // music off, sound still on
  EXPECT_TRUE(body.isMusicOnFootStep);
  gm().OnChangeSound();
  EXPECT_FALSE(body.isMusicOnFootStep);
  gm().OnChangeMusic();  // music back on: footsteps stay with the sound switch
  EXPECT_FALSE(body.isMusicOnFootStep);
  GamePlaySound::instance->OnChangeMusicGamePlay();
  EXPECT_FALSE(body.isMusicOnFootStep);
}

TEST_F(SoundTest, EachWorkshopVisitBringsItsOwnGamePlaySound) {
  StartMenu();
  GoToWorkshop();
  StartMenu();
  // This player belongs to the workshop scene, so leaving the scene clears the instance, unlike
  // the sound controller.
  EXPECT_EQ(GamePlaySound::instance, nullptr);
  gm().OnChangeSound();  // with no workshop loaded nothing is passed on
  GoToWorkshop();
  ASSERT_NE(GamePlaySound::instance, nullptr);
  EXPECT_EQ(GamePlaySound::instance->sprayGun->gameObject().scene(), 1);
}

}  // namespace
