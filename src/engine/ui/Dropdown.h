#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Rect.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Event.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace engine {

// A list of options with one chosen. A click opens the list below the control; a click on an
// option chooses it, a click anywhere else closes the list (and does nothing else). While the
// list is open the keys work it too: the up and down arrows move the lit row, Return chooses it
// and Escape closes the list. The caption label shows the chosen option's text.
class Dropdown : public Selectable, public IPointerClickHandler {
 public:
  struct OptionData {
    std::string text;
    std::shared_ptr<Sprite> image;
  };

  std::vector<OptionData> options;
  Ref<TextLabel> captionText;
  Ref<Image> captionImage;
  // Height of one row of the open list in canvas units; 0 uses the control's own height.
  float itemHeight = 0;
  Event<int> onValueChanged;

  int value() const { return value_; }
  // Clamped to the options; listeners hear only real changes. The caption is refreshed.
  void setValue(int v);
  void SetValueWithoutNotify(int v);
  void AddOptions(const std::vector<std::string>& texts);
  void ClearOptions();
  void RefreshShownValue();

  bool isExpanded() const { return expanded_; }
  // The row lit in the open list: the chosen one when it opens, then where the arrows move it.
  int highlighted() const { return highlighted_; }
  void Show();
  void Hide();
  // Screen rectangle of row `index` of the open list (rows run downwards from the control).
  Rect ItemScreenRect(int index) const;
  // The row under a screen point, -1 for none.
  int ItemAt(Vector2 screenPoint) const;

  void OnPointerClick(PointerEventData& data) override;
  void OnDisable() override;
  void Start() override { RefreshShownValue(); }
  void Update() override;

 private:
  bool Set(int v, bool notify);
  int value_ = 0;
  bool expanded_ = false;
  int highlighted_ = 0;
};

}  // namespace engine
