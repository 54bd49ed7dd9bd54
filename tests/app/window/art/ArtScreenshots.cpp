// Pictures of the models and the lighting for the project's documentation: the main menu, the
// workshop as the player first sees it, and every tank of the designer data rusted, with its
// front half sanded, and painted. Usage: art_screenshots OUTPUT_FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "WindowTestSupport.h"
#include "app/window/GameView.h"
#include "app/window/Screenshot.h"
#include "app/window/SdlWindow.h"
#include "content/DesignerData.h"
#include "content/Workshop3D.h"
#include "content/models/TankModels.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankPart.h"
#include "platform/painting/Brush.h"
#include "platform/painting/PaintableTextureComponent.h"

using game::Tank;
using game::TankPart;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

enum class Stage { Rusted, HalfSanded, Painted };

// Draws one picture and writes it to `file`. The pixels are read before the swap, since the back
// buffer's content is undefined after it. A failed write is printed and returned, not thrown, so
// the caller can go on with the next picture.
bool Shoot(app::GameView& view, app::SdlWindow& window, engine::Engine& engine,
           const std::string& file) {
  engine.SetScreenSize(kWidth, kHeight);
  view.Draw(engine, kWidth, kHeight);
  std::string error;
  const bool ok = app::WriteScreenshot(file, kWidth, kHeight, error);
  window.Swap();
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.c_str());
  if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
  return ok;
}

// Grinds the rust off the front half of every part (the half ahead of the tank's middle).
void SandFrontHalf(Tank& tank, const content::TankData& data) {
  const auto brush = platform::painting::Brush::Sander(0.05f, 1.0f);
  // Parts and their data are matched by index, and the loop ends with the shorter list.
  for (std::size_t i = 0; i < tank.tankParts.size() && i < data.parts.size(); ++i) {
    TankPart* part = tank.tankParts[i].get();
    if (!part || part->transform().childCount() == 0) continue;
    // The part's first child holds the mesh and its paint surface; parts without either are passed
    // over.
    auto& mesh = part->transform().GetChild(0)->gameObject();
    auto* surface = mesh.GetComponent<platform::painting::PaintableTextureComponent>();
    if (!surface || !surface->texture()) continue;
    const auto projection = content::models::ProjectionFor(data.parts[i].shape);
    auto& mask = *surface->texture();
    const int step = 4;
    for (int y = 0; y < mask.height(); y += step)
      for (int x = 0; x < mask.width(); x += step) {
        // The half moves the sample to the texel's centre: x = 4 in a mask 512 wide gives 4.5 /
        // 512.
        const engine::Vector2 uv{
            (static_cast<float>(x) + 0.5f) / static_cast<float>(mask.width()),
            (static_cast<float>(y) + 0.5f) / static_cast<float>(mask.height())};
        const auto sample = projection.SurfaceAt(uv);
        // The mask is flat, so each sampled texel is taken back to its point on the shape and then
        // into the world, where front and back can be told apart.
        const engine::Vector3 world = mesh.transform().TransformPoint(sample.point);
        // Front means larger z. For a tank at z = 2, a point at 1.9 keeps its rust and one at
        // exactly 2 is sanded.
        if (world.z < data.position.z) continue;
        // The circle's size is 5 texels as a share of the mask's width, more than the grid step of
        // 4, so neighbouring stamps overlap and leave no stripes.
        auto footprint =
            platform::painting::UvFootprint::Circle(uv, 5.0f / static_cast<float>(mask.width()));
        footprint.chart = projection.ChartAt(uv);
        mask.Stamp(brush, footprint);
      }
  }
}

// Shows the painted state by swapping materials, not by stamping a mask as SandFrontHalf does.
void PaintAll(Tank& tank) {
  for (const auto& ref : tank.tankParts) {
    TankPart* part = ref.get();
    if (!part || part->transform().childCount() == 0) continue;
    auto* renderer = part->transform().GetChild(0)->gameObject().GetComponent<engine::Renderer>();
    // The entry at index 3 is used below, so the list needs at least four.
    if (!renderer || part->partProperties.partMaterial.size() < 4) continue;
    renderer->setMaterial(0, part->partProperties.partMaterial[3]);
    // Slot 1 may be empty, and its texture changes only if the part has an image for it.
    if (auto overlay = renderer->material(1); overlay && part->transparentImage)
      overlay->setMainTexture(part->transparentImage);
  }
}

// The position is set before LookAt, because the direction to `at` is worked out from where the
// camera stands.
engine::GameObject* ViewCamera(engine::Engine& e, engine::Vector3 from, engine::Vector3 at) {
  auto* o = e.CreateGameObject("Picture Camera");
  o->setTag(engine::Camera::kMainCameraTag);
  auto* camera = o->AddComponent<engine::Camera>();
  camera->fieldOfView = 45;
  camera->nearClipPlane = 0.1f;
  o->transform().setPosition(from);
  o->transform().LookAt(at);
  return o;
}

}  // namespace

// Writes the two game pictures first, then three for each tank. Returns 2 when the folder argument
// is missing, 1 when the window, the view or the tank data fails or any picture could not be
// written, and 0 otherwise.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: art_screenshots OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string out = argv[1];
  std::filesystem::create_directories(out);
  app::SdlWindow window;
  std::string error;
  if (!window.Open(kWidth, kHeight, true, false, error)) {
    std::fprintf(stderr, "no window: %s\n", error.c_str());
    return 1;
  }
  // Declared after the window, so it is also destroyed before it, while the window is still open.
  app::GameView view;
  if (!view.Init(error)) {
    std::fprintf(stderr, "cannot draw: %s\n", error.c_str());
    return 1;
  }
  bool ok = true;
  {
    // The block ends this game before the next one starts, because the game's singletons are
    // shared by the whole process.
    auto game = window_test::Play("wait 1\n", window_test::TempDir());
    if (game->engine()) ok &= Shoot(view, window, *game->engine(), out + "/art-menu.png");
  }
  {
    auto game = window_test::Play("press OnPressPlay\nwait 3\n", window_test::TempDir());
    if (game->engine()) ok &= Shoot(view, window, *game->engine(), out + "/art-workshop.png");
  }
  std::vector<std::string> errors;
  auto data = content::LoadTanks(std::string(TW_ASSETS_DIR) + "/tanks.json", errors);
  if (!data) {
    std::fprintf(stderr, "no designer data\n");
    return 1;
  }
  std::vector<content::TankData> kinds = data->tanks;
  // The paintable tank is stored apart from the list, so it is added here to get its pictures too.
  kinds.push_back(data->paintableTank);
  for (const auto& kind : kinds) {
    for (Stage stage : {Stage::Rusted, Stage::HalfSanded, Stage::Painted}) {
      // A new engine for each picture, so sanding or painting one stage can't show up in the next.
      auto engine = window_test::QuietEngine();
      content::TanksData only;
      // The workshop is built with this one kind in both roles. The spare gets a name of its own,
      // so the two tanks don't share one, and is switched off below.
      only.tanks = {kind};
      only.paintableTank = kind;
      only.paintableTank.name = kind.name + " Spare";
      engine::GameObject* shown = nullptr;
      Tank* tank = nullptr;
      {
        engine::Engine::DeferAwakeScope defer(*engine);
        content::Workshop3D w = content::BuildWorkshop3D(*engine, only);
        tank = w.tanks.front();
        shown = &tank->gameObject();
        w.paintableTank->gameObject().SetActive(false);
        // Gives up the main camera tag, which ViewCamera puts on the picture's own camera.
        w.camera->setTag("Untagged");
        w.camera->SetActive(false);
      }
      (void)shown;
      const engine::Vector3 at = kind.position + engine::Vector3{0, 1.1f, 0};
      // The camera stands at larger z than the tank, on the side SandFrontHalf grinds, so the bare
      // half faces the viewer.
      ViewCamera(*engine, at + engine::Vector3{-5.6f, 2.6f, 5.4f}, at);
      // Runs before the stage is applied. Both stage functions silently skip parts whose surface
      // or renderer isn't there, so a wrong order could leave a tank looking rusted without an
      // error.
      engine->Step(1.0 / 60);
      if (stage == Stage::HalfSanded) SandFrontHalf(*tank, kind);
      if (stage == Stage::Painted) PaintAll(*tank);
      const char* suffix = stage == Stage::Rusted       ? "rusted"
                           : stage == Stage::HalfSanded ? "half-sanded"
                                                        : "painted";
      // A tank named "A" gives art-A-rusted.png, art-A-half-sanded.png and art-A-painted.png. One
      // failure is remembered in `ok` while the remaining pictures are still made.
      ok &= Shoot(view, window, *engine, out + "/art-" + kind.name + "-" + suffix + ".png");
    }
  }
  return ok ? 0 : 1;
}
