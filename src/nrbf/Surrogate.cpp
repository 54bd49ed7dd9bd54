/*
 * Keeps surrogates in a list keyed by C++ type; adding a type again replaces its entry.
 */
#include "nrbf/Surrogate.h"

namespace nrbf {

void SurrogateSelector::AddSurrogate(std::type_index type, StoredTypeName name,
                                     std::shared_ptr<const SerializationSurrogate> surrogate) {
  for (auto& [t, entry] : entries_) {
    if (t == type) {
      entry = Entry{std::move(name), std::move(surrogate)};
      return;
    }
  }
  entries_.emplace_back(type, Entry{std::move(name), std::move(surrogate)});
}

// The pointer leads into entries_, so use it only until the next AddSurrogate, which may
// reallocate the list.
const SurrogateSelector::Entry* SurrogateSelector::GetSurrogate(std::type_index type) const {
  for (const auto& [t, entry] : entries_) {
    if (t == type) return &entry;
  }
  return nullptr;
}

}  // namespace nrbf
