#pragma once

#include <string>
#include <string_view>

namespace game {

// The one lower-casing rule shared by the language table's keys and every lookup, so that a key
// written in any letter case finds its row. It is the same on every device: simple Unicode
// lower-case mappings for the Latin, Greek, Cyrillic and Armenian alphabets (and full-width
// Latin), with no locale-specific rules, so a Turkish phone lower-cases "I" like any other.
// Other characters, and ill-formed UTF-8 bytes, are copied unchanged.
std::string LowerCaseKey(std::string_view text);

// As LowerCaseKey, writing into `out` (replacing its contents) so a caller can reuse its buffer.
// `text` must not view `out`.
void LowerCaseKeyInto(std::string_view text, std::string& out);

}  // namespace game
