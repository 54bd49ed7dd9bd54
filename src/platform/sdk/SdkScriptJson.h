#pragma once

// Template helpers for the script parsers; included by the parser sources only.

#include <nlohmann/json.hpp>
#include <string>

#include "platform/sdk/SdkScript.h"

namespace platform::sdk::script {

// Reads `single` (the outcome of every call) and `list` (outcomes of the first calls, in order)
// from a section object into `out`. Both are optional.
template <class T, class Parse>
bool ParseCallScript(const nlohmann::json& section, const char* single, const char* list,
                     CallScript<T>& out, Parse parse, std::string& error) {
  if (section.contains(single)) {
    if (!parse(section.at(single), out.fallback, error)) {
      error = std::string("'") + single + "': " + error;
      return false;
    }
  }
  if (section.contains(list)) {
    const auto& items = section.at(list);
    if (!items.is_array()) {
      error = std::string("'") + list + "' must be a list";
      return false;
    }
    out.calls.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
      T item{};
      if (!parse(items[i], item, error)) {
        error = std::string("'") + list + "'[" + std::to_string(i) + "]: " + error;
        return false;
      }
      out.calls.push_back(std::move(item));
    }
  }
  return true;
}

}  // namespace platform::sdk::script
