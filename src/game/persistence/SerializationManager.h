#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/io/SaveFileLoader.h"
#include "nrbf/BinaryFormatter.h"

namespace engine {
class Engine;
}

namespace game {

// The file store of the game: one value per named file, as an MS-NRBF object stream, at
// persistentDataPath() + name + ".meta" (a text join; the engine's path ends with '/').
//
// Storable values: a stored record (see nrbf/StoredFields.h), a std::vector of one (a list), or a
// std::string (a text alone is the stream's root string record). Recorded names, all in the
// library "Tankworks": records under their kStoredName ("Tankworks.PlayerData",
// "Tankworks.SaveableTankProperties"), "Tankworks.Vector3", "Tankworks.Quaternion", and lists as
// "Tankworks.List`1[[<element name>]]" with the members _items, _size and _version.
//
// Saves are crash-safe: the stream goes to a temporary file beside the target, is flushed and
// renamed over it, so a crash or a full disk keeps the previous save; the version it replaces is
// kept beside it as "<file>.meta.bak". A file that exists but does not load (unreadable, foreign,
// damaged, of another type, not a file at all) logs "Failed to load Data", is moved aside as
// "<file>.meta.damaged-<UTC time>" and the backup is loaded in its place when it loads; the
// warning line says where the file went and what the game starts from.
class SerializationManager {
 public:
  SerializationManager() = delete;

  static constexpr std::string_view kLibraryName = "Tankworks";
  static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

  // Logs "Saved Files Path: " + the path, then replaces the file. False (with an error line) when
  // the value cannot be encoded or the file cannot be written; the previous file is kept then.
  template <class T>
  static bool Save(engine::Engine& engine, const T& saveData, const std::string& _fileName) {
    nrbf::BinaryFormatter formatter = GetBinaryFormatter();
    std::string path = FilePath(engine, _fileName);
    LogSavePath(engine, path);
    // A saved version this run never loaded (a fresh language table replaces the kept one) is
    // checked first: a damaged one goes aside instead of into the backup.
    ReportSetAside(engine, engine::SaveFileLoader::SetAsideIfDamaged(
                               path, kMaxFileBytes, [&](std::string bytes, std::string* why) {
                                 const bool ok = formatter.Deserialize<T>(std::move(bytes), why) ||
                                                 why->empty();
                                 return ok ? engine::SaveFileLoader::Verdict::kUsable
                                           : engine::SaveFileLoader::Verdict::kUnusable;
                               }));
    std::string error;
    std::optional<std::string> bytes = formatter.Serialize(saveData, &error);
    return WriteStream(engine, path, bytes, error);
  }

  // The saved value of type T, or nothing: silently when no file exists (or its root is null);
  // from the backup, with a warning, when the file is damaged or missing and the backup loads.
  template <class T>
  static std::optional<T> Load(engine::Engine& engine, const std::string& _fileName) {
    std::string path = FilePath(engine, _fileName);
    nrbf::BinaryFormatter formatter = GetBinaryFormatter();
    std::optional<T> value;
    auto decode = [&](std::string bytes, std::string* why) {
      value = formatter.Deserialize<T>(std::move(bytes), why);
      // A null root is a stream that holds nothing; only a refusal says why.
      return value || why->empty() ? engine::SaveFileLoader::Verdict::kUsable
                                   : engine::SaveFileLoader::Verdict::kUnusable;
    };
    ReportLoad(engine, engine::SaveFileLoader::Load(path, kMaxFileBytes, decode));
    return value;
  }

  static void DeleteFile(engine::Engine& engine, const std::string& _fileName);
  static bool IsFileSaved(engine::Engine& engine, const std::string& _fileName);
  // A formatter that maps engine::Vector3 and engine::Quaternion through their surrogates.
  static nrbf::BinaryFormatter GetBinaryFormatter();
  static std::string FilePath(engine::Engine& engine, const std::string& _fileName);

 private:
  static void LogSavePath(engine::Engine& engine, const std::string& path);
  static bool WriteStream(engine::Engine& engine, const std::string& path,
                          const std::optional<std::string>& bytes, const std::string& error);
  static void ReportLoad(engine::Engine& engine, const engine::SaveFileLoader::Result& result);
  static void ReportSetAside(engine::Engine& engine, const std::string& report);
};

}  // namespace game
