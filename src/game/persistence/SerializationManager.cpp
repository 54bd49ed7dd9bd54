/*
 * Supplies the untyped half of the file store: the templates in the header encode and decode, and
 * these functions set up the formatter, build paths, write the bytes and log what happened. Save
 * and Load both go through GetBinaryFormatter and FilePath, so what one writes the other looks for
 * under the same names and in the same place. Failures end as log lines and return values.
 */
#include "game/persistence/SerializationManager.h"

#include <memory>
#include <typeindex>

#include "engine/core/Engine.h"
#include "engine/io/AtomicFile.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "game/persistence/QuaternionSurrogate.h"
#include "game/persistence/Vector3Surrogate.h"

namespace game {

// Each call builds a new formatter with its own selector. The type and library names registered
// here are part of the file format: changing one affects saves already on disk.
nrbf::BinaryFormatter SerializationManager::GetBinaryFormatter() {
  nrbf::BinaryFormatter formatter{std::string(kLibraryName)};
  auto selector = std::make_shared<nrbf::SurrogateSelector>();
  selector->AddSurrogate<engine::Vector3>(
      {std::string(Vector3Surrogate::kTypeName), std::string(kLibraryName)},
      std::make_shared<Vector3Surrogate>());
  selector->AddSurrogate<engine::Quaternion>(
      {std::string(QuaternionSurrogate::kTypeName), std::string(kLibraryName)},
      std::make_shared<QuaternionSurrogate>());
  formatter.SetSurrogateSelector(std::move(selector));
  return formatter;
}

std::string SerializationManager::FilePath(engine::Engine& engine, const std::string& _fileName) {
  // No separator is added, so the data path must bring its own; "Player" becomes the path followed
  // by "Player.meta".
  return engine.persistentDataPath() + _fileName + ".meta";
}

bool SerializationManager::IsFileSaved(engine::Engine& engine, const std::string& _fileName) {
  return engine::AtomicFile::Exists(FilePath(engine, _fileName));
}

void SerializationManager::DeleteFile(engine::Engine& engine, const std::string& _fileName) {
  std::string path = FilePath(engine, _fileName);
  std::string error;
  if (!engine::AtomicFile::Remove(path, &error)) engine.log().Error("Could not delete: " + error);
}

void SerializationManager::LogSavePath(engine::Engine& engine, const std::string& path) {
  engine.log().Info("Saved Files Path: " + path);
}

bool SerializationManager::WriteStream(engine::Engine& engine, const std::string& path,
                                       const std::optional<std::string>& bytes,
                                       const std::string& error) {
  // Starts with the encoder's reason, because without `bytes` the write is skipped and nothing
  // else would fill it.
  std::string why = error;
  engine::AtomicFile::WriteOptions options;
  options.keepPrevious = true;
  if (bytes && engine::AtomicFile::Write(path, *bytes, &why, options)) return true;
  // The earlier version is untouched by a failed write, but only while there is one.
  const char* kept = engine::AtomicFile::Exists(path) ? " (the previous save is kept)"
                                                      : " (there is no earlier save of it)";
  engine.log().Error("Failed to save " + path + kept + ": " + why);
  return false;
}

void SerializationManager::ReportLoad(engine::Engine& engine,
                                      const engine::SaveFileLoader::Result& result) {
  // An empty report means there is nothing to tell, as on a first start without a file.
  if (result.report.empty()) return;
  // A load rescued by the backup logs the warning alone; with a report and any other source the
  // error line comes first.
  if (result.source != engine::SaveFileLoader::Source::kBackup) {
    engine.log().Error("Failed to load Data");
  }
  engine.log().Warning(result.report);
}

// Only a warning, since Save goes on to write the new value whether or not a damaged file was
// moved away.
void SerializationManager::ReportSetAside(engine::Engine& engine, const std::string& report) {
  if (!report.empty()) engine.log().Warning(report);
}

}  // namespace game
