#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/io/SaveFileLoader.h"

namespace engine {

class Log;

// Small values by key that survive restarts (integers first of all; floats and texts too).
// Kept in memory; Save() writes them to one JSON file in the data folder. The engine also saves
// on pause and quit.
class StoredSettings {
 public:
  using Value = std::variant<int, float, std::string>;
  using Values = std::map<std::string, Value, std::less<>>;

  // What one version of the file yields.
  struct Decoded {
    SaveFileLoader::Verdict verdict = SaveFileLoader::Verdict::kUnusable;
    // Why the file is unusable.
    std::string why;
    Values values;
    // One line per refused entry: which and why.
    std::vector<std::string> refused;
    // The setting keys among them, and the sections refused whole (as indexes of Value).
    std::vector<std::string> refusedKeys;
    std::vector<std::size_t> refusedSections;
  };

  StoredSettings(Log& log, std::string filePath);

  // The file's text for `values`.
  static std::string Encode(const Values& values);
  // What a file's text holds, whatever it is; never throws.
  static Decoded Decode(std::string text);

  int GetInt(std::string_view key, int defaultValue = 0) const;
  void SetInt(std::string_view key, int value);
  float GetFloat(std::string_view key, float defaultValue = 0) const;
  void SetFloat(std::string_view key, float value);
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the file when anything changed since the last save. Returns false (after one error
  // line) when the file cannot be written; the values stay in memory and the next Save retries.
  bool Save();
  // Reads the file, whatever it holds, and never throws. Every value of the right kind loads; each
  // refused one (wrong type, an integer outside 32 bits, a float outside its range, a key or text
  // that is not UTF-8) gets one warning. A file that does not load at all (not the settings
  // format, too large, not a file) or loads only in part is moved aside as damaged, with a
  // warning that says where; the previous version that every save keeps ("<file>.bak") then gives
  // the settings, or the refused ones, and the file is written again at once. A missing file
  // without a backup is simply an empty store.
  void Load();

  const std::string& filePath() const { return filePath_; }
  // The largest settings file that is read.
  static constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;
  bool dirty() const { return dirty_; }

 private:
  Log& log_;
  std::string filePath_;
  Values values_;
  bool dirty_ = false;
};

}  // namespace engine
