/*
 * Packs the sanding and painting work of a tank's parts into one checksummed binary file and puts
 * it back after loading. Save collects what SurfaceWork gives for each part, Encode lays the
 * entries out and AtomicFile writes them. Load runs the other way: SaveFileLoader hands the bytes
 * to Decode, which accepts or refuses them whole, and each entry is then matched to its part by
 * list index, partID and task index. An entry that fails a match is logged and skipped, so the
 * others still load.
 */
#include "game/restoration/SurfaceCoverageFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/SaveFileLoader.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankPart.h"
#include "platform/painting/PaintableTextureComponent.h"

namespace game {

namespace {

constexpr std::string_view kMagic = "TWSC";
constexpr std::uint32_t kVersion = 1;
// Far above what a tank's masks take (256 x 256 texels each, in runs), far below trouble.
constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

// The index finds the part; partID and taskIndex are there to notice that the list or the part's
// progress has changed since the save.
struct Entry {
  std::uint32_t index = 0;
  std::int32_t partID = 0;
  std::int32_t taskIndex = 0;
  std::string work;
};

// The common reflected CRC-32, one table lookup per byte, with the table built on the first call.
// The text "123456789" gives 0xcbf43926.
std::uint32_t Crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xffffffffu;
  for (char ch : bytes) crc = table[(crc ^ static_cast<std::uint8_t>(ch)) & 0xff] ^ (crc >> 8);
  return crc ^ 0xffffffffu;
}

// Writes the low byte first whatever the machine's own byte order: 258 becomes 02 01 00 00.
void Put(std::uint32_t value, std::string& out) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Takes four bytes off the front of the view, so successive calls walk through the file. With
// fewer than four left, both the view and the value stay untouched.
bool Get(std::string_view& in, std::uint32_t& value) {
  if (in.size() < 4) return false;
  value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(in[i])) << (8 * i);
  in.remove_prefix(4);
  return true;
}

std::string Encode(const std::vector<Entry>& entries) {
  std::string out(kMagic);
  Put(kVersion, out);
  Put(static_cast<std::uint32_t>(entries.size()), out);
  for (const Entry& e : entries) {
    Put(e.index, out);
    Put(static_cast<std::uint32_t>(e.partID), out);
    Put(static_cast<std::uint32_t>(e.taskIndex), out);
    Put(static_cast<std::uint32_t>(e.work.size()), out);
    out += e.work;
  }
  // The checksum is computed before Put appends to the same string, so it covers everything but
  // itself.
  Put(Crc32(out), out);
  return out;
}

// Gives either all entries or none; a refusal writes its reason through `why`, which must not be
// null.
std::optional<std::vector<Entry>> Decode(std::string_view bytes, std::string* why) {
  auto refuse = [why](const char* text) {
    *why = text;
    return std::nullopt;
  };
  // The 12 bytes are version, count and checksum, so the shortest valid file has 16. This check is
  // what lets the Get calls for those three go without a test of their result.
  if (bytes.size() < kMagic.size() + 12 || bytes.substr(0, kMagic.size()) != kMagic)
    return refuse("not a surface coverage file");
  std::string_view tail = bytes.substr(bytes.size() - 4);
  std::uint32_t crc = 0;
  Get(tail, crc);
  if (crc != Crc32(bytes.substr(0, bytes.size() - 4))) return refuse("its checksum does not match");
  std::string_view in = bytes.substr(kMagic.size(), bytes.size() - kMagic.size() - 4);
  std::uint32_t version = 0, count = 0;
  Get(in, version);
  if (version != kVersion) return refuse("it is of an unknown version");
  Get(in, count);
  std::vector<Entry> entries;
  // The count is not used to reserve memory: one that is too large simply runs out of bytes and is
  // refused below.
  for (std::uint32_t i = 0; i < count; ++i) {
    Entry e;
    std::uint32_t id = 0, task = 0, length = 0;
    // The length is compared with what remains after the four numbers were taken off, so the work
    // can be cut out without passing the checksum.
    if (!Get(in, e.index) || !Get(in, id) || !Get(in, task) || !Get(in, length) ||
        in.size() < length)
      return refuse("an entry is cut short");
    // Signed numbers travel as their unsigned bit pattern, so a partID of -1 is stored as
    // 0xffffffff and comes back as -1.
    e.partID = static_cast<std::int32_t>(id);
    e.taskIndex = static_cast<std::int32_t>(task);
    e.work.assign(in.substr(0, length));
    in.remove_prefix(length);
    entries.push_back(std::move(e));
  }
  if (!in.empty()) return refuse("bytes follow the last entry");
  return entries;
}

// The part stands at its sanding or painting and has a mask to keep.
bool AtSurfaceTask(const TankPart& part) {
  const auto& tasks = part.partProperties.Tasks;
  const std::int32_t at = part.currentTaskIndex;
  // An index equal to the task count means that all tasks are done, so there is no task to look
  // up.
  if (at < 0 || at >= static_cast<std::int32_t>(tasks.size())) return false;
  const TaskState task = tasks[static_cast<std::size_t>(at)];
  if (task != TaskState::Sanding && task != TaskState::Painting) return false;
  return part.transform().childCount() > 0 &&
         part.transform()
             .GetChild(0)
             ->gameObject()
             .GetComponent<platform::painting::PaintableTextureComponent>();
}

}  // namespace

std::string SurfaceCoverageFile::FileName(const Tank& tank) {
  return tank.tankName + "_SurfaceCoverage";
}

std::string SurfaceCoverageFile::Path(engine::Engine& engine, const Tank& tank) {
  return engine.persistentDataPath() + FileName(tank) + ".bin";
}

bool SurfaceCoverageFile::Save(Tank& tank) {
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < tank.tankParts.size(); ++i) {
    const TankPart* part = tank.tankParts[i].get();
    if (!part) continue;
    std::optional<std::string> work = part->SurfaceWork();
    if (!work) continue;
    // `i` is the position in the full list, with empty and idle parts counted, because Load
    // indexes the same list: if only the part at 4 has work, its entry says 4, not 0.
    entries.push_back({static_cast<std::uint32_t>(i), part->partProperties.partID,
                       part->currentTaskIndex, std::move(*work)});
  }
  engine::Engine& engine = tank.engine();
  const std::string path = Path(engine, tank);
  // A tank nobody has worked on gets no file; one that had work saved is emptied instead, so the
  // work saved earlier does not come back.
  if (entries.empty() && !engine::AtomicFile::Occupied(path)) return true;
  std::string why;
  engine::AtomicFile::WriteOptions options;
  options.keepPrevious = true;
  if (engine::AtomicFile::Write(path, Encode(entries), &why, options)) return true;
  engine.log().Error("Failed to save " + path + " (the previous save is kept): " + why);
  return false;
}

void SurfaceCoverageFile::Load(Tank& tank) {
  engine::Engine& engine = tank.engine();
  const std::string path = Path(engine, tank);
  std::vector<Entry> entries;
  // `entries` is replaced only after a complete decode, so a refused file leaves nothing behind in
  // it.
  const auto decode = [&entries](std::string bytes, std::string* why) {
    std::optional<std::vector<Entry>> decoded = Decode(bytes, why);
    if (!decoded) return engine::SaveFileLoader::Verdict::kUnusable;
    entries = std::move(*decoded);
    return engine::SaveFileLoader::Verdict::kUsable;
  };
  const engine::SaveFileLoader::Result result =
      engine::SaveFileLoader::Load(path, kMaxFileBytes, decode);
  if (!result.report.empty()) {
    engine.log().Warning(result.report +
                         (result.source == engine::SaveFileLoader::Source::kNothing
                              ? "; the parts of " + tank.tankName + " start with fresh overlays"
                              : ""));
  }
  if (result.source == engine::SaveFileLoader::Source::kNothing && result.report.empty()) {
    // Progress saved without surface work (before any was done, or by a build that kept none):
    // the parts it finds at their sanding or painting say so.
    std::string busy;
    for (const engine::Ref<TankPart>& ref : tank.tankParts)
      if (const TankPart* part = ref.get(); part && AtSurfaceTask(*part))
        busy += (busy.empty() ? "" : ", ") + part->partProperties.partName;
    if (!busy.empty())
      engine.log().Info("No surface coverage saved for " + tank.tankName + "; " + busy +
                        " start with fresh overlays");
  }
  for (const Entry& e : entries) {
    // The index comes from the file, so it is checked against the list as it is now; a slot past
    // the end and an empty slot both count as no part.
    TankPart* part = e.index < tank.tankParts.size() ? tank.tankParts[e.index].get() : nullptr;
    const std::string which = tank.tankName + " part " + std::to_string(e.index);
    if (!part || part->partProperties.partID != e.partID) {
      engine.log().Warning("Surface coverage of " + which + " (id " + std::to_string(e.partID) +
                           ") belongs to no such part; ignored");
      continue;
    }
    // Work belongs to the task it was done in: a mask saved at task 2 must not be laid on a part
    // that now stands at task 3.
    if (part->currentTaskIndex != e.taskIndex) {
      engine.log().Warning("Surface coverage of " + part->partProperties.partName +
                           " was saved at task " + std::to_string(e.taskIndex) +
                           ", the part is at " + std::to_string(part->currentTaskIndex) +
                           "; it starts with a fresh overlay");
      continue;
    }
    std::string why;
    if (!part->RestoreSurfaceWork(e.work, &why)) {
      engine.log().Warning("Surface coverage of " + part->partProperties.partName +
                           " does not fit (" + why + "); it starts with a fresh overlay");
    }
  }
}

void SurfaceCoverageFile::Delete(Tank& tank) {
  engine::Engine& engine = tank.engine();
  std::string error;
  // A failed removal is only logged; the caller is not told.
  if (!engine::AtomicFile::Remove(Path(engine, tank), &error))
    engine.log().Error("Could not delete: " + error);
}

}  // namespace game
