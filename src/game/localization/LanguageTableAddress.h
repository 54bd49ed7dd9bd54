#pragma once

#include <string>
#include <string_view>

namespace engine {
class Engine;
}

namespace game {

// Where the game's own language table lies inside the assets folder.
inline constexpr std::string_view kBundledLanguageTable = "localization/LanguageTable.tsv";

// A file: address for an absolute path, with every byte outside the unreserved set (and '/')
// percent-encoded, so spaces and non-ASCII folder names survive libcurl's parsing.
std::string FileUrl(std::string_view absolutePath);

// The address of the language table shipped with the game, or "" when the engine was given no
// assets folder.
std::string BundledLanguageTableUrl(const engine::Engine& engine);

}  // namespace game
