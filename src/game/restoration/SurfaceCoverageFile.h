#pragma once

#include <string>

namespace engine {
class Engine;
}

namespace game {

class Tank;

// The surface work of a tank's parts, kept beside the tank's progress file so that a part sanded
// or painted in part is found as it was left after a return to the menu, a restart or a crash
// after the last save: one file per tank, "<tankName>_SurfaceCoverage.bin" in the data folder,
// written at the same moments as the progress file (Tank::SaveData) and deleted with it on
// delivery. Only parts busy with their sanding or painting and whose mask was worked out are in
// it (a part whose rust came off in the 2 s before its sanding completes is kept as sanded); the
// progress file stays as it is, byte for byte.
//
// Writes are crash-safe and keep the version they replace as "<file>.bak"; a file that does not
// load is moved aside as "<file>.damaged-<UTC time>" and its backup is read in its place (see
// engine::SaveFileLoader). A part whose saved work is missing, damaged or does not fit its mask or
// restored task starts with a fresh overlay, with a log line that says why.
//
// Layout (little endian): "TWSC", version (u32, 1), entry count (u32), per entry the part's index
// in the tank's list (u32), its partID (i32), its task index when saved (i32), the length of its
// work (u32) and the work (PaintableTexture::SaveWork); then a CRC-32 of all bytes before it.
class SurfaceCoverageFile {
 public:
  SurfaceCoverageFile() = delete;

  static std::string FileName(const Tank& tank);
  static std::string Path(engine::Engine& engine, const Tank& tank);

  // Writes the work of the tank's busy surface parts. No file is made for a tank none of whose
  // parts were worked on; an existing one is replaced (emptied) then. False with an error line
  // when the file cannot be written (the previous one is kept).
  static bool Save(Tank& tank);
  // Puts saved work back onto the parts; run after the tank's progress has been loaded into
  // them, before they are initialised.
  static void Load(Tank& tank);
  // Deletes the file and its backup.
  static void Delete(Tank& tank);
};

}  // namespace game
