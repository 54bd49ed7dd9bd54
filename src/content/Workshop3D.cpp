/*
 * Builds the 3D workshop: the room and its decoration, the tanks, the hand tools, the trigger
 * zones and the player with the camera. Most objects are scenery made by small helpers and then
 * left to the scene; those that other code has to reach are returned in a Workshop3D. Positions
 * are the centres of objects and the floor's top is at height 0, so something standing on the
 * floor is placed at half its height. Several positions are written in two places, such as a zone
 * and its floor marking, and have to be changed together.
 */
#include "content/Workshop3D.h"

#include "content/PartsRest.h"
#include "content/SceneKit.h"
#include "content/TankBuilder.h"
#include "content/models/WorkshopModels.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "game/player/FirstPersonController.h"
#include "game/player/PlayerController.h"
#include "game/player/Rotate.h"
#include "game/player/SprayAim.h"
#include "game/player/Tool.h"
#include "game/player/ToolPickup.h"
#include "game/restoration/SurfacePainting.h"
#include "game/restoration/Tank.h"
#include "platform/outline/Outline.h"

using game::AttachSprayBrush;
using game::FirstPersonController;
using game::PlayerController;
using game::Tool;
using game::ToolPickup;
using game::ToolType;

namespace content {

namespace {

using engine::PrimitiveType;
using engine::Vector3;

// A piece of furniture: its model drawn, its box (the size the model fills) as its collider.
engine::GameObject* Furniture(engine::Engine& e, const std::string& name, engine::MeshPtr mesh,
                              Vector3 size, Vector3 at, engine::Color color,
                              engine::Transform* parent = nullptr, bool solid = true,
                              float smoothness = 0.2f) {
  // The position is the centre of the model and, with a parent, relative to it: a bench 0.9 high
  // stands on the floor at y 0.45. Each piece gets a material of its own, so a caller can make one
  // piece glow without touching the others.
  engine::GameObject* o = e.CreateGameObject(name, parent);
  o->transform().setLocalPosition(at);
  auto material = engine::Material::Create(name, color);
  material->setSmoothness(smoothness);
  o->AddComponent<engine::MeshRenderer>(std::move(mesh), material);
  if (solid) o->AddComponent<engine::BoxCollider>()->setSize(size);
  return o;
}

// Lines and signs painted on the floor: they catch no light of their own and cast nothing.
void FloorPaint(engine::Engine& e, const std::string& name, engine::MeshPtr mesh, Vector3 at,
                engine::Color color) {
  auto* o = e.CreateGameObject(name);
  o->transform().setPosition(at);
  auto* r =
      o->AddComponent<engine::MeshRenderer>(std::move(mesh), engine::Material::Create(name, color));
  r->castShadows = false;
}

// The tank bay's markings, the lamps over it, shelves and the parts rack along the walls, and
// the roller door the tanks come through.
void Fittings(engine::Engine& e) {
  const engine::Color yellow{0.85f, 0.68f, 0.12f}, white{0.86f, 0.86f, 0.82f};
  const engine::Color dark{0.3f, 0.31f, 0.3f};
  // The markings lie about a hundredth above the floor's top, as surfaces in the same plane would
  // flicker. Where two overlap, their heights differ: the back stripes at 0.013 pass over the
  // front edge of the tutorial frame at 0.012.
  FloorPaint(e, "Bay Outline", models::FloorFrame({7.6f, 0.004f, 9.6f}, 0.18f), {0, 0.012f, 6},
             yellow);
  FloorPaint(e, "Bay Stripes Front", models::HazardStripes({7.6f, 0.004f, 0.5f}, 10),
             {0, 0.013f, 11.1f}, yellow);
  FloorPaint(e, "Bay Stripes Back", models::HazardStripes({7.6f, 0.004f, 0.5f}, 10),
             {0, 0.013f, 0.9f}, yellow);
  // The border of 0.06 is half the frame's width of 0.12, so the two sides meet and the frame
  // becomes a solid line.
  FloorPaint(e, "Walkway Left", models::FloorFrame({0.12f, 0.004f, 26}, 0.06f), {-4.6f, 0.011f, 4},
             white);
  FloorPaint(e, "Walkway Right", models::FloorFrame({0.12f, 0.004f, 26}, 0.06f), {4.6f, 0.011f, 4},
             white);
  // Same centre and floor area as the replacement tool's trigger zone in BuildWorkshop3D; move
  // both together.
  FloorPaint(e, "Pickup Zone Marking", models::FloorFrame({2, 0.004f, 2}, 0.14f), {10, 0.012f, 10},
             {0.2f, 0.55f, 0.85f});
  FloorPaint(e, "Pickup Zone Stripes", models::HazardStripes({1.7f, 0.004f, 1.7f}, 5),
             {10, 0.011f, 10}, {0.16f, 0.4f, 0.62f});
  // Outlines the tutorial trigger zone, 3 by 2 around the origin, and has to follow it if that
  // moves.
  FloorPaint(e, "Tutorial Zone Marking", models::FloorFrame({3, 0.004f, 2}, 0.14f), {0, 0.012f, 0},
             {0.25f, 0.75f, 0.3f});
  FloorPaint(e, "Tool Zone Marking", models::FloorFrame({3.6f, 0.004f, 2.2f}, 0.1f),
             {-7, 0.012f, 0}, white);

  // Needs no collider: it spans z 18.55 to 18.85 and so lies flat against the inner face of the
  // north wall.
  Furniture(e, "Roller Door", models::RollerDoor({8, 6, 0.3f}), {8, 6, 0.3f}, {0, 3, 18.7f},
            {0.42f, 0.45f, 0.47f}, nullptr, false, 0.45f);
  for (int i = 0; i < 3; ++i) {
    const float x = -3.5f + 3.5f * static_cast<float>(i);
    // A shade 1.6 high centred at 6.6 reaches up to 7.4, exactly the underside of the roof beam,
    // so the lamps appear to hang from it.
    Furniture(e, "Lamp " + std::to_string(i), models::LampShade({1, 1.6f, 1}), {1, 1.6f, 1},
              {x, 6.6f, 6}, {0.2f, 0.3f, 0.22f}, nullptr, false, 0.5f);
    auto* bulb = Prop(e, "Lamp Bulb " + std::to_string(i), PrimitiveType::Sphere,
                      {0.22f, 0.22f, 0.22f}, {x, 5.9f, 6}, {1, 0.95f, 0.8f}, nullptr, false);
    auto* r = bulb->GetComponent<engine::MeshRenderer>();
    // The glow belongs to the bulb's material alone and lights nothing around it; the one Light
    // made here is the directional one in Room.
    r->sharedMaterial()->setEmission(true, {1, 0.92f, 0.7f, 1});
    r->castShadows = false;
  }
  const engine::Color steel{0.32f, 0.36f, 0.4f}, wood{0.5f, 0.36f, 0.22f};
  Furniture(e, "Shelves West", models::Shelves({1, 2.4f, 4}, 5), {1, 2.4f, 4}, {-14.3f, 1.2f, 8},
            steel, nullptr, true, 0.4f);
  Furniture(e, "Shelves West 2", models::Shelves({1, 2.4f, 4}, 5), {1, 2.4f, 4}, {-14.3f, 1.2f, 13},
            steel, nullptr, true, 0.4f);
  // Boxes and cans on the shelves.
  for (int b = 0; b < 8; ++b) {
    // The remainder picks one of four levels: boxes 0 to 3 stand at 0.27, 0.84, 1.41 and 1.98, and
    // boxes 4 to 7 use the same heights again.
    const float y = 0.1f + 0.57f * static_cast<float>(b % 4) + 0.17f;
    const float z = 6.8f + 1.1f * static_cast<float>(b / 2) + 0.4f * static_cast<float>(b % 2);
    Prop(e, "Shelf Box " + std::to_string(b), b % 3 ? PrimitiveType::Box : PrimitiveType::Cylinder,
         {0.5f, 0.3f, 0.45f}, {-14.2f, y, z},
         b % 2 ? engine::Color{0.55f, 0.4f, 0.25f} : engine::Color{0.6f, 0.15f, 0.12f}, nullptr,
         false);
  }
  Furniture(e, "Parts Rack", models::PartsRack({5, 3, 1.2f}), {5, 3, 1.2f}, {14.2f, 1.5f, 2},
            {0.7f, 0.3f, 0.12f}, nullptr, true, 0.4f);
  // A quarter turn about x tips the flat cylinder onto its rim, so its round side faces along z.
  for (int w = 0; w < 3; ++w)
    Prop(e, "Rack Wheel " + std::to_string(w), PrimitiveType::Cylinder, {0.8f, 0.25f, 0.8f},
         {12.6f + 1.5f * static_cast<float>(w), 2.0f, 2}, {0.2f, 0.2f, 0.2f}, nullptr, false)
        ->transform()
        .setLocalEulerAngles({90, 0, 0});
  Furniture(e, "Oil Drum", models::Crate({0.6f, 0.9f, 0.6f}), {0.6f, 0.9f, 0.6f},
            {13.5f, 0.45f, 16}, {0.2f, 0.3f, 0.5f}, nullptr, true, 0.3f);
  (void)wood;

  // Steel columns along the long walls, a row of windows high up, a dark band at the foot of
  // every wall.
  for (int side = -1; side <= 1; side += 2) {
    // The columns are 0.3 deep, so a centre at 14.7 puts their backs at 14.85, flush with the
    // inner face of the side wall.
    const float x = 14.7f * static_cast<float>(side);
    std::vector<std::pair<Vector3, Vector3>> columns, panes;
    // Seven columns stand 4.5 apart from z -9.5 to 17.5. A pane goes in the middle of each gap,
    // 2.25 past its column, and the last column has no gap after it, hence six panes.
    for (int c = 0; c < 7; ++c) {
      const float z = -9.5f + 4.5f * static_cast<float>(c);
      columns.push_back({{0, 0, z}, {0.3f, 8, 0.35f}});
      if (c < 6) panes.push_back({{0, 1.4f, z + 2.25f}, {0.02f, 1.3f, 3.2f}});
    }
    // All columns of a side are one mesh on one object. It is not solid because a collider takes
    // the full 0.3 x 8 x 28 box and would wall off the gaps between the columns too.
    auto* cols = Furniture(e, side < 0 ? "Columns West" : "Columns East",
                           models::Blocks("Columns", {0.3f, 8, 28}, columns), {0.3f, 8, 28},
                           {x, 4, 0}, {0.3f, 0.33f, 0.36f}, nullptr, false, 0.4f);
    cols->GetComponent<engine::MeshRenderer>()->castShadows = false;
    // The extra 0.13 moves the panes to x 14.83, where their outer faces stop 0.01 short of the
    // wall instead of sinking into it. The block offset of 1.4 adds to the height of 4.2, so the
    // glass is centred at 5.6.
    auto* glass =
        Furniture(e, side < 0 ? "Windows West" : "Windows East",
                  models::Blocks("Windows", {0.02f, 1.3f, 28}, panes, side < 0 ? 0x01 : 0x02),
                  {0.02f, 1.3f, 28}, {x + 0.13f * static_cast<float>(side), 4.2f, 0},
                  {0.55f, 0.66f, 0.72f}, nullptr, false, 0.9f);
    glass->GetComponent<engine::MeshRenderer>()->sharedMaterial()->setEmission(
        true, {0.42f, 0.5f, 0.56f, 1});
    glass->GetComponent<engine::MeshRenderer>()->castShadows = false;
  }
  // Four thin strips in one mesh around the room's centre at z 4, each just inside its wall. It
  // must stay without a collider: the box would be 30 x 1.2 x 30 and fill the lower part of the
  // room.
  auto* band = Furniture(e, "Wall Band",
                         models::Blocks("Wall Band", {30, 1.2f, 30},
                                        {{{0, 0, 14.83f}, {29.6f, 1.2f, 0.02f}},
                                         {{0, 0, -14.83f}, {29.6f, 1.2f, 0.02f}},
                                         {{14.83f, 0, 0}, {0.02f, 1.2f, 29.6f}},
                                         {{-14.83f, 0, 0}, {0.02f, 1.2f, 29.6f}}}),
                         {30, 1.2f, 30}, {0, 0.6f, 4}, dark, nullptr, false, 0.1f);
  band->GetComponent<engine::MeshRenderer>()->castShadows = false;
}

// An amber warning lamp over the roller door: its reflector turns behind the lens.
void DoorBeacon(engine::Engine& e) {
  const Vector3 at{3.4f, 6.35f, 18.4f};
  Prop(e, "Door Beacon Base", PrimitiveType::Cylinder, {0.3f, 0.12f, 0.3f}, at,
       {0.15f, 0.15f, 0.16f}, nullptr, false);
  // The offset of 0.19 is half the base's height plus half the lens's, 0.06 + 0.13, so the lens
  // stands right on the base.
  auto* lens = Prop(e, "Door Beacon Lens", PrimitiveType::Cylinder, {0.24f, 0.26f, 0.24f},
                    at + Vector3{0, 0.19f, 0}, {0.9f, 0.5f, 0.08f}, nullptr, false);
  lens->GetComponent<engine::MeshRenderer>()->sharedMaterial()->setEmission(
      true, {0.45f, 0.22f, 0.02f, 1});
  // Shares the lens's centre but is 0.34 long against a diameter of 0.24, so its ends stick out
  // 0.05 on both sides and the turning can be seen.
  auto* reflector = Prop(e, "Door Beacon Reflector", PrimitiveType::Box, {0.34f, 0.16f, 0.05f},
                         at + Vector3{0, 0.19f, 0}, {1, 0.75f, 0.25f}, nullptr, false);
  auto* shine = reflector->GetComponent<engine::MeshRenderer>();
  shine->sharedMaterial()->setEmission(true, {1, 0.7f, 0.2f, 1});
  shine->castShadows = false;
  // Just the reflector gets this component; base and lens are separate root objects and stay
  // still.
  reflector->AddComponent<game::Rotate>();
}

// Sets the scene's fog and ambient light, then puts up the shell, its fittings and the sun. The
// settings belong to the engine and not to an object, so they affect everything drawn in the
// scene.
void Room(engine::Engine& e) {
  auto& rs = e.Get<engine::RenderSettings>();
  rs.fog = true;
  rs.fogColor = {0.62f, 0.64f, 0.66f, 1};
  rs.fogDensity = 0.012f;
  rs.skyColor = {0.55f, 0.62f, 0.7f, 1};
  rs.ambientLight = {0.42f, 0.43f, 0.46f, 1};

  engine::Color concrete{0.5f, 0.5f, 0.49f}, wall{0.66f, 0.63f, 0.56f}, steel{0.3f, 0.33f, 0.36f};
  // A slab 0.2 thick centred at -0.1 has its top at 0, the level the other heights are counted
  // from. The room runs from x -15 to 15 and from z -11 to 19.
  Prop(e, "Floor", PrimitiveType::Box, {30, 0.2f, 30}, {0, -0.1f, 4}, concrete);
  Prop(e, "Wall North", PrimitiveType::Box, {30, 8, 0.3f}, {0, 4, 19}, wall);
  Prop(e, "Wall South", PrimitiveType::Box, {30, 8, 0.3f}, {0, 4, -11}, wall);
  Prop(e, "Wall East", PrimitiveType::Box, {0.3f, 8, 30}, {15, 4, 4}, wall);
  Prop(e, "Wall West", PrimitiveType::Box, {0.3f, 8, 30}, {-15, 4, 4}, wall);
  Prop(e, "Roof Beam", PrimitiveType::Box, {30, 0.4f, 0.4f}, {0, 7.6f, 6}, steel, nullptr, false);
  Prop(e, "Work Bay Marking", PrimitiveType::Box, {7, 0.02f, 9}, {0, 0.01f, 6}, {0.4f, 0.41f, 0.4f},
       nullptr, false);

  Fittings(e);
  DoorBeacon(e);

  auto* sun = e.CreateGameObject("Directional Light");
  auto* light = sun->AddComponent<engine::Light>();
  light->intensity = 0.85f;
  light->color = {1, 0.97f, 0.9f, 1};
  // A directional light shines the same way everywhere, so it gets an angle and no position.
  sun->transform().setEulerAngles({55, 35, 0});
}

// Makes a hand tool that lies in the world as a physical body until it is picked up, with its
// spray as an inactive child. The type decides the model, the effect and whether there is an
// animator.
engine::GameObject* Tool(engine::Engine& e, const char* name, ToolType type, Vector3 at,
                         engine::Color color, engine::Color spray) {
  const Vector3 size{0.25f, 0.25f, 0.6f};
  auto* o = Furniture(e, name,
                      type == ToolType::PaintingGun ? models::SprayGun(size) : models::Sander(size),
                      size, at, color, nullptr, true, 0.5f);
  auto* rb = o->AddComponent<engine::Rigidbody>();
  rb->setMass(1.5f);
  // The leading colons are needed: in this namespace the plain name means this function, and the
  // class is found through the using-declaration at global scope.
  auto* tool = o->AddComponent<::Tool>();
  tool->toolType = type;
  // Carried low on the right at hand size, a little turned in towards the middle of the view:
  // in sight and clear of the lens (the camera's near plane is 0.05).
  tool->pickedPosition = {0.28f, -0.24f, 0.55f};
  tool->pickedAngle = {-6, -8, 0};
  tool->camChildScale = 0.6f;
  o->AddComponent<platform::outline::Outline>()->setEnabled(false);
  // The spray: a cone of droplets from the nozzle that collide with what they reach.
  auto spraySystem = [&](engine::Transform* parent, const char* childName) {
    auto* nozzle = e.CreateGameObject(childName, parent);
    // The body is 0.6 long, so its front is at 0.3 and the spray leaves 0.05 ahead of it, outside
    // the tool's own box.
    nozzle->transform().setLocalPosition({0, 0, 0.35f});
    auto* ps = nozzle->AddComponent<engine::ParticleSystem>();
    ps->main.playOnAwake = false;
    ps->main.startLifetime = {0.5f, 0.7f};
    ps->main.startSpeed = {5.0f, 6.0f};
    ps->main.startSize = 0.05f;
    ps->main.startColor = spray;
    // Droplets in flight keep their own course in the world; in local space the whole cloud would
    // swing along with the tool.
    ps->main.simulationSpace = engine::ParticleSimulationSpace::World;
    // At 320 droplets a second living 0.7 seconds at most, about 224 are in the air at once, so
    // the limit does not thin out the spray.
    ps->main.maxParticles = 800;
    ps->emission.rateOverTime = 320;
    ps->shape.angle = 11;
    ps->shape.radius = 0.03f;
    nozzle->AddComponent<game::SprayAim>();
    return nozzle;
  };
  if (type == ToolType::PaintingGun) {
    auto* child0 = spraySystem(&o->transform(), "Paint Spray");
    // The brush gets the spray's colour at full opacity, while the droplets keep the alpha they
    // were given.
    AttachSprayBrush(*child0, false, {spray.r, spray.g, spray.b, 1});
    child0->SetActive(false);
  } else if (type == ToolType::SandingTool) {
    // The sander swings forward and back while it works; its effect is child 2.
    auto forward = engine::AnimationClip::Create("Forward");
    // Tips the tool by 12 degrees in 0.15 seconds. Backward runs the same angles in reverse, so
    // the two clips follow each other without a jump.
    forward->AddEulerKeys("", {{0, {0, 0, 0}}, {0.15f, {-12, 0, 0}}});
    auto backward = engine::AnimationClip::Create("Backward");
    backward->AddEulerKeys("", {{0, {-12, 0, 0}}, {0.15f, {0, 0, 0}}});
    auto controller = engine::AnimatorController::Create("Sander");
    controller->AddState("Backward", backward).AddState("Forward", forward);
    controller->AddTransition("", "Forward", "Forward");
    controller->AddTransition("", "Backward", "Backward");
    auto* animator = o->AddComponent<engine::Animator>();
    animator->setController(controller);
    // Two empty children take places 0 and 1, which makes the dust child 2. Removing them, or
    // adding a child before the dust, would shift that index.
    e.CreateGameObject("Grip", &o->transform());
    e.CreateGameObject("Pad", &o->transform());
    auto* dust = spraySystem(&o->transform(), "Sanding Dust");
    AttachSprayBrush(*dust, true, spray);
    dust->SetActive(false);
  }
  return o;
}

}  // namespace

// Runs once per scene load and returns the objects that the rest of the scene is wired to. The
// tanks keep the order of the data, so an index into one list fits the other.
Workshop3D BuildWorkshop3D(engine::Engine& e, const TanksData& data) {
  Workshop3D w;
  Room(e);
  // Where the parts taken off rest: a rack along each side of the bay.
  PartsRest::Build(e);
  for (const auto& t : data.tanks) w.tanks.push_back(BuildTank(e, t));
  w.paintableTank = BuildTank(e, data.paintableTank);
  // A tank comes in with its order: none stands in the workshop when the scene loads, so the
  // parts of a tank first run when the tank manager brings it in.
  for (Tank* t : w.tanks) t->gameObject().SetActive(false);
  // This tank is not in the list of order tanks, so it has to be switched off separately.
  w.paintableTank->gameObject().SetActive(false);

  // The bench with the two hand tools, the computer desk, and a parts rack.
  engine::Color wood{0.45f, 0.32f, 0.2f};
  Furniture(e, "Bench", models::Workbench({3, 0.9f, 1}), {3, 0.9f, 1}, {-7, 0.45f, 0}, wood);
  // The bench top is at 0.9 and the tool's underside at 0.925, so both tools start just clear of
  // it and settle instead of starting inside its collider.
  w.sandingTool = Tool(e, "Sanding Tool", ToolType::SandingTool, {-7.6f, 1.05f, 0},
                       {0.8f, 0.45f, 0.1f}, {0.75f, 0.7f, 0.6f, 0.8f});
  w.paintingGun = Tool(e, "Painting Gun", ToolType::PaintingGun, {-6.4f, 1.05f, 0},
                       {0.15f, 0.35f, 0.75f}, {0.35f, 0.45f, 0.25f, 0.9f});
  Furniture(e, "Desk", models::Desk({2, 0.8f, 1}), {2, 0.8f, 1}, {7, 0.4f, -2}, wood);
  // The computer: a monitor whose screen glows, the keyboard before it and a tower beside.
  w.computer = Furniture(e, "Computer", models::Monitor({0.9f, 0.6f, 0.15f}), {0.9f, 0.6f, 0.15f},
                         {7, 1.15f, -2}, {0.16f, 0.17f, 0.18f}, nullptr, true, 0.5f);
  {
    auto screen = engine::Material::Create("Computer Screen", {0.1f, 0.25f, 0.35f});
    screen->setEmission(true, {0.12f, 0.32f, 0.45f, 1});
    screen->setSmoothness(0.9f);
    auto* glass = e.CreateGameObject("Computer Screen", &w.computer->transform());
    // The monitor is 0.15 deep, so its front face is at -0.075; the screen sits 0.002 ahead of
    // that to avoid flickering against it. As a child it moves with the computer.
    glass->transform().setLocalPosition({0, 0.1f, -0.077f});
    glass->AddComponent<engine::MeshRenderer>(models::Screen({0.78f, 0.32f, 0.001f}), screen);
    // The desk top is at 0.8, and half the keyboard's thickness of 0.03 on top of that gives
    // 0.815.
    Furniture(e, "Keyboard", models::Keyboard({0.55f, 0.03f, 0.18f}), {0.55f, 0.03f, 0.18f},
              {7, 0.815f, -2.35f}, {0.2f, 0.2f, 0.21f}, nullptr, false, 0.3f);
    Prop(e, "Computer Tower", PrimitiveType::Box, {0.22f, 0.5f, 0.5f}, {7.75f, 1.05f, -2.05f},
         {0.18f, 0.19f, 0.2f}, nullptr, false);
  }
  w.computer->AddComponent<platform::outline::Outline>()->setEnabled(false);

  // The replacement tool comes from a crate zone by the door.
  Furniture(e, "Spare Parts Crate", models::Crate({1.2f, 0.8f, 1.2f}), {1.2f, 0.8f, 1.2f},
            {10, 0.4f, 8}, {0.4f, 0.42f, 0.3f});
  // Reaches from the floor to height 2 and from z 9 to 11. The crate ends at z 8.6, so the player
  // can stand in the zone without being blocked by it.
  auto* zone = TriggerZone(e, "Replacement Tool Pickup", {2, 2, 2}, {10, 1, 10});
  zone->AddComponent<ToolPickup>()->toolType = ToolType::ReplacementTool;

  // Placement markers on the bench for carried tools.
  for (int i = 0; i < 2; ++i) {
    auto* m = e.CreateGameObject("Tool Marker " + std::to_string(i));
    // Marker 0 is at x -7.6 and marker 1 at -6.4, the very places where the sanding tool and the
    // painting gun start. Changing a tool's place on the bench means changing its marker too.
    m->transform().setPosition({-7.6f + 1.2f * static_cast<float>(i), 1.05f, 0});
    w.markers.push_back(m);
  }

  // Tutorial: the zone in front of the tank bay, and footprints from the start to the bench.
  w.tutorialZone = TriggerZone(e, "Tutorial Zone", {3, 2, 2}, {0, 1, 0});
  // One parent for all the prints, so they can be shown or hidden together. It stays at the
  // origin, which makes their local positions world positions.
  w.footSteps = e.CreateGameObject("Foot Steps");
  // The trail leads from (-1.2, -4) in x and z to (-7.2, -0.5), where it meets the front edge of
  // the bench.
  for (int i = 0; i < 6; ++i)
    Prop(e, "Foot Step " + std::to_string(i), PrimitiveType::Box, {0.25f, 0.02f, 0.4f},
         {-1.2f * static_cast<float>(i + 1), 0.02f, -4 + 0.7f * static_cast<float>(i)},
         {0.95f, 0.85f, 0.2f}, &w.footSteps->transform(), false);

  // The player: a capsule body with the camera at eye height.
  w.player = e.CreateGameObject("Player");
  w.player->setTag("Player");
  w.player->transform().setPosition({0, 1.1f, -6});
  auto* body = w.player->AddComponent<engine::CharacterController>();
  (void)body;
  w.player->AddComponent<engine::AudioSource>();
  w.player->AddComponent<PlayerController>();
  // A child of the player, so it goes wherever the body moves or turns. With the body at 1.1 and
  // this offset of 0.7, the eye starts at height 1.8.
  w.camera = e.CreateGameObject("Main Camera", &w.player->transform());
  w.camera->setTag(engine::Camera::kMainCameraTag);
  w.camera->transform().setLocalPosition({0, 0.7f, 0});
  auto* cam = w.camera->AddComponent<engine::Camera>();
  cam->fieldOfView = 62;
  // Has to stay well below the 0.55 at which a carried tool is held, or the near plane would cut
  // into the tool.
  cam->nearClipPlane = 0.05f;
  // Sound is heard from the camera, so panning and distance follow the view.
  w.camera->AddComponent<engine::AudioListener>();
  w.player->AddComponent<FirstPersonController>();
  return w;
}

}  // namespace content
