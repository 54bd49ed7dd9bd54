/*
 * Turns the JSON text of a tanks file into checked tank and part data, or into a list of problems.
 * LoadTanks reads the file and hands the text to ParseTanks, which calls ParseTank for each tank,
 * which in turn calls ParsePart for each part. A Checker travels down with them, reads the fields
 * and adds each problem to the caller's error list, prefixed with the place it was found. Most
 * problems do not stop the parse: a fallback value stands in and reading goes on, so one run can
 * report many mistakes. The data is returned only if the run added no error.
 */
#include "content/DesignerData.h"

#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/io/AtomicFile.h"

using game::TankPartCategory;
using game::TaskState;
using game::ToString;

namespace content {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;
constexpr std::size_t kMinParts = 8, kMaxParts = 30;

// A JSON integer that fits an int, so a huge id or price cannot wrap around.
bool IsInt(const json& v) {
  // Large unsigned values need their own branch: read as a signed 64-bit number,
  // 18446744073709551615 would become -1 and pass the range test below.
  if (v.is_number_unsigned())
    return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
  if (!v.is_number_integer()) return false;
  const std::int64_t i = v.get<std::int64_t>();
  return i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max();
}

// A JSON number that fits a float: huge literals ("1e400") would become infinities.
bool IsFiniteFloat(const json& v) {
  if (!v.is_number()) return false;
  const double d = v.get<double>();
  // The value is compared as a double, before any narrowing: 1e39 is a finite double but lies
  // above the largest float, about 3.4e38, so it is refused.
  return std::isfinite(d) && std::abs(d) <= std::numeric_limits<float>::max();
}

// The match is exact, including case. "None" is a known name, so it gives TaskState::None, while
// an unknown name gives an empty optional; callers must keep the two apart.
std::optional<TaskState> TaskFromName(const std::string& name) {
  static const std::map<std::string, TaskState> names = {
      {"None", TaskState::None},
      {"Disassembling", TaskState::Disassembling},
      {"Assembling", TaskState::Assembling},
      {"Sanding", TaskState::Sanding},
      {"Painting", TaskState::Painting},
      {"Replacement", TaskState::Replacement},
      {"Completed", TaskState::Completed}};
  auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

// As with tasks, "None" is a valid name here, and only an unknown one gives an empty result.
std::optional<TankPartCategory> CategoryFromName(const std::string& name) {
  static const std::map<std::string, TankPartCategory> names = {
      {"None", TankPartCategory::None},
      {"Hull", TankPartCategory::Hull},
      {"HullInterior", TankPartCategory::HullInterior},
      {"Turret", TankPartCategory::Turret},
      {"TurretInterior", TankPartCategory::TurretInterior},
      {"Wheels", TankPartCategory::Wheels},
      {"Tracks", TankPartCategory::Tracks},
      {"Engine", TankPartCategory::Engine},
      {"GearBox", TankPartCategory::GearBox},
      {"FuelSystem", TankPartCategory::FuelSystem}};
  auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

std::optional<engine::PrimitiveType> MeshFromName(const std::string& name) {
  if (name == "box") return engine::PrimitiveType::Box;
  if (name == "cylinder") return engine::PrimitiveType::Cylinder;
  if (name == "sphere") return engine::PrimitiveType::Sphere;
  if (name == "capsule") return engine::PrimitiveType::Capsule;
  return std::nullopt;
}

// Collects problems for one entry, prefixed with where they are.
class Checker {
 public:
  // Keeps a reference to the error list, so copies and the results of Sub all write to the same
  // list, which must outlive them.
  Checker(std::vector<std::string>& errors, std::string where)
      : errors_(errors), where_(std::move(where)) {}
  // Only records the problem. The caller carries on with a fallback or returns by itself, and
  // ParseTanks refuses the data at the end.
  void Fail(const std::string& what) { errors_.push_back(where_ + ": " + what); }
  // Places are joined by spaces, so a nested problem reads like "tanks.json tank 'A' part 'B'
  // (mirror): missing id".
  Checker Sub(const std::string& what) const { return Checker(errors_, where_ + " " + what); }

  // An absent key and a malformed colour both give an empty result, but only the malformed one is
  // reported. Callers that need the colour must report its absence themselves.
  std::optional<engine::Color> ColorOf(const json& j, const char* key) {
    if (!j.contains(key)) return std::nullopt;
    const json& v = j.at(key);
    // Seven characters are the '#' and six hex digits, so the value built below fits in 24 bits.
    if (!v.is_string() || v.get<std::string>().size() != 7 || v.get<std::string>()[0] != '#') {
      Fail(std::string(key) + " must be a colour \"#rrggbb\"");
      return std::nullopt;
    }
    std::string s = v.get<std::string>();
    unsigned value = 0;
    for (char c : s.substr(1)) {
      // Makes room for the next four bits, so the first digit ends up highest: "#ff8000" becomes
      // 0xff8000, which splits into red 255, green 128 and blue 0, or about 1, 0.502 and 0.
      value <<= 4;
      if (c >= '0' && c <= '9')
        value |= static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        value |= static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        value |= static_cast<unsigned>(c - 'A' + 10);
      else {
        Fail(std::string(key) + " must be a colour \"#rrggbb\"");
        return std::nullopt;
      }
    }
    return engine::Color{static_cast<float>((value >> 16) & 255) / 255.0f,
                         static_cast<float>((value >> 8) & 255) / 255.0f,
                         static_cast<float>(value & 255) / 255.0f, 1};
  }
  // One bad component discards the whole vector: the result is either all three numbers from the
  // file or the complete fallback.
  engine::Vector3 Vec(const json& j, const char* key, engine::Vector3 fallback) {
    if (!j.contains(key)) return fallback;
    const json& v = j.at(key);
    if (!v.is_array() || v.size() != 3 || !IsFiniteFloat(v[0]) || !IsFiniteFloat(v[1]) ||
        !IsFiniteFloat(v[2])) {
      Fail(std::string(key) + " must be three numbers");
      return fallback;
    }
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  }
  float Float(const json& j, const char* key, float fallback) {
    if (!j.contains(key)) return fallback;
    if (!IsFiniteFloat(j.at(key))) {
      Fail(std::string(key) + " must be a number");
      return fallback;
    }
    return j.at(key).get<float>();
  }
  bool Bool(const json& j, const char* key, bool fallback) {
    if (!j.contains(key)) return fallback;
    if (!j.at(key).is_boolean()) {
      Fail(std::string(key) + " must be true or false");
      return fallback;
    }
    return j.at(key).get<bool>();
  }
  // `required` matters only when the key is absent. A value of the wrong type is reported either
  // way, and both cases return an empty text.
  std::string Text(const json& j, const char* key, bool required) {
    if (!j.contains(key)) {
      if (required) Fail(std::string("missing ") + key);
      return {};
    }
    if (!j.at(key).is_string()) {
      Fail(std::string(key) + " must be a text");
      return {};
    }
    return j.at(key).get<std::string>();
  }
  // The fallback is returned as given, without a report, when an optional key is absent; range
  // rules such as a price not below zero are left to the caller.
  int Int(const json& j, const char* key, int fallback, bool required) {
    if (!j.contains(key)) {
      if (required) Fail(std::string("missing ") + key);
      return fallback;
    }
    if (!IsInt(j.at(key))) {
      Fail(std::string(key) + " must be an integer");
      return fallback;
    }
    return j.at(key).get<int>();
  }

 private:
  std::vector<std::string>& errors_;
  std::string where_;
};

std::optional<LooksData> Palette(const json& j, Checker& c) {
  if (!j.is_object()) {
    c.Fail("palette must be an object with worn, unused, cleaned and painted");
    return std::nullopt;
  }
  // All four colours are read before any is tested, so several malformed ones are reported in the
  // same run.
  auto worn = c.ColorOf(j, "worn"), unused = c.ColorOf(j, "unused"),
       cleaned = c.ColorOf(j, "cleaned"), painted = c.ColorOf(j, "painted");
  if (!worn || !unused || !cleaned || !painted) {
    c.Fail("a part needs four looks: worn, unused, cleaned and painted");
    return std::nullopt;
  }
  return LooksData{*worn, *unused, *cleaned, *painted};
}

void ParsePart(const json& j, const LooksData& palette, Checker c, std::vector<PartData>& out) {
  if (!j.is_object()) {
    c.Fail("must be an object");
    return;
  }
  PartData p;
  p.id = c.Int(j, "id", 0, true);
  p.name = c.Text(j, "name", true);
  p.price = c.Int(j, "price", 100, false);
  if (p.price < 0) c.Fail("price must not be negative");
  if (j.contains("category")) {
    // A category that is not a text comes back empty, which is no known name, so it is also
    // reported as unknown. Without the key the part keeps its default category.
    auto cat = CategoryFromName(c.Text(j, "category", false));
    if (cat)
      p.category = *cat;
    else
      c.Fail("unknown category");
  }
  if (!j.contains("tasks") || !j.at("tasks").is_array() || j.at("tasks").empty()) {
    c.Fail("the task list must not be empty");
  } else {
    for (const auto& t : j.at("tasks")) {
      // An entry that is not a text takes the same path as an unknown name.
      auto task = t.is_string() ? TaskFromName(t.get<std::string>()) : std::nullopt;
      if (!task) {
        // Only a text is written out whole: dumping a deeply nested value would recurse as
        // deep as the hostile file nests.
        c.Fail("unknown task " + (t.is_string() ? t.dump() : std::string(t.type_name())));
      } else if (*task == TaskState::None || *task == TaskState::Completed) {
        // Both are real TaskState names that the lookup accepts, so they have to be refused
        // separately here.
        c.Fail(std::string("a task list may not hold ") + ToString(*task));
      } else {
        p.tasks.push_back(*task);
      }
    }
  }
  p.damaged = c.Bool(j, "damaged", false);
  if (j.contains("prerequisites") && j.at("prerequisites").is_array())
    for (const auto& pre : j.at("prerequisites"))
      if (pre.is_string()) p.prerequisites.push_back(pre.get<std::string>());
  if (!j.contains("shape") || !j.at("shape").is_object()) {
    c.Fail("missing shape");
  } else {
    const json& s = j.at("shape");
    // Only an absent mesh means a box. A mesh of the wrong type yields an empty name and fails the
    // lookup.
    const std::string meshName = s.contains("mesh") ? c.Text(s, "mesh", false) : "box";
    auto mesh = MeshFromName(meshName);
    if (!mesh) c.Fail("unknown mesh " + meshName);
    p.shape.mesh = mesh.value_or(engine::PrimitiveType::Box);
    p.shape.size = c.Vec(s, "size", engine::Vector3::one());
    if (p.shape.size.x <= 0 || p.shape.size.y <= 0 || p.shape.size.z <= 0)
      c.Fail("shape size must be positive");
    p.shape.position = c.Vec(s, "pos", {});
    p.shape.rotation = c.Vec(s, "rot", {});
  }
  p.looks = palette;
  // The tank's palette supplies all four looks; a part can replace only the painted one.
  if (auto painted = c.ColorOf(j, "painted")) p.looks.painted = *painted;
  if (j.contains("rust") && j.at("rust").is_object()) {
    // Clamped before the cast, since a negative seed would wrap to a huge unsigned number: -5
    // becomes 0.
    p.rustSeed = static_cast<std::uint64_t>(std::max(0, c.Int(j.at("rust"), "seed", 1, false)));
    p.rustAmount = c.Float(j.at("rust"), "amount", 0.7f);
    if (!(p.rustAmount > 0 && p.rustAmount <= 1)) c.Fail("rust amount must be in (0, 1]");
  }
  if (j.contains("ratio")) {
    const json& r = j.at("ratio");
    if (r.is_number() && r.get<double>() > 0 && r.get<double>() < 1)
      p.workRatio = r.get<float>();
    else
      c.Fail("ratio must be a number between 0 and 1");
  }
  // Added even if problems were reported above, so the part still counts towards the tank's total
  // and its id and name still take part in the duplicate checks.
  out.push_back(p);
  if (j.contains("mirror")) {
    const json& m = j.at("mirror");
    Checker mc = c.Sub("(mirror)");
    // The twin copies everything, including price, tasks and prerequisites; only the id, name,
    // placement and rust seed differ.
    PartData twin = p;
    twin.id = mc.Int(m, "id", 0, true);
    twin.name = mc.Text(m, "name", true);
    // Reflects across the plane x = 0: position (1.5, 0.4, 2) becomes (-1.5, 0.4, 2), and rotation
    // (10, 20, 30) becomes (10, -20, -30). Rotation about x is unchanged by this reflection.
    twin.shape.position.x = -p.shape.position.x;
    twin.shape.rotation.y = -p.shape.rotation.y;
    twin.shape.rotation.z = -p.shape.rotation.z;
    twin.rustSeed = p.rustSeed + 1;
    out.push_back(twin);
  }
}

// Gives up only when the entry is not an object or lacks a usable palette or parts array. With
// other problems it still returns a tank, so a result does not mean the entry was free of errors.
std::optional<TankData> ParseTank(const json& j, Checker c) {
  if (!j.is_object()) {
    c.Fail("must be an object");
    return std::nullopt;
  }
  TankData t;
  t.name = c.Text(j, "name", true);
  t.id = c.Int(j, "id", 0, true);
  t.reward = c.Int(j, "reward", 0, true);
  t.order = c.Text(j, "order", true);
  if (j.contains("mail") && j.at("mail").is_object()) {
    const json& m = j.at("mail");
    t.mail.from = c.Text(m, "from", false);
    t.mail.subject = c.Text(m, "subject", false);
    t.mail.icon = c.ColorOf(m, "icon").value_or(engine::Color{0.4f, 0.45f, 0.3f, 1});
  } else {
    c.Fail("missing mail");
  }
  t.position = c.Vec(j, "position", {});
  t.yaw = c.Float(j, "yaw", 0.0f);
  auto palette = j.contains("palette") ? Palette(j.at("palette"), c) : std::nullopt;
  if (!palette) {
    // Palette has already reported a malformed palette, so only an absent one is reported here.
    if (!j.contains("palette")) c.Fail("missing palette");
    return std::nullopt;
  }
  if (!j.contains("parts") || !j.at("parts").is_array()) {
    c.Fail("missing parts");
    return std::nullopt;
  }
  const json& parts = j.at("parts");
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::string label =
        parts[i].is_object() && parts[i].contains("name") && parts[i]["name"].is_string()
            ? "part '" + parts[i]["name"].get<std::string>() + "'"
            : "part #" + std::to_string(i);
    ParsePart(parts[i], *palette, c.Sub(label), t.parts);
  }
  // Counted after mirroring: four entries that each have a mirror make eight parts and just reach
  // the minimum.
  if (t.parts.size() < kMinParts || t.parts.size() > kMaxParts)
    c.Fail("has " + std::to_string(t.parts.size()) + " parts; a tank has between " +
           std::to_string(kMinParts) + " and " + std::to_string(kMaxParts));
  return t;
}

}  // namespace

std::optional<TanksData> ParseTanks(const std::string& text, const std::string& fileName,
                                    std::vector<std::string>& errors) {
  // The list may already hold problems from earlier calls, so success is judged by whether it
  // grew, not by whether it is empty.
  const std::size_t before = errors.size();
  Checker file(errors, fileName);
  // With exceptions turned off, a syntax error comes back as a discarded value, tested next.
  json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    file.Fail("not valid JSON");
    return std::nullopt;
  }
  if (!doc.is_object() || !doc.contains("format") || doc.at("format") != "tankworks-tanks") {
    file.Fail("not a tanks file (format must be \"tankworks-tanks\")");
    return std::nullopt;
  }
  TanksData data;
  if (!doc.contains("tanks") || !doc.at("tanks").is_array() || doc.at("tanks").empty()) {
    file.Fail("needs at least one tank");
    return std::nullopt;
  }
  const json& tanks = doc.at("tanks");
  for (std::size_t i = 0; i < tanks.size(); ++i) {
    std::string label =
        tanks[i].is_object() && tanks[i].contains("name") && tanks[i]["name"].is_string()
            ? "tank '" + tanks[i]["name"].get<std::string>() + "'"
            : "tank #" + std::to_string(i);
    // A tank that could not be built is left out, but the loop goes on so that the later ones are
    // checked too.
    if (auto t = ParseTank(tanks[i], file.Sub(label))) data.tanks.push_back(std::move(*t));
  }
  if (!doc.contains("paintableTank")) {
    file.Fail("missing paintableTank");
  } else if (auto t = ParseTank(doc.at("paintableTank"), file.Sub("paintableTank"))) {
    data.paintableTank = std::move(*t);
  }
  // Ids are unique in the scene; tank names name the save files, so they are unique too.
  std::set<int> ids;
  std::set<std::string> tankNames, partNames;
  auto all = data.tanks;
  // The paintable tank shares the same name and id space as the others. If it failed to parse, a
  // default one is added here, which does no harm because an error is already recorded.
  all.push_back(data.paintableTank);
  for (const auto& t : all) {
    if (!tankNames.insert(t.name).second) file.Fail("tank name '" + t.name + "' is used twice");
    // The cast matters: std::isalnum is undefined for negative values, which a plain char may hold
    // for non-ASCII bytes. Each bad character adds its own error.
    for (char ch : t.name)
      if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-'))
        file.Fail("tank name '" + t.name + "' may hold only letters, digits, '_' and '-'");
    for (const auto& p : t.parts) {
      // The sets span all tanks, so id 5 in one tank clashes with id 5 in another, and mirrored
      // twins are included.
      if (!ids.insert(p.id).second)
        file.Fail("tank '" + t.name + "' part '" + p.name + "': duplicate part id " +
                  std::to_string(p.id));
      if (!partNames.insert(p.name).second)
        file.Fail("tank '" + t.name + "' part '" + p.name + "': the name is used twice");
    }
  }
  if (errors.size() != before) return std::nullopt;
  return data;
}

// The path also serves as the file name at the start of each problem, and a failed read lands in
// the same list as the parse errors.
std::optional<TanksData> LoadTanks(const std::string& path, std::vector<std::string>& errors) {
  std::string error;
  auto text = engine::AtomicFile::Read(path, kMaxFileBytes, &error);
  if (!text) {
    errors.push_back(path + ": " + error);
    return std::nullopt;
  }
  return ParseTanks(*text, path, errors);
}

}  // namespace content
