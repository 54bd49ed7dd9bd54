#include "content/PartsRest.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/models/WorkshopModels.h"
#include "engine/core/Engine.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace content {

namespace {

using engine::Vector3;

// Parts this long lie on the floor: the rack is for what a person carries in one hand or two.
constexpr float kLongPart = 1.5f;
// The floor rows beside the tank run from the bay's back edge to a little past its front line,
// short of the walk in front of the rack.
constexpr float kFloorRowFront = 0.5f;
// Above the surface it rests on, so its collider does not touch the surface's.
constexpr float kClearance = 0.005f;

// One row of resting places: parts side by side from `from` towards `to`, along the bay on a
// side's floor, or across it on the rack or on the floor behind the tank.
struct Row {
  enum Kind { SideFloor, Rack, BackFloor } kind = SideFloor;
  float side = 1;  // -1 west (negative x), 1 east; only for the side floors
  float from = 0, to = 0;
  float cursor = 0;

  bool Fits(float length) const { return cursor + length <= to + 1e-4f; }
};

}  // namespace

Vector3 HalfExtents(const ShapeData& shape) {
  engine::Quaternion r = engine::Quaternion::Euler(shape.rotation);
  Vector3 ax = r * Vector3{shape.size.x / 2, 0, 0}, ay = r * Vector3{0, shape.size.y / 2, 0},
          az = r * Vector3{0, 0, shape.size.z / 2};
  return {std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
          std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
          std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
}

std::vector<Vector3> PartsRest::RestPositions(const std::vector<PartData>& parts) {
  std::vector<Vector3> rest(parts.size());
  // The tank's outline on the floor: the floor rows start just outside it.
  float tankHalfWidth = 0, tankBack = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    rest[i] = parts[i].shape.position;
    const Vector3 half = HalfExtents(parts[i].shape);
    tankHalfWidth = std::max(tankHalfWidth, std::fabs(parts[i].shape.position.x) + half.x);
    tankBack = std::min(tankBack, parts[i].shape.position.z - half.z);
  }

  std::vector<Row> rows;
  for (float side : {-1.0f, 1.0f})
    rows.push_back(
        {Row::SideFloor, side, -kBayHalfLength, kBayHalfLength + kFloorRowFront, -kBayHalfLength});
  rows.push_back({Row::Rack, 0, -kRackLength / 2, kRackLength / 2, -kRackLength / 2});
  // Behind the tank, no wider than the tank: the side rows run past its corners.
  rows.push_back({Row::BackFloor, 0, -tankHalfWidth, tankHalfWidth, -tankHalfWidth});
  const auto rowOf = [&rows](Row::Kind kind, float side) -> Row& {
    for (Row& r : rows)
      if (r.kind == kind && (kind != Row::SideFloor || r.side == side)) return r;
    return rows.front();
  };

  // Longest first, so the long parts find their floor row empty; parts of the same length keep
  // the designer's order.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (!parts[i].tasks.empty() && parts[i].tasks[0] == game::TaskState::Disassembling)
      order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const Vector3 ha = HalfExtents(parts[a].shape), hb = HalfExtents(parts[b].shape);
    return std::max(ha.x, ha.z) > std::max(hb.x, hb.z);
  });

  for (std::size_t index : order) {
    const ShapeData& shape = parts[index].shape;
    const Vector3 half = HalfExtents(shape);
    // How much of a row the part takes, and whether it can rest there at all.
    const auto takes = [&](const Row& r) {
      return r.kind == Row::SideFloor ? 2 * half.z : 2 * half.x;
    };
    const bool hand = 2 * std::max(half.x, half.z) <= kLongPart && 2 * half.z <= kRackDepth;
    const auto fits = [&](const Row& r) {
      switch (r.kind) {
        case Row::Rack:
          return hand;
        case Row::SideFloor:
          return tankHalfWidth + kGap + 2 * half.x <= kBayHalfWidth;
        case Row::BackFloor:
          return tankBack - kGap - 2 * half.z >= -kBayHalfLength;
      }
      return false;
    };
    const Row::Kind first = hand ? Row::Rack : half.x > half.z ? Row::BackFloor : Row::SideFloor;
    // Its own side of the tank first; a part on the centre line goes where there is more room.
    float side = shape.position.x < 0 ? -1.0f : 1.0f;
    if (std::fabs(shape.position.x) <= 0.05f) {
      const Row &west = rowOf(Row::SideFloor, -1), &east = rowOf(Row::SideFloor, 1);
      side = west.to - west.cursor > east.to - east.cursor ? -1.0f : 1.0f;
    }
    std::vector<Row*> candidates{&rowOf(first, side)};
    if (first == Row::SideFloor) candidates.push_back(&rowOf(Row::SideFloor, -side));
    for (Row::Kind kind : {Row::Rack, Row::SideFloor, Row::BackFloor})
      if (kind != first)
        for (float s : {side, -side}) candidates.push_back(&rowOf(kind, s));
    Row* row = nullptr;
    for (Row* candidate : candidates)
      if (fits(*candidate) && candidate->Fits(takes(*candidate))) {
        row = candidate;
        break;
      }
    // Every row full: it lies further along its own side's floor row.
    if (!row) row = &rowOf(Row::SideFloor, side);

    const float along = row->cursor + takes(*row) / 2;
    row->cursor += takes(*row) + kGap;
    switch (row->kind) {
      case Row::Rack:
        rest[index] = {along, kRackTop + half.y + kClearance, kRackFront};
        break;
      case Row::SideFloor:
        rest[index] = {row->side * (tankHalfWidth + kGap + half.x), half.y + kClearance, along};
        break;
      case Row::BackFloor:
        rest[index] = {along, half.y + kClearance, tankBack - kGap - half.z};
        break;
    }
  }
  return rest;
}

void PartsRest::Build(engine::Engine& engine) {
  const Vector3 size{kRackLength, kRackTop, kRackDepth};
  engine::GameObject* rack = engine.CreateGameObject("Parts Rack Front");
  rack->transform().setPosition(kBayCentre + Vector3{0, kRackTop / 2, kRackFront});
  auto material = engine::Material::Create("Parts Rack Front", {0.36f, 0.4f, 0.44f});
  material->setSmoothness(0.4f);
  rack->AddComponent<engine::MeshRenderer>(models::LowRack(size), material);
  rack->AddComponent<engine::BoxCollider>()->setSize(size);
}

}  // namespace content
