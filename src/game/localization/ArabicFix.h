#pragma once

#include <string>

#include "engine/core/Behaviour.h"

namespace game {

// Base of the right-to-left fixers that write a label: a label's text passes through FixText so
// that Arabic-style languages are shaped for a left-to-right renderer. The base writes nothing;
// each kind writes its own kind of label.
class ArabicFix : public engine::Behaviour {
 public:
  bool showTashkeel = true;     // keep the diacritic marks
  bool useHinduNumbers = true;  // write digits as Eastern Arabic digits

  // Shapes the label's current text in place, when shaping applies.
  virtual void FixText() {}
  // Writes `_text` into the label, shaped when shaping applies.
  virtual void FixText(const std::string& _text) { (void)_text; }

 protected:
  // Shaping applies while the localization manager has a right-to-left language selected, or
  // always when the fixer is told to ignore the language.
  static bool ShapingApplies(bool ignoreSelectedLanguage);
  std::string Shape(const std::string& text) const;
};

}  // namespace game
