#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"

namespace engine {

// Which of the mixer's buses a source plays into. Music has a bus of its own so that it can be
// ducked under loud machines; the others only tell sounds apart in the history and the mix.
enum class AudioGroup { Effects, Interface, Music, Ambience };

// Plays clips on its object. `Play` (re)starts `clip` from its beginning; `PlayOneShot` plays a
// clip once on top of whatever plays, and one-shots may overlap. Playing time follows the real
// (unscaled) frame time, advanced after Update (frame step 9), so a non-looping clip stops
// playing once its length has passed; a paused game does not pause sound. Disabling the source
// or deactivating its object stops it. Every play and stop is recorded by the AudioSystem.
class AudioSource : public Behaviour {
 public:
  AudioClipPtr clip;
  bool loop = false;
  bool playOnAwake = true;  // starts `clip` whenever the source becomes enabled
  bool mute = false;
  AudioGroup group = AudioGroup::Effects;
  // 0: heard as it is, in both ears (tools in hand, the interface, music); 1: placed in the
  // world at the source's position, quieter with distance and panned by direction from the
  // listener; between the two, a blend.
  float spatialBlend = 0;
  // Distances in metres: full volume up to minDistance, falling as minDistance / distance out
  // to maxDistance, constant beyond.
  float minDistance = 1;
  float maxDistance = 40;
  // While this source sounds, the music is ducked under it.
  bool ducksMusic = false;

  float volume() const { return volume_; }
  void setVolume(float v);  // clamped to 0..1
  float pitch() const { return pitch_; }
  void setPitch(float p);  // clamped to 0.05..3; playback speed (and pitch)

  void Play();
  void Stop();  // the clip and every one-shot
  void Pause();
  void UnPause();
  void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1);

  // The clip or a one-shot is sounding.
  bool isPlaying() const;
  bool isPaused() const { return paused_; }
  // Seconds into `clip` (0 when it is not playing); setting it seeks within the clip.
  float time() const;
  void setTime(float seconds);

  // Internal, for the AudioSystem.
  struct Voice {
    std::uint64_t id = 0;
    AudioClipPtr clip;
    double position = 0;  // seconds into the clip
    float volumeScale = 1;
    bool loop = false;
    long startFrame = 0;
  };
  const Voice* mainVoice() const { return playing_ ? &main_ : nullptr; }
  const std::vector<Voice>& oneShots() const { return oneShots_; }
  void AdvanceVoices(double seconds, long frame);

  void OnEnable() override;
  void OnDisable() override;
  void OnAttach() override;
  void OnDetach() override;

 private:
  Voice MakeVoice(const AudioClipPtr& c, float volumeScale, bool loopIt);

  float volume_ = 1;
  float pitch_ = 1;
  bool playing_ = false;
  bool paused_ = false;
  bool warnedNoClip_ = false;
  Voice main_;
  std::vector<Voice> oneShots_;
};

// Marks where the player hears from. One per scene, usually on the main camera; the volume of
// everything heard is AudioSystem::masterVolume. With several, the last one enabled is used.
class AudioListener : public Behaviour {
 public:
  void OnAttach() override;
  void OnDetach() override;
};

}  // namespace engine
