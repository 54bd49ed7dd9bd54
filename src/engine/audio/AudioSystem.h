#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioLimiter.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Object.h"
#include "engine/core/Subsystem.h"
#include "engine/math/Vector3.h"

namespace engine {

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
// The mix: each voice is resampled to the output rate and placed by its source's spatial blend
// (distance from the listener and direction in the listener's frame); gains glide over each
// buffer so moving sources and volume changes do not click, and a voice that is stopped fades
// out over kStopFade instead of being cut. Music voices sum into a bus of their own, ducked by
// kMusicDuckDb while any source marked ducksMusic sounds. The sum is scaled by masterVolume and
// passed through a look-ahead limiter, so the output never exceeds AudioLimiter::kCeiling.
//
// Threads: everything except Mix() runs on the main thread. At the end of each frame the main
// thread publishes the table of sounding voices (clip handle, position when it started, gains,
// pitch, loop) under one mutex; Mix() takes the same mutex, renders from its own copy of the
// voice positions and returns. Clips are immutable and held by shared handle, so a clip the game
// drops keeps living until the mixer lets go. Mix() may therefore be called from an SDL audio
// callback while the game runs; it never blocks for longer than the frame's table swap. Clips
// rendered on first use are rendered by the main thread when first published once a mixer is
// in use, never on the audio thread.
//
// Headless capture: StartCapture makes every frame end mix exactly that frame's real time into a
// buffer, so a scripted run can be heard (and measured) sample by sample.
class AudioSystem : public Subsystem {
 public:
  static constexpr std::size_t kMaxHistory = 4096;
  static constexpr float kMusicDuckDb = -10;
  static constexpr double kDuckAttackSeconds = 0.08, kDuckReleaseSeconds = 0.6;
  static constexpr double kStopFade = 0.012;

  explicit AudioSystem(Engine& engine) : Subsystem(engine) {}

  float masterVolume = 1;  // 0..1, applied by Mix()
  bool paused = false;     // Mix() renders silence and voices hold while set

  const std::deque<AudioRecord>& history() const { return history_; }
  void ClearHistory() { history_.clear(); }
  // Plays and one-shots of the named clip in the history.
  int PlayCount(std::string_view clipName) const;
  bool WasPlayed(std::string_view clipName) const { return PlayCount(clipName) > 0; }
  // Voices sounding now, over all sources and points.
  int activeVoiceCount() const;

  // Plays `clip` once at a point in the world, fully spatial, as a source there would (the
  // history names its source "point"). The sound is not tied to an object; it ends with its clip
  // or when the scene unloads.
  void PlayClipAtPoint(const AudioClipPtr& clip, const Vector3& position, float volume = 1,
                       float minDistance = 1.5f, float maxDistance = 40);

  // Adds the sounding voices into `out` (interleaved, `frames` x `channels`, overwritten) at
  // `sampleRate`, resampling each clip; the result never exceeds the limiter's ceiling.
  // Thread-safe.
  void Mix(float* out, int frames, int channels, int sampleRate);

  // A front end that will call Mix says so before its first call, so that clips rendered on
  // first use are rendered by the game's thread as they are published, not by the mixer's.
  void AttachOutput() { mixerInUse_.store(true, std::memory_order_relaxed); }

  // Headless capture at `sampleRate` with `channels` channels, from the end of the current frame.
  void StartCapture(int sampleRate, int channels);
  bool capturing() const { return captureRate_ > 0; }
  const std::vector<float>& captured() const { return capture_; }
  int captureRate() const { return captureRate_; }
  int captureChannels() const { return captureChannels_; }
  // Engine real time (as in AudioRecord::time) of the first captured frame.
  double captureStartTime() const { return captureStart_; }

  // The music bus gain (1 when not ducked), as the mixer last left it.
  float musicDuck() const;

  // Internal, for AudioSource and AudioListener.
  void Register(AudioSource* source);
  void Unregister(AudioSource* source);
  void RegisterListener(AudioListener* listener);
  void UnregisterListener(AudioListener* listener);
  void Record(AudioRecord::Kind kind, const AudioClip* clip, const AudioSource& source,
              float volume);
  std::uint64_t NextVoiceId() { return ++lastVoiceId_; }

  void Animate(float dt) override;
  void EndFrame() override;
  void SceneUnloading() override;

 private:
  struct MixVoice {
    std::uint64_t id = 0;
    AudioClipPtr clip;
    double position = 0;        // in clip frames
    float gain[2] = {1, 1};     // left, right targets
    float current[2] = {1, 1};  // where the mixer's gains are
    float pitch = 1;
    bool loop = false;
    bool music = false;
    bool ducks = false;
    bool started = false;    // the mixer has rendered it
    bool releasing = false;  // stopped by the game: fades out, then goes
    bool done = false;
  };
  struct PointVoice {
    std::uint64_t id;
    AudioClipPtr clip;
    double position;  // seconds
    float volume;
    Vector3 where;
    float minDistance, maxDistance;
    long startFrame;
  };
  void Publish();
  void RecordNamed(AudioRecord::Kind kind, const AudioClip* clip, const std::string& source,
                   float volume);
  // Left and right gains of a sound at `position` for the current listener.
  void Place(const Vector3& position, float blend, float minDistance, float maxDistance, float gain,
             float out[2]) const;
  void RenderVoice(MixVoice& v, float* bus, int frames, int channels, int sampleRate);

  std::vector<Ref<AudioSource>> sources_;
  std::vector<Ref<AudioListener>> listeners_;
  std::vector<PointVoice> points_;
  std::deque<AudioRecord> history_;
  std::uint64_t lastVoiceId_ = 0;
  std::atomic<bool> mixerInUse_{false};

  mutable std::mutex mixMutex_;
  std::vector<MixVoice> mixVoices_;  // guarded by mixMutex_, as is everything below
  float mixMaster_ = 1;
  bool mixPaused_ = false;
  double duck_ = 1;
  std::vector<float> mainBus_, musicBus_, scratch_;
  AudioLimiter limiter_;

  // Capture (main thread).
  int captureRate_ = 0, captureChannels_ = 0;
  double captureStart_ = 0, captureOwed_ = 0;
  std::vector<float> capture_;
};

}  // namespace engine
