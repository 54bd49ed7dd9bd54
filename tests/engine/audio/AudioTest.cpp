/*
 * Checks sound playback from two sides: what a source and the system's history report as game time
 * passes, and what samples the mixer puts out. Playing a source adds a voice that engine steps
 * move on and finish. A step also publishes the voices to the mixer, which is why the mixing tests
 * step the engine between a change and the next mix. Generated tones and noise serve as input, and
 * a small writer makes WAV bytes for the decoding test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/EngineFixture.h"

namespace {

using namespace engine;

class AudioTest : public enginetest::EngineTest {
 protected:
  AudioTest() {
    GameObject* o = engine_.CreateGameObject("speaker");
    source = o->AddComponent<AudioSource>();
  }
  void Seconds(double s) {
    for (double t = 0; t < s - 1e-9; t += 0.125) engine_.Step(0.125);
  }
  std::vector<AudioRecord::Kind> Kinds() const {
    std::vector<AudioRecord::Kind> out;
    for (const auto& r : audio.history()) out.push_back(r.kind);
    return out;
  }
  // The loudest sample of the next `frames` frames, from frame `from` on.
  float Peak(int frames = 4410, int from = 0) {
    std::vector<float> buf(static_cast<std::size_t>(frames) * 2);
    audio.Mix(buf.data(), frames, 2, 44100);
    float peak = 0;
    // Samples are interleaved in stereo, hence twice the frame number. The skipped frames are
    // still mixed, so a call moves the output on by `frames`, 0.1 s by default.
    for (std::size_t i = static_cast<std::size_t>(from) * 2; i < buf.size(); ++i)
      peak = std::max(peak, std::fabs(buf[i]));
    return peak;
  }

  AudioSystem& audio = engine_.Get<AudioSystem>();
  AudioSource* source;
  AudioClipPtr beep = AudioClip::Tone("beep", 440, 0.5f);
};

TEST_F(AudioTest, ANonLoopingClipStopsPlayingWhenItsLengthHasPassed) {
  source->clip = beep;
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  Seconds(0.25);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.25f, 1e-6f);
  Seconds(0.25);
  EXPECT_FALSE(source->isPlaying());
  // The position goes back to 0 when the 0.5 s clip ends, rather than staying at its end.
  EXPECT_EQ(source->time(), 0);
  EXPECT_EQ(Kinds(),
            (std::vector<AudioRecord::Kind>{AudioRecord::Kind::Play, AudioRecord::Kind::End}));
  EXPECT_EQ(audio.history()[0].clip, "beep");
  EXPECT_EQ(audio.history()[0].source, "speaker");
}

TEST_F(AudioTest, LoopsKeepPlayingAndPlayRestartsFromTheStart) {
  source->clip = beep;
  source->loop = true;
  source->Play();
  Seconds(2.125);
  EXPECT_TRUE(source->isPlaying());
  // Four rounds of 0.5 s, then 0.125 s of the fifth.
  EXPECT_NEAR(source->time(), 0.125f, 1e-5f);
  source->Play();
  EXPECT_EQ(source->time(), 0);
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(audio.PlayCount("beep"), 2);
  EXPECT_EQ(audio.history().back().kind, AudioRecord::Kind::Stop);
}

TEST_F(AudioTest, OneShotsOverlapAndAreRecorded) {
  auto click = AudioClip::Noise("click", 0.25f);
  source->PlayOneShot(click);
  engine_.Step(0.125);
  source->PlayOneShot(click, 0.5f);
  EXPECT_EQ(audio.activeVoiceCount(), 2);
  EXPECT_EQ(audio.PlayCount("click"), 2);
  EXPECT_EQ(audio.history().back().kind, AudioRecord::Kind::OneShot);
  EXPECT_NEAR(audio.history().back().volume, 0.5f, 1e-6f);
  engine_.Step(0.125);
  EXPECT_EQ(audio.activeVoiceCount(), 1) << "the first has played its 0.25 s";
  EXPECT_TRUE(source->isPlaying());
  engine_.Step(0.125);
  // The second click began at 0.125 s, so it ends at 0.375 s, with the third step.
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, PitchChangesHowLongAClipLasts) {
  source->clip = beep;
  source->setPitch(2);
  source->Play();
  Seconds(0.125);
  // The position counts clip time: at pitch 2, 0.125 s of game time covers 0.25 s, so the 0.5 s
  // clip is over after 0.25 s.
  EXPECT_NEAR(source->time(), 0.25f, 1e-6f);
  Seconds(0.125);
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, PlayOnAwakeAndDisablingStop) {
  GameObject* o = engine_.CreateGameObject("music");
  AudioSource* music;
  {
    // Holds back Awake until the scope closes, so the clip and loop are in place when the source
    // starts by itself.
    Engine::DeferAwakeScope scope(engine_);
    music = o->AddComponent<AudioSource>();
    music->clip = beep;
    music->loop = true;
  }
  EXPECT_TRUE(music->isPlaying());
  o->SetActive(false);
  EXPECT_FALSE(music->isPlaying());
  music->Play();
  EXPECT_FALSE(music->isPlaying()) << "an inactive source plays nothing";
  EXPECT_TRUE(
      engine_.log().Contains("AudioSource on music is disabled or inactive and plays nothing"));
  o->SetActive(true);
  EXPECT_TRUE(music->isPlaying());
}

TEST_F(AudioTest, AMissingClipPlaysNothingWithOneWarning) {
  source->Play();
  source->Play();
  source->PlayOneShot(nullptr);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(audio.PlayCount(""), 0);
  // Three attempts, through both Play and PlayOneShot, share one warning.
  EXPECT_EQ(engine_.log().Count("AudioSource on speaker has no clip to play"), 1);
}

TEST_F(AudioTest, MixerRendersWhatSoundsAndSilenceOtherwise) {
  EXPECT_EQ(Peak(), 0);
  source->clip = beep;
  source->setVolume(0.5f);
  source->Play();
  engine_.Step(0.125);  // the frame publishes its voices
  float peak = Peak();
  EXPECT_GT(peak, 0.2f);
  EXPECT_LE(peak, 0.25f + 1e-4f) << "tone amplitude 0.5 at volume 0.5";
  // The limiter's look-ahead (a little over a millisecond) still holds the end of what was
  // mixed before; after it, silence.
  audio.masterVolume = 0;
  engine_.Step(0.125);
  // Skips 100 frames, about 2.3 ms at 44100 Hz, which outlasts the look-ahead.
  EXPECT_EQ(Peak(4410, 100), 0);
  audio.masterVolume = 1;
  source->Stop();
  engine_.Step(0.125);
  EXPECT_GT(Peak(), 0) << "a stopped voice fades out over the next buffer";
  EXPECT_EQ(Peak(4410, 100), 0);
}

TEST_F(AudioTest, MixerRunsOnAnotherThreadWhileTheGamePlays) {
  source->clip = beep;
  source->loop = true;
  source->Play();
  std::atomic<bool> stop{false};
  std::atomic<int> loudBuffers{0};
  std::thread mixer([&] {
    std::vector<float> buf(512 * 2);
    while (!stop) {
      audio.Mix(buf.data(), 512, 2, 48000);
      for (float v : buf)
        if (v != 0) {
          ++loudBuffers;
          break;
        }
    }
  });
  // The game keeps changing the voice table while the mixer reads it; the mixer thread may be
  // scheduled late on a busy machine, so the game runs until it has been heard (bounded).
  auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // At least 60 frames run, even if sound is heard at once, so the voice table changes under the
  // mixer; beyond that the loop waits for sound or the time limit.
  for (int i = 0; i < 60 || (loudBuffers == 0 && std::chrono::steady_clock::now() < giveUp); ++i) {
    if (i % 10 == 0) source->PlayOneShot(beep);
    engine_.Step(1.0 / 60);
    if (i >= 60) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Must come before join, which would otherwise wait for a loop that never ends.
  stop = true;
  mixer.join();
  EXPECT_GT(loudBuffers.load(), 0);
}

TEST(AudioClipTest, GeneratedClipsHaveTheirLengthAndRepeatableNoise) {
  auto tone = AudioClip::Tone("t", 1000, 0.1f, 0.8f, AudioClip::Waveform::Square, 8000);
  EXPECT_EQ(tone->sampleFrames(), 800u);
  EXPECT_NEAR(tone->length(), 0.1f, 1e-6f);
  EXPECT_EQ(tone->samples().front(), 0) << "faded in";
  // At 8000 Hz a 1000 Hz period is 8 samples, so sample 400 starts a new period, in the square's
  // high half and well past the fade-in.
  EXPECT_NEAR(tone->samples()[400], 0.8f, 1e-6f);
  // The seed decides the noise, not the name: the names differ here and the samples do not.
  EXPECT_EQ(AudioClip::Noise("a", 0.1f, 0.3f, 7)->samples(),
            AudioClip::Noise("b", 0.1f, 0.3f, 7)->samples());
  EXPECT_NE(AudioClip::Noise("a", 0.1f, 0.3f, 7)->samples(),
            AudioClip::Noise("a", 0.1f, 0.3f, 8)->samples());
  EXPECT_EQ(AudioClip::Tone("nan", 440, std::nanf(""))->sampleFrames(), 0u);
  // Three samples in two channels make one whole frame; the third, a NaN, goes with the partial
  // one.
  auto odd = AudioClip::Create("odd", {0.1f, 0.2f, std::nanf("")}, 2);
  EXPECT_EQ(odd->sampleFrames(), 1u) << "a partial frame is dropped";
}

// Builds a WAV file in memory: a 44-byte header, then the data. Arguments go into the header
// unchecked, so a test can ask for a file that must be refused. Multi-byte fields are written low
// byte first, whatever the machine's own order.
std::vector<std::uint8_t> Wav(int format, int channels, int rate, int bits,
                              const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> b;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The size leaves out the first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the data
  // chunk's header make 36.
  u32(static_cast<std::uint32_t>(36 + data.size()));
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(static_cast<std::uint16_t>(format));
  u16(static_cast<std::uint16_t>(channels));
  u32(static_cast<std::uint32_t>(rate));
  // Bytes per second, and below it bytes per frame: 22050 Hz in 16-bit stereo gives 88200 and 4.
  u32(static_cast<std::uint32_t>(rate * channels * bits / 8));
  u16(static_cast<std::uint16_t>(channels * bits / 8));
  u16(static_cast<std::uint16_t>(bits));
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  u32(static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST_F(AudioTest, WavFilesDecodeAndBrokenOnesAreRefused) {
  // 16-bit stereo: (max, min), (0, half).
  auto clip = AudioClip::ParseWav(
      "s16", Wav(1, 2, 22050, 16, {0xFF, 0x7F, 0x00, 0x80, 0, 0, 0x00, 0x40}), engine_.log());
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 22050);
  ASSERT_EQ(clip->sampleFrames(), 2u);
  EXPECT_NEAR(clip->samples()[0], 32767 / 32768.0f, 1e-6f);
  // -32768 over 32768 is exactly -1, while the largest positive value stays just below 1.
  EXPECT_EQ(clip->samples()[1], -1);
  EXPECT_EQ(clip->samples()[3], 0.5f);
  // The last byte is the highest and holds the sign: 0xC00000 is -4194304, and over 8388608 that
  // is -0.5.
  auto s24 = AudioClip::ParseWav("s24", Wav(1, 1, 8000, 24, {0x00, 0x00, 0xC0}), engine_.log());
  ASSERT_NE(s24, nullptr);
  EXPECT_EQ(s24->samples()[0], -0.5f);

  std::string path = dir_ + "/beep.wav";
  {
    auto bytes = Wav(1, 1, 8000, 8, {128, 255, 0});
    // The stream is a temporary that closes at the end of this statement, so the bytes are written
    // out before LoadWav opens the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  auto loaded = AudioClip::LoadWav(path, engine_.log());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->name(), "beep");
  EXPECT_EQ(loaded->sampleFrames(), 3u);

  const std::vector<std::uint8_t> broken[] = {
      {'R', 'I', 'F', 'F'},
      Wav(2, 1, 8000, 4, {1, 2}),   // ADPCM
      Wav(1, 0, 8000, 16, {1, 2}),  // no channels
      Wav(1, 1, 5, 16, {1, 2}),     // absurd rate
  };
  for (const auto& b : broken) {
    engine_.log().ClearCapture();
    EXPECT_EQ(AudioClip::ParseWav("bad", b, engine_.log()), nullptr);
    EXPECT_TRUE(engine_.log().ContainsSubstring("not a usable WAV file"));
  }
  EXPECT_EQ(AudioClip::LoadWav(dir_ + "/missing.wav", engine_.log()), nullptr);
}

}  // namespace
