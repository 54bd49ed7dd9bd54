/*
 * Turns rays cast from the main camera into named sightings with angles and a finished flag, and
 * reads the HUD's labels back as text and figures. Each public look empties the two per-look
 * caches, then sends its rays through Cast, which finds what a collider belongs to and asks
 * LooksFinished about tank parts. A miss comes back as a sighting with an empty name, and the
 * looks that return lists drop those. The caches and the ray grid are mutable members written by
 * const methods, so two looks on one object must not overlap.
 */
#include "app/lib/AsPlayerEyes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "game/player/Computer.h"
#include "game/player/FirstPersonController.h"
#include "game/player/Tool.h"
#include "game/restoration/TankPart.h"
#include "game/ui/UIController.h"
#include "platform/outline/Outline.h"
#include "platform/painting/PaintableTextureComponent.h"

namespace app {

namespace {

// A missing label, a hidden one and one with no text all give "", so callers cannot tell them
// apart.
std::string Shown(const engine::Ref<engine::TextLabel>& label) {
  if (!label || !label->gameObject().activeInHierarchy()) return "";
  return label->text;
}

// Degrees from the camera's forward axis of a direction, across and up.
void Angles(const engine::Transform& camera, engine::Vector3 dir, float& yaw, float& pitch) {
  // Undoing the camera's rotation puts the direction in a frame where z is forward: (1, 0, 1)
  // there gives yaw 45, pitch 0. Only ratios count, so `dir` need not have unit length.
  engine::Vector3 local = engine::Quaternion::Inverse(camera.rotation()) * dir;
  yaw = std::atan2(local.x, local.z) * engine::Mathf::Rad2Deg;
  pitch = std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z)) *
          engine::Mathf::Rad2Deg;
}

// Whether the overlay of the part's mesh shows the spot at `point` (world frame, with its
// outward normal) finished for its stage: what the player sees there, rust or bare metal,
// unpainted or painted. A mask not worked out yet is only the look the part came in with.
bool LooksFinished(const engine::GameObject& mesh, const engine::Vector3& point,
                   const engine::Vector3& normal, std::vector<MeshFrame>& frames) {
  auto* overlay = mesh.GetComponent<platform::painting::PaintableTextureComponent>();
  const platform::painting::PaintableTexture* mask = overlay ? overlay->texture() : nullptr;
  const platform::painting::SurfaceProjection* surface = overlay ? overlay->surface() : nullptr;
  // Without a built mask there is no pixel to judge by, so the spot counts as unfinished.
  if (!mask || !surface || !mask->built()) return false;
  // A glance sees the same few meshes over and over: their frames are worked out once.
  const engine::Transform& t = mesh.transform();
  // The version is part of the key, so a mesh that has moved gets a fresh entry instead of a stale
  // matrix.
  auto frame = std::find_if(frames.begin(), frames.end(), [&](const MeshFrame& f) {
    return f.mesh == &mesh && f.version == t.version();
  });
  if (frame == frames.end()) {
    frames.push_back({&mesh, t.version(), t.worldToLocalMatrix(),
                      engine::Quaternion::Inverse(t.rotation()), t.lossyScale()});
    // push_back may move the vector's storage, which makes the iterator from the search invalid;
    // it has to be fetched again.
    frame = frames.end() - 1;
  }
  engine::Vector3 n = frame->inverseRotation * normal;
  // Normals go the opposite way to points under scale: with world = rotation * scale, the local
  // normal is the unrotated one multiplied by the scale, not divided by it. The result is not unit
  // length.
  n = {n.x * frame->scale.x, n.y * frame->scale.y, n.z * frame->scale.z};
  const engine::Vector2 uv = surface->ToUv(frame->worldToLocal.MultiplyPoint(point), n);
  // A coordinate of exactly 1 would land one past the last pixel: with width 256 it gives 256,
  // clamped to 255.
  const int x =
      std::clamp(static_cast<int>(uv.x * static_cast<float>(mask->width())), 0, mask->width() - 1);
  const int y = std::clamp(static_cast<int>(uv.y * static_cast<float>(mask->height())), 0,
                           mask->height() - 1);
  const bool opaque = mask->Pixel(x, y).a >= platform::painting::PaintableTexture::kCoverageCutoff;
  // The same alpha reads both ways: in the rust stage an opaque pixel is rust still there, in the
  // other it is paint already on.
  return mask->stage() == platform::painting::PaintableTexture::Stage::RustRemoval ? !opaque
                                                                                   : opaque;
}

}  // namespace

// Works from the end of the text backwards. "Scout Hull (34 %)" loses its ")", the digits before
// the "%" are found as "34", and what precedes them is trimmed of " (" to give "Scout Hull" and
// 0.34.
NamePlate SplitPlate(const std::string& plate) {
  // This is the answer for a plate without a figure: the whole text untouched, and -1.
  NamePlate out{plate, -1};
  auto trimmed = [](std::string s) {
    while (!s.empty() && std::string(" \t-:(,").find(s.back()) != std::string::npos) s.pop_back();
    return s;
  };
  std::string s = plate;
  while (!s.empty() && (s.back() == ' ' || s.back() == ')')) s.pop_back();
  if (s.size() >= 4 && s.compare(s.size() - 4, 4, "done") == 0) {
    out.name = trimmed(s.substr(0, s.size() - 4));
    out.left = 0;
    return out;
  }
  if (s.empty() || s.back() != '%') return out;
  std::size_t end = s.size() - 1;
  while (end > 0 && s[end - 1] == ' ') --end;
  std::size_t begin = end;
  // The cast matters because isdigit is undefined for negative char values, which bytes of
  // non-ASCII text can be.
  while (begin > 0 &&
         (std::isdigit(static_cast<unsigned char>(s[begin - 1])) || s[begin - 1] == '.'))
    --begin;
  // The figure must exist and stand apart from the name: "Mk2%" has a letter right before the
  // digit, so it stays whole as a name.
  if (begin == end || (begin > 0 && s[begin - 1] != ' ' && s[begin - 1] != '(')) return out;
  float percent = std::strtof(s.substr(begin, end - begin).c_str(), nullptr);
  out.name = trimmed(s.substr(0, begin));
  out.left = std::clamp(percent / 100, 0.0f, 1.0f);
  return out;
}

Sighting AsPlayerEyes::Look(const engine::Camera& camera, float sx, float sy,
                            float maxDistance) const {
  engine::Ray ray = camera.ScreenPointToRay(engine::Vector2{sx, sy});
  return Cast(camera, ray.origin, ray.direction, maxDistance);
}

// Heading 0 is world +z and 90 is +x, so (90, 0) becomes the direction (1, 0, 0). Without a camera
// both angles stay 0, the same as straight ahead.
void AsPlayerEyes::ViewAngles(float heading, float elevation, float& yaw, float& pitch) const {
  yaw = pitch = 0;
  engine::Camera* camera = engine::Camera::main(engine_);
  if (!camera) return;
  const float h = heading * engine::Mathf::Deg2Rad, e = elevation * engine::Mathf::Deg2Rad;
  Angles(camera->transform(), {std::sin(h) * std::cos(e), std::sin(e), std::cos(h) * std::cos(e)},
         yaw, pitch);
}

std::vector<Sighting> AsPlayerEyes::GlanceAt(float yaw, float pitch, float span, int n,
                                             float maxDistance) const {
  std::vector<Sighting> out;
  engine::Camera* camera = engine::Camera::main(engine_);
  if (!camera || n < 1) return out;
  // Both caches hold raw pointers into the scene, so they may not outlive the look that filled
  // them.
  frames_.clear();
  colliders_.clear();
  const engine::Transform& t = camera->transform();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // The spots include both ends of the span: n = 3 over 10 degrees gives -5, 0 and 5. A single
      // spot sits in the middle, which also avoids dividing by n - 1 = 0.
      float a = n == 1 ? 0 : (static_cast<float>(i) / static_cast<float>(n - 1) - 0.5f) * span;
      float b = n == 1 ? 0 : (static_cast<float>(j) / static_cast<float>(n - 1) - 0.5f) * span;
      float y = (yaw + a) * engine::Mathf::Deg2Rad, p = (pitch + b) * engine::Mathf::Deg2Rad;
      // The reverse of Angles: yaw and pitch become a unit vector in the camera's frame, which the
      // camera's rotation then turns into the world.
      engine::Vector3 local{std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p)};
      Sighting s = Cast(*camera, t.position(), t.rotation() * local, maxDistance);
      if (!s.name.empty()) out.push_back(std::move(s));
    }
  return out;
}

std::vector<Sighting> AsPlayerEyes::GlanceBox(float yaw0, float yaw1, float pitch0, float pitch1,
                                              float step, float maxDistance) const {
  std::vector<Sighting> out;
  engine::Camera* camera = engine::Camera::main(engine_);
  // Written as a negation so that NaN is refused along with zero and negative steps; a zero step
  // would never leave the loops below.
  if (!camera || !(step > 0)) return out;
  frames_.clear();
  colliders_.clear();
  const engine::Transform& t = camera->transform();
  // Both ends belong to the box: 0 to 1 by 0.5 gives 0, 0.5 and 1. Bounds given the wrong way
  // round yield no rays.
  for (float b = pitch0; b <= pitch1; b += step)
    for (float a = yaw0; a <= yaw1; a += step) {
      const float y = a * engine::Mathf::Deg2Rad, p = b * engine::Mathf::Deg2Rad;
      const engine::Vector3 local{std::sin(y) * std::cos(p), std::sin(p),
                                  std::cos(y) * std::cos(p)};
      Sighting s = Cast(*camera, t.position(), t.rotation() * local, maxDistance);
      if (!s.name.empty()) out.push_back(std::move(s));
    }
  return out;
}

Sighting AsPlayerEyes::Cast(const engine::Camera& camera, const engine::Vector3& origin,
                            const engine::Vector3& direction, float maxDistance, const float* yaw,
                            const float* pitch) const {
  Sighting s;
  engine::Ray ray{origin, direction};
  // Trigger volumes are ignored, so a ray passes through them to the surface behind.
  auto hit = engine_.Get<engine::PhysicsWorld>().Raycast(ray.origin, ray.direction, maxDistance,
                                                         engine::QueryTriggers::Ignore);
  // A ray that shows nothing is dropped by every look: its angles are only worked out for a hit.
  if (!hit || !hit->collider) return s;
  if (yaw && pitch) {
    s.yaw = *yaw;
    s.pitch = *pitch;
  } else {
    Angles(camera.transform(), ray.direction, s.yaw, s.pitch);
  }
  const engine::Vector3 d = ray.direction.normalized();
  // Measured against the world's axes, unlike yaw: with the camera level and facing heading 90, a
  // ray straight ahead has yaw 0 and heading 90.
  s.heading = std::atan2(d.x, d.z) * engine::Mathf::Rad2Deg;
  s.elevation = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * engine::Mathf::Rad2Deg;
  s.distance = hit->distance;
  // What the collider belongs to, worked out once a look for each collider it meets.
  const engine::Collider* collider = hit->collider;
  auto known = std::find_if(colliders_.begin(), colliders_.end(),
                            [&](const Seen& c) { return c.collider == collider; });
  if (known == colliders_.end()) {
    // Until an ancestor says otherwise, the collider goes by its own object's name and is nothing
    // to interact with.
    Seen seen{collider, nullptr, &collider->gameObject().name(), false};
    // Climbs from the collider's object to the root and stops at the nearest match, so a hit on a
    // child mesh counts as the part, tool or computer above it.
    for (engine::Transform* t = &hit->collider->transform(); t; t = t->parent()) {
      engine::GameObject& o = t->gameObject();
      if (auto* part = o.GetComponent<game::TankPart>()) {
        seen.name = &part->partProperties.partName;
        seen.outline = o.GetComponent<platform::outline::Outline>();
        seen.part = seen.interactable = true;
        break;
      }
      if (o.GetComponent<game::Tool>() || o.GetComponent<game::Computer>()) {
        seen.name = &o.name();
        seen.interactable = true;
        break;
      }
    }
    colliders_.push_back(seen);
    known = colliders_.end() - 1;
  }
  // Copied here, because the cache only points at a name owned by the scene.
  s.name = *known->name;
  s.interactable = known->interactable;
  if (known->part) {
    s.tankPart = true;
    s.outlined = known->outline && known->outline->enabled();
    // Asked for every hit and not cached with the collider, since one part can be finished at one
    // spot and not at another. The mesh is the collider's own object, which may sit below the
    // part's.
    s.finished = LooksFinished(hit->collider->gameObject(), hit->point, hit->normal, frames_);
  }
  return s;
}

std::vector<Sighting> AsPlayerEyes::Glance(int columns, int rows, float maxDistance) const {
  std::vector<Sighting> out;
  engine::Camera* camera = engine::Camera::main(engine_);
  if (!camera || columns < 1 || rows < 1) return out;
  frames_.clear();
  colliders_.clear();
  const float w = static_cast<float>(std::max(engine_.screenWidth(), 1));
  const float h = static_cast<float>(std::max(engine_.screenHeight(), 1));
  // The directions are in the camera's frame, so turning or moving the camera keeps the grid; only
  // a change of grid size, screen or lens rebuilds it.
  if (grid_.columns != columns || grid_.rows != rows || grid_.width != w || grid_.height != h ||
      grid_.fieldOfView != camera->fieldOfView || grid_.aspect != camera->aspect()) {
    // The rays of the screen points as the camera casts them (ScreenPointToRay), in its frame.
    grid_ = {columns, rows, w, h, camera->fieldOfView, camera->aspect(), {}, {}, {}};
    const float tanHalf = std::tan(camera->fieldOfView * engine::Mathf::Deg2Rad * 0.5f);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) {
        // Rays go through the centres of the cells, never the screen's very edge: 4 columns give
        // -0.75, -0.25, 0.25 and 0.75.
        const float nx = 2 * (static_cast<float>(c) + 0.5f) / static_cast<float>(columns) - 1;
        const float ny = 2 * (static_cast<float>(r) + 0.5f) / static_cast<float>(rows) - 1;
        // The field of view is vertical, so only x is scaled by the aspect. Keep z at 1: the ray's
        // start below depends on it.
        const engine::Vector3 local{nx * tanHalf * camera->aspect(), ny * tanHalf, 1.0f};
        grid_.directions.push_back(local);
        grid_.yaws.push_back(std::atan2(local.x, local.z) * engine::Mathf::Rad2Deg);
        grid_.pitches.push_back(
            std::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z)) *
            engine::Mathf::Rad2Deg);
      }
  }
  const engine::Transform& t = camera->transform();
  const engine::Quaternion rotation = t.rotation();
  const engine::Vector3 eye = t.position();
  out.reserve(grid_.directions.size());
  for (std::size_t i = 0; i < grid_.directions.size(); ++i) {
    const engine::Vector3 dir = rotation * grid_.directions[i];
    // As the local z is 1, multiplying by the near distance starts each ray exactly on the near
    // plane, also towards the corners. The stored angles spare Cast the inverse rotation.
    Sighting s = Cast(*camera, eye + dir * camera->nearClipPlane, dir, maxDistance, &grid_.yaws[i],
                      &grid_.pitches[i]);
    if (!s.name.empty()) out.push_back(std::move(s));
  }
  return out;
}

// Unlike the glances this does not filter: with no camera or no hit the caller gets a sighting
// with an empty name.
Sighting AsPlayerEyes::Centre() const {
  engine::Camera* camera = engine::Camera::main(engine_);
  if (!camera) return {};
  frames_.clear();
  colliders_.clear();
  return Look(*camera, static_cast<float>(engine_.screenWidth()) / 2,
              static_cast<float>(engine_.screenHeight()) / 2, 30);
}

std::string AsPlayerEyes::Plate() const {
  auto* ui = game::UIController::instance.get();
  return ui ? Shown(ui->hoverItemNameText) : "";
}

std::string AsPlayerEyes::Hovered() const {
  return SplitPlate(Plate()).name;
}

std::string AsPlayerEyes::Instruction() const {
  auto* ui = game::UIController::instance.get();
  return ui ? Shown(ui->instructionsText) : "";
}

std::string AsPlayerEyes::Tutorial() const {
  auto* ui = game::UIController::instance.get();
  return ui ? Shown(ui->tutorialPanelText) : "";
}

int AsPlayerEyes::Cash() const {
  auto* ui = game::UIController::instance.get();
  std::string text = ui ? Shown(ui->cashText) : "";
  try {
    // stoi throws on text that does not start with a number and on one too large for an int; both
    // end up as -1, like a hidden label.
    return text.empty() ? -1 : std::stoi(text);
  } catch (...) {
    return -1;
  }
}

float AsPlayerEyes::Progress() const {
  return SplitPlate(Plate()).left;
}

// Taken from the player's body, while Pitch comes from the camera; 0 also stands for no player.
float AsPlayerEyes::Heading() const {
  auto* body = game::FirstPersonController::instance.get();
  return body ? body->transform().eulerAngles().y : 0;
}

float AsPlayerEyes::Pitch() const {
  engine::Camera* camera = engine::Camera::main(engine_);
  if (!camera) return 0;
  engine::Vector3 f = camera->transform().forward();
  // The same formula as a sighting's elevation, so the two can be compared directly.
  return std::atan2(f.y, std::sqrt(f.x * f.x + f.z * f.z)) * engine::Mathf::Rad2Deg;
}

engine::Vector3 AsPlayerEyes::Eye() const {
  engine::Camera* camera = engine::Camera::main(engine_);
  return camera ? camera->transform().position() : engine::Vector3{};
}

}  // namespace app
