/*
 * Drives a toggle once per simulated frame against a counting fake, to show that repeated requests
 * reach the particle system only when its state has to change.
 */
#include "platform/painting/ParticleToggle.h"

#include <gtest/gtest.h>

namespace platform::painting {
namespace {

class FakeSpray : public ParticleSystemControl {
 public:
  void Play() override {
    ++plays;
    playing = true;
  }
  void Stop() override {
    ++stops;
    playing = false;
  }
  bool isPlaying() const override { return playing; }

  bool playing = false;
  int plays = 0;
  int stops = 0;
};

TEST(ParticleToggle, FollowsTheRequestedStateWithoutRestarting) {
  engine::Log log;
  log.SetEcho(nullptr);
  FakeSpray spray;
  ParticleToggle toggle(log, &spray);
  // The fake starts out stopped, so this request must not reach Stop.
  toggle.Set(false);
  EXPECT_EQ(spray.stops, 0);
  for (int frame = 0; frame < 3; ++frame) toggle.Set(true);
  EXPECT_TRUE(spray.playing);
  EXPECT_EQ(spray.plays, 1) << "holding the button must not restart the spray each frame";
  toggle.Set(false);
  toggle.Set(false);
  EXPECT_FALSE(spray.playing);
  EXPECT_EQ(spray.stops, 1);
}

TEST(ParticleToggle, MissingTargetIsLoggedOnce) {
  engine::Log log;
  log.SetEcho(nullptr);
  log.StartCapture();
  ParticleToggle toggle(log);
  // Requests alternate between on and off, yet the missing target is reported once.
  for (int frame = 0; frame < 5; ++frame) toggle.Set(frame % 2 == 0);
  EXPECT_EQ(log.Count("Particle toggle has no target particle system"), 1);
  FakeSpray spray;
  // A target attached later takes effect on the next Set.
  toggle.setTarget(&spray);
  toggle.Set(true);
  EXPECT_TRUE(spray.playing);
}

}  // namespace
}  // namespace platform::painting
