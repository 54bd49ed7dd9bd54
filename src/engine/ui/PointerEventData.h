#pragma once

#include "engine/core/Object.h"
#include "engine/math/Vector2.h"

namespace engine {

class GameObject;

// One pointer's event as handlers see it. Positions are screen pixels, origin lower-left.
struct PointerEventData {
  int pointerId = 0;
  Vector2 position;
  Vector2 delta;  // movement since the last event of this pointer
  Vector2 pressPosition;
  Vector2 scrollDelta;
  // The element under the pointer (topmost raycast target), the one that took the press, the one
  // being dragged.
  Ref<GameObject> pointerCurrentRaycast;
  Ref<GameObject> pointerPress;
  Ref<GameObject> pointerDrag;
  bool eligibleForClick = false;
  bool dragging = false;
};

// Handlers: any component may implement these; an event goes to the nearest object, from the
// element under the pointer up through its ancestors, that has an active handler of the kind.
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& data) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& data) = 0;
};
class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& data) = 0;
};
class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& data) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& data) = 0;
  // False: dragging starts with the first movement instead of after the drag threshold.
  virtual bool useDragThreshold() const { return true; }
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& data) = 0;
};
class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& data) = 0;
};

}  // namespace engine
