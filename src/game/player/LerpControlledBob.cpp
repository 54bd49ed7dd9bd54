/*
 * Runs the dip as a coroutine that rereads the frame time after each wait, so the Time object must
 * outlive it.
 */
#include "game/player/LerpControlledBob.h"

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"

namespace game {

engine::Routine LerpControlledBob::DoBobCycle(const engine::Time& time) {
  float t = 0;
  while (t < BobDuration) {
    m_Offset = engine::Mathf::Lerp(0, BobAmount, t / BobDuration);
    t += time.deltaTime;
    co_await engine::NextFrame{};
  }
  t = 0;
  while (t < BobDuration) {
    m_Offset = engine::Mathf::Lerp(BobAmount, 0, t / BobDuration);
    t += time.deltaTime;
    co_await engine::NextFrame{};
  }
  // The falling loop ends before its interpolation reaches 0, so the rest position is set
  // explicitly. A BobDuration of 0 skips both loops and their divisions.
  m_Offset = 0;
}

}  // namespace game
