/*
 * Keeps a chosen index, mirrors it in the caption and runs the open list. New choices go through
 * Set, which clamps, refreshes and then notifies. Show and Hide keep expanded_ in step with
 * UIEvents, while Update moves highlighted_ apart from value_ until Return commits it.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvents.h"

namespace engine {

bool Dropdown::Set(int v, bool notify) {
  int last = static_cast<int>(options.size()) - 1;
  // std::clamp needs its low bound no higher than its high one, so an empty list, where last is
  // -1, takes 0 instead. With three options, 7 becomes 2.
  v = last < 0 ? 0 : std::clamp(v, 0, last);
  bool changed = v != value_;
  value_ = v;
  RefreshShownValue();
  // Listeners run after the value and caption agree, so they see the finished state.
  if (changed && notify) onValueChanged.Invoke(value_);
  return changed;
}

void Dropdown::setValue(int v) {
  Set(v, true);
}

void Dropdown::SetValueWithoutNotify(int v) {
  Set(v, false);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const auto& t : texts) options.push_back({t, nullptr});
  RefreshShownValue();
}

void Dropdown::ClearOptions() {
  options.clear();
  // Written directly rather than through Set, so listeners hear nothing.
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  // options is public and may have shrunk since value_ was set; an index out of range blanks the
  // caption.
  const OptionData* chosen =
      value_ >= 0 && value_ < static_cast<int>(options.size()) ? &options[value_] : nullptr;
  if (captionText) captionText->text = chosen ? chosen->text : "";
  if (captionImage) {
    captionImage->sprite = chosen ? chosen->image : nullptr;
    captionImage->setEnabled(captionImage->sprite != nullptr);
  }
}

void Dropdown::Show() {
  if (expanded_ || !IsInteractable() || options.empty()) return;
  expanded_ = true;
  highlighted_ = value_;
  engine().Get<UIEvents>().OpenDropdown(this);
}

void Dropdown::Hide() {
  if (!expanded_) return;
  // Cleared first, so a nested Hide() would return at once.
  expanded_ = false;
  engine().Get<UIEvents>().CloseDropdown(this);
}

Rect Dropdown::ItemScreenRect(int index) const {
  const RectTransform* rt = GetComponent<RectTransform>();
  if (!rt) return {};
  Rect r = rt->GetScreenRect();
  float h = itemHeight > 0 ? itemHeight * rt->screenScale().y : r.height;
  // Rows go down from the control's lower edge: r.y 100 and h 20 put row 0 at 80 and row 1 at 60.
  return {r.x, r.y - h * static_cast<float>(index + 1), r.width, h};
}

int Dropdown::ItemAt(Vector2 p) const {
  for (int i = 0; i < static_cast<int>(options.size()); ++i)
    if (ItemScreenRect(i).Contains(p)) return i;
  return -1;
}

void Dropdown::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) Show();
}

void Dropdown::Update() {
  if (!expanded_) return;
  const auto& keys = engine().Get<Input>();
  const int last = static_cast<int>(options.size()) - 1;
  if (keys.GetKeyDown(KeyCode::UpArrow)) highlighted_ = std::max(highlighted_ - 1, 0);
  if (keys.GetKeyDown(KeyCode::DownArrow)) highlighted_ = std::min(highlighted_ + 1, last);
  if (keys.GetKeyDown(KeyCode::Return)) {
    const int chosen = highlighted_;
    // Closing before setValue notifies means a listener that calls Show() keeps its reopened list.
    Hide();
    setValue(chosen);
  } else if (keys.GetKeyDown(KeyCode::Escape)) {
    Hide();
  }
}

void Dropdown::OnDisable() {
  Selectable::OnDisable();
  Hide();
}

}  // namespace engine
