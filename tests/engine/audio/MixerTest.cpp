#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioLimiter.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Biquad.h"
#include "engine/audio/SprayContactSound.h"
#include "engine/core/EngineFixture.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"

namespace {

using namespace engine;

constexpr int kRate = 48000;

double Rms(const std::vector<float>& v, std::size_t channel, std::size_t channels,
           std::size_t from = 0, std::size_t to = 0) {
  const std::size_t frames = v.size() / channels;
  if (to == 0 || to > frames) to = frames;
  double sum = 0;
  for (std::size_t f = from; f < to; ++f)
    sum += static_cast<double>(v[f * channels + channel]) * v[f * channels + channel];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// Plays its source in the Update of one frame, as the game plays sounds.
class PlayAtFrame : public Behaviour {
 public:
  AudioSource* source = nullptr;
  long frame = 0;
  void Update() override {
    if (engine().time().frameCount == frame) source->Play();
  }
};

class MixerTest : public enginetest::EngineTest {
 protected:
  MixerTest() {
    ear = engine_.CreateGameObject("ear");
    ear->AddComponent<AudioListener>();
  }
  AudioSource* Source(const std::string& name, const AudioClipPtr& clip, bool loop = true) {
    auto* s = engine_.CreateGameObject(name)->AddComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = clip;
    s->loop = loop;
    return s;
  }
  std::vector<float> Mix(int frames, int channels = 2) {
    std::vector<float> out(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
    audio.Mix(out.data(), frames, channels, kRate);
    return out;
  }
  void Frame() { engine_.Step(1.0 / 60); }

  AudioSystem& audio = engine_.Get<AudioSystem>();
  GameObject* ear;
  AudioClipPtr tone = AudioClip::Tone("tone", 500, 2, 0.5f);
};

TEST_F(MixerTest, TheLimiterKeepsALoudSumUnderFullScaleWithoutFlatTopsAndLetsGo) {
  // Four full-scale tones add up to about four times full scale.
  std::vector<AudioSource*> loud;
  for (int i = 0; i < 4; ++i) {
    loud.push_back(Source("loud" + std::to_string(i),
                          AudioClip::Tone("t" + std::to_string(i), 300.0f + 70.0f * i, 2, 1.0f)));
    loud.back()->Play();
  }
  Frame();
  std::vector<float> out = Mix(24000);
  float peak = 0;
  int atCeiling = 0;
  for (float v : out) {
    peak = std::max(peak, std::fabs(v));
    if (std::fabs(v) > AudioLimiter::kCeiling - 1e-4f) ++atCeiling;
  }
  EXPECT_LE(peak, AudioLimiter::kCeiling);
  EXPECT_GT(peak, 0.8f) << "limited, not silenced";
  // A clipper would pin a large share of the samples to the ceiling; the limiter's gain only
  // touches it at the peaks.
  EXPECT_LT(atCeiling, static_cast<int>(out.size()) / 100);
  EXPECT_LT(audio.musicDuck(), 1.01f);

  // When the loud sources stop, the gain recovers: a quiet tone comes through at its level.
  for (auto* s : loud) s->Stop();
  Source("quiet", AudioClip::Tone("q", 440, 2, 0.2f))->Play();
  Frame();
  Mix(4800);
  Mix(24000);  // the release
  std::vector<float> after = Mix(4800);
  EXPECT_NEAR(Rms(after, 0, 2), 0.2 / std::sqrt(2.0), 0.01);
}

TEST_F(MixerTest, QuietSignalsPassTheLimiterUntouchedAfterItsLookAhead) {
  AudioLimiter limiter;
  std::vector<float> in(2000);
  for (std::size_t i = 0; i < in.size(); ++i)
    in[i] = 0.5f * std::sin(0.01f * static_cast<float>(i));
  std::vector<float> out = in;
  limiter.Process(out.data(), static_cast<int>(out.size()), 1, kRate);
  const auto lag = static_cast<std::size_t>(limiter.latency());
  EXPECT_GT(lag, 0u);
  for (std::size_t i = lag; i < in.size(); ++i) ASSERT_FLOAT_EQ(out[i], in[i - lag]) << i;
}

TEST_F(MixerTest, LimiterHoldsTheCeilingOnHostileInput) {
  AudioLimiter limiter;
  WhiteNoise noise(5);
  std::vector<float> buf(3 * 9000);
  for (std::size_t i = 0; i < buf.size(); ++i)
    buf[i] = noise.Next() * (i % 7000 < 300 ? 40.0f : 1.5f);  // bursts far beyond full scale
  for (std::size_t at = 0; at < buf.size(); at += 3 * 512) {
    const int frames = static_cast<int>(std::min<std::size_t>(512, (buf.size() - at) / 3));
    limiter.Process(buf.data() + at, frames, 3, 44100);
  }
  for (float v : buf) ASSERT_LE(std::fabs(v), AudioLimiter::kCeiling);
}

TEST_F(MixerTest, SpatialSoundsFallWithDistanceAndPanByDirectionFromTheListener) {
  auto* s = Source("tank", tone);
  s->spatialBlend = 1;
  s->minDistance = 1;
  s->maxDistance = 50;
  s->Play();
  auto levels = [&](Vector3 where) {
    s->transform().setPosition(where);
    Frame();
    Mix(960);  // let the gains glide to where the source is
    auto out = Mix(4800);
    return std::pair{Rms(out, 0, 2), Rms(out, 1, 2)};
  };
  const auto [aheadL, aheadR] = levels({0, 0, 2});
  EXPECT_NEAR(aheadL, aheadR, 1e-3) << "straight ahead: both ears alike";
  const auto [farL, farR] = levels({0, 0, 8});
  EXPECT_NEAR(farL / aheadL, 0.25, 0.02) << "four times as far, a quarter of the amplitude";
  const auto [rightL, rightR] = levels({2, 0, 0});
  EXPECT_GT(rightR, 5 * rightL) << "to the right: the right ear hears it";
  const auto [behindL, behindR] = levels({0, 0, -2});
  EXPECT_LT(behindL, aheadL) << "behind the head: a little quieter";
  // The listener turns round: what was on its right is now on its left.
  ear->transform().setEulerAngles({0, 180, 0});
  const auto [turnedL, turnedR] = levels({2, 0, 0});
  EXPECT_GT(turnedL, 5 * turnedR);
  // A 2D source ignores where it is.
  s->spatialBlend = 0;
  const auto [flatL, flatR] = levels({30, 0, 0});
  EXPECT_NEAR(flatL, flatR, 1e-3);
  EXPECT_NEAR(flatL, 0.5 / std::sqrt(2.0), 0.01);
}

TEST_F(MixerTest, PointSoundsPlayOnceWhereTheyWerePlaced) {
  auto clip = AudioClip::Tone("bolt", 700, 0.2f, 0.5f);
  audio.PlayClipAtPoint(clip, {-3, 0, 0});
  EXPECT_EQ(audio.PlayCount("bolt"), 1);
  Frame();
  auto out = Mix(4800);
  EXPECT_GT(Rms(out, 0, 2), 3 * Rms(out, 1, 2)) << "to the left";
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(audio.activeVoiceCount(), 0) << "ended with its clip";
  Mix(4800);
  EXPECT_EQ(Rms(Mix(4800), 0, 2), 0.0);
}

TEST_F(MixerTest, TheMusicDucksWhileADuckingSourceSoundsAndComesBackAfter) {
  auto* music = Source("radio", tone);
  music->group = AudioGroup::Music;
  music->Play();
  // The machine is silent itself, so what is heard is the music alone.
  auto* machine = Source("sander", AudioClip::Silence("motor", 2));
  machine->ducksMusic = true;
  Frame();
  const double open = Rms(Mix(9600), 0, 2);
  machine->Play();
  Frame();
  Mix(24000);  // the attack
  const double ducked = Rms(Mix(4800), 0, 2);
  EXPECT_NEAR(20 * std::log10(ducked / open), AudioSystem::kMusicDuckDb, 1.0);
  EXPECT_LT(audio.musicDuck(), 0.4f);
  machine->Stop();
  Frame();
  Mix(3 * kRate);  // the release
  EXPECT_NEAR(Rms(Mix(4800), 0, 2), open, 0.01 * open);
  // A source that does not duck leaves the music alone.
  Source("click", AudioClip::Silence("tick", 2))->Play();
  Frame();
  Mix(24000);
  EXPECT_NEAR(Rms(Mix(4800), 0, 2), open, 0.01 * open);
}

TEST_F(MixerTest, AStoppedSoundFadesOutOverOneBufferInsteadOfBeingCut) {
  auto* s = Source("spray", AudioClip::Tone("hiss", 300, 2, 0.5f, AudioClip::Waveform::Square));
  s->Play();
  Frame();
  Mix(480);
  s->Stop();
  Frame();
  auto out = Mix(960);
  // The limiter's look-ahead delays what is heard by a little over a millisecond.
  const double head = Rms(out, 0, 2, 0, 96), tail = Rms(out, 0, 2, 864, 960);
  EXPECT_GT(head, 0.4) << "still sounding as the fade begins";
  EXPECT_LT(tail, 0.25 * head) << "nearly silent as it ends";
  auto next = Mix(960);
  // The limiter's look-ahead still holds the last instants of the fade; after it, silence.
  for (std::size_t i = 200; i < next.size(); ++i) ASSERT_EQ(next[i], 0.0f) << i;
}

TEST_F(MixerTest, CaptureRecordsEachFramesRealTimeAndPlacesSoundsAtTheirMoment) {
  audio.StartCapture(kRate, 1);
  auto* s = Source("beep", AudioClip::Tone("beep", 1000, 0.3f, 0.5f), false);
  auto* player = s->gameObject().AddComponent<PlayAtFrame>();
  player->source = s;
  player->frame = engine_.time().frameCount + 31;
  for (int i = 0; i < 60; ++i) Frame();
  ASSERT_FALSE(audio.history().empty());
  ASSERT_EQ(audio.history().front().kind, AudioRecord::Kind::Play);
  const double moment = audio.history().front().time - audio.captureStartTime();
  ASSERT_EQ(audio.captured().size(), 60u * 800u) << "exactly 1/60 s of 48 kHz per frame";
  const auto& c = audio.captured();
  std::size_t onset = 0;
  while (onset < c.size() && std::fabs(c[onset]) < 0.01f) ++onset;
  EXPECT_NEAR(static_cast<double>(onset) / kRate, moment, 0.003);
}

TEST_F(MixerTest, RenderedClipsAreMadeOnlyOnceAMixerNeedsThem) {
  int renders = 0;
  auto lazy = AudioClip::Rendered("lazy", 4800, 1, kRate, [&](std::vector<float>& s, int) {
    ++renders;
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = 0.25f;
  });
  EXPECT_NEAR(lazy->length(), 0.1f, 1e-6f) << "its length is known before it is made";
  auto* s = Source("lazy", lazy);
  s->Play();
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(renders, 0) << "a headless game that does not mix never makes it";
  Mix(100);
  Frame();  // the next publication prepares it, on the game's thread
  EXPECT_EQ(renders, 1);
  EXPECT_FLOAT_EQ(Rms(Mix(480, 1), 0, 1, 100), 0.25f);
  EXPECT_EQ(lazy->samples().size(), 4800u);
  EXPECT_EQ(renders, 1);
}

// Until a front end says it will mix, the mixer's thread may meet a clip made on first use
// before the game's thread has made it: both may ask for it at once and it is made once
// (ThreadSanitizer checks the hand-over).
TEST_F(MixerTest, AClipMadeOnFirstUseIsSafeToMeetFromBothThreads) {
  std::atomic<int> renders{0};
  std::atomic<bool> stop{false};
  std::atomic<int> heard{0};
  std::thread mixer([&] {
    std::vector<float> buf(256 * 2);
    while (!stop) {
      audio.Mix(buf.data(), 256, 2, kRate);
      if (std::any_of(buf.begin(), buf.end(), [](float v) { return v != 0; })) ++heard;
    }
  });
  for (int i = 0; i < 20; ++i) {
    auto clip = AudioClip::Rendered("lazy" + std::to_string(i), 2400, 1, kRate,
                                    [&](std::vector<float>& s, int) {
                                      ++renders;
                                      std::fill(s.begin(), s.end(), 0.1f);
                                    });
    Source("s" + std::to_string(i), clip, i == 19)->Play();  // the last one plays on
    Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int i = 0; i < 2000 && heard == 0; ++i) {
    Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stop = true;
  mixer.join();
  // Each is made at most once; one that ended before the mixer was first called was never
  // needed and may never be made.
  EXPECT_LE(renders.load(), 20);
  EXPECT_GE(renders.load(), 1);
  EXPECT_GT(heard.load(), 0);
}

TEST(AudioClipReadTest, LoopsWrapToTheirLoopStartAndOtherReadsEndInSilence) {
  std::vector<float> ramp(10);
  for (int i = 0; i < 10; ++i) ramp[static_cast<std::size_t>(i)] = static_cast<float>(i);
  auto clip = AudioClip::Create("ramp", ramp, 1, 8000)->WithLoopStart(4.0 / 8000);
  EXPECT_EQ(clip->loopStart(), 4u);
  std::vector<float> out(8);
  clip->Read(8, 8, out.data(), true);
  EXPECT_EQ(out, (std::vector<float>{8, 9, 4, 5, 6, 7, 8, 9}));
  clip->Read(8, 8, out.data(), false);
  EXPECT_EQ(out, (std::vector<float>{8, 9, 0, 0, 0, 0, 0, 0}));
  clip->Read(-2, 4, out.data(), false);
  EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 4), (std::vector<float>{0, 0, 0, 1}));
}

TEST_F(MixerTest, ASanderSlowsAndItsContactSoundRisesWhileItsSprayHitsSomething) {
  auto* wall = engine_.CreateGameObject("wall");
  wall->transform().setPosition({0, 0, 1.5f});
  wall->AddComponent<BoxCollider>()->setSize({4, 4, 0.2f});
  auto* tool = engine_.CreateGameObject("sander");
  auto* spray = tool->AddComponent<ParticleSystem>();
  spray->main.startSpeed = 10;
  spray->main.startLifetime = 2;
  spray->main.simulationSpace = ParticleSimulationSpace::World;
  spray->shape.angle = 5;
  spray->shape.radius = 0;
  spray->emission.rateOverTime = 600;
  auto* motor = Source("motor", tone);
  auto* grind = Source("grind", tone);
  auto* contact = tool->AddComponent<SprayContactSound>();
  contact->spray = spray;
  contact->motor = motor;
  contact->contact = grind;
  contact->hitsPerSecondForFullLoad = 400;
  motor->Play();
  spray->Play();
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_GT(contact->load(), 0.8f);
  EXPECT_LT(motor->pitch(), 0.9f) << "the motor slows under load";
  EXPECT_TRUE(grind->isPlaying());
  EXPECT_GT(grind->volume(), 0.8f);
  EXPECT_NEAR(grind->transform().position().z, 1.4f, 0.15f) << "heard from the surface";

  // Sprayed into the air, the load goes.
  wall->SetActive(false);
  for (int i = 0; i < 90; ++i) Frame();
  EXPECT_LT(contact->load(), 0.05f);
  EXPECT_GT(motor->pitch(), 0.99f);
  // The contact sound stops with the motor.
  wall->SetActive(true);
  for (int i = 0; i < 30; ++i) Frame();
  motor->Stop();
  Frame();
  EXPECT_FALSE(grind->isPlaying());
}

}  // namespace
