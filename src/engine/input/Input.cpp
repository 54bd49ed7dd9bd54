/*
 * Turns queued events into key, touch, mouse and scroll state that stays stable for a frame. Queue
 * stores events; ProcessInput ends the last frame's edges and feeds the queue in order to Apply,
 * which either deals with an event or returns false to make it wait. A key or finger thus makes at
 * most one press or release per frame, and a quick tap is spread over two frames instead of being
 * lost.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace engine {

void Input::Queue(const Event& e) {
  // Checked for each kind of event, as scroll events carry their amount in position too. A NaN
  // would otherwise spread into the summed deltas.
  if (!std::isfinite(e.position.x) || !std::isfinite(e.position.y)) {
    engine().log().Warning("Input: refused an event with a non-finite position");
    return;
  }
  queue_.push_back(e);
}

bool Input::anyKey() const {
  return std::any_of(keys_.begin(), keys_.end(), [](const KeyState& k) { return k.held; });
}

bool Input::anyKeyDown() const {
  return std::any_of(keys_.begin(), keys_.end(), [](const KeyState& k) { return k.down; });
}

Touch Input::GetTouch(int index) const {
  if (index < 0 || index >= touchCount()) {
    Touch none;
    none.fingerId = -1;
    none.phase = TouchPhase::Canceled;
    return none;
  }
  return touches_[static_cast<std::size_t>(index)];
}

// The pointer leads into touches_, so it must not be kept across ProcessInput.
const Touch* Input::FindTouch(int fingerId) const {
  for (const Touch& t : touches_)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

Touch* Input::Find(int fingerId) {
  for (Touch& t : touches_)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

// Opposite directions cancel out: A with D gives 0, while A with the left arrow still gives -1. An
// unknown name gives 0.
float Input::GetAxisRaw(std::string_view name) const {
  auto pair = [this](KeyCode neg1, KeyCode neg2, KeyCode pos1, KeyCode pos2) {
    float v = 0;
    if (GetKey(pos1) || GetKey(pos2)) v += 1;
    if (GetKey(neg1) || GetKey(neg2)) v -= 1;
    return v;
  };
  if (name == "Horizontal")
    return pair(KeyCode::A, KeyCode::LeftArrow, KeyCode::D, KeyCode::RightArrow);
  if (name == "Vertical") return pair(KeyCode::S, KeyCode::DownArrow, KeyCode::W, KeyCode::UpArrow);
  return 0;
}

// Returns true when the event is finished with, even if it was ignored, and false when it must
// wait for the next frame. The two lists name the fingers and keys already changed in this frame.
bool Input::Apply(const Event& e, std::vector<int>& changedFingers,
                  std::vector<KeyCode>& changedKeys) {
  auto fingerChanged = [&](int id) {
    return std::find(changedFingers.begin(), changedFingers.end(), id) != changedFingers.end();
  };
  auto keyChanged = [&](KeyCode k) {
    return std::find(changedKeys.begin(), changedKeys.end(), k) != changedKeys.end();
  };
  switch (e.kind) {
    case Event::Key: {
      KeyState& k = keys_[Index(e.key)];
      if (Index(e.key) == 0 || k.held == e.pressed) return true;  // repeat or unknown: no edge
      // A press and release in one frame: the press sets down, the release waits here and sets up
      // in the next frame.
      if (keyChanged(e.key)) return false;
      changedKeys.push_back(e.key);
      k.held = e.pressed;
      (e.pressed ? k.down : k.up) = true;
      return true;
    }
    case Event::Down: {
      Touch* t = Find(e.finger);
      if (t && t->phase != TouchPhase::Ended && t->phase != TouchPhase::Canceled)
        return true;  // already down
      // A finger lifted in this frame has to show its Ended phase before it can begin again.
      if (fingerChanged(e.finger)) return false;
      if (t) touches_.erase(touches_.begin() + (t - touches_.data()));
      changedFingers.push_back(e.finger);
      Touch n;
      n.fingerId = e.finger;
      n.position = n.startPosition = e.position;
      n.phase = TouchPhase::Began;
      touches_.push_back(n);
      if (e.finger == kMouseFinger) {
        mousePosition_ = e.position;
        // The mouse finger also drives the Mouse0 key. The nested call shares the changed lists,
        // so a further change of that key in this frame waits.
        Event key{Event::Key, KeyCode::Mouse0, 0, {}, true};
        Apply(key, changedFingers, changedKeys);
      }
      return true;
    }
    case Event::Move:
    case Event::Hover: {
      if (e.kind == Event::Hover) mousePresent_ = true;
      if (e.kind == Event::Hover || e.finger == kMouseFinger) mousePosition_ = e.position;
      int finger = e.kind == Event::Hover ? kMouseFinger : e.finger;
      Touch* t = Find(finger);
      if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return true;
      if (fingerChanged(finger) && t->phase != TouchPhase::Began && t->phase != TouchPhase::Moved)
        return false;
      if (t->position == e.position) return true;
      // Moves add up over the frame: from 10 to 12 to 15 gives a delta of 5.
      t->deltaPosition += e.position - t->position;
      t->position = e.position;
      // A touch that moves in the frame it began stays Began, otherwise the press would never be
      // seen.
      if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
      if (!fingerChanged(finger)) changedFingers.push_back(finger);
      return true;
    }
    case Event::Up: {
      Touch* t = Find(e.finger);
      if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return true;
      // A move in this frame delays the lift as well, so it is seen as a move before the touch
      // ends.
      if (fingerChanged(e.finger)) return false;
      changedFingers.push_back(e.finger);
      t->deltaPosition += e.position - t->position;
      t->position = e.position;
      t->phase = TouchPhase::Ended;
      if (e.finger == kMouseFinger) {
        mousePosition_ = e.position;
        Event key{Event::Key, KeyCode::Mouse0, 0, {}, false};
        Apply(key, changedFingers, changedKeys);
      }
      return true;
    }
    case Event::Scroll:
      scrollDelta_ += e.position;
      return true;
    case Event::Cancel:
      // Cancel affects each held key and live touch at once, so it waits for a frame in which
      // nothing has changed yet.
      if (!changedFingers.empty() || !changedKeys.empty()) return false;
      for (Touch& t : touches_) {
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
        t.phase = TouchPhase::Canceled;
        changedFingers.push_back(t.fingerId);
      }
      // Starts at 1 because index 0 stands for the unknown key, which is never held.
      for (std::size_t i = 1; i < keys_.size(); ++i)
        if (keys_[i].held) {
          keys_[i].held = false;
          keys_[i].up = true;
          changedKeys.push_back(static_cast<KeyCode>(i));
        }
      return true;
  }
  return true;
}

void Input::ProcessInput() {
  // Last frame's edges end; fingers that ended last frame leave the list.
  for (KeyState& k : keys_) k.down = k.up = false;
  scrollDelta_ = {};
  std::erase_if(touches_, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  // Surviving touches start the frame at rest; this is what limits Began and Moved to the frame in
  // which they happened.
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }

  std::vector<int> changedFingers;
  std::vector<KeyCode> changedKeys;
  std::deque<Event> waiting;
  while (!queue_.empty()) {
    Event e = queue_.front();
    queue_.pop_front();
    // Once an event of a finger or key waits, later ones of the same finger or key wait too, so
    // their order is kept.
    bool blocked = std::any_of(waiting.begin(), waiting.end(), [&](const Event& w) {
      bool sameKey = w.kind == Event::Key && e.kind == Event::Key && w.key == e.key;
      bool pointer = w.kind != Event::Key && w.kind != Event::Scroll;
      bool samePointer =
          pointer && e.kind != Event::Key && e.kind != Event::Scroll &&
          (w.finger == e.finger || w.kind == Event::Cancel || e.kind == Event::Cancel);
      // A waiting Cancel holds back everything behind it, scrolling included. Down, Up, Down of
      // one finger takes three frames: the Up waits for the first Down, and the second Down waits
      // behind the Up.
      return sameKey || samePointer || w.kind == Event::Cancel;
    });
    if (blocked || !Apply(e, changedFingers, changedKeys)) waiting.push_back(e);
  }
  // Waiting events return in their order of arrival, ahead of whatever is queued later.
  queue_ = std::move(waiting);
}

}  // namespace engine
