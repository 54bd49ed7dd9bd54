/*
 * Translates between key codes and their lower-case names through one table indexed by the code's
 * number, so lookup and search agree in both directions.
 */
#include "engine/input/KeyCode.h"

#include <array>
#include <string>

namespace engine {

namespace {
// Entries must stand in the enum's order: a key added in the middle of KeyCode needs its name at
// the same place here, or the names after it shift. A forgotten name leaves an empty one at the
// end, without a compile error.
constexpr std::array<std::string_view, static_cast<int>(KeyCode::Count)> kNames = {
    "none",   "a",          "b",           "c",         "d",          "e",        "f",
    "g",      "h",          "i",           "j",         "k",          "l",        "m",
    "n",      "o",          "p",           "q",         "r",          "s",        "t",
    "u",      "v",          "w",           "x",         "y",          "z",        "0",
    "1",      "2",          "3",           "4",         "5",          "6",        "7",
    "8",      "9",          "space",       "return",    "escape",     "tab",      "backspace",
    "delete", "left shift", "right shift", "left ctrl", "right ctrl", "left alt", "right alt",
    "up",     "down",       "left",        "right",     "f1",         "f2",       "f3",
    "f4",     "f5",         "f6",          "f7",        "f8",         "f9",       "f10",
    "f11",    "f12",        "mouse 0",     "mouse 1",   "mouse 2"};
}  // namespace

std::string_view KeyName(KeyCode key) {
  int i = static_cast<int>(key);
  if (i < 0 || i >= static_cast<int>(KeyCode::Count)) return "none";
  return kNames[static_cast<std::size_t>(i)];
}

std::optional<KeyCode> KeyFromName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Starts at 1, so "none" gives no key instead of KeyCode::None; "Left Shift" matches after the
  // folding above.
  for (std::size_t i = 1; i < kNames.size(); ++i)
    if (kNames[i] == lower) return static_cast<KeyCode>(i);
  return std::nullopt;
}

}  // namespace engine
