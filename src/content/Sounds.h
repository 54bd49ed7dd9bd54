#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace engine {
class AudioClip;
class AudioSource;
class Engine;
class GameObject;
}  // namespace engine

namespace game {
class GamePlaySound;
}

namespace content {

// The game's sounds, synthesised in code: there are no sound files to ship or lose. Each clip is
// rendered the first time a mixer needs it (never in a headless run that does not mix), and the
// music is computed as it plays. docs/audio/README.md describes how each one is made.
struct Sounds {
  using Clip = std::shared_ptr<engine::AudioClip>;

  Clip click;          // a button: press and release ticks of a plastic key
  Clip music;          // the workshop radio: about two and a half minutes, then round again
  Clip taskComplete;   // a two-note marimba chime
  Clip sander;         // the sander's motor, a loop; its pitch falls under load
  Clip sanderContact;  // abrasive on steel, a loop whose volume follows the contact
  Clip sprayHiss;      // the valve opening, then the hiss (loops after the opening)
  Clip sprayValveClose;
  Clip ratchet;    // a socket ratchet loosening a bolt: a part comes off
  Clip clunk;      // a heavy part seated on the hull: a part goes back
  Clip benchFill;  // the repair bench working through its fill bar, ending in a ding
  Clip cash;       // a register drawer, a bell and coins: money changes hands
  Clip roomTone;   // the workshop's quiet air and mains hum, a loop
  Clip jump, land;
  std::vector<Clip> footsteps;  // concrete, each step a little different

  // Every clip, and the one of a name (null when there is none).
  std::vector<Clip> All() const;
  const engine::AudioClip* Find(std::string_view name) const;

  static const Sounds& Get();
};

// How the scenes' sources are mixed, set where the scenes make them.
// The background music: the music bus (ducked under the sander), looping.
void SetUpMusicPlayer(engine::AudioSource& music);
// The one-shot interface sounds (clicks, the task chime, money).
void SetUpInterfacePlayer(engine::AudioSource& clicks);
// The workshop's sounds around its sound player: the sander's source ducks the music and gets a
// contact sound that follows the sanding tool's spray on the surface it touches; the room tone
// source; the sound player's one-shot clips (valve, ratchet, clunk, bench, money).
void AddWorkshopAudio(engine::Engine& e, game::GamePlaySound& player,
                      engine::GameObject* sandingTool);

}  // namespace content
