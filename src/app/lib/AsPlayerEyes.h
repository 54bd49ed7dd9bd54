#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace platform::outline {
class Outline;
}

namespace engine {
class Camera;
class Collider;
class Engine;
class GameObject;
}  // namespace engine

namespace app {

// Something the player sees at one spot of the screen.
struct Sighting {
  // The name a player would give it: a tank part's name, a tool's or the computer's name, or
  // the scene object's own name for walls, benches and the floor.
  std::string name;
  // Where on the screen, as degrees from the view's centre (right and up positive), and the
  // way the player would face to have it under the crosshair (heading as Heading(), elevation
  // as Pitch()).
  float yaw = 0, pitch = 0;
  float heading = 0, elevation = 0;
  // How far away it is, in metres.
  float distance = 0;
  // A tank part, a tool or the computer: something the player can work on or take.
  bool interactable = false;
  bool tankPart = false;
  // Shown with its outline (hovered, or picked out by "See What's Left").
  bool outlined = false;
  // The spot of a part's surface looks finished for the stage it is in: bare metal where the
  // rust was ground off, a full coat once painted. False where it shows work left, and where
  // the part shows no worked surface (nothing sprayed on it yet looks as it came in).
  bool finished = false;
};

// The hovered object's name plate read apart: the name, and the figure shown beside it while a
// surface is worked ("Scout Hull 34 %", "Scout Hull (34 %)", "Scout Hull done"): the share
// still to work, 0..1, or -1 when the plate shows no figure.
struct NamePlate {
  std::string name;
  float left = -1;
};
NamePlate SplitPlate(const std::string& plate);

// A part mesh's frame as seen once, kept while its transform stays as it was.
struct MeshFrame {
  const engine::GameObject* mesh = nullptr;
  std::uint64_t version = 0;
  engine::Matrix4x4 worldToLocal;
  engine::Quaternion inverseRotation;
  engine::Vector3 scale;
};

// What the as-player bot knows about the game: only what the screen shows a player. The view is
// seen as a grid of rays through the screen (the first surface each pixel shows); the heads-up
// display is read from its labels as they are drawn; the player knows which way they face.
class AsPlayerEyes {
 public:
  explicit AsPlayerEyes(engine::Engine& engine) : engine_(engine) {}
  engine::Engine& engine() const { return engine_; }

  // Rays through a grid of `columns` x `rows` points spread over the screen (a margin left at
  // the edges, where the HUD's buttons sit, is still seen); `maxDistance` metres at most.
  std::vector<Sighting> Glance(int columns, int rows, float maxDistance = 30) const;
  // What lies at the screen's centre, under the crosshair.
  Sighting Centre() const;
  // Rays through a small patch of the screen: `n` x `n` spots spread over `span` degrees round
  // the spot `yaw`, `pitch` degrees from the centre.
  std::vector<Sighting> GlanceAt(float yaw, float pitch, float span, int n,
                                 float maxDistance = 30) const;

  // Rays through a box of the view, `yaw0` .. `yaw1` across and `pitch0` .. `pitch1` up (degrees
  // from the centre), `step` degrees apart: a close look at one thing.
  std::vector<Sighting> GlanceBox(float yaw0, float yaw1, float pitch0, float pitch1, float step,
                                  float maxDistance = 30) const;

  // Where the direction (heading, elevation) shows on the screen now, as degrees from the
  // view's centre (right and up positive), as Sighting's yaw and pitch.
  void ViewAngles(float heading, float elevation, float& yaw, float& pitch) const;

  // The hovered object's name plate as shown, "" while it is hidden.
  std::string Plate() const;
  // The name on it, without the figure.
  std::string Hovered() const;
  // The one-line instruction, "" while it is hidden.
  std::string Instruction() const;
  // The tutorial panel's text, "" while it is hidden.
  std::string Tutorial() const;
  // The cash figure on the HUD; -1 when none is shown.
  int Cash() const;
  // The share of the hovered part's surface still to work in its current stage (rust left
  // while sanding, unpainted while painting) as its name plate shows it: 0..1, or -1 when the
  // plate shows no figure.
  float Progress() const;

  // The player's heading (degrees about the vertical, 0 = north) and the view's pitch (degrees,
  // up positive).
  float Heading() const;
  float Pitch() const;
  // Where the eye is.
  engine::Vector3 Eye() const;

 private:
  Sighting Look(const engine::Camera& camera, float sx, float sy, float maxDistance) const;
  // `yaw` and `pitch`, when given, are the ray's angles from the view's centre, known already.
  Sighting Cast(const engine::Camera& camera, const engine::Vector3& origin,
                const engine::Vector3& direction, float maxDistance, const float* yaw = nullptr,
                const float* pitch = nullptr) const;

  engine::Engine& engine_;
  // The world-to-local frames of the part meshes seen so far in one look (see LooksFinished).
  mutable std::vector<MeshFrame> frames_;
  // What each collider met in one look belongs to: the name a player gives it, whether it is a
  // tank part (with its outline) or something else to interact with.
  struct Seen {
    const engine::Collider* collider = nullptr;
    const platform::outline::Outline* outline = nullptr;
    const std::string* name = nullptr;
    bool part = false, interactable = false;
  };
  mutable std::vector<Seen> colliders_;
  // The grid of a glance in the camera's frame, with each point's angles from the view's
  // centre: the same while the screen and the camera's lens stay as they are.
  struct Grid {
    int columns = 0, rows = 0;
    float width = 0, height = 0, fieldOfView = 0, aspect = 0;
    std::vector<engine::Vector3> directions;
    std::vector<float> yaws, pitches;
  };
  mutable Grid grid_;
};

}  // namespace app
