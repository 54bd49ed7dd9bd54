/*
 * Advances playing sounds on the main thread, hands them to the mixer and renders them to
 * interleaved samples. Animate moves the game's positions, then EndFrame calls Publish, which
 * turns sources and points into a table of voices with gains from Place. Mix renders that table
 * through RenderVoice into a main and a music bus, ducks the music, scales by the master volume
 * and limits the sum. The table, duck gain, buses and limiter are shared between the two threads
 * and are touched only under mixMutex_. Voice ids link the game's voices to the mixer's from one
 * frame to the next.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"

namespace engine {

void AudioSystem::Register(AudioSource* source) {
  sources_.emplace_back(source);
}

// Also drops any reference that no longer resolves, so dead sources do not pile up in the list.
void AudioSystem::Unregister(AudioSource* source) {
  std::erase_if(sources_, [source](const Ref<AudioSource>& s) { return !s || s.get() == source; });
}

// Order matters here: Place searches from the back, so the latest registered listener that is
// active wins.
void AudioSystem::RegisterListener(AudioListener* listener) {
  listeners_.emplace_back(listener);
}

void AudioSystem::UnregisterListener(AudioListener* listener) {
  std::erase_if(listeners_,
                [listener](const Ref<AudioListener>& l) { return !l || l.get() == listener; });
}

void AudioSystem::Record(AudioRecord::Kind kind, const AudioClip* clip, const AudioSource& source,
                         float volume) {
  RecordNamed(kind, clip, source.gameObject().name(), volume);
}

void AudioSystem::RecordNamed(AudioRecord::Kind kind, const AudioClip* clip,
                              const std::string& source, float volume) {
  AudioRecord r;
  r.kind = kind;
  r.clip = clip ? clip->name() : std::string();
  r.source = source;
  r.time = engine().time().unscaledTime;
  r.frame = engine().time().frameCount;
  r.volume = volume;
  // Appending first and trimming from the front keeps the newest kMaxHistory records; PlayCount
  // therefore counts only what is still held.
  history_.push_back(std::move(r));
  while (history_.size() > kMaxHistory) history_.pop_front();
}

int AudioSystem::PlayCount(std::string_view clipName) const {
  return static_cast<int>(
      std::count_if(history_.begin(), history_.end(), [&](const AudioRecord& r) {
        return r.clip == clipName &&
               (r.kind == AudioRecord::Kind::Play || r.kind == AudioRecord::Kind::OneShot);
      }));
}

int AudioSystem::activeVoiceCount() const {
  int n = static_cast<int>(points_.size());
  // Paused sources add nothing, while muted ones still count although Publish leaves them out of
  // the mix.
  for (const auto& s : sources_)
    if (s && !s->isPaused()) n += (s->mainVoice() ? 1 : 0) + static_cast<int>(s->oneShots().size());
  return n;
}

void AudioSystem::PlayClipAtPoint(const AudioClipPtr& clip, const Vector3& position, float volume,
                                  float minDistance, float maxDistance) {
  if (!clip) {
    engine().log().Warning("PlayClipAtPoint without a clip plays nothing");
    return;
  }
  // A NaN or infinite volume becomes 1 before it can reach the gains; finite values are clamped to
  // 0..1.
  float v = std::isfinite(volume) ? Mathf::Clamp01(volume) : 1.0f;
  points_.push_back({NextVoiceId(), clip, 0.0, v, position, minDistance, maxDistance,
                     engine().time().frameCount});
  RecordNamed(AudioRecord::Kind::OneShot, clip.get(), "point", v);
}

void AudioSystem::Animate(float) {
  if (paused) return;
  const double dt = engine().time().unscaledDeltaTime;
  const long frame = engine().time().frameCount;
  // Iterates over a copy, so a source registered or unregistered while voices advance cannot
  // invalidate the loop.
  std::vector<Ref<AudioSource>> batch = sources_;
  for (auto& s : batch)
    if (s) s->AdvanceVoices(dt, frame);
  std::erase_if(points_, [&](PointVoice& p) {
    // A sound started this frame holds at 0, since this frame's delta covers time before it began;
    // it first moves on the next frame.
    if (p.startFrame == frame) return false;
    p.position += dt;
    if (p.position < p.clip->length()) return false;
    RecordNamed(AudioRecord::Kind::End, p.clip.get(), "point", p.volume);
    return true;
  });
}

// Clears the points without recording an End. Those the mixer has already started are missing from
// the next Publish and fade out there.
void AudioSystem::SceneUnloading() {
  points_.clear();
}

void AudioSystem::EndFrame() {
  // Must come before the capture below, so that the captured audio holds this frame's voices and
  // gains.
  Publish();
  if (captureRate_ <= 0) return;
  if (capture_.empty() && captureOwed_ == 0) captureStart_ = engine().time().unscaledTime;
  // The fraction of a sample left over is carried to the next frame, so rounding never drifts. At
  // 44100 Hz and 0.016 s a frame owes 705.6 samples: 705 are mixed and 0.6 carried, then 706.2 are
  // owed and 706 mixed.
  captureOwed_ += static_cast<double>(engine().time().unscaledDeltaTime) * captureRate_;
  const auto n = static_cast<int>(std::floor(captureOwed_));
  if (n <= 0) return;
  captureOwed_ -= n;
  const std::size_t at = capture_.size();
  capture_.resize(at + static_cast<std::size_t>(n) * static_cast<std::size_t>(captureChannels_));
  Mix(capture_.data() + at, n, captureChannels_, captureRate_);
}

// Starts afresh each time: samples and owed time from an earlier capture are dropped. The start
// time set here is replaced by EndFrame when it begins the first captured frame.
void AudioSystem::StartCapture(int sampleRate, int channels) {
  captureRate_ = std::clamp(sampleRate, 8000, 192000);
  captureChannels_ = std::clamp(channels, 1, 2);
  captureOwed_ = 0;
  capture_.clear();
  captureStart_ = engine().time().unscaledTime;
}

// Computes the two ear gains. With a blend of 0 or no active listener both stay at the plain gain;
// otherwise the flat gain and the placed one are mixed by `blend`.
void AudioSystem::Place(const Vector3& position, float blend, float minDistance, float maxDistance,
                        float gain, float out[2]) const {
  out[0] = out[1] = gain;
  blend = Mathf::Clamp01(blend);
  const AudioListener* listener = nullptr;
  for (auto it = listeners_.rbegin(); it != listeners_.rend() && !listener; ++it)
    if (*it && (*it)->isActiveAndEnabled()) listener = it->get();
  if (blend <= 0 || !listener) return;
  const Transform& ear = listener->transform();
  // Direction in the listener's own frame: +x to the right, +z ahead.
  const Vector3 rel = ear.InverseTransformDirection(position - ear.position());
  const float d = rel.magnitude();
  // The floor of 0.01 avoids dividing by zero, and farD is never below nearD because std::clamp
  // needs ordered bounds. With 1 and 40, a sound at 4 m gets 0.25 and one at 100 m stays at 1 / 40
  // = 0.025.
  const float nearD = std::max(std::isfinite(minDistance) ? minDistance : 1.0f, 0.01f);
  const float farD = std::max(std::isfinite(maxDistance) ? maxDistance : 40.0f, nearD);
  const float attenuation = nearD / std::clamp(d, nearD, farD);
  const float pan = d > 1e-4f ? std::clamp(rel.x / d, -1.0f, 1.0f) : 0.0f;
  // Equal-power panning, unity in the middle.
  const float theta = (pan + 1) * std::numbers::pi_v<float> / 4;
  // The factor sqrt(2) makes the centre unity: pan 0 gives cos(pi / 4) * sqrt(2) = 1 on both
  // sides. Pan 1 gives 0 on the left and about 1.41 on the right.
  const float left = std::cos(theta) * std::numbers::sqrt2_v<float>;
  const float right = std::sin(theta) * std::numbers::sqrt2_v<float>;
  // A sound from behind is a little quieter, as the head shades it.
  const float rear = d > 1e-4f && rel.z < 0 ? 1 - 0.25f * (-rel.z / d) : 1.0f;
  out[0] = gain * ((1 - blend) + blend * attenuation * rear * left);
  out[1] = gain * ((1 - blend) + blend * attenuation * rear * right);
}

// Builds the new table without the lock, then takes it only to merge with the mixer's table and
// swap. Clips are prepared in the first part, so slow rendering does not hold up Mix.
void AudioSystem::Publish() {
  const bool prepare = mixerInUse_.load(std::memory_order_relaxed) || captureRate_ > 0;
  std::vector<MixVoice> next;
  auto add = [&](std::uint64_t id, const AudioClipPtr& clip, double seconds, const float gain[2],
                 float pitch, bool loop, bool music, bool ducks) {
    MixVoice m;
    m.id = id;
    m.clip = clip;
    // The game counts in seconds and the mixer in clip frames: 0.5 s of a 44100 Hz clip is frame
    // 22050.
    m.position = seconds * clip->frequency();
    // Current gains start at their targets, so a new voice begins at full level instead of gliding
    // in; the merge below overwrites them for voices already known.
    m.gain[0] = m.current[0] = gain[0];
    m.gain[1] = m.current[1] = gain[1];
    m.pitch = pitch;
    m.loop = loop;
    m.music = music;
    m.ducks = ducks;
    if (prepare && !clip->generated()) clip->Prepare();
    next.push_back(std::move(m));
  };
  for (const auto& s : sources_) {
    // A paused or muted source vanishes from the table, so its started voices are released below
    // just like stopped ones.
    if (!s || s->isPaused() || s->mute) continue;
    const bool spatial = s->spatialBlend > 0;
    const Vector3 where = spatial ? s->transform().position() : Vector3::zero();
    auto voice = [&](const AudioSource::Voice& v) {
      float gain[2];
      Place(where, spatial ? s->spatialBlend : 0, s->minDistance, s->maxDistance,
            s->volume() * v.volumeScale, gain);
      add(v.id, v.clip, v.position, gain, s->pitch(), v.loop, s->group == AudioGroup::Music,
          s->ducksMusic);
    };
    if (const auto* m = s->mainVoice()) voice(*m);
    for (const auto& v : s->oneShots()) voice(v);
  }
  for (const PointVoice& p : points_) {
    float gain[2];
    Place(p.where, 1, p.minDistance, p.maxDistance, p.volume, gain);
    add(p.id, p.clip, p.position, gain, 1, false, false, false);
  }
  std::lock_guard lock(mixMutex_);
  // Voices the mixer already renders keep its own position and gains; new ones start where the
  // game has them. Voices the game no longer has fade out.
  for (MixVoice& n : next) {
    auto it = std::find_if(mixVoices_.begin(), mixVoices_.end(),
                           [&](const MixVoice& m) { return m.id == n.id; });
    // Taking the game's position here would make a running voice jump, as the game moves in whole
    // frames and the mixer in buffers. Copying `done` keeps a voice the mixer has finished from
    // sounding again while the game still lists it.
    if (it != mixVoices_.end()) {
      n.position = it->position;
      n.current[0] = it->current[0];
      n.current[1] = it->current[1];
      n.started = it->started;
      n.done = it->done;
    }
  }
  for (MixVoice& old : mixVoices_) {
    // Finished voices and those never rendered need no fade and are simply dropped.
    if (old.done || !old.started) continue;
    bool kept =
        std::any_of(next.begin(), next.end(), [&](const MixVoice& n) { return n.id == old.id; });
    if (kept) continue;
    // With zero as the target, the next RenderVoice ramps the voice down to silence and then marks
    // it done. Until then each Publish carries it over again.
    old.releasing = true;
    old.gain[0] = old.gain[1] = 0;
    next.push_back(std::move(old));
  }
  mixVoices_ = std::move(next);
  mixMaster_ = std::isfinite(masterVolume) ? Mathf::Clamp01(masterVolume) : 1.0f;
  mixPaused_ = paused;
}

float AudioSystem::musicDuck() const {
  std::lock_guard lock(mixMutex_);
  return static_cast<float>(duck_);
}

// Adds one voice to `bus` by linear interpolation between clip frames, then moves its position and
// gains on. Called by Mix with mixMutex_ held, as it uses scratch_.
void AudioSystem::RenderVoice(MixVoice& v, float* bus, int frames, int channels, int sampleRate) {
  const AudioClip& c = *v.clip;
  const auto clipFrames = static_cast<double>(c.sampleFrames());
  if (clipFrames <= 0 || (!v.loop && v.position >= clipFrames)) {
    v.done = true;
    return;
  }
  const auto cc = static_cast<std::size_t>(c.channels());
  // Clip frames per output frame: a 22050 Hz clip played at 44100 Hz and pitch 1 steps by 0.5.
  const double step = static_cast<double>(c.frequency()) / sampleRate * v.pitch;
  const auto first = static_cast<std::int64_t>(std::floor(v.position));
  // The extra frame is the right-hand neighbour for interpolation. From position 10.5 with step
  // 0.5 and 4 output frames, 10 to 13 are read; the last output sits at 12.0 and uses 12 and 13.
  const auto last = static_cast<std::int64_t>(std::floor(v.position + step * frames)) + 1;
  const auto count = static_cast<int>(last - first + 1);
  scratch_.resize(static_cast<std::size_t>(count) * cc);
  c.Read(first, count, scratch_.data(), v.loop);
  const float* s = scratch_.data();
  const double loopStart = static_cast<double>(c.loopStart());
  const auto outChannels = static_cast<std::size_t>(channels);
  double local = v.position - static_cast<double>(first);  // position within the scratch
  for (int f = 0; f < frames; ++f) {
    if (!v.loop && static_cast<double>(first) + local >= clipFrames) break;
    // Runs from 1 / frames to exactly 1, so the last frame reaches the target and the next buffer
    // carries on without a step.
    const float ramp = static_cast<float>(f + 1) / static_cast<float>(frames);
    const float gl = v.current[0] + (v.gain[0] - v.current[0]) * ramp;
    const float gr = v.current[1] + (v.gain[1] - v.current[1]) * ramp;
    const auto i0 = static_cast<std::size_t>(local);
    const float frac = static_cast<float>(local - static_cast<double>(i0));
    for (std::size_t ch = 0; ch < outChannels; ++ch) {
      // A mono clip feeds every output channel. For mono output the left and right gains are
      // averaged.
      const std::size_t src = cc == 1 ? 0 : ch % cc;
      const float a = s[i0 * cc + src], b = s[(i0 + 1) * cc + src];
      const float g = outChannels == 1 ? 0.5f * (gl + gr) : (ch % 2 == 0 ? gl : gr);
      bus[static_cast<std::size_t>(f) * outChannels + ch] += g * (a + (b - a) * frac);
    }
    local += step;
  }
  v.started = true;
  v.current[0] = v.gain[0];
  v.current[1] = v.gain[1];
  v.position += step * frames;
  // One buffer is enough, because the ramp has just brought the gains to zero.
  if (v.releasing) {
    v.done = true;
  } else if (v.position >= clipFrames) {
    if (!v.loop) {
      v.done = true;
    } else {
      // Keeps the overshoot so that the loop stays in time. With 1000 frames and a loop start of
      // 200, position 1010 becomes 200 + fmod(810, 800) = 210.
      const double span = clipFrames - loopStart;
      v.position = span > 0 ? loopStart + std::fmod(v.position - loopStart, span) : 0.0;
    }
  }
}

void AudioSystem::Mix(float* out, int frames, int channels, int sampleRate) {
  if (!out || frames <= 0 || channels <= 0) return;
  const std::size_t total = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
  // Cleared before the later returns, so a bad sample rate or a paused game yields silence rather
  // than stale samples.
  std::fill(out, out + total, 0.0f);
  if (sampleRate <= 0) return;
  mixerInUse_.store(true, std::memory_order_relaxed);
  std::lock_guard lock(mixMutex_);
  if (mixPaused_) return;
  mainBus_.assign(total, 0.0f);
  musicBus_.assign(total, 0.0f);
  bool ducking = false;
  for (MixVoice& v : mixVoices_) {
    if (v.done) continue;
    // A released voice no longer counts, so the music starts to recover while that voice fades.
    if (v.ducks && !v.releasing) ducking = true;
    RenderVoice(v, v.music ? musicBus_.data() : mainBus_.data(), frames, channels, sampleRate);
  }
  // Converts decibels to a linear gain: -10 dB is about 0.316. Falling towards it uses the attack
  // time, rising back the release time.
  const double target = ducking ? std::pow(10.0, kMusicDuckDb / 20.0) : 1.0;
  const double seconds = target < duck_ ? kDuckAttackSeconds : kDuckReleaseSeconds;
  // One-pole smoothing applied per output frame, so its speed does not depend on buffer size.
  // After `seconds` the gain has covered about 63% of the way to the target.
  const double coef = 1 - std::exp(-1.0 / (seconds * sampleRate));
  const auto cc = static_cast<std::size_t>(channels);
  for (std::size_t f = 0; f < static_cast<std::size_t>(frames); ++f) {
    duck_ += (target - duck_) * coef;
    const auto music = static_cast<float>(duck_);
    for (std::size_t c = 0; c < cc; ++c) {
      const std::size_t i = f * cc + c;
      out[i] = (mainBus_[i] + musicBus_[i] * music) * mixMaster_;
    }
  }
  // Runs last, after the master volume, so that the ceiling holds for what is actually output.
  limiter_.Process(out, frames, channels, sampleRate);
}

}  // namespace engine
