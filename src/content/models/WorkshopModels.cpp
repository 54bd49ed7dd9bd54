/*
 * Builds workshop props out of boxes, lathed profiles and flat polygons. Each public function
 * hands its size and a build lambda to Made, which wraps them in a generator for
 * engine::Mesh::Generated. When that generator runs, it makes a fresh MeshKit, lets the lambda add
 * shapes and returns the finished mesh. The lambdas share no state, so a shape depends only on the
 * arguments captured with it. Most dimensions hang off the half size h, with the floor at -h.y,
 * while thicknesses and many insets are fixed lengths that don't scale.
 */
#include "content/models/WorkshopModels.h"

#include <algorithm>
#include <utility>

#include "content/models/MeshKit.h"

namespace content::models {

namespace {

using engine::Vector3;

// Build is called as build(kit, half size). The size and the callable are captured by value
// because the generator can run after the calling function has returned; a lambda passed in here
// must not capture its locals by reference.
template <typename Build>
engine::MeshPtr Made(const char* name, Vector3 size, Build build) {
  return engine::Mesh::Generated(name, size, [size, build] {
    MeshKit kit;
    build(kit, size * 0.5f);
    return kit.Finish(size);
  });
}

}  // namespace

engine::MeshPtr Workbench(Vector3 size) {
  return Made("Workbench", size, [](MeshKit& k, Vector3 h) {
    const float top = 0.08f, leg = 0.08f;
    k.Box({0, h.y - top / 2, 0}, {2 * h.x, top, 2 * h.z});
    // Legs drop by half the top's thickness so they end at its underside. With a height of 0.9
    // they are 0.82 tall and centred at -0.04, running from -0.45 to 0.37.
    for (int sx = -1; sx <= 1; sx += 2)
      for (int sz = -1; sz <= 1; sz += 2)
        k.Box({static_cast<float>(sx) * (h.x - 0.1f), -top / 2,
               static_cast<float>(sz) * (h.z - 0.1f)},
              {leg, 2 * h.y - top, leg});
    // The shelf's edge lies at h.x - 0.125, within the legs' span of h.x - 0.14 to h.x - 0.06, so
    // it runs into them without a gap.
    k.Box({0, -h.y + 0.2f, 0}, {2 * h.x - 0.25f, 0.04f, 2 * h.z - 0.25f});
    k.Box({0, -h.y + 0.5f, -h.z + 0.06f}, {2 * h.x - 0.25f, 0.5f, 0.03f});
  });
}

engine::MeshPtr Desk(Vector3 size) {
  return Made("Desk", size, [](MeshKit& k, Vector3 h) {
    const float top = 0.06f;
    k.Box({0, h.y - top / 2, 0}, {2 * h.x, top, 2 * h.z});
    // The panels' outer faces stop at h.x - 0.005, just inside the edge of the top, so the two
    // never share a plane.
    for (int sx = -1; sx <= 1; sx += 2)
      k.Box({static_cast<float>(sx) * (h.x - 0.03f), -top / 2, 0},
            {0.05f, 2 * h.y - top, 2 * h.z - 0.04f});
    k.Box({h.x * 0.5f, 0, h.z * 0.1f}, {h.x * 0.8f, 2 * h.y - 0.2f, 2 * h.z * 0.8f});
    // The block's front is at -0.7 of h.z; handles centred at -0.72 straddle that face and stick
    // out of it. Their heights are 0.55, 0.05 and -0.45 of h.y.
    for (int d = 0; d < 3; ++d)
      k.Box({h.x * 0.5f, h.y * (0.55f - 0.5f * static_cast<float>(d)), -h.z * 0.72f},
            {h.x * 0.3f, 0.03f, 0.03f});
    k.Box({-h.x * 0.1f, -h.y + 0.5f, h.z - 0.05f}, {h.x * 0.8f, 0.5f, 0.02f});
  });
}

engine::MeshPtr Monitor(Vector3 size) {
  return Made("Monitor", size, [](MeshKit& k, Vector3 h) {
    // The case: the screen's bezel over the upper part, a neck and a foot under it.
    const float bezelBottom = -h.y + 0.22f;
    k.Box({0, (h.y + bezelBottom) / 2, 0}, {2 * h.x, h.y - bezelBottom, 2 * h.z});
    // The rear housing begins at the back of the case and reaches 0.08 beyond h.z.
    k.Box({0, (h.y + bezelBottom) / 2, h.z + 0.04f},
          {2 * h.x * 0.7f, (h.y - bezelBottom) * 0.7f, 0.08f});
    // The neck runs from 0.02 to 0.22 above the bottom: from the top of the foot exactly to
    // bezelBottom. Change one of these heights and the others must follow.
    k.Box({0, -h.y + 0.12f, h.z * 0.5f}, {0.08f, 0.2f, 0.06f});
    k.Box({0, -h.y + 0.01f, h.z * 0.2f}, {0.36f, 0.02f, 0.26f});
  });
}

engine::MeshPtr Screen(Vector3 size) {
  return Made("Screen", size, [](MeshKit& k, Vector3 h) {
    // A single bit of the face mask is set, so one side of the box is built instead of six.
    k.Box({0, 0, 0}, {2 * h.x, 2 * h.y, 2 * h.z}, 1u << 5);
  });
}

engine::MeshPtr Keyboard(Vector3 size) {
  return Made("Keyboard", size, [](MeshKit& k, Vector3 h) {
    // The base fills the height from -h.y to 0.2 of h.y and the keys start at 0.1, so they are
    // sunk into it. Each key takes 80% of its cell's width and 75% of its depth, which leaves the
    // gaps between keys.
    k.Box({0, -h.y * 0.4f, 0}, {2 * h.x, h.y * 1.2f, 2 * h.z});
    // Rows of keys.
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 12; ++c)
        k.Box(
            {-h.x + 0.03f + (2 * h.x - 0.06f) * (static_cast<float>(c) + 0.5f) / 12.0f, h.y * 0.5f,
             -h.z + 0.03f + (2 * h.z - 0.06f) * (static_cast<float>(r) + 0.5f) / 4.0f},
            {(2 * h.x - 0.06f) / 12.0f * 0.8f, h.y * 0.8f, (2 * h.z - 0.06f) / 4.0f * 0.75f});
  });
}

engine::MeshPtr Shelves(Vector3 size, int boards) {
  return Made("Shelves", size, [boards](MeshKit& k, Vector3 h) {
    for (int sx = -1; sx <= 1; sx += 2)
      for (int sz = -1; sz <= 1; sz += 2)
        k.Box({static_cast<float>(sx) * (h.x - 0.03f), 0, static_cast<float>(sz) * (h.z - 0.03f)},
              {0.05f, 2 * h.y, 0.05f});
    for (int b = 0; b < boards; ++b) {
      // Boards are spread evenly from 0.1 above the bottom to 0.05 below the top. With a height of
      // 1.95 and four boards they sit at 0.1, 0.7, 1.3 and 1.9. The max avoids dividing by zero
      // for a single board, which goes at the lowest place.
      const float y =
          -h.y + 0.1f +
          (2 * h.y - 0.15f) * static_cast<float>(b) / static_cast<float>(std::max(boards - 1, 1));
      k.Box({0, y, 0}, {2 * h.x, 0.03f, 2 * h.z});
    }
  });
}

engine::MeshPtr PartsRack(Vector3 size) {
  return Made("Parts Rack", size, [](MeshKit& k, Vector3 h) {
    for (int sx = -1; sx <= 1; sx += 2)
      k.Box({static_cast<float>(sx) * (h.x - 0.05f), 0, -h.z + 0.05f}, {0.1f, 2 * h.y, 0.1f});
    k.Box({0, h.y - 0.05f, -h.z + 0.05f}, {2 * h.x, 0.1f, 0.1f});
    k.Box({0, -h.y + 0.05f, 0}, {2 * h.x, 0.1f, 2 * h.z});
    for (int level = 0; level < 3; ++level)
      for (int arm = 0; arm < 4; ++arm) {
        const float x = -h.x + 0.3f + (2 * h.x - 0.6f) * static_cast<float>(arm) / 3.0f;
        // Levels run from 0.6 above the bottom to 0.4 below the top: 0.6, 1.1 and 1.6 for a height
        // of 2.
        const float y = -h.y + 0.6f + (2 * h.y - 1.0f) * static_cast<float>(level) / 2.0f;
        k.Box({x, y, 0}, {0.05f, 0.05f, 2 * h.z - 0.1f});
      }
  });
}

engine::MeshPtr LowRack(Vector3 size) {
  return Made("Low Rack", size, [](MeshKit& k, Vector3 h) {
    const float deck = 0.05f, leg = 0.07f;
    k.Box({0, h.y - deck / 2, 0}, {2 * h.x, deck, 2 * h.z});
    // Legs about every 1.5 m along its long side, at both edges, and a shelf low down.
    const bool alongX = h.x >= h.z;
    // Mind the units: length is the full long side, but across is half of the short one.
    const float length = 2 * (alongX ? h.x : h.z), across = alongX ? h.z : h.x;
    // A length of 3.07 gives 2 + 1 = 3 legs, at -1.5, 0 and 1.5. The minimum of two puts a leg at
    // each end of a short rack and keeps legs - 1 from being zero below.
    const int legs = std::max(2, static_cast<int>(length / 1.5f) + 1);
    for (int i = 0; i < legs; ++i) {
      const float t = -length / 2 + leg / 2 +
                      (length - leg) * static_cast<float>(i) / static_cast<float>(legs - 1);
      for (int s = -1; s <= 1; s += 2) {
        const float edge = static_cast<float>(s) * (across - leg / 2);
        // t always runs along the long side, so x and z swap places when that side is Z.
        k.Box({alongX ? t : edge, -deck / 2, alongX ? edge : t}, {leg, 2 * h.y - deck, leg});
      }
    }
    k.Box({0, -h.y + 0.15f, 0}, {2 * h.x - 2 * leg, 0.03f, 2 * h.z - 2 * leg});
  });
}

engine::MeshPtr Crate(Vector3 size) {
  return Made("Crate", size, [](MeshKit& k, Vector3 h) {
    // The core is 0.02 smaller on every side, so planks and posts stand out from it.
    k.Box({0, 0, 0}, {2 * h.x - 0.04f, 2 * h.y - 0.04f, 2 * h.z - 0.04f});
    // Planks round it and the corner posts.
    for (int p = 0; p < 3; ++p) {
      const float y = -h.y + 0.12f + (2 * h.y - 0.24f) * static_cast<float>(p) / 2.0f;
      k.Box({0, y, 0}, {2 * h.x, 0.1f, 2 * h.z});
    }
    for (int sx = -1; sx <= 1; sx += 2)
      for (int sz = -1; sz <= 1; sz += 2)
        k.Box({static_cast<float>(sx) * (h.x - 0.04f), 0, static_cast<float>(sz) * (h.z - 0.04f)},
              {0.08f, 2 * h.y, 0.08f});
  });
}

engine::MeshPtr LampShade(Vector3 size) {
  return Made("Lamp Shade", size, [](MeshKit& k, Vector3 h) {
    const float r = std::min(h.x, h.z);
    // Profile points are radius and height, from the rim up. The last radius of 0 closes the top.
    k.Lathe({{r, -h.y}, {r * 0.35f, -h.y + 0.25f}, {r * 0.3f, -h.y + 0.3f}, {0, -h.y + 0.3f}}, 20,
            {0, 0, 0}, Axis::Y);
    // A second profile slightly inside the first gives the shade an inner surface.
    k.Lathe({{r * 0.97f, -h.y + 0.01f}, {r * 0.33f, -h.y + 0.26f}}, 20, {0, 0, 0}, Axis::Y);
    // The h.y terms in the centre cancel to 0.15. For a height of 1 the cord is 0.7 long and runs
    // from -0.2, the top of the shade, to 0.5.
    k.Box({0, (-h.y + 0.3f + h.y) / 2, 0}, {0.015f, h.y * 2 - 0.3f, 0.015f});
  });
}

engine::MeshPtr RollerDoor(Vector3 size) {
  return Made("Roller Door", size, [](MeshKit& k, Vector3 h) {
    // Slats face -Z (into the workshop); the frame stands proud of them.
    const int slats = 22;
    // Each slat is two sloping faces that meet in a ridge 0.04 towards -Z at half its height. A
    // door 3.3 high gets slats of 0.15. All depths here are fixed and don't follow h.z.
    for (int s = 0; s < slats; ++s) {
      const float y0 = -h.y + 2 * h.y * static_cast<float>(s) / slats;
      const float y1 = y0 + 2 * h.y / slats;
      k.Polygon({{-h.x + 0.25f, y0, 0},
                 {h.x - 0.25f, y0, 0},
                 {h.x - 0.25f, y0 + (y1 - y0) * 0.5f, -0.04f},
                 {-h.x + 0.25f, y0 + (y1 - y0) * 0.5f, -0.04f}},
                {0, -1, -1});
      k.Polygon({{-h.x + 0.25f, y0 + (y1 - y0) * 0.5f, -0.04f},
                 {h.x - 0.25f, y0 + (y1 - y0) * 0.5f, -0.04f},
                 {h.x - 0.25f, y1, 0},
                 {-h.x + 0.25f, y1, 0}},
                {0, 1, -1});
    }
    // The posts are 0.25 wide and their inner faces meet the slat ends at h.x - 0.25, so both
    // numbers must change together.
    for (int sx = -1; sx <= 1; sx += 2)
      k.Box({static_cast<float>(sx) * (h.x - 0.125f), 0, -0.1f}, {0.25f, 2 * h.y, 0.2f});
    k.Box({0, h.y - 0.2f, -0.15f}, {2 * h.x, 0.4f, 0.3f});
  });
}

// Boxes are used exactly as given, in the mesh's own frame: they are neither scaled nor clipped to
// size. The list is moved into the generator, which keeps it until it is built.
engine::MeshPtr Blocks(const char* name, Vector3 size,
                       std::vector<std::pair<Vector3, Vector3>> boxes, std::uint8_t faces) {
  return Made(name, size, [boxes = std::move(boxes), faces](MeshKit& k, Vector3) {
    for (const auto& [centre, extent] : boxes) k.Box(centre, extent, faces);
  });
}

engine::MeshPtr Sander(Vector3 size) {
  return Made("Sander", size, [](MeshKit& k, Vector3 h) {
    // Motor body, the bow handle over it, the gear head and the disc facing forward.
    k.Lathe({{0, -h.z},
             {h.x * 0.55f, -h.z},
             {h.x * 0.6f, -h.z * 0.2f},
             {h.x * 0.7f, h.z * 0.3f},
             {0, h.z * 0.3f}},
            16, {0, -h.y * 0.2f, 0}, Axis::Z);
    // The bar spans -0.8 to 0.1 of h.z, over the two posts below. The posts reach 0.575 of h.y and
    // the bar starts at 0.53, so they overlap and the handle reads as one piece.
    k.Box({0, h.y * 0.62f, -h.z * 0.35f}, {h.x * 0.35f, h.y * 0.18f, h.z * 0.9f});
    k.Box({0, h.y * 0.3f, -h.z * 0.75f}, {h.x * 0.3f, h.y * 0.55f, h.z * 0.12f});
    k.Box({0, h.y * 0.3f, h.z * 0.05f}, {h.x * 0.3f, h.y * 0.55f, h.z * 0.12f});
    // The disc begins at 0.3 of h.z, where the body's profile ends, and shares its axis 0.2 of h.y
    // below the centre.
    k.Lathe(
        {{0, h.z * 0.3f}, {h.x * 0.95f, h.z * 0.3f}, {h.x * 0.95f, h.z * 0.42f}, {0, h.z * 0.42f}},
        24, {0, -h.y * 0.2f, 0}, Axis::Z);
  });
}

engine::MeshPtr SprayGun(Vector3 size) {
  return Made("Spray Gun", size, [](MeshKit& k, Vector3 h) {
    k.Box({0, -h.y * 0.45f, -h.z * 0.45f}, {h.x * 0.35f, h.y * 1.0f, h.z * 0.22f});
    // The barrel narrows in two steps and its tip lies exactly at h.z, the front of the box.
    k.Lathe({{0, -h.z * 0.6f},
             {h.x * 0.35f, -h.z * 0.6f},
             {h.x * 0.35f, h.z * 0.35f},
             {h.x * 0.15f, h.z * 0.5f},
             {h.x * 0.1f, h.z},
             {0, h.z}},
            14, {0, h.y * 0.1f, 0}, Axis::Z);
    // Profile heights count from the centre passed last, so the cup runs from 0.15 to 1.05 of h.y.
    k.Lathe(
        {{0, -h.y * 0.1f}, {h.x * 0.6f, -h.y * 0.1f}, {h.x * 0.75f, h.y * 0.8f}, {0, h.y * 0.8f}},
        16, {0, h.y * 0.25f, -h.z * 0.1f}, Axis::Y);
    k.Box({0, -h.y * 0.15f, -h.z * 0.15f}, {h.x * 0.12f, h.y * 0.35f, h.z * 0.05f});
  });
}

engine::MeshPtr FloorFrame(Vector3 size, float width) {
  return Made("Floor Frame", size, [width](MeshKit& k, Vector3 h) {
    auto strip = [&](Vector3 c, float sx, float sz) { k.Box(c, {sx, 2 * h.y, sz}, 1u << 2); };
    strip({0, 0, h.z - width / 2}, 2 * h.x, width);
    strip({0, 0, -h.z + width / 2}, 2 * h.x, width);
    // The side strips are shorter by two widths so that corners aren't covered twice by faces in
    // the same plane. In a 4 by 3 frame with a width of 0.1 they are 2.8 long.
    strip({h.x - width / 2, 0, 0}, width, 2 * h.z - 2 * width);
    strip({-h.x + width / 2, 0, 0}, width, 2 * h.z - 2 * width);
  });
}

engine::MeshPtr HazardStripes(Vector3 size, int stripes) {
  return Made("Hazard Stripes", size, [stripes](MeshKit& k, Vector3 h) {
    // Stripes and gaps are equally wide. For a width of 2 and five stripes w is 0.2 and stripes
    // start at -1, -0.6, -0.2, 0.2 and 0.6. Stripes must be at least 1 for anything to be drawn.
    const float w = 2 * h.x / static_cast<float>(stripes * 2);
    for (int s = 0; s < stripes; ++s) {
      const float x0 = -h.x + w * 2 * static_cast<float>(s);
      // The far edge shifts sideways by the depth, a 45 degree slant, but by w at most. The last
      // stripe then ends at h.x at the latest, and the min calls below only catch rounding.
      const float slant = std::min(2 * h.z, w);
      k.Polygon({{x0, h.y, -h.z},
                 {x0 + w, h.y, -h.z},
                 {std::min(x0 + w + slant, h.x), h.y, h.z},
                 {std::min(x0 + slant, h.x), h.y, h.z}},
                {0, 1, 0});
    }
  });
}

}  // namespace content::models
