/*
 * Builds the meshes of a tank's parts in code, choosing the shape from the tank's and the part's
 * names and fitting it to the part's size. ModelFor turns the names into a Kind and a Role and
 * returns meshes whose generators run later; the first one to run calls Build, which fills one
 * shared Pieces for all three. The builders work in the part's own space, centred on the origin,
 * and put the main body into surface, small added details into fittings and parts with a look of
 * their own into trim. AddModelPieces then hangs fittings and trim below the object that carries
 * the skin.
 */
#include "content/models/TankModels.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "content/models/MeshKit.h"
#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"
#include "engine/render/MeshRenderer.h"
#include "game/restoration/SurfacePainting.h"

using game::SurfaceShapeOf;

namespace content::models {

namespace {

using engine::Vector2;
using engine::Vector3;
using platform::painting::SurfaceProjection;

// Matches the tank kinds of the designer data by name: a light tank with a round turret, a
// tall medium tank with a cast turret, and the sloped-armour tank.
enum class Kind { Light, Medium, Sloped };

// Selects the builder in Build and the trim look in TrimOf. A new role also needs a word test in
// RoleOf; without a case in Build its surface stays empty and it gets the Generic body.
enum class Role {
  Hull,
  Turret,
  Barrel,
  MachineGun,
  Hatch,
  Track,
  Fender,
  Wheel,
  Exhaust,
  Headlight,
  FuelDrum,
  Deck,
  GearboxCover,
  GearboxHatch,
  Periscope,
  Toolbox,
  Cable,
  Antenna,
  Other
};

// Works on its own copy of the text. The cast to unsigned char matters because tolower is
// undefined for negative values, which a plain char can hold for non-ASCII bytes.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A case-sensitive substring search, so callers pass text already run through Lower and words in
// lower case. It also matches inside longer words.
bool Has(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

// Names that match neither group, the empty name included, fall back to Light.
Kind KindOf(const std::string& tankName) {
  const std::string n = Lower(tankName);
  if (Has(n, "sherman")) return Kind::Medium;
  if (Has(n, "t34") || Has(n, "t-34")) return Kind::Sloped;
  return Kind::Light;
}

// The first match wins, so narrow names are tested before the broad ones they contain. "Turret
// Hatch" must become Hatch and not Turret, "Track Guard" Fender and not Track, and "Hull Machine
// Gun" MachineGun rather than Barrel or Hull. Moving a test can silently change the model of such
// parts.
Role RoleOf(const std::string& partName) {
  const std::string n = Lower(partName);
  if (Has(n, "machine gun")) return Role::MachineGun;
  if (Has(n, "gearbox cover")) return Role::GearboxCover;
  if (Has(n, "gearbox hatch")) return Role::GearboxHatch;
  if (Has(n, "hatch")) return Role::Hatch;
  if (Has(n, "guard") || Has(n, "fender")) return Role::Fender;
  if (Has(n, "track")) return Role::Track;
  if (Has(n, "wheel")) return Role::Wheel;
  if (Has(n, "barrel") || Has(n, "gun")) return Role::Barrel;
  if (Has(n, "turret")) return Role::Turret;
  if (Has(n, "hull")) return Role::Hull;
  if (Has(n, "exhaust")) return Role::Exhaust;
  if (Has(n, "headlight")) return Role::Headlight;
  if (Has(n, "fuel")) return Role::FuelDrum;
  if (Has(n, "deck") || Has(n, "grille")) return Role::Deck;
  if (Has(n, "periscope")) return Role::Periscope;
  if (Has(n, "toolbox")) return Role::Toolbox;
  if (Has(n, "cable")) return Role::Cable;
  if (Has(n, "antenna")) return Role::Antenna;
  return Role::Other;
}

// The three meshes of a model under construction; each one's geometry is made on first use.
struct Pieces {
  // Build looks at surface alone to decide whether a part still needs the Generic body; fittings
  // and trim may stay empty.
  MeshKit surface, fittings, trim;
};

// The material of a role's trim, or nothing for roles without trim.
std::optional<TrimLook> TrimOf(Role role) {
  // The values of a look are colour, smoothness and whether it glows. Keep the cases in step with
  // the builders: ModelFor makes a trim mesh for exactly the roles that return a look here, so
  // trim geometry written for any other role would never be shown.
  const engine::Color dark{0.06f, 0.07f, 0.08f, 1};
  switch (role) {
    case Role::Turret:
      return TrimLook{dark, 0.7f, false};
    case Role::Barrel:
    case Role::MachineGun:
    case Role::Exhaust:
      return TrimLook{{0.02f, 0.02f, 0.02f, 1}, 0.0f, false};
    case Role::Track:
      return TrimLook{{0.07f, 0.07f, 0.07f, 1}, 0.05f, false};
    case Role::Headlight:
      return TrimLook{{1.0f, 0.95f, 0.75f, 1}, 0.9f, true};
    case Role::Periscope:
      return TrimLook{{0.15f, 0.25f, 0.3f, 1}, 0.95f, false};
    case Role::Antenna:
      return TrimLook{{0.08f, 0.08f, 0.07f, 1}, 0.3f, false};
    default:
      return std::nullopt;
  }
}

// A piecewise-linear function of z through (z, value) knots in rising z.
float Piecewise(const std::vector<Vector2>& knots, float z) {
  // Outside the knots the end values hold. At least one knot is required, since front() is read at
  // once.
  if (z <= knots.front().x) return knots.front().y;
  for (std::size_t i = 0; i + 1 < knots.size(); ++i) {
    const Vector2 a = knots[i], b = knots[i + 1];
    // Two knots at nearly the same z form a step, and taking the second value avoids dividing by
    // almost zero. Otherwise it interpolates: between (0, 1) and (2, 3), z = 1 gives 1 + 2 * 1 / 2
    // = 2.
    if (z <= b.x) return b.x - a.x < 1e-6f ? b.y : a.y + (b.y - a.y) * (z - a.x) / (b.x - a.x);
  }
  return knots.back().y;
}

// A prism along z whose outline is clamped between a floor and a roof that vary with z: how the
// hulls get their sloped front and rear plates and the turrets their sloped faces.
void ClampedLoft(MeshKit& kit, const Outline& outline, const std::vector<Vector2>& roof,
                 const std::vector<Vector2>& floor, float halfZ) {
  // Cutting a section at each knot as well as at both ends lets straight lofting between sections
  // follow the roof and floor lines exactly. Knots have to lie within -halfZ to halfZ, or the body
  // grows longer than the part.
  std::vector<float> zs{-halfZ, halfZ};
  for (const auto& k : roof) zs.push_back(k.x);
  for (const auto& k : floor) zs.push_back(k.x);
  std::sort(zs.begin(), zs.end());
  // Roof and floor usually share their end knots, and those equal halfZ too. Merging them avoids
  // slices of no length; unique compares neighbours, so the sort has to come first.
  zs.erase(
      std::unique(zs.begin(), zs.end(), [](float a, float b) { return std::fabs(a - b) < 1e-4f; }),
      zs.end());
  std::vector<Outline> sections;
  for (float z : zs) {
    const float top = Piecewise(roof, z), bottom = Piecewise(floor, z);
    // Each section starts from the same outline and moves points in y alone, so the point counts
    // agree for the loft even where points fall together. The floor must not rise above the roof
    // at any z, because std::clamp requires its lower bound not to exceed the upper.
    Outline o = outline;
    for (auto& p : o) p.y = std::clamp(p.y, bottom, top);
    sections.push_back(o);
  }
  kit.Loft(sections, zs, true, true);
}

// Runs anticlockwise from the bottom right corner and cuts the two top corners by inset. It
// returns six points even when inset is 0 and the corner points coincide, so bevelled and plain
// rectangles can be sections of the same loft.
Outline Rectangle(float hx, float bottom, float top, float inset = 0) {
  return {{hx, bottom},       {hx, top - inset},  {hx - inset, top},
          {-hx + inset, top}, {-hx, top - inset}, {-hx, bottom}};
}

// Bolt heads in a row along `step` from `from`.
void Bolts(MeshKit& kit, Vector3 from, Vector3 step, int count, Vector3 normal, float size) {
  // count is the number of heads, not of gaps: callers that fill a width divide it by count - 1.
  const Vector3 n = normal.normalized();
  // The helper axis must not be parallel to the normal, or the cross product vanishes and there is
  // no direction to normalise. Normals close to vertical therefore use right, the others up.
  Vector3 u = Vector3::Cross(n, std::fabs(n.y) > 0.9f ? Vector3::right() : Vector3::up());
  u = u.normalized() * (size * 0.5f);
  const Vector3 v = Vector3::Cross(n, u).normalized() * (size * 0.5f);
  for (int i = 0; i < count; ++i)
    kit.Block(from + step * static_cast<float>(i) + n * (size * 0.25f), u, v, n * (size * 0.3f));
}

// The side outline is one constant shape; the front and rear plates come from the roof and floor
// lines given to ClampedLoft. The kind changes only proportions and a few fittings.
void Hull(Pieces& m, Vector3 size, Kind kind) {
  const Vector3 h = size * 0.5f;
  // Lower hull between the tracks, sponsons over them, then the upper side plates.
  const float below = kind == Kind::Light ? 0.12f : kind == Kind::Medium ? 0.15f : 0.17f;
  // Half-width of the lower hull. The 60 percent limit keeps a narrow hull from losing its belly:
  // for Light, h.x = 1.2 gives 1.08, while h.x = 0.2 gives 0.12 instead of 0.08.
  const float lw = std::max(h.x - below, h.x * 0.6f);
  // Height at which the outline steps out from the lower hull to full width. The roof line also
  // comes down to it at the very front, so it sets the upper edge of the nose.
  const float ys = kind == Kind::Light ? 0.0f : -0.05f;
  // Height of the upright part of the side above ys, before the plate leans inwards by inset to
  // the roof. The outline limits it to h.y so that a low hull does not fold over.
  const float band = kind == Kind::Sloped ? 0.12f : 0.25f;
  const float inset = kind == Kind::Light ? 0.1f : kind == Kind::Medium ? 0.12f : 0.3f;
  // Height of the upright face at the very front. With 0, as for Sloped, roof and floor meet there
  // and the nose ends in a sharp edge.
  const float nose = kind == Kind::Light ? 0.1f : kind == Kind::Medium ? 0.45f : 0.0f;
  // Plates steeper than 45 degrees face the way a spray at them hits the collider.
  const float glacis = kind == Kind::Light ? 0.35f : 0.5f;
  // Length along z over which the floor climbs to the nose, the counterpart of glacis for the
  // roof.
  const float lower = kind == Kind::Light ? 0.28f : kind == Kind::Medium ? 0.05f : 0.42f;
  const float rearTop = kind == Kind::Sloped ? 0.38f : 0.14f;
  const float rearDrop = kind == Kind::Sloped ? 0.42f : 0.18f;
  const float rearLow = 0.25f;
  Outline o{{lw, -h.y},
            {lw, ys},
            {h.x, ys},
            {h.x, std::min(ys + band, h.y)},
            {h.x - inset, h.y},
            {-h.x + inset, h.y},
            {-h.x, std::min(ys + band, h.y)},
            {-h.x, ys},
            {-lw, ys},
            {-lw, -h.y}};
  // For Medium with h.y = 0.6 and h.z = 2.5, the roof falls from 0.6 at z = 2.0 to -0.05 at 2.5,
  // and the floor climbs from -0.6 at 2.45 to -0.5 at 2.5. That leaves a front face 0.45 high, the
  // nose value.
  ClampedLoft(
      m.surface, o, {{-h.z, h.y - rearDrop}, {-h.z + rearTop, h.y}, {h.z - glacis, h.y}, {h.z, ys}},
      {{-h.z, -h.y + rearLow}, {-h.z + 0.2f, -h.y}, {h.z - lower, -h.y}, {h.z, ys - nose}}, h.z);
  // Hatches on the front of the roof, bolts along the glacis, lifting eyes.
  const float hatch = kind == Kind::Light ? 0.45f : 0.55f;
  for (int side = -1; side <= 1; side += 2) {
    // Sloped has a single hatch in the middle, so the second pass is skipped; it would put the
    // same boxes at x = 0 again.
    if (kind == Kind::Sloped && side > 0) continue;
    const float x = kind == Kind::Sloped ? 0.0f : 0.45f * static_cast<float>(side);
    m.fittings.Box({x, h.y + 0.025f, h.z - glacis - hatch * 0.6f}, {hatch, 0.05f, hatch * 0.8f});
    m.fittings.Box({x + hatch * 0.3f, h.y + 0.06f, h.z - glacis - hatch * 0.6f},
                   {0.05f, 0.03f, 0.2f});
  }
  // The front plate falls h.y - ys over a length of glacis, so its normal is proportional to (0,
  // glacis, h.y - ys), which is (0, slope, 1) after dividing. A length of 0.5 and a fall of 0.65
  // give a slope of about 0.77.
  const float slope = glacis / (h.y - ys);
  // Twelve heads span eleven gaps, starting 0.1 inside one edge of the roof and ending 0.1 inside
  // the other.
  Bolts(m.fittings, {-h.x + inset + 0.1f, h.y - 0.02f, h.z - glacis + 0.02f},
        {(2 * (h.x - inset) - 0.2f) / 11.0f, 0, 0}, 12, Vector3{0, slope, 1}.normalized(), 0.05f);
  for (int side = -1; side <= 1; side += 2)
    m.fittings.Box({static_cast<float>(side) * (h.x - inset - 0.1f), h.y + 0.06f, -h.z + 0.5f},
                   {0.06f, 0.12f, 0.16f});
  if (kind == Kind::Medium) {
    // The raised engine-bay rail.
    m.fittings.Box({0, h.y + 0.02f, -h.z + 0.3f}, {2 * (h.x - inset) - 0.2f, 0.04f, 0.08f});
  }
}

// The radius comes from the smaller horizontal size, so the turned body stays inside the part's
// box. Lathe profiles are pairs of radius and height along the axis; starting and ending at radius
// 0 closes the body at both ends.
void RoundTurret(Pieces& m, Vector3 size, Kind kind) {
  const float r = std::min(size.x, size.z) * 0.5f, hh = size.y * 0.5f;
  m.surface.Lathe({{0, -hh},
                   {r * 0.94f, -hh},
                   {r, -hh * 0.3f},
                   {r * 0.985f, hh * 0.45f},
                   {r * 0.93f, hh},
                   {0, hh}},
                  36, {0, 0, 0}, Axis::Y);
  // Mantlet at the front, cupola and a vent on the roof.
  const float mw = r * (kind == Kind::Medium ? 0.85f : 0.7f);
  m.fittings.Block({0, -hh * 0.05f, r * 0.93f}, {mw * 0.5f, 0, 0}, {0, hh * 0.62f, 0},
                   {0, 0, r * 0.12f});
  m.fittings.Block({0, -hh * 0.05f, r * 1.06f}, {mw * 0.32f, 0, 0}, {0, hh * 0.45f, 0},
                   {0, 0, r * 0.06f});
  // The profile already carries the roof height hh, so the centre moves the cupola in x and z
  // alone.
  m.fittings.Lathe(
      {{0, hh}, {r * 0.3f, hh}, {r * 0.3f, hh + 0.12f}, {r * 0.24f, hh + 0.16f}, {0, hh + 0.16f}},
      20, {-r * 0.35f, 0, -r * 0.25f}, Axis::Y);
  m.fittings.Box({r * 0.4f, hh + 0.03f, -r * 0.35f}, {0.22f, 0.06f, 0.22f});
  Bolts(m.fittings, {-r * 0.5f, hh - 0.01f, r * 0.55f}, {r * 0.1f, 0, 0}, 11, {0, 1, 0}, 0.04f);
  // Vision blocks round the cupola.
  for (int i = 0; i < 4; ++i) {
    // Gives 45, 135, 225 and 315 degrees, at the cupola's own radius of 0.3 * r.
    const float a = engine::Mathf::PI * (0.25f + 0.5f * static_cast<float>(i));
    const Vector3 c{-r * 0.35f + std::cos(a) * r * 0.3f, hh + 0.08f,
                    -r * 0.25f + std::sin(a) * r * 0.3f};
    // The first axis points away from the cupola and is thin, the last runs along its wall, so the
    // glass lies flat against it at any angle.
    m.trim.Block(c, {std::cos(a) * 0.012f, 0, std::sin(a) * 0.012f}, {0, 0.03f, 0},
                 {-std::sin(a) * 0.06f, 0, std::cos(a) * 0.06f});
  }
}

void BoxTurret(Pieces& m, Vector3 size) {
  const Vector3 h = size * 0.5f;
  // Sloped cheeks and a roof, narrowing and lowering towards the front and the rear.
  const float inset = std::min(0.3f, h.x * 0.3f);
  ClampedLoft(m.surface, Rectangle(h.x, -h.y, h.y, inset),
              {{-h.z, h.y - 0.25f}, {-h.z + 0.2f, h.y}, {h.z - 0.25f, h.y}, {h.z, h.y - 0.32f}},
              {{-h.z, -h.y + 0.2f}, {-h.z + 0.15f, -h.y}, {h.z, -h.y}}, h.z);
  m.fittings.Block({0, -0.05f, h.z + 0.05f}, {0.42f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.1f});
  m.fittings.Lathe({{0, h.y}, {0.32f, h.y}, {0.3f, h.y + 0.08f}, {0, h.y + 0.08f}}, 20,
                   {0, 0, -h.z * 0.35f}, Axis::Y);
  for (int side = -1; side <= 1; side += 2) {
    m.fittings.Box({static_cast<float>(side) * 0.35f, h.y + 0.04f, h.z * 0.35f},
                   {0.12f, 0.08f, 0.18f});
    // Hand rails along the cheeks.
    m.fittings.Box({static_cast<float>(side) * (h.x - inset * 0.4f), h.y * 0.45f, 0},
                   {0.04f, 0.04f, h.z * 1.1f});
  }
  // The boxes from the loop above are 0.18 deep, so 0.09 ahead of their centre puts the glass on
  // their front face. Change the two together.
  for (int side = -1; side <= 1; side += 2)
    m.trim.Box({static_cast<float>(side) * 0.35f, h.y + 0.07f, h.z * 0.35f + 0.09f},
               {0.1f, 0.03f, 0.01f});
}

// The barrel lies along Y with the muzzle at +hh.
void Barrel(Pieces& m, Vector3 size, Kind kind, bool machineGun) {
  const float r = std::min(size.x, size.z) * 0.5f, hh = size.y * 0.5f;
  if (machineGun) {
    // The end pieces have fixed lengths while the tube between them takes up the rest. Profile
    // heights keep rising only if size.y is more than 0.26, the 0.2 at the rear plus the 0.06 at
    // the muzzle.
    m.surface.Lathe({{0, -hh},
                     {r, -hh},
                     {r, -hh + 0.14f},
                     {r * 0.42f, -hh + 0.2f},
                     {r * 0.42f, hh - 0.06f},
                     {r * 0.62f, hh - 0.04f},
                     {r * 0.62f, hh},
                     {0, hh}},
                    16, {0, 0, 0}, Axis::Y);
  } else {
    // Lengths of the thick muzzle end and of the thick rear end. With the tapers beside them they
    // need a size.y above 0.56 for Light and 0.98 for the other kinds, or the profile runs
    // backwards.
    const float brake = kind == Kind::Light ? 0.18f : 0.3f;
    const float sleeve = kind == Kind::Light ? 0.25f : 0.55f;
    m.surface.Lathe({{0, -hh},
                     {r * 0.95f, -hh},
                     {r * 0.95f, -hh + sleeve},
                     {r * 0.72f, -hh + sleeve + 0.08f},
                     {r * 0.62f, hh - brake - 0.05f},
                     {r, hh - brake},
                     {r, hh},
                     {r * 0.5f, hh},
                     {0, hh - 0.02f}},
                    20, {0, 0, 0}, Axis::Y);
    // An open ring round the muzzle end. Its 1.02 * r stands just proud of the body's radius r, so
    // the two skins do not coincide.
    m.fittings.Lathe({{r * 0.62f, hh - brake - 0.05f},
                      {r * 1.02f, hh - brake * 0.55f},
                      {r * 1.02f, hh - brake * 0.4f},
                      {r * 0.62f, hh - brake * 0.3f}},
                     20, {0, 0, 0}, Axis::Y);
  }
  // The bore.
  m.trim.Lathe({{0, hh + 0.002f}, {r * 0.42f, hh + 0.002f}}, 16, {0, 0, 0}, Axis::Y);
}

void Hatch(Pieces& m, Vector3 size) {
  const Vector3 h = size * 0.5f;
  // Being 0.7 of the smallest half size, the bevel cannot use up any side, so the smaller front
  // section keeps a positive width and height.
  const float bevel = std::min({h.x, h.y, h.z}) * 0.7f;
  m.surface.Loft({Rectangle(h.x, -h.y, h.y), Rectangle(h.x - bevel, -h.y + bevel, h.y - bevel)},
                 {-h.z, h.z}, true, true);
  for (int side = -1; side <= 1; side += 2)
    m.fittings.Lathe({{0, -0.06f}, {0.035f, -0.06f}, {0.035f, 0.06f}, {0, 0.06f}}, 10,
                     {static_cast<float>(side) * h.x * 0.55f, h.y - 0.03f, h.z * 0.4f}, Axis::X);
  m.fittings.Box({0, -h.y * 0.3f, h.z + 0.02f}, {h.x * 0.6f, 0.035f, 0.04f});
  m.fittings.Box({-h.x * 0.3f, -h.y * 0.3f, h.z + 0.05f}, {0.035f, 0.035f, 0.06f});
  m.fittings.Box({h.x * 0.3f, -h.y * 0.3f, h.z + 0.05f}, {0.035f, 0.035f, 0.06f});
}

// Points of the convex hull round a set of circles (the belt of a track over its wheels), in
// order round the loop, in (z, y).
std::vector<Vector2> BeltPath(const std::vector<Vector3>& circles, int perCircle) {
  // Each circle is packed as (z of centre, y of centre, radius). Points are sampled on all circles
  // and reduced to their convex hull by the monotone chain method. The list has to hold at least
  // one circle, because the second pass starts from pts.size() - 1.
  std::vector<Vector2> pts;
  for (const auto& c : circles)
    for (int i = 0; i < perCircle; ++i) {
      const float a =
          2.0f * engine::Mathf::PI * static_cast<float>(i) / static_cast<float>(perCircle);
      pts.push_back({c.x + c.z * std::cos(a), c.y + c.z * std::sin(a)});
    }
  // The chain passes depend on points ordered by x, with y to break ties.
  std::sort(pts.begin(), pts.end(),
            [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  // Positive when o, a, b turn left, which is what both passes keep.
  auto cross = [](Vector2 o, Vector2 a, Vector2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  // Room for both chains before trimming; k is the number of points kept so far.
  std::vector<Vector2> hull(2 * pts.size());
  std::size_t k = 0;
  // First pass, the lower chain from left to right. A new point throws out earlier ones that would
  // make a right turn or lie nearly on a line, so straight runs end up as one long edge and
  // repeated points disappear.
  for (std::size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 1e-7f) --k;
    hull[k++] = pts[i];
  }
  // Second pass, the upper chain back from right to left. The limit t stops it from removing
  // points that belong to the finished lower chain.
  for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 1e-7f) --k;
    hull[k++] = pts[i - 1];
  }
  // The second pass ends on the starting point again. Dropping it leaves an open list, which Track
  // closes itself by wrapping the index.
  hull.resize(k > 0 ? k - 1 : 0);
  return hull;
}

// A road wheel turned about X: dished disc with a hub, at `centre` of the track's side.
void SideWheel(MeshKit& kit, Vector3 centre, float radius, float width) {
  // The raised hub is at the -X end, which is the outer side of a track before mirroring.
  const float hw = width * 0.5f;
  kit.Lathe({{0, -hw},
             {radius * 0.3f, -hw},
             {radius * 0.34f, -hw + 0.04f},
             {radius * 0.92f, -hw + 0.04f},
             {radius, -hw + 0.06f},
             {radius, hw - 0.06f},
             {radius * 0.92f, hw - 0.04f},
             {0, hw - 0.04f}},
            20, centre, Axis::X);
}

// Everything is built for the left track, whose outer side faces -X, and mirrored at the end for
// the right one. ownWheels says that the track draws its full set of road wheels because they are
// not separate parts.
void Track(Pieces& m, Vector3 size, Kind kind, bool right, bool ownWheels) {
  const Vector3 h = size * 0.5f;
  const float hz = h.z, hy = h.y;
  const float rs = hy * 0.72f, ri = hy * 0.62f, rw = hy * 0.62f;
  // Sprocket at the front, idler at the rear, the belt slung round them and the road wheels.
  // A hair inside the shape's box, where the overlay's projection still tells the sides apart.
  const float in = 0.005f;
  // The order is sprocket, idler, front road wheel, rear road wheel, and the code below picks them
  // by index. The offsets make the circles touch the box just inside: with hz = 2 and hy = 0.5 the
  // sprocket has radius 0.36 and centre (1.635, 0.135), so it reaches z = 1.995 and y = 0.495.
  const std::vector<Vector3> circles{{hz - rs - in, hy - rs - in, rs},
                                     {-hz + ri + in, hy - ri - 0.02f, ri},
                                     {hz - rs - 0.6f, -hy + rw + in, rw},
                                     {-hz + ri + 0.55f, -hy + rw + in, rw}};
  const std::vector<Vector2> loop = BeltPath(circles, 48);
  const std::size_t n = loop.size();
  // The belt: links of `pitch`, each a plate with a groove between it and the next along the
  // straight runs (grooves gentle enough that they face the way their run faces).
  const float pitch = 0.16f, groove = 0.01f;
  for (std::size_t i = 0; i < n; ++i) {
    const Vector2 a = loop[i], b = loop[(i + 1) % n];
    const Vector2 d = b - a;
    const float len = d.magnitude();
    // A nearly zero edge has no usable direction and would make the division below blow up.
    if (len < 1e-5f) continue;
    const Vector2 dir = d * (1.0f / len);
    // Outward: the hull is wound anticlockwise in (z, y), so outward is to the right.
    const Vector2 out{dir.y, -dir.x};
    // Long edges are the straight runs and get grooves; the short edges round the wheels stay
    // plain. The count is rounded down and the links are stretched to fill the run: a length of
    // 1.0 gives 6 links of about 0.167 rather than 0.16.
    const int links = len > 0.5f ? static_cast<int>(len / pitch) : 0;
    std::vector<Vector2> path{a};
    for (int l = 0; l < links; ++l) {
      // A link is flat for 70 percent of its length, sinks to the groove at 85 percent and is back
      // at full height at its end. For a link of 0.167 that is a drop of 0.01 over 0.025, about 22
      // degrees.
      const float t0 = (static_cast<float>(l) + 0.7f) * len / static_cast<float>(links);
      const float t1 = (static_cast<float>(l) + 0.85f) * len / static_cast<float>(links);
      const float t2 = (static_cast<float>(l) + 1.0f) * len / static_cast<float>(links);
      path.push_back(a + dir * t0);
      path.push_back(a + dir * t1 - out * groove);
      path.push_back(a + dir * t2);
    }
    // Without links the path is just a and b, which makes the edge a single quad.
    path.push_back(b);
    for (std::size_t k = 0; k + 1 < path.size(); ++k) {
      const Vector2 p = path[k], q = path[k + 1];
      // Loop points are (z, y) pairs, so their x goes into Z here and in the corners below.
      const Vector3 outward{0, out.y, out.x};
      m.surface.Polygon({{-h.x, p.y, p.x}, {h.x, p.y, p.x}, {h.x, q.y, q.x}, {-h.x, q.y, q.x}},
                        outward);
    }
  }
  // The two sides of the belt, closed over the running gear.
  std::vector<Vector3> outer, inner;
  // The belt loop is convex, so each side can be closed with one polygon. It uses the plain loop
  // without the grooves.
  for (const auto& p : loop) {
    outer.push_back({-h.x, p.y, p.x});
    inner.push_back({h.x, p.y, p.x});
  }
  m.surface.Polygon(outer, Vector3::left());
  m.surface.Polygon(inner, Vector3::right());
  // Running gear on the outer side: sprocket with teeth, idler, road wheels between them.
  const float wheelX = -h.x - 0.05f;
  const float wheelW = 0.12f;
  SideWheel(m.fittings, {wheelX, circles[0].y, circles[0].x}, rs * 0.82f, wheelW);
  // Twelve teeth, 30 degrees apart. The second block axis runs along the rim and the third points
  // away from the hub, so the teeth turn with their position.
  for (int t = 0; t < 12; ++t) {
    const float a = 2.0f * engine::Mathf::PI * static_cast<float>(t) / 12.0f;
    const Vector3 c{wheelX, circles[0].y + std::sin(a) * rs * 0.86f,
                    circles[0].x + std::cos(a) * rs * 0.86f};
    m.fittings.Block(c, {0.04f, 0, 0}, {0, std::cos(a) * 0.04f, -std::sin(a) * 0.04f},
                     {0, std::sin(a) * 0.05f, std::cos(a) * 0.05f});
  }
  SideWheel(m.fittings, {wheelX, circles[1].y, circles[1].x}, ri * 0.85f, wheelW);
  // Light tanks show four wheels of their own, other kinds five. If the wheels are separate parts,
  // three positions are laid out and the far ones are dropped below.
  const int wheels = ownWheels ? (kind == Kind::Light ? 4 : 5) : 3;
  const float first = circles[2].x, last = circles[3].x;
  for (int w = 0; w < wheels; ++w) {
    // Spreads the wheels evenly from the front to the rear road-wheel circle of the belt: four
    // wheels between 1.2 and -1.2 stand at 1.2, 0.4, -0.4 and -1.2.
    const float z =
        wheels > 1 ? first + (last - first) * static_cast<float>(w) / static_cast<float>(wheels - 1)
                   : (first + last) * 0.5f;
    // Where the game takes road wheels off as parts of their own, those stand in front.
    if (!ownWheels && std::fabs(z) > 1.2f && kind != Kind::Light) continue;
    const float y = -hy + rw;
    SideWheel(m.fittings, {wheelX, y, z}, rw * 0.8f, wheelW);
    // The tyre is a ring without an inner wall, starting at the wheel's radius of 0.8 * rw so that
    // the wheel fills its hole.
    m.trim.Lathe({{rw * 0.8f, -wheelW * 0.4f},
                  {rw * 0.93f, -wheelW * 0.4f},
                  {rw * 0.93f, wheelW * 0.4f},
                  {rw * 0.8f, wheelW * 0.4f}},
                 20, {wheelX, y, z}, Axis::X);
  }
  // Return rollers under the top run.
  for (int k = 0; k < 3; ++k) {
    const float z = -hz * 0.5f + hz * 0.5f * static_cast<float>(k);
    SideWheel(m.fittings, {wheelX + 0.02f, hy - 0.2f, z}, 0.09f, 0.08f);
  }
  // Has to stay last, since it turns what is already in the kits; anything added afterwards would
  // remain on the left track's side.
  if (right) {
    m.surface.MirrorX();
    m.fittings.MirrorX();
    m.trim.MirrorX();
  }
}

// Modelled for the left side with the outer edge at -X. Trim is not mirrored, as nothing is put
// into it.
void Fender(Pieces& m, Vector3 size, bool right) {
  const Vector3 h = size * 0.5f;
  // Limited to half of h.y, so a thin plate does not lose its upright edge.
  const float bevel = std::min(h.y * 0.5f, 0.02f);
  ClampedLoft(
      m.surface, Rectangle(h.x, -h.y, h.y, bevel),
      {{-h.z, h.y - 0.2f * h.y}, {-h.z + 0.25f, h.y}, {h.z - 0.25f, h.y}, {h.z, -h.y * 0.2f}},
      {{-h.z, -h.y}, {h.z, -h.y}}, h.z);
  // Brackets under it and the lip on its outer edge.
  for (int k = 0; k < 4; ++k)
    m.fittings.Box({h.x * 0.2f, -h.y - 0.06f, -h.z * 0.75f + h.z * 0.5f * static_cast<float>(k)},
                   {0.05f, 0.12f, 0.05f});
  // The lip exists on the -X edge alone, which is why the right fender needs the mirroring below.
  m.fittings.Box({-h.x + 0.015f, -h.y - 0.03f, 0}, {0.03f, 0.06f, size.z * 0.92f});
  if (right) {
    m.surface.MirrorX();
    m.fittings.MirrorX();
  }
}

// The axle lies along Y, unlike the wheels drawn by SideWheel, which turn about X.
void Wheel(Pieces& m, Vector3 size) {
  const float r = std::min(size.x, size.z) * 0.5f, hh = size.y * 0.5f;
  // Depth of the dish on both faces. At no more than 35 percent of the half thickness, the two
  // dishes cannot meet inside the wheel.
  const float d = std::min(0.06f, hh * 0.35f);
  m.surface.Lathe({{0, -hh},
                   {r * 0.26f, -hh},
                   {r * 0.3f, -hh + d},
                   {r, -hh + d},
                   {r, hh - d},
                   {r * 0.3f, hh - d},
                   {r * 0.26f, hh},
                   {0, hh}},
                  32, {0, 0, 0}, Axis::Y);
  // Both faces get the same details; side flips the height and the direction in which they stand
  // out of the disc at hh - d.
  for (int side = -1; side <= 1; side += 2) {
    const float y = static_cast<float>(side) * (hh - d);
    for (int b = 0; b < 8; ++b) {
      const float a = 2.0f * engine::Mathf::PI * static_cast<float>(b) / 8.0f;
      m.fittings.Box(
          {std::cos(a) * r * 0.42f, y + static_cast<float>(side) * 0.012f, std::sin(a) * r * 0.42f},
          {0.04f, 0.024f, 0.04f});
    }
    // Spokes pressed into the dish.
    for (int s = 0; s < 6; ++s) {
      // The half step puts the spokes at 30, 90, 150 degrees and so on.
      const float a = 2.0f * engine::Mathf::PI * (static_cast<float>(s) + 0.5f) / 6.0f;
      const Vector3 c{std::cos(a) * r * 0.68f, y + static_cast<float>(side) * 0.008f,
                      std::sin(a) * r * 0.68f};
      m.fittings.Block(c, {std::cos(a) * r * 0.22f, 0, std::sin(a) * r * 0.22f}, {0, 0.008f, 0},
                       {-std::sin(a) * 0.03f, 0, std::cos(a) * 0.03f});
    }
  }
}

// The outlet is the narrow pipe at +hh, and the trim disc just beyond its end is the dark opening.
void Exhaust(Pieces& m, Vector3 size) {
  const float r = std::min(size.x, size.z) * 0.5f, hh = size.y * 0.5f;
  m.surface.Lathe({{0, -hh},
                   {r * 0.85f, -hh},
                   {r, -hh + 0.05f},
                   {r, hh - 0.14f},
                   {r * 0.8f, hh - 0.1f},
                   {r * 0.35f, hh - 0.1f},
                   {r * 0.35f, hh},
                   {0, hh}},
                  20, {0, 0, 0}, Axis::Y);
  // Two bands, at a quarter and three quarters of the length. Their edges lie on the body's radius
  // and only the middle ridge rises to 1.06 * r.
  for (int k = 0; k < 2; ++k)
    m.fittings.Lathe({{r * 1.0f, -hh * 0.5f + hh * static_cast<float>(k) - 0.02f},
                      {r * 1.06f, -hh * 0.5f + hh * static_cast<float>(k)},
                      {r * 1.0f, -hh * 0.5f + hh * static_cast<float>(k) + 0.02f}},
                     20, {0, 0, 0}, Axis::Y);
  m.trim.Lathe({{0, hh + 0.002f}, {r * 0.28f, hh + 0.002f}}, 12, {0, 0, 0}, Axis::Y);
}

void Headlight(Pieces& m, Vector3 size) {
  // The smallest of all three sizes is used, so the round lamp fits the box whichever side is
  // short.
  const float r = std::min({size.x, size.y, size.z}) * 0.5f;
  // A lamp housing facing +Z: a shell closing at the back, a rim round the lens.
  m.surface.Lathe({{0, -r * 0.95f},
                   {r * 0.55f, -r * 0.8f},
                   {r * 0.82f, -r * 0.4f},
                   {r * 0.9f, r * 0.2f},
                   {r * 0.95f, r * 0.5f},
                   {r * 0.72f, r * 0.55f},
                   {0, r * 0.55f}},
                  24, {0, 0, 0}, Axis::Z);
  m.fittings.Box({0, -r * 0.75f, -r * 0.3f}, {r * 0.3f, r * 0.4f, r * 0.3f});
  // The lens starts at 0.56 * r, just in front of the shell's face at 0.55 * r, and bulges to 0.64
  // * r. As trim it takes the glowing look from TrimOf.
  m.trim.Lathe({{r * 0.72f, r * 0.56f}, {r * 0.4f, r * 0.62f}, {0, r * 0.64f}}, 24, {0, 0, 0},
               Axis::Z);
}

void FuelDrum(Pieces& m, Vector3 size) {
  const float r = std::min(size.x, size.z) * 0.5f, hh = size.y * 0.5f;
  std::vector<Vector2> profile{{0, -hh}, {r * 0.9f, -hh}, {r, -hh + 0.04f}};
  // Each rib adds four points from y - 0.05 to y + 0.05. Ribs lie 0.45 * hh apart, so hh must be
  // more than about 0.22 for the profile heights to keep rising.
  for (float rib : {-0.45f, 0.0f, 0.45f}) {
    const float y = rib * hh;
    profile.push_back({r * 0.96f, y - 0.05f});
    profile.push_back({r, y - 0.03f});
    profile.push_back({r, y + 0.03f});
    profile.push_back({r * 0.96f, y + 0.05f});
  }
  profile.push_back({r, hh - 0.04f});
  profile.push_back({r * 0.9f, hh});
  profile.push_back({0, hh});
  m.surface.Lathe(profile, 28, {0, 0, 0}, Axis::Y);
  m.fittings.Lathe({{0, hh}, {r * 0.2f, hh}, {r * 0.2f, hh + 0.03f}, {0, hh + 0.03f}}, 12,
                   {r * 0.45f, 0, 0}, Axis::Y);
  m.fittings.Box({r * 0.85f, 0, 0}, {0.05f, hh * 1.7f, 0.06f});
}

// The plate is one loft along z whose top dips for each louvre. The fixed margins need size.z to
// be above 0.36.
void Deck(Pieces& m, Vector3 size, bool grille) {
  const Vector3 h = size * 0.5f;
  // Louvres: grooves across the plate, gentle enough to face up as the plate does.
  std::vector<Outline> sections;
  std::vector<float> zs;
  const float bevel = std::min(0.03f, h.y * 0.5f);
  const int slats = grille ? 9 : 5;
  const float margin = 0.18f;
  const float span = size.z - 2 * margin;
  // Sections and their positions grow together, which keeps the two lists the same length. Call it
  // in order of rising z.
  auto add = [&](float z, float top) {
    zs.push_back(z);
    sections.push_back(Rectangle(h.x, -h.y, top, bevel));
  };
  add(-h.z, h.y - bevel);
  add(-h.z + bevel, h.y);
  // A plate 1.26 long with nine slats has a span of 0.9 and w = 0.1, so a dip begins 0.015 into
  // the slat, is deepest from 0.045 to 0.055 and ends at 0.085. Its walls fall 0.025 over 0.3 * w;
  // below a w of about 0.083 they would be steeper than 45 degrees.
  for (int s = 0; s < slats; ++s) {
    const float z0 = -h.z + margin + span * static_cast<float>(s) / static_cast<float>(slats);
    const float w = span / static_cast<float>(slats);
    add(z0 + w * 0.15f, h.y);
    add(z0 + w * 0.45f, h.y - 0.025f);
    add(z0 + w * 0.55f, h.y - 0.025f);
    add(z0 + w * 0.85f, h.y);
  }
  add(h.z - bevel, h.y);
  add(h.z, h.y - bevel);
  // The grooves cut only the middle of the plate's width: their outline is narrower.
  m.surface.Loft(sections, zs, true, true);
  for (int side = -1; side <= 1; side += 2) {
    m.fittings.Box({static_cast<float>(side) * (h.x - 0.12f), h.y + 0.015f, 0},
                   {0.1f, 0.03f, size.z - 0.1f});
    // Six bolts over five gaps, 0.12 from both ends. They start at h.y + 0.03, the top of the
    // strip placed just before.
    Bolts(m.fittings, {static_cast<float>(side) * (h.x - 0.12f), h.y + 0.03f, -h.z + 0.12f},
          {0, 0, (size.z - 0.24f) / 5.0f}, 6, {0, 1, 0}, 0.035f);
  }
}

void GearboxCover(Pieces& m, Vector3 size) {
  const Vector3 h = size * 0.5f;
  // A rounded cast nose: sections lower and narrower towards the front.
  std::vector<Outline> sections;
  std::vector<float> zs;
  for (int k = 0; k <= 5; ++k) {
    // t runs from 0 at the rear to 1 at the front, where round drops from 1 to 0, slowly at first
    // and then fast. At t = 0.6 it is about 0.89 and the height is still 93 percent; at the front
    // the height is 35 percent and the width 92 percent.
    const float t = static_cast<float>(k) / 5.0f;
    const float round = std::sqrt(std::max(0.0f, 1.0f - t * t * t));
    zs.push_back(-h.z + size.z * t);
    const float hy = h.y * (0.35f + 0.65f * round);
    sections.push_back(Rectangle(h.x * (0.92f + 0.08f * round), -hy, hy, hy * 0.25f));
  }
  m.surface.Loft(sections, zs, true, true);
  Bolts(m.fittings, {-h.x + 0.1f, h.y - 0.03f, -h.z + 0.04f}, {(size.x - 0.2f) / 9.0f, 0, 0}, 10,
        {0, 1, 0}, 0.04f);
  for (int side = -1; side <= 1; side += 2)
    m.fittings.Box({static_cast<float>(side) * h.x * 0.6f, -h.y * 0.55f, h.z * 0.5f},
                   {0.1f, 0.12f, 0.12f});
}

void GearboxHatch(Pieces& m, Vector3 size) {
  const Vector3 h = size * 0.5f;
  // The limit of 0.6 * h.y keeps the cut corners above the middle of a thin plate.
  const float bevel = std::min(h.y * 0.6f, 0.05f);
  m.surface.Loft({Rectangle(h.x, -h.y, h.y, bevel), Rectangle(h.x, -h.y, h.y, bevel)}, {-h.z, h.z},
                 true, true);
  m.fittings.Box({0, h.y + 0.015f, 0}, {size.x * 0.7f, 0.03f, size.z * 0.6f});
  for (int side = -1; side <= 1; side += 2)
    m.fittings.Lathe({{0, -0.08f}, {0.03f, -0.08f}, {0.03f, 0.08f}, {0, 0.08f}}, 10,
                     {static_cast<float>(side) * h.x * 0.5f, h.y, -h.z + 0.05f}, Axis::X);
}

// The roof is flat over the rear and slopes down to 0.2 * h.y at the front, which makes room for
// the glass.
void Periscope(Pieces& m, Vector3 size) {
  const Vector3 h = size * 0.5f;
  ClampedLoft(m.surface, Rectangle(h.x, -h.y, h.y, 0.01f),
              {{-h.z, h.y}, {h.z * 0.2f, h.y}, {h.z, h.y * 0.2f}}, {{-h.z, -h.y}, {h.z, -h.y}},
              h.z);
  const float top = h.y * 0.2f, mid = h.y * 0.6f;
  // The normal (0, 0.6, 0.8) has length 1 and tilts up and forwards, the way the sloping front
  // faces.
  m.trim.Polygon({{-h.x * 0.8f, top + 0.01f, h.z + 0.002f},
                  {h.x * 0.8f, top + 0.01f, h.z + 0.002f},
                  {h.x * 0.8f, mid, h.z * 0.5f},
                  {-h.x * 0.8f, mid, h.z * 0.5f}},
                 {0, 0.6f, 0.8f});
}

// The latches sit on -X, the outer side of a left-hand box, so a right-hand one is mirrored.
void Toolbox(Pieces& m, Vector3 size, bool right) {
  const Vector3 h = size * 0.5f;
  m.surface.Loft({Rectangle(h.x, -h.y, h.y, 0.03f), Rectangle(h.x, -h.y, h.y, 0.03f)}, {-h.z, h.z},
                 true, true);
  // Lid lip, latches and hinges on the outer side.
  m.fittings.Box({0, h.y * 0.45f, 0}, {size.x + 0.02f, 0.025f, size.z + 0.02f});
  for (int k = -1; k <= 1; k += 2) {
    m.fittings.Box({-h.x - 0.012f, h.y * 0.2f, static_cast<float>(k) * h.z * 0.55f},
                   {0.025f, 0.07f, 0.05f});
    m.fittings.Box({0, h.y + 0.01f, static_cast<float>(k) * h.z * 0.3f},
                   {size.x * 0.5f, 0.02f, 0.03f});
  }
  if (right) {
    m.surface.MirrorX();
    m.fittings.MirrorX();
  }
}

void Cable(Pieces& m, Vector3 size) {
  const float r = std::min(size.x, size.z) * 0.5f, hh = size.y * 0.5f;
  std::vector<Vector2> profile{{0, -hh}};
  // One ring per 0.06 of length, rounded down, but at least 4: a length of 1.0 gives 16 steps.
  const int strands = std::max(4, static_cast<int>(size.y / 0.06f));
  for (int i = 0; i <= strands; ++i) {
    const float y = -hh + size.y * static_cast<float>(i) / static_cast<float>(strands);
    // Alternating between r and 0.82 * r from ring to ring gives the ridged look of twisted
    // strands.
    profile.push_back({i % 2 ? r : r * 0.82f, y});
  }
  profile.push_back({0, hh});
  m.surface.Lathe(profile, 8, {0, 0, 0}, Axis::Y);
  for (int side = -1; side <= 1; side += 2)
    m.fittings.Block({0, static_cast<float>(side) * (hh - 0.02f), 0}, {r * 1.6f, 0, 0},
                     {0, 0.06f, 0}, {0, 0, r * 0.6f});
}

void Antenna(Pieces& m, Vector3 size) {
  const Vector3 h = size * 0.5f;
  m.surface.Loft({Rectangle(h.x, -h.y, h.y, 0.02f), Rectangle(h.x, -h.y, h.y, 0.02f)}, {-h.z, h.z},
                 true, true);
  const float r = std::min(h.x, h.z) * 0.6f;
  // The cone stands on the base box, and the whip in trim begins at the cone's top, h.y + 0.12.
  // Move both when changing that height.
  m.fittings.Lathe({{r, h.y}, {r * 0.8f, h.y + 0.12f}, {0, h.y + 0.12f}}, 16, {0, 0, 0}, Axis::Y);
  m.trim.Lathe({{0.012f, h.y + 0.12f}, {0.006f, h.y + 1.7f}, {0, h.y + 1.7f}}, 6, {0, 0, 0},
               Axis::Y);
}

// Makes a plain body with softened edges from the shape alone and writes to surface only. Capsules
// are treated as cylinders.
void Generic(Pieces& m, const ShapeData& shape) {
  const Vector3 s = shape.size;
  switch (shape.mesh) {
    case engine::PrimitiveType::Cylinder:
    case engine::PrimitiveType::Capsule: {
      const float r = std::min(s.x, s.z) * 0.5f, hh = s.y * 0.5f;
      const float b = std::min(r, hh) * 0.15f;
      m.surface.Lathe({{0, -hh}, {r - b, -hh}, {r, -hh + b}, {r, hh - b}, {r - b, hh}, {0, hh}}, 24,
                      {0, 0, 0}, Axis::Y);
      break;
    }
    case engine::PrimitiveType::Sphere: {
      const float r = std::min({s.x, s.y, s.z}) * 0.5f;
      std::vector<Vector2> profile;
      // Nine points from -90 to 90 degrees, so the profile starts and ends on the axis and the
      // ball is closed.
      for (int i = 0; i <= 8; ++i) {
        const float a = engine::Mathf::PI * (-0.5f + static_cast<float>(i) / 8.0f);
        profile.push_back({r * std::cos(a), r * std::sin(a)});
      }
      m.surface.Lathe(profile, 16, {0, 0, 0}, Axis::Y);
      break;
    }
    default: {
      // Four sections: the outer two are smaller by b and the inner two have cut top corners,
      // which bevels the ends. It works because Rectangle has six points with or without an inset.
      const Vector3 h = s * 0.5f;
      const float b = std::min({h.x, h.y, h.z}) * 0.2f;
      m.surface.Loft({Rectangle(h.x - b, -h.y + b, h.y - b), Rectangle(h.x, -h.y, h.y, b),
                      Rectangle(h.x, -h.y, h.y, b), Rectangle(h.x - b, -h.y + b, h.y - b)},
                     {-h.z, -h.z + b, h.z - b, h.z}, true, true);
      break;
    }
  }
}

// Expects empty kits and is called once per Pieces. The part's side is read from its name; without
// "right" in it, the part is built as a left one, which matters for tracks, fenders and toolboxes.
void Build(Pieces& m, Kind kind, Role role, const PartData& part, bool tankHasWheels) {
  const Vector3 s = part.shape.size;
  const bool right = Has(Lower(part.name), "right");
  switch (role) {
    case Role::Hull:
      Hull(m, s, kind);
      break;
    case Role::Turret:
      // The turret's form follows the primitive of the part's shape, not the tank kind, so the
      // model keeps to the same basic form as that shape.
      if (part.shape.mesh == engine::PrimitiveType::Box)
        BoxTurret(m, s);
      else
        RoundTurret(m, s, kind);
      break;
    case Role::Barrel:
      Barrel(m, s, kind, false);
      break;
    case Role::MachineGun:
      Barrel(m, s, kind, true);
      break;
    case Role::Hatch:
      Hatch(m, s);
      break;
    case Role::Track:
      // The flag is inverted on the way: tankHasWheels means that wheels are separate parts, while
      // Track asks whether it must draw them itself.
      Track(m, s, kind, right, !tankHasWheels);
      break;
    case Role::Fender:
      Fender(m, s, right);
      break;
    case Role::Wheel:
      Wheel(m, s);
      break;
    case Role::Exhaust:
      Exhaust(m, s);
      break;
    case Role::Headlight:
      Headlight(m, s);
      break;
    case Role::FuelDrum:
      FuelDrum(m, s);
      break;
    case Role::Deck:
      Deck(m, s, Has(Lower(part.name), "grille"));
      break;
    case Role::GearboxCover:
      GearboxCover(m, s);
      break;
    case Role::GearboxHatch:
      GearboxHatch(m, s);
      break;
    case Role::Periscope:
      Periscope(m, s);
      break;
    case Role::Toolbox:
      Toolbox(m, s, right);
      break;
    case Role::Cable:
      Cable(m, s);
      break;
    case Role::Antenna:
      Antenna(m, s);
      break;
    // There is no builder for this role, so surface is still empty after the switch and the check
    // below supplies the Generic body.
    case Role::Other:
      break;
  }
  // A shape that does not fit the box (a turret without a round shape) still gets a skin.
  if (m.surface.empty()) Generic(m, part.shape);
}

}  // namespace

// ModelFor takes its projection from here as well, so code that calls it with the same shape gets
// the projection the meshes were finished with.
SurfaceProjection ProjectionFor(const ShapeData& shape) {
  return SurfaceShapeOf(shape.mesh, shape.size);
}

// Adds children to an object that already shows the surface mesh; a piece the model does not have
// is skipped. The fittings are given the address of skin as their material source, so pass the
// renderer that draws the part and not a temporary.
void AddModelPieces(engine::Engine& engine, engine::GameObject& mesh,
                    const engine::MeshRenderer& skin, const PartModel& model,
                    const std::string& name) {
  if (model.fittings) {
    auto* o = engine.CreateGameObject(name + " Fittings", &mesh.transform());
    auto* fittings = o->AddComponent<engine::MeshRenderer>(model.fittings);
    fittings->setMaterialSource(&skin);
    // Bolts and handles would only speckle the shadow map's coarse texels.
    fittings->castShadows = false;
  }
  if (model.trim) {
    // Trim gets a material of its own and does not follow the skin, so the dark, glass and lamp
    // colours stay as TrimOf set them.
    auto material = engine::Material::Create(name + " Trim", model.trimLook.color);
    material->setSmoothness(model.trimLook.smoothness);
    // The emission is 60 percent of the colour: the headlight's (1.0, 0.95, 0.75) glows with (0.6,
    // 0.57, 0.45).
    if (model.trimLook.glows)
      material->setEmission(true, {model.trimLook.color.r * 0.6f, model.trimLook.color.g * 0.6f,
                                   model.trimLook.color.b * 0.6f, 1});
    auto* o = engine.CreateGameObject(name + " Trim", &mesh.transform());
    o->AddComponent<engine::MeshRenderer>(model.trim, material);
  }
}

// Returns without building geometry; it only sets up the generators, which do the work when their
// mesh is needed.
PartModel ModelFor(const std::string& tankName, const PartData& part) {
  const Kind kind = KindOf(tankName);
  const Role role = RoleOf(part.name);
  // Only tanks whose road wheels are parts of their own leave them off the tracks; that is
  // known from the name of the part alone for the kinds of the designer data.
  const bool tankHasWheels = kind != Kind::Light;
  // The pieces are made together the first time any of the three meshes is drawn.
  auto pieces = std::make_shared<std::shared_ptr<Pieces>>();
  // All copies of this lambda share the outer pointer, so the Pieces made by one are seen by the
  // others; holding the inner pointer directly would give each copy its own. part is captured by
  // value because the generators run after the caller's reference may be gone. There is no lock,
  // so first use must not happen on two threads at once.
  auto shared = [pieces, kind, role, part, tankHasWheels]() -> Pieces& {
    if (!*pieces) {
      *pieces = std::make_shared<Pieces>();
      Build(**pieces, kind, role, part, tankHasWheels);
    }
    return **pieces;
  };
  PartModel model;
  const SurfaceProjection projection = ProjectionFor(part.shape);
  const Vector3 size = part.shape.size;
  model.surface = engine::Mesh::Generated(part.name + " Surface", size, [shared, projection] {
    return shared().surface.Finish(projection);
  });
  // Other is always built by Generic, which writes no fittings, so no mesh is made for them.
  if (role != Role::Other)
    model.fittings = engine::Mesh::Generated(part.name + " Fittings", size, [shared, projection] {
      return shared().fittings.Finish(projection);
    });
  // Trim is finished with the plain size instead of the surface projection, since it does not
  // share the skin's material.
  if (auto trim = TrimOf(role)) {
    model.trimLook = *trim;
    model.trim = engine::Mesh::Generated(part.name + " Trim", size,
                                         [shared, size] { return shared().trim.Finish(size); });
  }
  return model;
}

}  // namespace content::models
