#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/StoredSettings.h"
#include "game/persistence/PlayerData.h"
#include "game/persistence/SerializationManager.h"
#include "game/restoration/SaveableTankProperties.h"

using game::PlayerData;
using game::SerializationManager;

namespace hardening {

using game::SaveableTankProperties;

// Everything the game keeps on disk, each made from one version number so that a file read back
// tells which version it holds. Sizes grow and shrink with the version, so saves of every length
// are cut short.
enum class SaveKind { Settings, Player, Tank, Localization };
inline constexpr SaveKind kSaveKinds[] = {SaveKind::Settings, SaveKind::Player, SaveKind::Tank,
                                          SaveKind::Localization};
inline constexpr const char* kTankFile = "Scout_PartsSaveData";

inline const char* NameOf(SaveKind kind) {
  switch (kind) {
    case SaveKind::Settings:
      return "settings";
    case SaveKind::Player:
      return "Player";
    case SaveKind::Tank:
      return kTankFile;
    case SaveKind::Localization:
      return "Localization";
  }
  return "?";
}

inline std::string NotesOf(std::int64_t v) {
  return std::string((v * 37) % 20000, 'n');
}

inline PlayerData PlayerOf(std::int64_t v) {
  PlayerData p;
  p.playerName = "v" + std::to_string(v) + std::string(v % 997, 'x');
  p.playerCash = static_cast<std::int32_t>(v);
  p.playerOrderRecieveCount = static_cast<std::int32_t>(v % 50);
  p.playerPosition = {static_cast<float>(v), 1, 2};
  return p;
}

inline std::vector<SaveableTankProperties> TankOf(std::int64_t v) {
  std::vector<SaveableTankProperties> parts(static_cast<std::size_t>(v % 257) + 1);
  for (std::size_t i = 0; i < parts.size(); ++i)
    parts[i] = {static_cast<std::int32_t>(v), (v + static_cast<std::int64_t>(i)) % 2 == 0};
  return parts;
}

inline std::string TableOf(std::int64_t v) {
  std::string table = "Key\tEnglish\nversion\t" + std::to_string(v) + "\n";
  for (std::int64_t i = 0; i < v % 400; ++i) table += "k" + std::to_string(i) + "\tsome text\n";
  return table;
}

// One save of one kind, as the game makes it. False when it failed.
inline bool SaveVersion(engine::Engine& engine, SaveKind kind, std::int64_t v) {
  switch (kind) {
    case SaveKind::Settings:
      engine.settings().SetInt("version", static_cast<int>(v));
      engine.settings().SetString("notes", NotesOf(v));
      return engine.settings().Save();
    case SaveKind::Player:
      return SerializationManager::Save(engine, PlayerOf(v), NameOf(kind));
    case SaveKind::Tank:
      return SerializationManager::Save(engine, TankOf(v), NameOf(kind));
    case SaveKind::Localization:
      return SerializationManager::Save(engine, TableOf(v), NameOf(kind));
  }
  return false;
}

// The version a kind's file holds as the game would read it at start-up, or nothing when it does
// not load or holds anything but exactly one of the versions. Settings are read the way the
// engine reads them; a torn settings file would be moved aside, so that counts as not loading.
inline std::optional<std::int64_t> LoadedVersion(engine::Engine& engine, SaveKind kind) {
  switch (kind) {
    case SaveKind::Settings: {
      const std::string path = engine.settings().filePath();
      engine::StoredSettings settings(engine.log(), path);
      settings.Load();
      if (!settings.HasKey("version")) return std::nullopt;
      const std::int64_t v = settings.GetInt("version");
      if (settings.GetString("notes") != NotesOf(v)) return std::nullopt;
      return v;
    }
    case SaveKind::Player: {
      auto p = SerializationManager::Load<PlayerData>(engine, NameOf(kind));
      if (!p) return std::nullopt;
      const PlayerData expected = PlayerOf(p->playerCash);
      if (p->playerName != expected.playerName || p->playerPosition != expected.playerPosition ||
          p->playerOrderRecieveCount != expected.playerOrderRecieveCount)
        return std::nullopt;
      return p->playerCash;
    }
    case SaveKind::Tank: {
      auto parts =
          SerializationManager::Load<std::vector<SaveableTankProperties>>(engine, NameOf(kind));
      if (!parts || parts->empty()) return std::nullopt;
      const std::int64_t v = parts->front().currentTaskIndex;
      const auto expected = TankOf(v);
      if (parts->size() != expected.size()) return std::nullopt;
      for (std::size_t i = 0; i < parts->size(); ++i)
        if ((*parts)[i].currentTaskIndex != expected[i].currentTaskIndex ||
            (*parts)[i].isRepaired != expected[i].isRepaired)
          return std::nullopt;
      return v;
    }
    case SaveKind::Localization: {
      auto table = SerializationManager::Load<std::string>(engine, NameOf(kind));
      const std::string head = "Key\tEnglish\nversion\t";
      if (!table || table->rfind(head, 0) != 0) return std::nullopt;
      std::int64_t v = 0;
      const char* digits = table->data() + head.size();
      if (std::from_chars(digits, table->data() + table->size(), v).ec != std::errc{} ||
          *table != TableOf(v))
        return std::nullopt;
      return v;
    }
  }
  return std::nullopt;
}

}  // namespace hardening
