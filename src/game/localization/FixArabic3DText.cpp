/*
 * Replaces the mesh's text with its shaped form in Start and logs the result.
 */
#include "game/localization/FixArabic3DText.h"

#include "engine/core/Engine.h"
#include "engine/ui/TextMesh.h"
#include "platform/text/ArabicFixer.h"

namespace game {

void FixArabic3DText::Start() {
  auto* mesh = GetComponent<engine::TextMesh>();
  if (mesh == nullptr) {
    engine().log().Warning("FixArabic3DText on " + gameObject().name() + " has no 3D text to fix");
    return;
  }
  // The result overwrites its own input, so the unshaped text is gone afterwards.
  mesh->text = platform::ArabicFixer::Fix(mesh->text, showTashkeel, useHinduNumbers);
  engine().log().Info(mesh->text);
}

}  // namespace game
