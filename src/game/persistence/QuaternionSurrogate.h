#pragma once

#include <any>
#include <string_view>

#include "nrbf/Surrogate.h"

namespace game {

// Stores an engine::Quaternion as a class record with the Single members "x", "y", "z", "w".
class QuaternionSurrogate final : public nrbf::SerializationSurrogate {
 public:
  static constexpr std::string_view kTypeName = "Tankworks.Quaternion";

  void GetObjectData(const std::any& obj, nrbf::SerializationInfo& info,
                     nrbf::StreamingContext context) const override;
  std::any SetObjectData(const std::any& obj, const nrbf::SerializationInfo& info,
                         nrbf::StreamingContext context,
                         const nrbf::SurrogateSelector* selector) const override;
};

}  // namespace game
