#include "game/ui/MailEntryTemplate.h"

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/localization/LocalizeNames.h"
#include "game/localization/LocalizedLabel.h"
#include "game/ui/UiElement.h"

namespace game {

namespace {

constexpr engine::Color kPaper{0.93f, 0.92f, 0.88f, 1};
constexpr engine::Color kInk{0.12f, 0.12f, 0.14f, 1};
constexpr engine::Color kAcceptFace{0.30f, 0.62f, 0.32f, 1};
constexpr engine::Color kDeliverFace{0.26f, 0.45f, 0.72f, 1};

engine::Text* Label(engine::GameObject* object, const std::string& text, float fontSize,
                    engine::TextAnchor alignment) {
  auto* label = object->AddComponent<engine::Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->alignment = alignment;
  label->color = kInk;
  // Captions are seen through, so a press on one reaches the button under it.
  label->raycastTarget = false;
  return label;
}

void MakeButton(engine::Engine& e, const char* name, const char* caption, engine::GameObject* entry,
                engine::Vector2 anchor, engine::Vector2 position, engine::Color face) {
  auto* object = UiElement(e, name, entry, anchor, anchor, anchor, position, {200, 64});
  auto* image = object->AddComponent<engine::Image>();
  image->color = face;
  object->AddComponent<engine::Button>()->targetGraphic = image;
  auto* text = e.CreateGameObject("Caption", &object->transform());
  text->AddComponent<engine::RectTransform>()->Stretch();
  engine::Text* label = Label(text, caption, 28, engine::TextAnchor::MiddleCenter);
  label->color = engine::Color::white();
  localized_label::Localize(*label);
}

}  // namespace

engine::GameObject* MailEntryTemplate::operator()(engine::Engine& e) const {
  engine::Engine::DeferAwakeScope scope(e);
  // A strip across the top of the mailbox's list, 300 units high.
  auto* entry = UiElement(e, "Mail", nullptr, {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {-20, 340});

  auto* background = UiElement(e, "Background", entry, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  background->AddComponent<engine::Image>()->color = kPaper;

  auto* header = UiElement(e, "Header", entry, {0, 1}, {1, 1}, {0, 1}, {96, -8}, {-108, 36});
  // Sender and subject are names of the designer data, each a key of the language table.
  engine::Text* headerLabel = Label(header, "", 28, engine::TextAnchor::MiddleLeft);
  localized_label::AddFixer(*headerLabel);
  auto* headerNames = header->AddComponent<LocalizeNames>();
  headerNames->names = {sender, subject};
  // At once: a mail waits in a closed mailbox, and shows the moment the mailbox opens.
  headerNames->Refresh();

  auto* iconObject = UiElement(e, "Icon", entry, {0, 1}, {0, 1}, {0, 1}, {12, -12}, {72, 72});
  auto* iconImage = iconObject->AddComponent<engine::Image>();
  iconImage->color = icon;
  iconImage->raycastTarget = false;

  // Between the title line (top 100) and the buttons (bottom 90).
  auto* details =
      UiElement(e, "Details", entry, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -5}, {-24, -190});
  // The order's text is a rich label: a designer may mark words in it, and it follows the
  // language table (and its right-to-left fixer) like every other text.
  auto* detailsLabel = details->AddComponent<engine::TextMeshPro>();
  detailsLabel->fontSize = 30;
  detailsLabel->alignment = engine::TextAnchor::UpperLeft;
  detailsLabel->color = kInk;
  detailsLabel->raycastTarget = false;
  localized_label::Localize(*detailsLabel);

  MakeButton(e, "Accept", "Accept", entry, {0, 0}, {12, 12}, kAcceptFace);
  MakeButton(e, "Deliver", "Deliver", entry, {1, 0}, {-12, 12}, kDeliverFace);

  auto* title = UiElement(e, "Title", entry, {0, 1}, {1, 1}, {0, 1}, {96, -46}, {-108, 44});
  auto* name = e.CreateGameObject("TankName", &title->transform());
  name->AddComponent<engine::RectTransform>()->Stretch();
  engine::Text* nameLabel = Label(name, "", 36, engine::TextAnchor::MiddleLeft);
  nameLabel->bold = true;
  localized_label::Localize(*nameLabel);

  // Between the two buttons: what the order pays.
  auto* pay = UiElement(e, "Reward", entry, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 12}, {420, 64});
  engine::Text* payLabel = Label(pay, reward >= 0 ? "Reward: " + std::to_string(reward) : "", 34,
                                 engine::TextAnchor::MiddleCenter);
  // "Reward: " and the amount is a row with a placeholder for the amount.
  if (reward >= 0) localized_label::Localize(*payLabel);
  payLabel->bold = true;
  payLabel->color = {0.1f, 0.4f, 0.14f, 1};
  return entry;
}

}  // namespace game
