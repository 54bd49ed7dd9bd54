/*
 * Builders that stack on one another to make the screen-space interface. Rect and Fill create an
 * object and place it, either at a fixed size or stretched over its parent; panels, labels and
 * buttons add their graphic to one of these and return the component, so the caller can go on
 * adjusting it. Text that contains a letter is handed to the localizer once its words are set,
 * while numbers and empty strings are left alone.
 */
#include "content/UiKit.h"

#include <algorithm>
#include <cmath>

#include "content/HandlerBinding.h"

#include "engine/core/Engine.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/localization/LocalizedLabel.h"

namespace content::ui {

// With no parent the canvas is a root object. On a 2560 x 1080 screen the layout keeps its scale
// of 1 and the 640 spare units widen the canvas, so edge-anchored items move outwards while
// centred ones stay in the middle.
engine::GameObject* Canvas(engine::Engine& e, const std::string& name, int sortingOrder,
                           engine::Transform* parent) {
  auto* o = e.CreateGameObject(name, parent);
  auto* canvas = o->AddComponent<engine::Canvas>();
  canvas->referenceResolution = {1920, 1080};
  // The whole 1920 x 1080 layout stays on screen at every aspect ratio, from 4:3 tablets to
  // 21:9 phones and portrait windows; the spare room goes to the long side.
  canvas->screenMatchMode = engine::Canvas::ScreenMatchMode::Expand;
  canvas->sortingOrder = sortingOrder;
  o->AddComponent<engine::RectTransform>()->Stretch();
  return o;
}

// The one anchor serves as minimum, maximum and pivot, so the size is fixed and does not follow
// the parent. With anchor {1, 0.5} and position {-16, 0} the right edge sits 16 inside the
// parent's right edge, vertically centred.
engine::GameObject* Rect(engine::Engine& e, const std::string& name, engine::GameObject* parent,
                         engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size) {
  auto* o = e.CreateGameObject(name, &parent->transform());
  o->AddComponent<engine::RectTransform>()->Set(anchor, anchor, anchor, position, size);
  return o;
}

engine::GameObject* Fill(engine::Engine& e, const std::string& name, engine::GameObject* parent) {
  auto* o = e.CreateGameObject(name, &parent->transform());
  o->AddComponent<engine::RectTransform>()->Stretch();
  return o;
}

engine::Image* Panel(engine::Engine& e, const std::string& name, engine::GameObject* parent,
                     engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                     engine::Color color) {
  auto* image = Rect(e, name, parent, anchor, position, size)->AddComponent<engine::Image>();
  image->color = color;
  return image;
}

engine::Image* ModalPanel(engine::Engine& e, const std::string& name, engine::GameObject* parent,
                          engine::Vector2 position, engine::Vector2 size, engine::Color color) {
  // The face is a child of the backdrop, so hiding the backdrop hides the whole dialog, and the
  // face is drawn over the dimming.
  engine::GameObject* backdrop = Fill(e, name, parent);
  backdrop->AddComponent<engine::Image>()->color = kBackdrop;
  return Panel(e, name + " Face", backdrop, {0.5f, 0.5f}, position, size, color);
}

// Takes the face that ModalPanel returned and gives back its backdrop, the object to show and
// hide. It relies on the face still being a direct child of that backdrop.
engine::GameObject& ModalRoot(engine::Image& face) {
  return face.transform().parent()->gameObject();
}

namespace {

std::shared_ptr<engine::Sprite> CoinSprite() {
  constexpr int n = 48;
  auto t = engine::Texture2D::Create(n, n, "Coin", {0, 0, 0, 0});
  auto px = t->EditPixels();
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Measured from pixel centres: columns 23 and 24 give -0.5 and 0.5, which keeps the disc
      // symmetrical. The distance is then a fraction of the radius of 24, so the face ends at
      // about 17.3 pixels, the light ring at 20.2 and the dark rim at 23. A corner comes to about
      // 1.38, matches no band and stays transparent.
      const float dx = static_cast<float>(x) - n / 2.0f + 0.5f;
      const float dy = static_cast<float>(y) - n / 2.0f + 0.5f;
      const float d = std::sqrt(dx * dx + dy * dy) / (n / 2.0f);
      engine::Color32& p = px[static_cast<std::size_t>(y * n + x)];
      if (d < 0.72f)
        p = {242, 190, 48, 255};
      else if (d < 0.84f)
        p = {255, 222, 120, 255};
      else if (d < 0.96f)
        p = {168, 118, 20, 255};
    }
  t->Apply();
  return engine::Sprite::Create(t, "Coin");
}

}  // namespace

engine::Text* CashPlate(engine::Engine& e, engine::GameObject* parent, engine::Vector2 anchor,
                        engine::Vector2 position, engine::Vector2 size, float fontSize) {
  auto* plate = Panel(e, "Cash Plate", parent, anchor, position, size);
  const float coin = size.y * 0.7f;
  auto* icon = Panel(e, "Coin", &plate->gameObject(), {0, 0.5f}, {size.y * 0.2f, 0}, {coin, coin},
                     engine::Color::white());
  icon->sprite = CoinSprite();
  icon->raycastTarget = false;
  // Where the label may begin, just past the coin. On a 300 x 80 plate the coin is 56 wide and
  // spans 16 to 72, the label starts at 80 and is 204 wide, ending 16 short of the right edge. The
  // plate must be wider than 1.2 times its height for the label to have any width.
  const float left = size.y * 0.3f + coin;
  auto* label = Label(e, "Cash", &plate->gameObject(), {1, 0.5f}, {-size.y * 0.2f, 0},
                      {size.x - left - size.y * 0.2f, size.y * 0.85f}, "0", fontSize);
  label->alignment = engine::TextAnchor::MiddleRight;
  return label;
}

namespace {

// Authored words (not an empty label or a number the game fills in) are keys of the language
// table.
bool IsWording(const std::string& text) {
  // One ASCII letter is enough: "Buy" and "x2" count as wording, "0", "250" and an empty string do
  // not.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

}  // namespace

engine::Text* Label(engine::Engine& e, const std::string& name, engine::GameObject* parent,
                    engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                    const std::string& text, float fontSize, bool centred, bool localized) {
  auto* label = Rect(e, name, parent, anchor, position, size)->AddComponent<engine::Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->color = kText;
  label->alignment = centred ? engine::TextAnchor::MiddleCenter : engine::TextAnchor::MiddleLeft;
  label->raycastTarget = false;
  // Comes after the text is set, because the words themselves are the key to look up.
  if (localized && IsWording(text)) game::localized_label::Localize(*label);
  return label;
}

engine::TextMeshPro* RichLabel(engine::Engine& e, const std::string& name,
                               engine::GameObject* parent, engine::Vector2 anchor,
                               engine::Vector2 position, engine::Vector2 size,
                               const std::string& text, float fontSize) {
  auto* label = Rect(e, name, parent, anchor, position, size)->AddComponent<engine::TextMeshPro>();
  label->text = text;
  label->fontSize = fontSize;
  label->color = kText;
  label->alignment = engine::TextAnchor::UpperLeft;
  label->raycastTarget = false;
  // Markup counts too: "<b>5</b>" has letters in its tags and is therefore localized. Unlike
  // Label, there is no parameter to turn this off.
  if (IsWording(text)) game::localized_label::Localize(*label);
  return label;
}

engine::Button* Button(engine::Engine& e, const std::string& name, engine::GameObject* parent,
                       engine::Vector2 anchor, engine::Vector2 position, engine::Vector2 size,
                       const std::string& caption, const std::string& handler,
                       std::function<void()> onClick, engine::Color color) {
  engine::Image* face = Panel(e, name, parent, anchor, position, size, color);
  auto* button = face->gameObject().AddComponent<engine::Button>();
  button->targetGraphic = face;
  // An empty function is not registered, since calling one throws; the caller can add listeners to
  // the returned button later.
  if (onClick) button->onClick.AddListener(std::move(onClick));
  face->gameObject().AddComponent<HandlerBinding>(handler);
  // No caption means no text child at all, which leaves the face free for other content.
  if (!caption.empty()) {
    auto* text = Fill(e, "Caption", &face->gameObject())->AddComponent<engine::Text>();
    text->text = caption;
    text->fontSize = size.y * 0.42f;
    text->alignment = engine::TextAnchor::MiddleCenter;
    // The caption covers the whole face, so it must let the pointer through to the button beneath.
    text->raycastTarget = false;
    if (IsWording(caption)) game::localized_label::Localize(*text);
  }
  return button;
}

}  // namespace content::ui
