/*
 * Tracks what one source is playing: a main voice started by Play and a list of overlapping
 * one-shots. Each voice carries its own clip, position and start frame; AdvanceVoices moves them
 * by the time it is given and drops those that have ended. Starts, stops and natural ends are
 * reported to the AudioSystem, with which the source is registered while attached. One pause flag
 * covers all the voices.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"

namespace engine {

void AudioSource::OnAttach() {
  engine().Get<AudioSystem>().Register(this);
}

void AudioSource::OnDetach() {
  // Uses TryGet so that detaching also works when there is no audio system to unregister from.
  if (auto* system = engine().TryGet<AudioSystem>()) system->Unregister(this);
}

void AudioSource::setVolume(float v) {
  if (std::isfinite(v)) volume_ = Mathf::Clamp01(v);
}

void AudioSource::setPitch(float p) {
  // The lower bound keeps voices moving forward, so a pitch of 0 becomes 0.05; a non-finite value
  // leaves the old pitch.
  if (std::isfinite(p)) pitch_ = Mathf::Clamp(p, 0.05f, 3.0f);
}

AudioSource::Voice AudioSource::MakeVoice(const AudioClipPtr& c, float volumeScale, bool loopIt) {
  Voice v;
  v.id = engine().Get<AudioSystem>().NextVoiceId();
  v.clip = c;
  v.volumeScale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 1.0f;
  v.loop = loopIt;
  v.startFrame = engine().time().frameCount;
  return v;
}

// Replaces the main voice, so a second call starts the clip again. One-shots carry on, and are
// released too if the source was paused.
void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    engine().log().Warning("AudioSource on " + gameObject().name() +
                           " is disabled or inactive and plays nothing");
    return;
  }
  if (!clip) {
    // Warns once per source, so calling Play repeatedly without a clip does not flood the log.
    if (!warnedNoClip_)
      engine().log().Warning("AudioSource on " + gameObject().name() + " has no clip to play");
    warnedNoClip_ = true;
    return;
  }
  main_ = MakeVoice(clip, 1, loop);
  playing_ = true;
  paused_ = false;
  engine().Get<AudioSystem>().Record(AudioRecord::Kind::Play, clip.get(), *this, volume_);
}

// Writes a single record however many voices end, naming the main clip or else the newest
// one-shot. With no voices it records nothing.
void AudioSource::Stop() {
  if (!playing_ && oneShots_.empty()) return;
  // Held until recorded: the voices may own the last reference to the clip.
  const AudioClipPtr what = playing_ ? main_.clip : oneShots_.back().clip;
  playing_ = false;
  paused_ = false;
  main_ = {};
  oneShots_.clear();
  engine().Get<AudioSystem>().Record(AudioRecord::Kind::Stop, what.get(), *this, volume_);
}

void AudioSource::Pause() {
  // A silent source cannot be paused; otherwise the flag would hold back the next one-shot, since
  // PlayOneShot does not clear it.
  if (playing_ || !oneShots_.empty()) paused_ = true;
}

void AudioSource::UnPause() {
  paused_ = false;
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
  if (!isActiveAndEnabled()) {
    engine().log().Warning("AudioSource on " + gameObject().name() +
                           " is disabled or inactive and plays nothing");
    return;
  }
  if (!oneShot) {
    engine().log().Warning("AudioSource on " + gameObject().name() +
                           ": a one-shot without a clip plays nothing");
    return;
  }
  oneShots_.push_back(MakeVoice(oneShot, volumeScale, false));
  // Takes the scale from the voice because MakeVoice has cleaned it: volume 0.5 with scale 0.5
  // records 0.25.
  engine().Get<AudioSystem>().Record(AudioRecord::Kind::OneShot, oneShot.get(), *this,
                                     volume_ * oneShots_.back().volumeScale);
}

bool AudioSource::isPlaying() const {
  return (playing_ || !oneShots_.empty()) && !paused_;
}

float AudioSource::time() const {
  return playing_ ? static_cast<float>(main_.position) : 0.0f;
}

void AudioSource::setTime(float seconds) {
  if (!playing_ || !std::isfinite(seconds)) return;
  // The end itself is allowed; the next advance then finishes or wraps the voice.
  main_.position =
      std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(main_.clip->length()));
}

void AudioSource::AdvanceVoices(double seconds, long frame) {
  if (paused_) return;
  auto& system = engine().Get<AudioSystem>();
  auto advance = [&](Voice& v) {
    // A voice started during this frame starts counting next frame.
    if (v.startFrame == frame) return true;
    double length = v.clip->length();
    // Pitch stretches time: half a second at pitch 2 covers one second of the clip.
    v.position += seconds * pitch_;
    if (v.position < length) return true;
    // An empty clip ends even when looping, since fmod by 0 would give NaN.
    if (v.loop && length > 0) {
      v.position = std::fmod(v.position, length);
      return true;
    }
    system.Record(AudioRecord::Kind::End, v.clip.get(), *this, volume_);
    return false;
  };
  // The voice is cleared only after `advance` returns, because recording the end still uses its
  // clip.
  if (playing_ && !advance(main_)) {
    playing_ = false;
    main_ = {};
  }
  std::erase_if(oneShots_, [&](Voice& v) { return !advance(v); });
}

void AudioListener::OnAttach() {
  engine().Get<AudioSystem>().RegisterListener(this);
}

void AudioListener::OnDetach() {
  if (auto* system = engine().TryGet<AudioSystem>()) system->UnregisterListener(this);
}

void AudioSource::OnEnable() {
  // Runs at every enabling, not just the first. Testing `clip` here avoids the missing-clip
  // warning in Play.
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  // Drops one-shots as well, so enabling again does not resume them.
  Stop();
}

}  // namespace engine
