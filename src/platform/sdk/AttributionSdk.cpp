/*
 * Names the store types as static text; a value outside the enumerators falls past the switch and
 * reads as Unspecified.
 */
#include "platform/sdk/AttributionSdk.h"

namespace platform::sdk {

const char* ToString(AppStoreType type) {
  switch (type) {
    case AppStoreType::Unspecified:
      return "Unspecified";
    case AppStoreType::GooglePlay:
      return "GooglePlay";
    case AppStoreType::Amazon:
      return "Amazon";
    case AppStoreType::Other:
      return "Other";
  }
  return "Unspecified";
}

}  // namespace platform::sdk
