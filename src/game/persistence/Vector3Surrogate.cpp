/*
 * Converts an engine::Vector3 to the named members x, y and z and back. An object of another type
 * adds no members when saving and gives an empty result when loading.
 */
#include "game/persistence/Vector3Surrogate.h"

#include "engine/math/Vector3.h"

namespace game {

void Vector3Surrogate::GetObjectData(const std::any& obj, nrbf::SerializationInfo& info,
                                     nrbf::StreamingContext) const {
  const auto* v = std::any_cast<engine::Vector3>(&obj);
  if (!v) return;
  info.AddValue("x", v->x);
  info.AddValue("y", v->y);
  info.AddValue("z", v->z);
}

std::any Vector3Surrogate::SetObjectData(const std::any& obj, const nrbf::SerializationInfo& info,
                                         nrbf::StreamingContext,
                                         const nrbf::SurrogateSelector*) const {
  if (!std::any_cast<engine::Vector3>(&obj)) return {};
  auto x = info.GetSingle("x");
  auto y = info.GetSingle("y");
  auto z = info.GetSingle("z");
  // Empty means failure to the decoder, so no vector is built from partial components.
  if (!x || !y || !z) return {};
  return engine::Vector3(*x, *y, *z);
}

}  // namespace game
