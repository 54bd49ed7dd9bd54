/*
 * Answers what a pointer would hit by asking the UI's own raycast. ReachableButton filters the
 * engine's objects by handler, argument and state, then takes the object's centre from
 * ScreenCentre and lets TopmostAt confirm that nothing covers it. OnTheView uses the same raycast
 * for points meant for the view.
 */
#include "app/lib/ScreenButtons.h"

#include "content/HandlerBinding.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvents.h"
#include "platform/controls/TouchPad.h"

namespace app {

engine::Vector2 ScreenCentre(const engine::GameObject& element) {
  if (auto* rect = element.GetComponent<engine::RectTransform>())
    return engine::UIEvents::CentreOf(*rect);
  engine::Vector3 p = element.transform().position();
  return {p.x, p.y};
}

bool TopmostAt(engine::Engine& engine, const engine::GameObject& element, engine::Vector2 point) {
  engine::GameObject* top = engine.Get<engine::UIEvents>().RaycastTop(point);
  // The raycast may return a child, such as a label on a button, so children count as the element
  // itself.
  return top && (top == &element || top->transform().IsChildOf(element.transform()));
}

bool OnTheView(engine::Engine& engine, engine::Vector2 point) {
  bool workshop = false;
  for (auto* pad : engine.FindObjectsOfType<platform::controls::TouchPad>())
    workshop |= pad->isActiveAndEnabled();
  if (!workshop) return false;
  engine::GameObject* top = engine.Get<engine::UIEvents>().RaycastTop(point);
  for (engine::Transform* t = top ? &top->transform() : nullptr; t; t = t->parent())
    if (t->gameObject().GetComponent<platform::controls::TouchPad>()) return true;
  // Reached with a hit only when neither it nor an ancestor has a look pad: another element then
  // takes the touch.
  return top == nullptr;
}

engine::GameObject* ReachableButton(engine::Engine& engine, std::string_view handler,
                                    std::string_view argument) {
  for (const auto& o : engine.objects()) {
    if (!o->activeInHierarchy()) continue;
    auto* binding = o->GetComponent<content::HandlerBinding>();
    if (!binding) continue;
    if (binding->handler != handler && binding->downHandler != handler &&
        binding->upHandler != handler)
      continue;
    if (!argument.empty() && binding->argument != argument) continue;
    auto* button = o->GetComponent<engine::Button>();
    if (!button || !button->IsInteractable()) continue;
    // A covered match does not end the search; a later object with the same handler may be
    // reachable.
    if (TopmostAt(engine, *o, ScreenCentre(*o))) return o.get();
  }
  return nullptr;
}

}  // namespace app
