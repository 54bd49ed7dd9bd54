#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Object.h"
#include "engine/core/Subsystem.h"

namespace engine {

class AudioSource;

// What was heard, for tests and logs.
struct AudioRecord {
  enum class Kind { Play, OneShot, Stop, End };
  Kind kind = Kind::Play;
  std::string clip;    // clip name
  std::string source;  // the source's object name
  double time = 0;     // real time of the engine (unscaled seconds)
  long frame = 0;
  float volume = 1;
};

// Headless audio: reached through engine.Get<AudioSystem>(). It advances every source's voices
// with the frame, keeps a history of plays and stops (the last kMaxHistory), and offers Mix()
// for a front end.
//
// Threads: everything except Mix() runs on the main thread. At the end of each frame the main
// thread publishes the table of sounding voices (clip handle, position when it started, volume,
// pitch, loop) under one mutex; Mix() takes the same mutex, renders from its own copy of the
// voice positions and returns. Clips are immutable and held by shared handle, so a clip the game
// drops keeps living until the mixer lets go. Mix() may therefore be called from an SDL audio
// callback while the game runs; it never blocks for longer than the frame's table swap.
class AudioSystem : public Subsystem {
 public:
  static constexpr std::size_t kMaxHistory = 4096;

  explicit AudioSystem(Engine& engine) : Subsystem(engine) {}

  float masterVolume = 1;  // 0..1, applied by Mix()
  bool paused = false;     // Mix() renders silence and voices hold while set

  const std::deque<AudioRecord>& history() const { return history_; }
  void ClearHistory() { history_.clear(); }
  // Plays and one-shots of the named clip in the history.
  int PlayCount(std::string_view clipName) const;
  bool WasPlayed(std::string_view clipName) const { return PlayCount(clipName) > 0; }
  // Voices sounding now, over all sources.
  int activeVoiceCount() const;

  // Adds the sounding voices into `out` (interleaved, `frames` x `channels`, overwritten) at
  // `sampleRate`, resampling each clip; the result is clamped to -1..1. Thread-safe.
  void Mix(float* out, int frames, int channels, int sampleRate);

  // Internal, for AudioSource.
  void Register(AudioSource* source);
  void Unregister(AudioSource* source);
  void Record(AudioRecord::Kind kind, const AudioClip* clip, const AudioSource& source,
              float volume);
  std::uint64_t NextVoiceId() { return ++lastVoiceId_; }

  void Animate(float dt) override;
  void EndFrame() override;

 private:
  struct MixVoice {
    std::uint64_t id;
    AudioClipPtr clip;
    double position;  // in clip frames
    float volume;
    float pitch;
    bool loop;
    bool done;
  };
  void Publish();

  std::vector<Ref<AudioSource>> sources_;
  std::deque<AudioRecord> history_;
  std::uint64_t lastVoiceId_ = 0;

  std::mutex mixMutex_;
  std::vector<MixVoice> mixVoices_;  // guarded by mixMutex_
  float mixMaster_ = 1;              // guarded by mixMutex_
  bool mixPaused_ = false;           // guarded by mixMutex_
};

}  // namespace engine
