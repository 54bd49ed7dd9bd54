#pragma once

#include "engine/core/Routine.h"

namespace engine {
struct Time;
}

namespace game {

// The short camera dip after a landing: the offset rises linearly to BobAmount over BobDuration
// seconds and falls back to 0 over as long again.
class LerpControlledBob {
 public:
  float BobDuration = 0.2f;
  float BobAmount = 0.1f;

  float Offset() const { return m_Offset; }
  // One dip, a frame at a time; run it as a routine on the component that owns this object.
  engine::Routine DoBobCycle(const engine::Time& time);

 private:
  float m_Offset = 0;
};

}  // namespace game
