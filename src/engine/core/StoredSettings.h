#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Log;

// Small values by key that survive restarts (integers first of all; floats and texts too).
// Kept in memory; Save() writes them to one JSON file in the data folder. The engine also saves
// on pause and quit.
class StoredSettings {
 public:
  StoredSettings(Log& log, std::string filePath);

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
  // Reads the file. A corrupt file is moved aside (".corrupt") with a warning and the settings
  // start empty; a missing file is simply an empty store.
  void Load();

  const std::string& filePath() const { return filePath_; }
  bool dirty() const { return dirty_; }

 private:
  using Value = std::variant<int, float, std::string>;
  Log& log_;
  std::string filePath_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
};

}  // namespace engine
