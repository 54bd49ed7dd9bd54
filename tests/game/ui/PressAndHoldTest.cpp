/*
 * Checks that a hold starts and ends its effects together: the pressed flag, the particle spray,
 * the looping tool sound and, for the sander, its animator and effect object. A test makes the
 * tool before the first frame, because the display looks for the sander's toggle while starting,
 * then takes it into hand so that its button shows, and only then presses. The later tests end a
 * hold in other ways than lifting the finger, or run it with a piece switched off or absent.
 */
#include <gtest/gtest.h>

#include "game/player/PlayerInteraction.h"
#include "game/ui/HudFixture.h"

using game::PlayerInteraction;
using game::Tool;
using game::UIController;

// The paint and rust buttons held by a finger: the sprays and the tool sounds run exactly while
// a button is held, and a button hidden under the finger lets go of its hold.
class PressAndHoldTest : public hudtest::Hud {
 protected:
  // Takes a tool into hand the way the player does; its button shows.
  void Carry(Tool* tool) {
    tool->OnInteract();
    Frames(1);
    // The button belongs to the tool in hand, so a test that goes on to press it relies on this. A
    // failure here leaves only the helper.
    ASSERT_EQ(game->currentPicketItem.get(), &tool->gameObject());
  }
  engine::GameObject* SandingEffect(Tool* sander) const {
    return ChildOf(&sander->gameObject(), UIController::kSandingEffectChild);
  }
  engine::Animator* AnimatorOf(Tool* tool) const {
    return tool->gameObject().GetComponent<engine::Animator>();
  }
};

TEST_F(PressAndHoldTest, PaintButtonSpraysAndSoundsWhileHeld) {
  Tool* gun = MakePaintGun();
  Frames(1);
  Carry(gun);
  ASSERT_TRUE(paintButton->gameObject().activeInHierarchy());

  Press(paintButton->gameObject());
  EXPECT_TRUE(ui->paintButtonPressed);
  EXPECT_TRUE(paintSpray->isPlaying());
  EXPECT_TRUE(sprayGunSource->isPlaying());
  EXPECT_EQ(sprayGunSource->clip, ui->sprayPaintSound);
  // Frames without new input must not end the hold: it lasts until the release, not for one press
  // event.
  Frames(10);
  EXPECT_TRUE(paintSpray->isPlaying()) << "held on";

  Release(paintButton->gameObject());
  EXPECT_FALSE(ui->paintButtonPressed);
  EXPECT_FALSE(paintSpray->isPlaying());
  EXPECT_FALSE(sprayGunSource->isPlaying());
}

TEST_F(PressAndHoldTest, RustButtonRunsTheSanderWhileHeld) {
  Tool* sander = MakeSander();
  Frames(1);
  ASSERT_EQ(ui->sandingToggleParticle.get(),
            SandingEffect(sander)->GetComponent<platform::painting::ParticleToggleComponent>())
      << "found among the scene's active objects at start";
  Carry(sander);
  ASSERT_TRUE(rustButton->gameObject().activeInHierarchy());

  Press(rustButton->gameObject());
  EXPECT_TRUE(ui->rustButtonPressed);
  EXPECT_TRUE(AnimatorOf(sander)->enabled());
  // The animator is switched on by the press and plays forward; the release sends it backward
  // instead of simply stopping it.
  EXPECT_EQ(AnimatorOf(sander)->currentState(), "Forward");
  EXPECT_TRUE(SandingEffect(sander)->activeSelf());
  EXPECT_TRUE(sanderSpray->isPlaying());
  EXPECT_TRUE(rustingSource->isPlaying());
  EXPECT_EQ(rustingSource->clip, ui->rustingMachine);

  Release(rustButton->gameObject());
  EXPECT_FALSE(ui->rustButtonPressed);
  EXPECT_EQ(AnimatorOf(sander)->currentState(), "Backward");
  EXPECT_FALSE(SandingEffect(sander)->activeSelf());
  EXPECT_FALSE(sanderSpray->isPlaying());
  EXPECT_FALSE(rustingSource->isPlaying());
}

TEST_F(PressAndHoldTest, ThrowingTheToolWhileTheButtonIsHeldEndsTheHold) {
  Tool* sander = MakeSander();
  // Added before the first frame so that the interact button has a player to act on. It looks from
  // the camera.
  camera->AddComponent<PlayerInteraction>();
  Frames(1);
  Carry(sander);
  Press(rustButton->gameObject());
  ASSERT_TRUE(sanderSpray->isPlaying());

  // Interact with nothing in view: the buttons go and the sander is thrown.
  ui->OnInteractBtnPressed();
  EXPECT_FALSE(rustButton->gameObject().activeSelf());
  EXPECT_FALSE(game->currentPicketItem);
  // No frame has run since the throw, so the flag, the sound and the effect object must already be
  // off when the handler returns. Only the particle system is given a frame.
  EXPECT_FALSE(ui->rustButtonPressed);
  EXPECT_FALSE(rustingSource->isPlaying());
  EXPECT_FALSE(SandingEffect(sander)->activeSelf()) << "the thrown sander's effect is off too";
  Frames(1);
  EXPECT_FALSE(sanderSpray->isPlaying());

  // The finger lifts off a hidden button: nothing comes of it.
  Release(rustButton->gameObject());
  Frames(5);
  EXPECT_FALSE(ui->rustButtonPressed);
  EXPECT_FALSE(sanderSpray->isPlaying());
}

TEST_F(PressAndHoldTest, AButtonHiddenByOtherCodeWhileHeldLetsGoOnTheNextFrame) {
  Tool* gun = MakePaintGun();
  Frames(1);
  Carry(gun);
  Press(paintButton->gameObject());
  ASSERT_TRUE(paintSpray->isPlaying());

  // The display is not told about this, unlike a throw through its own handler, so it can notice
  // the hidden button only when the next frame runs.
  paintButton->gameObject().SetActive(false);
  Frames(1);
  EXPECT_FALSE(ui->paintButtonPressed);
  EXPECT_FALSE(paintSpray->isPlaying());
  EXPECT_FALSE(sprayGunSource->isPlaying());
}

TEST_F(PressAndHoldTest, ToolSoundsAreSilentWithSoundOffButTheSprayRuns) {
  Tool* gun = MakePaintGun();
  Frames(1);
  Carry(gun);
  // Switched off before the press, so the sound must not start at all. The spray does not depend
  // on the setting.
  sound->OnSoundChanged(0);
  Press(paintButton->gameObject());
  EXPECT_TRUE(paintSpray->isPlaying());
  EXPECT_FALSE(sprayGunSource->isPlaying());
  EXPECT_EQ(sprayGunSource->clip, ui->sprayPaintSound) << "the clip is set for a later play";
}

TEST_F(PressAndHoldTest, OffAnimatorStopsTheHeldToolsAnimator) {
  Tool* sander = MakeSander();
  Frames(1);
  Carry(sander);
  Press(rustButton->gameObject());
  ASSERT_TRUE(AnimatorOf(sander)->enabled());
  // Called while the button is still down, so it is this call and not a release that disables the
  // animator.
  ui->OffAnimator();
  EXPECT_FALSE(AnimatorOf(sander)->enabled());
}

TEST_F(PressAndHoldTest, ASprayToggleWithoutASprayIsReportedOnce) {
  auto* toggleObject = engine_.CreateGameObject("Toggle");
  auto* toggle = toggleObject->AddComponent<platform::painting::ParticleToggleComponent>();
  // Inactive, so the start's lookup of the sander's toggle passes it by.
  toggleObject->SetActive(false);
  ui->paintingToggleParticle = toggle;
  Frames(1);
  // No tool is in hand, so the button is shown by hand to make it pressable.
  paintButton->gameObject().SetActive(true);
  Press(paintButton->gameObject());
  Frames(10);
  Release(paintButton->gameObject());
  // The press, ten held frames and the release all meet the toggle without a target, yet only one
  // message may be logged.
  EXPECT_EQ(LogCount("Particle toggle has no target particle system"), 1);
}
