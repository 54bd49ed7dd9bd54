#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

// A list of listeners that UI elements invoke (a button's click, a slider's value change).
// Listeners are called in the order they were added. Adding or removing listeners while the
// event runs is safe: a listener removed during the run is not called any more, one added during
// the run is first called on the next run.
template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;

  // Returns an id for RemoveListener; empty functions are ignored (id 0).
  int AddListener(Listener listener) {
    if (!listener) return 0;
    int id = nextId_++;
    listeners_.push_back({id, std::make_shared<Listener>(std::move(listener))});
    return id;
  }
  bool RemoveListener(int id) {
    return std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; }) > 0;
  }
  void RemoveAllListeners() { listeners_.clear(); }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }

  void Invoke(Args... args) const {
    std::vector<Entry> snapshot = listeners_;
    for (const Entry& e : snapshot) {
      if (!Contains(e.id)) continue;
      (*e.fn)(args...);
    }
  }

 private:
  struct Entry {
    int id;
    std::shared_ptr<Listener> fn;
  };
  bool Contains(int id) const {
    for (const Entry& e : listeners_)
      if (e.id == id) return true;
    return false;
  }

  std::vector<Entry> listeners_;
  int nextId_ = 1;
};

}  // namespace engine
