// The mixer's cost for one audio buffer of a busy workshop moment: the music, the sander with its
// contact sound, the spray, the room tone, a spatial one-shot and footsteps, 1,024 stereo frames
// at 48 kHz (21 ms of sound: the SDL callback's buffer).
#include <benchmark/benchmark.h>

#include <vector>

#include "content/Sounds.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"

namespace {

void BM_MixBusyWorkshopBuffer(benchmark::State& state) {
  engine::EngineOptions options;
  options.echoLog = false;
  engine::Engine e(options);
  const content::Sounds& s = content::Sounds::Get();
  e.CreateGameObject("ear")->AddComponent<engine::AudioListener>();
  auto source = [&](const content::Sounds::Clip& clip, bool loop) {
    auto* a = e.CreateGameObject(clip->name())->AddComponent<engine::AudioSource>();
    a->playOnAwake = false;
    a->clip = clip;
    a->loop = loop;
    a->Play();
    return a;
  };
  source(s.music, true)->group = engine::AudioGroup::Music;
  source(s.sander, true)->ducksMusic = true;
  auto* contact = source(s.sanderContact, true);
  contact->spatialBlend = 0.6f;
  contact->transform().setPosition({0.3f, 1, 1});
  source(s.sprayHiss, true);
  source(s.roomTone, true);
  auto& audio = e.Get<engine::AudioSystem>();
  audio.AttachOutput();
  audio.PlayClipAtPoint(s.ratchet, {2, 1, 3});
  for (int i = 0; i < 3; ++i) source(s.footsteps[static_cast<std::size_t>(i)], true);
  e.Step(1.0 / 60);
  std::vector<float> out(1024 * 2);
  for (auto _ : state) {
    audio.Mix(out.data(), 1024, 2, 48000);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MixBusyWorkshopBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
