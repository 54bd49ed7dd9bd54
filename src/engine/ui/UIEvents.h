#pragma once

#include <map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Subsystem.h"
#include "engine/math/Vector2.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

class Canvas;
class Dropdown;
class GameObject;
class Graphic;
class GridLayoutGroup;
class Input;
class RectTransform;

// The UI event system, reached through engine.Get<UIEvents>() (a Canvas creates it). At frame
// step 5, after Input, it turns each finger's press, movement and release into pointer events:
//
// - hit testing: the element under a point is the topmost active, enabled graphic with
//   `raycastTarget` set whose rectangle (clipped by RectMask2Ds) contains the point and that no
//   CanvasGroup hides from raycasts. Canvases are ordered by sorting order (then creation);
//   within a canvas later siblings, and children, lie on top of earlier ones.
// - a press goes to the nearest handler of the hit element (the element or an ancestor), and so
//   do drags (after `dragThreshold` pixels) and the release; a click follows when the release
//   finds the same click handler under the finger. Starting to drag something other than the
//   pressed element cancels the click (lists of buttons scroll without pressing them).
//
// Fingers, the mouse and tests take the same path: Tap() feeds Input like a finger does.
class UIEvents : public Subsystem {
 public:
  explicit UIEvents(Engine& engine);

  // Pixels a finger must travel before a drag starts.
  float dragThreshold = 10;

  // --- hit testing ---
  // The element under the point, or null.
  GameObject* RaycastTop(Vector2 screenPoint) const;
  // Every raycast target under the point, topmost first.
  std::vector<Graphic*> RaycastAll(Vector2 screenPoint) const;
  // Active, enabled graphics on enabled canvases in drawing order (back to front); for a front
  // end.
  std::vector<Graphic*> GraphicsInDrawOrder() const;
  // Root canvases in drawing order.
  std::vector<Canvas*> CanvasesInOrder() const;

  // --- driving the pointer (tests, scenario runner) ---
  // A press and release at the point, fed to Input as finger `fingerId`: the press is handled in
  // the next frame and the release (with its click) in the frame after.
  void Tap(Vector2 screenPoint, int fingerId = 0);
  // Taps the centre of an element's rectangle; false (nothing fed) without a RectTransform.
  bool Tap(const GameObject& element, int fingerId = 0);
  void Press(Vector2 screenPoint, int fingerId = 0);
  void Move(Vector2 screenPoint, int fingerId = 0);
  void Release(Vector2 screenPoint, int fingerId = 0);
  static Vector2 CentreOf(const RectTransform& rect);

  // Lays out every active grid layout group, parents first.
  void UpdateLayouts();

  // The pointer state of a finger that is down, or null.
  const PointerEventData* pointer(int fingerId) const;

  // The drop-down whose list is open (at most one), for the front end to draw its list.
  Dropdown* openDropdown() const { return openDropdown_.get(); }
  // Internal, for Dropdown: an open list takes the next press.
  void OpenDropdown(Dropdown* dropdown);
  void CloseDropdown(Dropdown* dropdown);
  // Internal: canvases and grids announce themselves so no frame has to search the scene.
  void Register(Canvas* canvas);
  void Unregister(Canvas* canvas);
  void Register(GridLayoutGroup* grid);
  void Unregister(GridLayoutGroup* grid);

  void ProcessInput() override;
  void EndFrame() override { UpdateLayouts(); }
  void SceneUnloading() override;

 private:
  // A graphic under a switched-off canvas nested in `root` is not drawn and takes no pointer.
  static bool HiddenByInnerCanvas(const Graphic& g, const Canvas& root);
  // Calls onHit(graphic) for each raycast target under `p`, top first, while it returns true.
  template <typename OnHit>
  void RaycastFromTop(Vector2 p, OnHit&& onHit) const;
  struct PointerState {
    PointerEventData data;
    Ref<GameObject> hovered;  // the nearest enter/exit handler under the pointer
    int dropdownItem = -2;    // a press that an open drop-down list took (-1: outside the list)
    bool dragThresholdPassed = false;
  };

  void Began(int id, Vector2 position);
  void Moved(PointerState& p, Vector2 position);
  void Ended(int id, Vector2 position, bool canceled);
  void Hover(PointerState& p, GameObject* hit);
  void Scroll(Vector2 position, Vector2 delta);
  template <class H, class F>
  void Send(GameObject* target, F&& call);

  Input& input_;
  std::map<int, PointerState> pointers_;
  PointerState mouseHover_;
  Ref<Dropdown> openDropdown_;
  std::vector<Ref<Canvas>> canvases_;  // creation order
  std::vector<Ref<GridLayoutGroup>> grids_;
};

}  // namespace engine
