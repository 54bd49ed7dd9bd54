/*
 * Turns the touches, mouse position and scroll wheel of a frame into calls on UI handler
 * interfaces. ProcessInput lays out the grids, then passes each touch by its phase to Began, Moved
 * or Ended, which share one PointerState per finger in pointers_. Each of them hit-tests the
 * canvases from the top, climbs from the hit graphic to the nearest object with a fitting handler,
 * and delivers through Send. While a drop-down list is open it takes new presses, and nothing
 * under it is pressed, dragged or clicked by them.
 */
#include "engine/ui/UIEvents.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

// The nearest object from `start` upwards with an active handler of kind H.
template <class H>
std::pair<GameObject*, H*> FindHandler(GameObject* start) {
  // A null start gives an empty walk and a pair of nulls, so the result of a hit test that found
  // nothing can be passed straight in.
  for (Transform* t = start ? &start->transform() : nullptr; t; t = t->parent()) {
    GameObject& o = t->gameObject();
    if (o.destroyRequested() || !o.activeInHierarchy()) continue;
    for (const auto& c : o.components()) {
      H* h = c->template As<H>();
      if (!h) continue;
      // A disabled handler is passed over and the search goes on, first along the same object and
      // then up its ancestors. Components that are not Behaviours have no such switch and always
      // qualify.
      if (auto* b = c->As<Behaviour>(); b && !b->enabled()) continue;
      return {&o, h};
    }
  }
  return {nullptr, nullptr};
}

bool BlockedByGroup(const Transform& start) {
  for (const Transform* t = &start; t; t = t->parent()) {
    bool stop = false;
    for (const CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>()) {
      if (!g->blocksRaycasts) return true;
      // Only noted here, so that the object's remaining groups are still tested before the climb
      // stops.
      stop = stop || g->ignoreParentGroups;
    }
    if (stop) break;
  }
  return false;
}

// Lists a parent before its children and siblings in their order, which is the drawing order; hit
// testing reads the list backwards. An inactive object cuts off its whole subtree. Testing
// activeSelf is enough, because CanvasesInOrder has already checked the root's ancestors and the
// recursion checks each level below.
void CollectTree(const Transform& t, std::vector<Graphic*>& out) {
  const GameObject& o = t.gameObject();
  if (!o.activeSelf() || o.destroyRequested()) return;
  for (const auto& c : o.components()) {
    if (auto* g = c->As<Graphic>(); g && g->enabled()) out.push_back(g);
  }
  for (const Transform* child : t.children()) CollectTree(*child, out);
}

}  // namespace

UIEvents::UIEvents(Engine& engine) : Subsystem(engine), input_(engine.Get<Input>()) {}

void UIEvents::Register(Canvas* canvas) {
  canvases_.emplace_back(canvas);
}

void UIEvents::Register(GridLayoutGroup* grid) {
  grids_.emplace_back(grid);
}

void UIEvents::Unregister(Canvas* canvas) {
  // Entries whose canvas no longer exists are swept out in the same pass.
  std::erase_if(canvases_, [canvas](const Ref<Canvas>& c) { return !c || c.get() == canvas; });
}

void UIEvents::Unregister(GridLayoutGroup* grid) {
  std::erase_if(grids_, [grid](const Ref<GridLayoutGroup>& g) { return !g || g.get() == grid; });
}

std::vector<Canvas*> UIEvents::CanvasesInOrder() const {
  std::vector<Canvas*> roots;
  for (const Ref<Canvas>& c : canvases_) {
    if (!c || !c->enabled() || c->gameObject().destroyRequested()) continue;
    if (c->gameObject().activeInHierarchy() && c->isRootCanvas()) roots.push_back(c.get());
  }
  // Objects are listed in creation order; stable sort keeps it among equal sorting orders.
  std::stable_sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder < b->sortingOrder;
  });
  return roots;
}

bool UIEvents::HiddenByInnerCanvas(const Graphic& g, const Canvas& root) {
  // Nested canvases that are switched off hide their subtree.
  for (const Transform* t = &g.transform(); t && t != &root.transform(); t = t->parent())
    if (const Canvas* inner = t->gameObject().GetComponent<Canvas>(); inner && !inner->enabled())
      return true;
  return false;
}

template <typename OnHit>
void UIEvents::RaycastFromTop(Vector2 p, OnHit&& onHit) const {
  // Top first: the canvases and each one's graphics in reverse draw order. The point test comes
  // before the walks up the hierarchy, which only the few graphics under the point need: a pointer
  // that moves every frame (a mouse held to look around) asks this each frame.
  const std::vector<Canvas*> canvases = CanvasesInOrder();
  std::vector<Graphic*> tree;
  for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
    tree.clear();
    CollectTree((*c)->transform(), tree);
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
      Graphic* g = *it;
      if (!g->raycastTarget || !g->Raycast(p)) continue;
      if (HiddenByInnerCanvas(*g, **c) || BlockedByGroup(g->transform())) continue;
      // A false answer ends the whole search, including the canvases further down; RaycastTop
      // relies on this to stop at the first hit.
      if (!onHit(g)) return;
    }
  }
}

std::vector<Graphic*> UIEvents::GraphicsInDrawOrder() const {
  std::vector<Graphic*> out;
  for (Canvas* c : CanvasesInOrder()) {
    std::vector<Graphic*> tree;
    CollectTree(c->transform(), tree);
    for (Graphic* g : tree)
      if (!HiddenByInnerCanvas(*g, *c)) out.push_back(g);
  }
  return out;
}

std::vector<Graphic*> UIEvents::RaycastAll(Vector2 p) const {
  std::vector<Graphic*> hits;
  RaycastFromTop(p, [&](Graphic* g) {
    hits.push_back(g);
    return true;
  });
  return hits;
}

GameObject* UIEvents::RaycastTop(Vector2 p) const {
  GameObject* top = nullptr;
  RaycastFromTop(p, [&](Graphic* g) {
    top = &g->gameObject();
    return false;
  });
  return top;
}

Vector2 UIEvents::CentreOf(const RectTransform& rect) {
  return rect.GetScreenRect().center();
}

void UIEvents::Tap(Vector2 p, int fingerId) {
  input_.PointerDown(fingerId, p);
  input_.PointerUp(fingerId, p);
}

bool UIEvents::Tap(const GameObject& element, int fingerId) {
  const RectTransform* rt = element.GetComponent<RectTransform>();
  if (!rt) {
    engine().log().Warning("UI tap: " + element.name() + " has no rect transform");
    return false;
  }
  Tap(CentreOf(*rt), fingerId);
  return true;
}

void UIEvents::Press(Vector2 p, int fingerId) {
  input_.PointerDown(fingerId, p);
}
void UIEvents::Move(Vector2 p, int fingerId) {
  input_.PointerMove(fingerId, p);
}
void UIEvents::Release(Vector2 p, int fingerId) {
  input_.PointerUp(fingerId, p);
}

// The result points into pointers_, so it must not be kept: the entry goes when the finger is
// released or vanishes, or when the scene unloads.
const PointerEventData* UIEvents::pointer(int fingerId) const {
  auto it = pointers_.find(fingerId);
  return it == pointers_.end() ? nullptr : &it->second.data;
}

void UIEvents::OpenDropdown(Dropdown* dropdown) {
  if (openDropdown_ && openDropdown_.get() != dropdown) openDropdown_->Hide();
  openDropdown_ = dropdown;
}

void UIEvents::CloseDropdown(Dropdown* dropdown) {
  // Clears only the caller's own entry, so a late close from a drop-down that has been replaced
  // leaves the newer list open.
  if (openDropdown_.get() == dropdown) openDropdown_.reset();
}

void UIEvents::SceneUnloading() {
  // Pointer state is forgotten without sending up, end-drag or exit events to the objects of the
  // old scene.
  pointers_.clear();
  mouseHover_ = {};
  openDropdown_.reset();
}

void UIEvents::UpdateLayouts() {
  std::vector<GridLayoutGroup*> grids;
  for (const Ref<GridLayoutGroup>& g : grids_)
    if (g && g->isActiveAndEnabled() && !g->gameObject().destroyRequested())
      grids.push_back(g.get());
  // Counts ancestors, so a grid on a root object has depth 0 and is laid out before a grid nested
  // inside it. Grids of equal depth keep their registration order.
  auto depth = [](const GridLayoutGroup* g) {
    int d = 0;
    for (const Transform* t = g->transform().parent(); t; t = t->parent()) ++d;
    return d;
  };
  std::stable_sort(
      grids.begin(), grids.end(),
      [&](const GridLayoutGroup* a, const GridLayoutGroup* b) { return depth(a) < depth(b); });
  for (GridLayoutGroup* g : grids) g->SetLayout();
}

// Calls the first active handler of kind H on this one object and then stops; unlike FindHandler
// it does not climb. A standard exception is logged here, so one failing handler does not keep the
// other pointers from being processed.
template <class H, class F>
void UIEvents::Send(GameObject* target, F&& call) {
  if (!target) return;
  for (const auto& c : target->components()) {
    H* h = c->template As<H>();
    if (!h) continue;
    if (auto* b = c->As<Behaviour>(); b && !b->isActiveAndEnabled()) continue;
    try {
      call(*h);
    } catch (const std::exception& e) {
      engine().log().Error("UI event handler on " + target->name() + " failed: " + e.what());
    }
    return;
  }
}

void UIEvents::Hover(PointerState& p, GameObject* hit) {
  GameObject* now = FindHandler<IPointerEnterHandler>(hit).first;
  // Moving between children of the same handler resolves to the same object, so no exit and enter
  // pair is sent.
  if (p.hovered.get() == now) return;
  if (GameObject* old = p.hovered.get())
    Send<IPointerExitHandler>(old, [&](IPointerExitHandler& h) { h.OnPointerExit(p.data); });
  // Updated between the two calls: the old object has been left before the new one is entered.
  // With no handler under the pointer only the exit is sent.
  p.hovered = now;
  if (now)
    Send<IPointerEnterHandler>(now, [&](IPointerEnterHandler& h) { h.OnPointerEnter(p.data); });
}

void UIEvents::Began(int id, Vector2 position) {
  PointerState& p = pointers_[id];
  // A reused finger id must start without the targets and flags of an earlier press.
  p = PointerState{};
  p.data.pointerId = id;
  p.data.position = p.data.pressPosition = position;

  // An open drop-down list takes the press: a row chooses on release, elsewhere closes it.
  if (openDropdown_) {
    // Storing anything but -2 marks the press as the list's own; Moved and Ended test for that
    // value. Returning here leaves the press, drag and click targets empty.
    p.dropdownItem = openDropdown_->ItemAt(position);
    if (p.dropdownItem < 0) openDropdown_->Hide();
    return;
  }

  GameObject* hit = RaycastTop(position);
  p.data.pointerCurrentRaycast = hit;
  Hover(p, hit);
  // The nearest down handler gets the press. Without one the click handler is recorded instead, so
  // that Ended can still match it on release.
  auto [downObject, down] = FindHandler<IPointerDownHandler>(hit);
  GameObject* clickObject = FindHandler<IPointerClickHandler>(hit).first;
  p.data.eligibleForClick = true;
  if (downObject) {
    p.data.pointerPress = downObject;
    Send<IPointerDownHandler>(downObject, [&](IPointerDownHandler& h) { h.OnPointerDown(p.data); });
  } else {
    p.data.pointerPress = clickObject;
  }
  // Only remembered for now; the object hears nothing until Moved decides that a drag has begun.
  p.data.pointerDrag = FindHandler<IDragHandler>(hit).first;
}

void UIEvents::Moved(PointerState& p, Vector2 position) {
  // The delta needs the previous position, so it is taken before the position is overwritten.
  p.data.delta = position - p.data.position;
  p.data.position = position;
  if (p.dropdownItem != -2) return;
  GameObject* hit = RaycastTop(position);
  p.data.pointerCurrentRaycast = hit;
  Hover(p, hit);

  GameObject* drag = p.data.pointerDrag.get();
  if (!drag) return;
  if (!p.data.dragging) {
    // Send returns nothing, so the answer comes back through this variable; if no handler is
    // reached, the threshold applies. At the default of 10 pixels a move of (6, 7), about 9.2
    // long, still waits, while (6, 8), exactly 10, starts the drag. Slider answers false and drags
    // from the first movement.
    bool threshold = true;
    Send<IDragHandler>(drag, [&](IDragHandler& h) { threshold = h.useDragThreshold(); });
    float moved = (position - p.data.pressPosition).magnitude();
    if (threshold && moved < dragThreshold) return;
    p.data.dragging = true;
    Send<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(p.data); });
    // Dragging something else than what was pressed (a list under a button) ends the press.
    if (GameObject* press = p.data.pointerPress.get(); press && press != drag) {
      Send<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p.data); });
      // Clearing the target keeps Ended from sending a second pointer-up.
      p.data.pointerPress.reset();
      p.data.eligibleForClick = false;
    }
  }
  Send<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(p.data); });
}

void UIEvents::Ended(int id, Vector2 position, bool canceled) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  PointerState& p = it->second;
  // A release at a new place counts as a last movement first, so the final drag step is delivered
  // and may itself start the drag.
  if (!(position == p.data.position)) Moved(p, position);

  if (p.dropdownItem != -2) {
    int item = openDropdown_ ? openDropdown_->ItemAt(position) : -1;
    // A row is chosen only if press and release fall on the same one. A cancelled touch or a
    // release on another row leaves the list as it is.
    if (!canceled && openDropdown_ && item >= 0 && item == p.dropdownItem) {
      // The local reference keeps the drop-down at hand for setValue even if hiding it clears
      // openDropdown_.
      Ref<Dropdown> d = openDropdown_;
      d->Hide();
      d->setValue(item);
    }
    pointers_.erase(it);
    return;
  }

  GameObject* hit = RaycastTop(position);
  p.data.pointerCurrentRaycast = hit;
  GameObject* press = p.data.pointerPress.get();
  // The pressed object gets its pointer-up wherever the finger ends, even on a cancelled touch,
  // and before any click or end of drag.
  if (press) Send<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p.data); });
  GameObject* clickHere = FindHandler<IPointerClickHandler>(hit).first;
  // Dragging the pressed object itself does not spoil the click; only a drag that went to another
  // object clears eligibleForClick.
  if (!canceled && press && p.data.eligibleForClick && clickHere == press)
    Send<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(p.data); });
  if (GameObject* drag = p.data.pointerDrag.get(); drag && p.data.dragging)
    Send<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(p.data); });
  // A finger leaves the screen: whatever it hovered is left. (The desktop mouse keeps hovering.)
  if (GameObject* old = p.hovered.get(); old && id != Input::kMouseFinger)
    Send<IPointerExitHandler>(old, [&](IPointerExitHandler& h) { h.OnPointerExit(p.data); });
  pointers_.erase(it);
}

void UIEvents::Scroll(Vector2 position, Vector2 delta) {
  GameObject* hit = RaycastTop(position);
  auto [target, handler] = FindHandler<IScrollHandler>(hit);
  if (!target) return;
  // Fresh event data keeps scrolling from disturbing a press that is in progress.
  PointerEventData data;
  data.pointerId = Input::kMouseFinger;
  data.position = position;
  data.scrollDelta = delta;
  data.pointerCurrentRaycast = hit;
  Send<IScrollHandler>(target, [&](IScrollHandler& h) { h.OnScroll(data); });
}

void UIEvents::ProcessInput() {
  // Runs before any hit test, so that the touches are tested against rectangles already laid out
  // for this frame.
  UpdateLayouts();
  for (const Touch& t : input_.touches()) {
    switch (t.phase) {
      case TouchPhase::Began:
        Began(t.fingerId, t.startPosition);
        // A finger that landed and moved within one frame is pressed where it landed, then moved,
        // so the drag distance counts from the true start.
        if (!(t.position == t.startPosition)) Moved(pointers_[t.fingerId], t.position);
        break;
      case TouchPhase::Moved:
        if (auto it = pointers_.find(t.fingerId); it != pointers_.end())
          Moved(it->second, t.position);
        break;
      case TouchPhase::Stationary:
        break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled:
        Ended(t.fingerId, t.position, t.phase == TouchPhase::Canceled);
        break;
    }
  }
  // Fingers that vanished without an end (a scene load cleared Input's view) are dropped.
  std::erase_if(pointers_, [&](const auto& kv) { return !input_.FindTouch(kv.first); });

  // Hovering without a button held has no touch behind it, so its state lives in mouseHover_ and
  // persists from frame to frame.
  if (input_.mousePresent() && !input_.FindTouch(Input::kMouseFinger)) {
    mouseHover_.data.pointerId = Input::kMouseFinger;
    mouseHover_.data.position = input_.mousePosition();
    // An open list passes null, which makes whatever was hovered receive its exit.
    Hover(mouseHover_, openDropdown_ ? nullptr : RaycastTop(input_.mousePosition()));
  }
  Vector2 scroll = input_.mouseScrollDelta();
  if (scroll.x != 0 || scroll.y != 0) Scroll(input_.mousePosition(), scroll);
}

}  // namespace engine
