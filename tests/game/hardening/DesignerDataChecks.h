/*
 * Runs one text through content::ParseTanks and turns the outcome into a verdict string for tests
 * to compare with "". A refusal is settled by its messages alone, while an accepted workshop is
 * walked tank by tank and part by part, stopping at the first failure. No state outlives a call,
 * so texts can be checked in any order.
 */
#pragma once

#include <cmath>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "content/DesignerData.h"

namespace hardening {

using game::TaskState;
using game::ToString;

inline bool Finite(const engine::Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// What the tanks-file parser must do with any text: never throw, refuse with messages that name
// the file, and accept only a workshop whose invariants hold. Returns the first broken promise,
// or "".
inline std::string CheckDesignerData(const std::string& text) {
  const std::string fileName = "hostile.json";
  std::vector<std::string> errors;
  std::optional<content::TanksData> data;
  try {
    data = content::ParseTanks(text, fileName, errors);
  } catch (const std::exception& e) {
    return std::string("ParseTanks threw: ") + e.what();
  }
  for (const std::string& error : errors) {
    // rfind with position 0 can only match at the start, so this is a prefix test.
    if (error.rfind(fileName, 0) != 0) return "an error does not name the file: " + error;
  }
  if (!data) return errors.empty() ? "refused without a message" : "";
  if (!errors.empty()) return "accepted with errors: " + errors.front();
  if (data->tanks.empty()) return "accepted without order tanks";

  // These sets span the whole workshop: two tanks that each hold a part with id 5 fail, even if
  // each tank is consistent by itself.
  std::set<int> ids;
  std::set<std::string> tankNames, partNames;
  std::vector<const content::TankData*> all;
  for (const auto& t : data->tanks) all.push_back(&t);
  // The paintable tank is stored apart from the order tanks; listing it here puts it under the
  // same rules and the same uniqueness sets.
  all.push_back(&data->paintableTank);
  for (const content::TankData* t : all) {
    if (!tankNames.insert(t->name).second) return "tank name '" + t->name + "' twice";
    if (!Finite(t->position) || !std::isfinite(t->yaw))
      return "tank '" + t->name + "' stands off the map";
    if (t->parts.size() < 8 || t->parts.size() > 30)
      return "tank '" + t->name + "' accepted with " + std::to_string(t->parts.size()) + " parts";
    for (const content::PartData& p : t->parts) {
      if (!ids.insert(p.id).second) return "part id " + std::to_string(p.id) + " twice";
      if (!partNames.insert(p.name).second) return "part name '" + p.name + "' twice";
      if (p.tasks.empty()) return "part '" + p.name + "' has no tasks";
      for (TaskState task : p.tasks)
        if (task == TaskState::None || task == TaskState::Completed)
          return "part '" + p.name + "' has the task " + ToString(task);
      if (p.price < 0) return "part '" + p.name + "' has a negative price";
      // The negated form also catches NaN, for which each comparison is false. An infinite size
      // passes here and is caught by the Finite test below.
      if (!(p.shape.size.x > 0 && p.shape.size.y > 0 && p.shape.size.z > 0))
        return "part '" + p.name + "' has a shape without volume";
      if (!Finite(p.shape.size) || !Finite(p.shape.position) || !Finite(p.shape.rotation))
        return "part '" + p.name + "' has a shape off the map";
      if (!(p.rustAmount > 0 && p.rustAmount <= 1))
        return "part '" + p.name + "' has the rust amount " + std::to_string(p.rustAmount);
    }
  }
  return {};
}

}  // namespace hardening
