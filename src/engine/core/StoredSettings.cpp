#include "engine/core/StoredSettings.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/io/AtomicFile.h"

namespace engine {

namespace {
constexpr std::size_t kMaxSettingsBytes = 4 * 1024 * 1024;
}

StoredSettings::StoredSettings(Log& log, std::string filePath)
    : log_(log), filePath_(std::move(filePath)) {}

int StoredSettings::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return defaultValue;
}

void StoredSettings::SetInt(std::string_view key, int value) {
  auto it = values_.find(key);
  if (it != values_.end() && it->second == Value{value}) return;
  values_.insert_or_assign(std::string(key), value);
  dirty_ = true;
}

float StoredSettings::GetFloat(std::string_view key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  return defaultValue;
}

void StoredSettings::SetFloat(std::string_view key, float value) {
  values_.insert_or_assign(std::string(key), value);
  dirty_ = true;
}

std::string StoredSettings::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return std::string(defaultValue);
}

void StoredSettings::SetString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
  dirty_ = true;
}

bool StoredSettings::HasKey(std::string_view key) const {
  return values_.contains(key);
}

void StoredSettings::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void StoredSettings::DeleteAll() {
  if (values_.empty()) return;
  values_.clear();
  dirty_ = true;
}

bool StoredSettings::Save() {
  if (!dirty_) return true;
  nlohmann::json ints = nlohmann::json::object(), floats = nlohmann::json::object(),
                 strings = nlohmann::json::object();
  for (const auto& [key, value] : values_) {
    if (auto* i = std::get_if<int>(&value))
      ints[key] = *i;
    else if (auto* f = std::get_if<float>(&value))
      floats[key] = *f;
    else
      strings[key] = std::get<std::string>(value);
  }
  nlohmann::json doc = {{"format", "tankworks-settings"},
                        {"version", 1},
                        {"int", ints},
                        {"float", floats},
                        {"string", strings}};
  std::string error;
  // Invalid UTF-8 in a text value is replaced rather than aborting the whole save.
  std::string text = doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (!AtomicFile::Write(filePath_, text, &error)) {
    log_.Error("Settings not saved: " + error);
    return false;
  }
  dirty_ = false;
  return true;
}

void StoredSettings::Load() {
  values_.clear();
  dirty_ = false;
  if (!AtomicFile::Exists(filePath_)) return;
  std::string error;
  auto text = AtomicFile::Read(filePath_, kMaxSettingsBytes, &error);
  bool ok = text.has_value();
  if (ok) {
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    ok = doc.is_object() && doc.value("format", "") == "tankworks-settings";
    if (ok) {
      auto section = [&](const char* name) {
        auto it = doc.find(name);
        return it != doc.end() && it->is_object() ? *it : nlohmann::json::object();
      };
      const auto ints = section("int"), floats = section("float"), strings = section("string");
      for (const auto& [k, v] : ints.items())
        if (v.is_number_integer()) values_[k] = v.get<int>();
      for (const auto& [k, v] : floats.items())
        if (v.is_number()) values_[k] = v.get<float>();
      for (const auto& [k, v] : strings.items())
        if (v.is_string()) values_[k] = v.get<std::string>();
    } else {
      error = "not a settings file";
    }
  }
  if (!ok) {
    std::string aside = filePath_ + ".corrupt";
    std::rename(filePath_.c_str(), aside.c_str());
    log_.Warning("Settings file " + filePath_ + " unreadable (" + error + "); moved to " + aside +
                 ", starting with defaults");
    values_.clear();
  }
}

}  // namespace engine
