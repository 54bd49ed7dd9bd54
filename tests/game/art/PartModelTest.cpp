// The tank models against the surface painting: every part's skin lies inside its overlay
// texture with no two triangles on the same texels (a stamp shows in one place only), and for
// parts that are sanded or painted, a player who sprays every spot of the skin he sees, each
// straight on, finishes the task: the stamps land where the droplets meet the part's collider,
// and what no standing player can reach counts as done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <unistd.h>
#include <filesystem>
#include "content/DesignerData.h"
#include "content/Workshop3D.h"
#include "content/models/TankModels.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "game/restoration/SurfacePainting.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankPart.h"
#include "platform/painting/HiddenSurface.h"
#include "platform/painting/PaintableTextureComponent.h"
#include "platform/painting/SprayBrush.h"
#include "support/TempDir.h"

using game::AttachSprayBrush;
using game::Tank;
using game::TankPart;
using game::TaskState;

namespace {

constexpr int kMask = 256;

content::TanksData Designs() {
  std::vector<std::string> errors;
  auto data = content::LoadTanks(std::string(TW_ASSETS_DIR) + "/tanks.json", errors);
  EXPECT_TRUE(data.has_value()) << (errors.empty() ? "" : errors.front());
  return data.value_or(content::TanksData{});
}

std::vector<content::TankData> AllKinds() {
  content::TanksData d = Designs();
  std::vector<content::TankData> kinds = d.tanks;
  kinds.push_back(d.paintableTank);
  return kinds;
}

// How many triangles of the mesh cover each texel centre of a kMask x kMask texture.
std::vector<int> TexelCover(const engine::MeshData& mesh) {
  std::vector<int> cover(kMask * kMask, 0);
  for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const engine::Vector2 a = mesh.uvs[mesh.indices[t]], b = mesh.uvs[mesh.indices[t + 1]],
                          c = mesh.uvs[mesh.indices[t + 2]];
    const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (std::fabs(area) < 1e-12f) continue;
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}) * kMask)));
    const int x1 =
        std::min(kMask - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}) * kMask)));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}) * kMask)));
    const int y1 =
        std::min(kMask - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}) * kMask)));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const engine::Vector2 p{(static_cast<float>(x) + 0.5f) / kMask,
                                (static_cast<float>(y) + 0.5f) / kMask};
        const float w0 = ((b.x - p.x) * (c.y - p.y) - (c.x - p.x) * (b.y - p.y)) / area;
        const float w1 = ((c.x - p.x) * (a.y - p.y) - (a.x - p.x) * (c.y - p.y)) / area;
        const float w2 = 1.0f - w0 - w1;
        // Strictly inside: a texel centre on an edge two triangles share counts for neither.
        if (w0 > 1e-5f && w1 > 1e-5f && w2 > 1e-5f)
          ++cover[static_cast<std::size_t>(y * kMask + x)];
      }
  }
  return cover;
}

TEST(PartModel, SkinsLieInsideTheirOverlayWithoutOverlap) {
  for (const auto& tank : AllKinds())
    for (const auto& part : tank.parts) {
      SCOPED_TRACE(part.name);
      const content::models::PartModel model = content::models::ModelFor(tank.name, part);
      ASSERT_TRUE(model.surface);
      const engine::MeshData& mesh = model.surface->data();
      ASSERT_FALSE(mesh.indices.empty());
      ASSERT_EQ(mesh.uvs.size(), mesh.positions.size());
      for (const auto& uv : mesh.uvs) {
        ASSERT_TRUE(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1)
            << "uv (" << uv.x << ", " << uv.y << ") outside the texture";
      }
      const std::vector<int> cover = TexelCover(mesh);
      const auto twice = std::count_if(cover.begin(), cover.end(), [](int n) { return n > 1; });
      EXPECT_EQ(twice, 0) << "texels shown by more than one triangle";
      // Every vertex sits inside the part's shape box (what its collider and mask wrap).
      const engine::Vector3 h = part.shape.size * 0.5f;
      for (const auto& p : mesh.positions)
        ASSERT_TRUE(std::fabs(p.x) <= h.x + 1e-3f && std::fabs(p.y) <= h.y + 1e-3f &&
                    std::fabs(p.z) <= h.z + 1e-3f)
            << "vertex (" << p.x << ", " << p.y << ", " << p.z << ") outside the shape";
    }
}

// Where a spray straight at `p` (against its normal `n`) from outside meets the box of half
// extents `h`: the entry point and the face's normal. False when it misses.
bool EnterBox(engine::Vector3 p, engine::Vector3 n, engine::Vector3 h, engine::Vector3& at,
              engine::Vector3& face) {
  const engine::Vector3 o = p + n * 3.0f, d = -n;
  float t0 = -1e9f, t1 = 1e9f;
  int axis = -1;
  float sign = 0;
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z}, hs[3] = {h.x, h.y, h.z};
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(ds[k]) < 1e-9f) {
      if (std::fabs(os[k]) > hs[k]) return false;
      continue;
    }
    float a = (-hs[k] - os[k]) / ds[k], b = (hs[k] - os[k]) / ds[k];
    const float entrySign = a < b ? -1.0f : 1.0f;
    if (a > b) std::swap(a, b);
    if (a > t0) {
      t0 = a;
      axis = k;
      sign = entrySign;
    }
    t1 = std::min(t1, b);
  }
  if (axis < 0 || t0 > t1 || t0 < 0) return false;
  at = o + d * t0;
  face = {axis == 0 ? sign : 0.0f, axis == 1 ? sign : 0.0f, axis == 2 ? sign : 0.0f};
  return true;
}

// Marks the texels a stamp of `footprint` touches (the ellipse, within its chart; round the
// seam where the chart wraps).
void Mark(const platform::painting::UvFootprint& f, std::vector<char>& done) {
  const int y0 = std::max(0, static_cast<int>((f.centre.y - f.radius.y) * kMask));
  const int y1 = std::min(kMask - 1, static_cast<int>((f.centre.y + f.radius.y) * kMask) + 1);
  const int x0 = static_cast<int>(std::floor((f.centre.x - f.radius.x) * kMask));
  const int x1 = static_cast<int>(std::ceil((f.centre.x + f.radius.x) * kMask));
  for (int y = y0; y <= y1; ++y)
    for (int xs = x0; xs <= x1; ++xs) {
      int x = xs;
      if (f.wrapU) x = ((x % kMask) + kMask) % kMask;
      if (x < 0 || x >= kMask) continue;
      const engine::Vector2 uv{(static_cast<float>(x) + 0.5f) / kMask,
                               (static_cast<float>(y) + 0.5f) / kMask};
      if (!f.chart.Contains(uv)) continue;
      const float du = (static_cast<float>(xs) + 0.5f) / kMask - f.centre.x;
      const float dv = uv.y - f.centre.y;
      const float e = (du * du) / (f.radius.x * f.radius.x) + (dv * dv) / (f.radius.y * f.radius.y);
      if (e <= 1.0f) done[static_cast<std::size_t>(y * kMask + x)] = 1;
    }
}

TEST(PartModel, SprayingWhatThePlayerSeesFinishesEverySurfaceTask) {
  for (const auto& kind : AllKinds()) {
    engine::EngineOptions options;
    options.dataDir = testsupport::MakeTempDir("tw-art");
    options.echoLog = false;
    engine::Engine engine(options);
    content::TanksData only;
    only.tanks = {kind};
    // The spare tank stands far away, so it hides nothing of the one measured.
    only.paintableTank = kind;
    only.paintableTank.name = kind.name + " Spare";
    only.paintableTank.position = {200, 0, 200};
    Tank* tank = nullptr;
    {
      engine::Engine::DeferAwakeScope defer(engine);
      tank = content::BuildWorkshop3D(engine, only).tanks.front();
    }
    ASSERT_TRUE(tank);
    // The sander's reach on the surface, as the game gives it.
    engine::GameObject* spray = engine.CreateGameObject("Spray");
    AttachSprayBrush(*spray, true, {});
    const float brush = spray->GetComponent<platform::painting::SprayBrush>()->brush.radius;
    for (std::size_t i = 0; i < kind.parts.size(); ++i) {
      const content::PartData& part = kind.parts[i];
      const bool surfaceTask = std::any_of(part.tasks.begin(), part.tasks.end(), [](TaskState t) {
        return t == TaskState::Sanding || t == TaskState::Painting;
      });
      if (!surfaceTask) continue;
      SCOPED_TRACE(part.name);
      TankPart* owner = tank->tankParts[i].get();
      ASSERT_TRUE(owner);
      engine::GameObject& mesh = owner->transform().GetChild(0)->gameObject();
      auto* surface = mesh.GetComponent<platform::painting::PaintableTextureComponent>();
      ASSERT_TRUE(surface);
      const auto projection = content::models::ProjectionFor(part.shape);
      const std::vector<int> hidden = platform::painting::HiddenSurface::Find(
          engine.Get<engine::PhysicsWorld>(), mesh, projection, kMask, kMask, surface->sprayReach);
      std::vector<char> done(kMask * kMask, 0);
      for (int t : hidden) done[static_cast<std::size_t>(t)] = 1;
      // Straight at every spot of the skin, closer together than the brush is wide.
      auto* drawn = mesh.GetComponent<engine::MeshRenderer>();
      ASSERT_TRUE(drawn && drawn->mesh());
      const engine::MeshData& skin = drawn->mesh()->data();
      const engine::Vector3 h = part.shape.size * 0.5f;
      std::vector<std::pair<engine::Vector2, engine::Vector2>> stamped;
      for (std::size_t k = 0; k + 2 < skin.indices.size(); k += 3) {
        const engine::Vector3 a = skin.positions[skin.indices[k]],
                              b = skin.positions[skin.indices[k + 1]],
                              c = skin.positions[skin.indices[k + 2]];
        engine::Vector3 n = engine::Vector3::Cross(b - a, c - a);
        if (n.sqrMagnitude() < 1e-12f) continue;
        n = n.normalized();
        const float longest =
            std::max({(b - a).magnitude(), (c - b).magnitude(), (a - c).magnitude()});
        const int steps = std::max(1, static_cast<int>(std::ceil(longest / (brush * 0.7f))));
        for (int i = 0; i <= steps; ++i)
          for (int j = 0; i + j <= steps; ++j) {
            const float u = static_cast<float>(i) / steps, v = static_cast<float>(j) / steps;
            const engine::Vector3 p = a + (b - a) * u + (c - a) * v;
            engine::Vector3 at, face;
            if (!EnterBox(p, n, h, at, face)) continue;
            Mark(projection.Footprint(at, face, brush), done);
          }
      }
      const double share =
          static_cast<double>(std::count(done.begin(), done.end(), 1)) / (kMask * kMask);
      EXPECT_GE(share, 1.0 - part.workRatio)
          << "sprayed or out of reach: " << share << " of the mask";
    }
  }
}

}  // namespace
