#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"

namespace game {

// Makes the label on its scene object show a row of names from the designer data (a mail's
// sender and subject), each in the current language (each name is its own key of the language
// table), joined by `separator`, and show them again on every language refresh. The whole line
// goes through the object's right-to-left fixer when it has one, so an Arabic sender reads
// first, from the right.
class LocalizeNames : public engine::Behaviour {
 public:
  std::vector<std::string> names;
  std::string separator = " - ";
  std::int64_t callbackCounter = 0;

  void Start() override;
  void OnDestroy() override;

  // Writes the names in the current language into the label.
  void Refresh();
};

}  // namespace game
