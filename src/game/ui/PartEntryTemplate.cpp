/*
 * Builds the object tree of one storage card in code: a name box, a picture and a repair button
 * that carries a progress fill and a price. Creation order matters, since the controller finds the
 * children by index. Apart from the button's face, the images and labels let presses through, so
 * the card reacts to a press on the button alone.
 */
#include "game/ui/PartEntryTemplate.h"

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/localization/FixArabicLegacyText.h"
#include "game/ui/UiElement.h"

namespace game {

namespace {

constexpr engine::Color kCard{0.20f, 0.22f, 0.24f, 1};
constexpr engine::Color kFace{0.85f, 0.55f, 0.15f, 1};
constexpr engine::Color kFillColour{0.35f, 0.75f, 0.35f, 1};

engine::Text* Label(engine::GameObject* object, float fontSize) {
  auto* label = object->AddComponent<engine::Text>();
  label->fontSize = fontSize;
  label->alignment = engine::TextAnchor::MiddleCenter;
  label->color = engine::Color::white();
  // Seen through, so presses reach the repair button or nothing.
  label->raycastTarget = false;
  return label;
}

}  // namespace

engine::GameObject* PartEntryTemplate::operator()(engine::Engine& e) const {
  engine::Engine::DeferAwakeScope scope(e);
  auto* entry = UiElement(e, "PartEntry", nullptr, {0, 1}, {0, 1}, {0, 1}, {}, {200, 200});
  auto* card = entry->AddComponent<engine::Image>();
  card->color = kCard;
  card->raycastTarget = false;

  auto* nameBox = UiElement(e, "NameBox", entry, {0, 1}, {1, 1}, {0.5f, 1}, {}, {0, 44});
  auto* name = e.CreateGameObject("Name", &nameBox->transform());
  name->AddComponent<engine::RectTransform>()->Stretch();
  Label(name, 30);

  // Between the name box (top 44) and the button (bottom 58).
  auto* picture = UiElement(e, "Picture", entry, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 7}, {-16, -102});
  // The entry is 200 high, so the picture is 200 - 102 = 98 high and, raised by 7, spans 58 to
  // 156.
  picture->AddComponent<engine::Image>()->raycastTarget = false;

  auto* button = UiElement(e, "Repair", entry, {0, 0}, {1, 0}, {0.5f, 0}, {0, 4}, {-16, 52});
  auto* face = button->AddComponent<engine::Image>();
  face->color = kFace;
  button->AddComponent<engine::Button>()->targetGraphic = face;

  // Made before the price, so that it takes index 0 under the button and the price index 1.
  auto* fillObject = e.CreateGameObject("Fill", &button->transform());
  fillObject->AddComponent<engine::RectTransform>()->Stretch();
  auto* fill = fillObject->AddComponent<engine::Image>();
  fill->color = kFillColour;
  fill->type = engine::Image::Type::Filled;
  fill->fillMethod = engine::Image::FillMethod::Horizontal;
  // An idle card shows no progress; the controller raises the amount while a repair runs.
  fill->setFillAmount(0);
  fill->raycastTarget = false;

  auto* price = e.CreateGameObject("Price", &button->transform());
  price->AddComponent<engine::RectTransform>()->Stretch();
  Label(price, 32);
  // The game writes the price itself and, while the part is repaired, the localized "Reparing"
  // through this fixer.
  price->AddComponent<FixArabicLegacyText>();
  return entry;
}

}  // namespace game
