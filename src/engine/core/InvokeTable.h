#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Behaviour;

// The operations of a behaviour type that can be scheduled by name with Invoke. Each type that
// is invoked by name returns its table from `invokeTable()`; a table may extend its base's.
class InvokeTable {
 public:
  using Fn = std::function<void(Behaviour&)>;

  InvokeTable() = default;

  template <class T>
  static InvokeTable Of(std::initializer_list<std::pair<const char*, void (T::*)()>> entries,
                        const InvokeTable* base = nullptr) {
    InvokeTable table;
    if (base) table.entries_ = base->entries_;
    for (const auto& [name, method] : entries) {
      auto m = method;
      table.entries_.emplace_back(name, [m](Behaviour& b) { (static_cast<T&>(b).*m)(); });
    }
    return table;
  }

  const Fn* Find(std::string_view name) const {
    // Later entries (derived types) win over the base's of the same name.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
      if (it->first == name) return &it->second;
    return nullptr;
  }

 private:
  std::vector<std::pair<std::string, Fn>> entries_;
};

}  // namespace engine
