#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"

namespace engine {

void AudioSystem::Register(AudioSource* source) {
  sources_.emplace_back(source);
}

void AudioSystem::Unregister(AudioSource* source) {
  std::erase_if(sources_, [source](const Ref<AudioSource>& s) { return !s || s.get() == source; });
}

void AudioSystem::Record(AudioRecord::Kind kind, const AudioClip* clip, const AudioSource& source,
                         float volume) {
  AudioRecord r;
  r.kind = kind;
  r.clip = clip ? clip->name() : std::string();
  r.source = source.gameObject().name();
  r.time = engine().time().unscaledTime;
  r.frame = engine().time().frameCount;
  r.volume = volume;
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
  int n = 0;
  for (const auto& s : sources_)
    if (s && !s->isPaused()) n += (s->mainVoice() ? 1 : 0) + static_cast<int>(s->oneShots().size());
  return n;
}

void AudioSystem::Animate(float) {
  if (paused) return;
  const double dt = engine().time().unscaledDeltaTime;
  const long frame = engine().time().frameCount;
  std::vector<Ref<AudioSource>> batch = sources_;
  for (auto& s : batch)
    if (s) s->AdvanceVoices(dt, frame);
}

void AudioSystem::EndFrame() {
  Publish();
}

void AudioSystem::Publish() {
  std::vector<MixVoice> next;
  for (const auto& s : sources_) {
    if (!s || s->isPaused() || s->mute) continue;
    auto add = [&](const AudioSource::Voice& v) {
      float gain = s->volume() * v.volumeScale;
      next.push_back(
          {v.id, v.clip, v.position * v.clip->frequency(), gain, s->pitch(), v.loop, false});
    };
    if (const auto* m = s->mainVoice()) add(*m);
    for (const auto& v : s->oneShots()) add(v);
  }
  std::lock_guard lock(mixMutex_);
  // Voices the mixer already renders keep its own position; new ones start where the game has
  // them.
  for (MixVoice& n : next) {
    auto it = std::find_if(mixVoices_.begin(), mixVoices_.end(),
                           [&](const MixVoice& m) { return m.id == n.id; });
    if (it != mixVoices_.end()) {
      n.position = it->position;
      n.done = it->done;
    }
  }
  mixVoices_ = std::move(next);
  mixMaster_ = std::isfinite(masterVolume) ? Mathf::Clamp01(masterVolume) : 1.0f;
  mixPaused_ = paused;
}

void AudioSystem::Mix(float* out, int frames, int channels, int sampleRate) {
  if (!out || frames <= 0 || channels <= 0) return;
  std::fill(out, out + static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels), 0.0f);
  if (sampleRate <= 0) return;
  std::lock_guard lock(mixMutex_);
  if (mixPaused_) return;
  for (MixVoice& v : mixVoices_) {
    if (v.done) continue;
    const AudioClip& c = *v.clip;
    const auto clipFrames = static_cast<double>(c.sampleFrames());
    if (clipFrames <= 0) {
      v.done = true;
      continue;
    }
    const int cc = c.channels();
    const float* s = c.samples().data();
    const double step = static_cast<double>(c.frequency()) / sampleRate * v.pitch;
    const float gain = v.volume * mixMaster_;
    for (int f = 0; f < frames; ++f) {
      if (v.position >= clipFrames) {
        if (!v.loop) {
          v.done = true;
          break;
        }
        v.position = std::fmod(v.position, clipFrames);
      }
      auto i0 = static_cast<std::size_t>(v.position);
      std::size_t i1 = i0 + 1 < c.sampleFrames() ? i0 + 1 : (v.loop ? 0 : i0);
      float frac = static_cast<float>(v.position - static_cast<double>(i0));
      for (int ch = 0; ch < channels; ++ch) {
        int src = cc == 1 ? 0 : ch % cc;
        float a = s[i0 * static_cast<std::size_t>(cc) + static_cast<std::size_t>(src)];
        float b = s[i1 * static_cast<std::size_t>(cc) + static_cast<std::size_t>(src)];
        out[static_cast<std::size_t>(f) * static_cast<std::size_t>(channels) +
            static_cast<std::size_t>(ch)] += gain * (a + (b - a) * frac);
      }
      v.position += step;
    }
  }
  const std::size_t total = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
  for (std::size_t i = 0; i < total; ++i) out[i] = Mathf::Clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine
