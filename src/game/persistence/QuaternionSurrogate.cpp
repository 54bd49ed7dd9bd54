/*
 * Converts a quaternion to and from four named values for the formatter; both directions must use
 * the same member names, or saved rotations no longer load.
 */
#include "game/persistence/QuaternionSurrogate.h"

#include "engine/math/Quaternion.h"

namespace game {

void QuaternionSurrogate::GetObjectData(const std::any& obj, nrbf::SerializationInfo& info,
                                        nrbf::StreamingContext) const {
  const auto* q = std::any_cast<engine::Quaternion>(&obj);
  // A value of another type adds no members.
  if (!q) return;
  info.AddValue("x", q->x);
  info.AddValue("y", q->y);
  info.AddValue("z", q->z);
  info.AddValue("w", q->w);
}

std::any QuaternionSurrogate::SetObjectData(const std::any& obj,
                                            const nrbf::SerializationInfo& info,
                                            nrbf::StreamingContext,
                                            const nrbf::SurrogateSelector*) const {
  // `obj` only confirms the type wanted; its components are not used.
  if (!std::any_cast<engine::Quaternion>(&obj)) return {};
  auto x = info.GetSingle("x");
  auto y = info.GetSingle("y");
  auto z = info.GetSingle("z");
  auto w = info.GetSingle("w");
  // One missing component rejects the whole value with an empty result, so a partly read rotation
  // never gets through.
  if (!x || !y || !z || !w) return {};
  return engine::Quaternion(*x, *y, *z, *w);
}

}  // namespace game
