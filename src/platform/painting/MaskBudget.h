#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Subsystem.h"

namespace platform::painting {

class PaintableTexture;

// Bounds how many painting masks keep their texels in memory at once. With a limit, working out
// one mask more than the limit parks the one used longest ago (PaintableTexture::Park): its work
// is kept in the compact form of a save, and its texels are worked out again, work included,
// when something next needs them. What a mask shows, counts and saves is the same either way;
// only the memory changes, and a parked mask costs a rebuild when it is used again.
//
// For runs where nobody looks at the masks (a headless game): a renderer reads every shown
// part's overlay each time it changes, so there parking would only bring masks back at once.
// No limit (0) by default.
class MaskBudget : public engine::Subsystem {
 public:
  // The limit of a game without a window: as many masks as the largest paint job works at once
  // (the paint-only T34 keeps eight going), so only the full T34's sanding ever parks one.
  static constexpr int kHeadlessLimit = 8;

  explicit MaskBudget(engine::Engine& engine) : Subsystem(engine) {}
  ~MaskBudget() override;

  // 0 for no bound; a lower limit parks masks down to it at once.
  void setLimit(int limit);
  int limit() const { return limit_; }

  // Masks whose texels are in memory now, and how many times one was parked.
  int resident() const;
  std::uint64_t parks() const { return parks_; }

  // Used by PaintableTexture: a mask joins and leaves the budget, is used (stamped), is about to
  // have its texels worked out (which parks others first, so their texels go before its own are
  // allocated) or has just had them worked out (which parks others if it came in another way).
  void Add(PaintableTexture& mask);
  void Remove(const PaintableTexture& mask);
  void Used(const PaintableTexture& mask);
  void Building(const PaintableTexture& mask);
  void Built(const PaintableTexture& mask);

 private:
  struct Entry {
    PaintableTexture* mask;
    std::uint64_t lastUse;
  };
  Entry* Find(const PaintableTexture& mask);
  // Parks the least recently used resident masks other than `keep` until at most `room` are
  // resident.
  void Enforce(const PaintableTexture* keep, int room);

  std::vector<Entry> masks_;
  std::uint64_t clock_ = 0;
  std::uint64_t parks_ = 0;
  int limit_ = 0;
};

}  // namespace platform::painting
