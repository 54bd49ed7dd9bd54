/*
 * Keeps a use counter on each registered mask and parks the least recently used ones when too many
 * hold texels. Building runs before a mask's texels are worked out and Built after; both rely on
 * Enforce, as does a changed limit. The list holds plain pointers, so a mask has to be removed
 * before it dies.
 */
#include "platform/painting/MaskBudget.h"

#include <algorithm>

#include "platform/painting/PaintableTexture.h"

namespace platform::painting {

MaskBudget::~MaskBudget() {
  // Masks may outlive the engine's services (a texture kept by a test, say): they stop counting.
  std::vector<Entry> masks;
  // SetBudget may call back into Remove, which erases from masks_; looping over a swapped-out list
  // keeps that from invalidating the iteration.
  masks.swap(masks_);
  for (const Entry& e : masks) e.mask->SetBudget(nullptr);
}

void MaskBudget::setLimit(int limit) {
  limit_ = std::max(limit, 0);
  Enforce(nullptr, limit_);
}

int MaskBudget::resident() const {
  return static_cast<int>(std::count_if(masks_.begin(), masks_.end(),
                                        [](const Entry& e) { return e.mask->resident(); }));
}

void MaskBudget::Add(PaintableTexture& mask) {
  if (!Find(mask)) masks_.push_back({&mask, ++clock_});
}

void MaskBudget::Remove(const PaintableTexture& mask) {
  std::erase_if(masks_, [&](const Entry& e) { return e.mask == &mask; });
}

MaskBudget::Entry* MaskBudget::Find(const PaintableTexture& mask) {
  auto it =
      std::find_if(masks_.begin(), masks_.end(), [&](const Entry& e) { return e.mask == &mask; });
  return it == masks_.end() ? nullptr : &*it;
}

void MaskBudget::Used(const PaintableTexture& mask) {
  if (Entry* e = Find(mask)) e->lastUse = ++clock_;
}

void MaskBudget::Building(const PaintableTexture& mask) {
  // Leaves a place for this mask: at limit 8 with 8 resident, the room is 7, so one is parked
  // before the build.
  if (!mask.resident()) Enforce(&mask, limit_ - 1);
}

void MaskBudget::Built(const PaintableTexture& mask) {
  Used(mask);
  Enforce(&mask, limit_);
}

void MaskBudget::Enforce(const PaintableTexture* keep, int room) {
  if (limit_ == 0) return;
  for (int over = resident() - room; over > 0; --over) {
    Entry* oldest = nullptr;
    for (Entry& e : masks_)
      if (e.mask != keep && e.mask->resident() && (!oldest || e.lastUse < oldest->lastUse))
        oldest = &e;
    // Only `keep` is still resident here, so the bound is exceeded rather than parking the mask
    // being worked on.
    if (!oldest) return;
    oldest->mask->Park();
    ++parks_;
  }
}

}  // namespace platform::painting
