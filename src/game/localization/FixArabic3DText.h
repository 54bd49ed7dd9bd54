#pragma once

#include "engine/core/Behaviour.h"

namespace game {

// Shapes the 3D text mesh on its own scene object once, when it first runs, whatever the
// selected language: 3D texts are authored in their final language.
class FixArabic3DText : public engine::Behaviour {
 public:
  bool showTashkeel = true;
  bool useHinduNumbers = true;

  void Start() override;
};

}  // namespace game
