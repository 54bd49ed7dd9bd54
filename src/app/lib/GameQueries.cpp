/*
 * Reads the state of the running game from its singletons and scene objects, either as one text
 * answer to a question or as a whole JSON dump. A question is a list of words: the first picks the
 * topic, the later ones an object and a field of it. A missing singleton mostly gives a plain
 * value such as "none" or "false", while `known` is cleared for what cannot be recognised. State
 * takes its simple values from Answer, so the two agree, and walks the tanks, storage, panels,
 * files and preferences itself. The cache of found parts is the only member that changes.
 */
#include "app/lib/GameQueries.h"

#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/io/AtomicFile.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Text.h"
#include "game/localization/LocalizationManager.h"
#include "game/persistence/PlayerDataManager.h"
#include "game/player/PlayerController.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankManager.h"
#include "game/restoration/TankPart.h"
#include "game/restoration/ToolType.h"
#include "game/shell/GameController.h"
#include "game/ui/ControlsHint.h"
#include "game/ui/TutorialManager.h"
#include "game/ui/UIController.h"
#include "platform/painting/CoverageCounterComponent.h"

using game::GameController;
using game::LocalizationManager;
using game::PlayerController;
using game::PlayerDataManager;
using game::Tank;
using game::TankManager;
using game::TankPart;
using game::ToString;
using game::TutorialManager;
using game::UIController;

namespace app {

namespace {

const char* Bool(bool b) {
  return b ? "true" : "false";
}

// The storage entries are the children of the list's grid object.
engine::GameObject* StorageList(const UIController& ui) {
  if (ui.gridLayoutGroup) return &ui.gridLayoutGroup->gameObject();
  return nullptr;
}

// A label that is hidden or disabled reads as empty, so text left over in it is not reported. The
// result does not tell a hidden label from a visible one without text.
std::string ShownText(const engine::TextLabel* label) {
  if (!label || !label->gameObject().activeInHierarchy() || !label->enabled()) return "";
  return label->text;
}

}  // namespace

// Takes the first match in the engine's object order. Inactive objects are found too, as only the
// name and a pending destruction are checked.
engine::GameObject* GameQueries::FindObject(const std::string& name) const {
  for (const auto& o : engine_.objects())
    if (o->name() == name && !o->destroyRequested()) return o.get();
  return nullptr;
}

// A part answers to its partName or to its object's name, so the same part may be cached under two
// keys.
TankPart* GameQueries::FindPart(const std::string& name) const {
  auto named = [&name](const TankPart& part) {
    return part.partProperties.partName == name || part.gameObject().name() == name;
  };
  // A part found before is still the first of that name while it lives, is not being destroyed
  // and keeps the name: objects that come later are created later, so they come after it.
  if (auto it = parts_.find(name); it != parts_.end()) {
    TankPart* part = it->second.get();
    if (part && !part->gameObject().destroyRequested() && named(*part)) return part;
    // The entry no longer fits, because its part is gone, going or renamed; it is dropped and the
    // scene is searched again.
    parts_.erase(it);
  }
  for (auto* part : engine_.FindObjectsOfType<TankPart>(true)) {
    if (named(*part)) {
      parts_[name] = part;
      return part;
    }
  }
  return nullptr;
}

std::string GameQueries::Answer(const std::vector<std::string>& q, bool& known) const {
  // Starts out true, and the paths that fail clear it. The query must hold at least one word, as
  // q[0] is read straight away.
  known = true;
  const std::string& what = q[0];
  auto* ui = UIController::instance.get();
  auto* tanks = TankManager::instance.get();
  if (what == "cash") {
    auto* data = PlayerDataManager::instance.get();
    if (data) return std::to_string(data->playerData.playerCash);
    return "none";
  }
  if (what == "tool") {
    auto* player = PlayerController::instance.get();
    // Without a player the answer is "None" with a capital, unlike the "none" of the other topics.
    return player ? ToString(player->CurrentTool()) : "None";
  }
  if (what == "carried") {
    auto* game = GameController::instance.get();
    return game && game->currentPicketItem ? game->currentPicketItem->name() : "none";
  }
  // A topic with too few words matches no branch and falls through to the end, where it is
  // unknown.
  if (what == "text" && q.size() >= 2) {
    // The label on the named object, or the first in its children (a button's caption), as its
    // fixers left it: what the renderer draws.
    for (const auto& o : engine_.objects()) {
      if (o->name() != q[1] || o->destroyRequested()) continue;
      // An object of that name without a label does not end the search, since a later one of the
      // same name may have it. A hidden label still counts as known and answers with empty text.
      if (auto* label = o->GetComponentInChildren<engine::TextLabel>(true)) return ShownText(label);
    }
    known = false;
    return {};
  }
  if (what == "instruction") return ui ? ShownText(ui->instructionsText.get()) : "";
  if (what == "adtimer") return ui ? ShownText(ui->adTimerText.get()) : "";
  if (what == "spawned") return tanks ? Bool(tanks->tankIsSpawned) : "false";
  if (what == "mail") {
    // A negative number stands for no mail; tank 0 is a real answer.
    int tank = ui ? ui->currentMailTank() : -1;
    return tank < 0 ? "none" : std::to_string(tank);
  }
  if (what == "storage") {
    // Entries waiting to be destroyed are still children of the list, so they are left out of the
    // count. Without a UI the answer is "0".
    int n = 0;
    if (engine::GameObject* list = ui ? StorageList(*ui) : nullptr)
      for (auto* child : list->transform().children())
        n += child->gameObject().destroyRequested() ? 0 : 1;
    return std::to_string(n);
  }
  if (what == "tutorial") {
    auto* t = TutorialManager::instance.get();
    return t ? std::to_string(t->instructionCounter) : "none";
  }
  if (what == "progress" && q.size() >= 2) {
    // The figure the name plate shows beside the part's name, in the current language and in
    // reading order (a right-to-left plate holds it shaped, in visual order).
    const bool shown = ui && !ShownText(ui->hoverItemNameText.get()).empty();
    const std::string plate = shown ? ui->hoverPlateText() : "";
    LocalizationManager* localization = LocalizationManager::instance.get();
    const std::string name = localization ? localization->LocalizeText(q[1]) : "";
    // A name without a translation is used as it was asked. For "Turret" the prefix is "Turret -
    // ", so a plate reading "Turret - 40%" answers "40%", and a plate about another part answers
    // "none".
    const std::string prefix = (name.empty() ? q[1] : name) + " - ";
    return plate.starts_with(prefix) ? plate.substr(prefix.size()) : "none";
  }
  if (what == "part" && q.size() >= 3) {
    TankPart* part = FindPart(q[1]);
    if (!part) {
      known = false;
      return {};
    }
    if (q[2] == "task") return std::to_string(part->currentTaskIndex);
    if (q[2] == "state") return ToString(part->CurrentState());
    if (q[2] == "repaired") return Bool(part->isReapiredFlag);
    if (q[2] == "active") return Bool(part->gameObject().activeInHierarchy());
    if (q[2] == "coverage") {
      // Share of the surface still to work in the current stage, as the part's watchers see it.
      auto* counter =
          part->GetComponentInChildren<platform::painting::CoverageCounterComponent>(true);
      // Guards the division below. With 250 of 1000 left the answer is "0.250"; the cast keeps the
      // division from dropping the fraction.
      if (!counter || counter->total() <= 0) return "none";
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.3f",
                    static_cast<double>(counter->alphaCount()) / counter->total());
      return buf;
    }
    known = false;
    return {};
  }
  if (what == "tank" && q.size() >= 3 && tanks) {
    // Text that is not a number leaves -1 here, so it fails the range check below like an index
    // that is too large. std::stoi stops at the first non-digit, so "2x" asks for tank 2.
    int index = -1;
    try {
      index = std::stoi(q[1]);
    } catch (...) {
    }
    if (index < 0 || index >= static_cast<int>(tanks->TotalTanks.size()) ||
        !tanks->TotalTanks[static_cast<std::size_t>(index)]) {
      known = false;
      return {};
    }
    Tank* tank = tanks->TotalTanks[static_cast<std::size_t>(index)].get();
    if (q[2] == "active") return Bool(tank->gameObject().activeInHierarchy());
    if (q[2] == "process") return Bool(tank->isinProcessing);
    known = false;
    return {};
  }
  known = false;
  return {};
}

nlohmann::json GameQueries::State() const {
  nlohmann::json s;
  bool known = false;
  // The values are strings, so cash appears as text rather than a JSON number. `known` can be
  // ignored, because these topics need no second word and leave it true.
  for (const char* key : {"cash", "tool", "carried", "instruction", "mail", "tutorial"})
    s[key] = Answer({key}, known);
  s["scene"] = engine_.activeScene();
  s["time"] = engine_.time().time;
  s["timescale"] = engine_.time().timeScale;
  nlohmann::json tanks = nlohmann::json::array();
  if (auto* manager = TankManager::instance.get()) {
    for (std::size_t i = 0; i < manager->TotalTanks.size(); ++i) {
      Tank* tank = manager->TotalTanks[i].get();
      // Empty slots are skipped but "index" stays the slot's own number, the one a "tank" question
      // takes: with slot 0 empty, the first tank listed has index 1.
      if (!tank) continue;
      nlohmann::json parts = nlohmann::json::array();
      for (const auto& ref : tank->tankParts) {
        TankPart* p = ref.get();
        if (!p) continue;
        parts.push_back({{"name", p->partProperties.partName},
                         {"task", p->currentTaskIndex},
                         {"state", ToString(p->CurrentState())},
                         {"repaired", p->isReapiredFlag},
                         {"active", p->gameObject().activeInHierarchy()},
                         {"complete", p->allTasksCompleted()}});
      }
      tanks.push_back({{"index", i},
                       {"name", tank->tankName},
                       {"active", tank->gameObject().activeInHierarchy()},
                       {"inProcessing", tank->isinProcessing},
                       {"parts", parts}});
    }
  }
  s["tanks"] = tanks;
  nlohmann::json storage = nlohmann::json::array();
  auto* hud = UIController::instance.get();
  if (engine::GameObject* list = hud ? StorageList(*hud) : nullptr)
    for (auto* child : list->transform().children()) {
      // The same rule as in the "storage" answer, so the length of this array matches that count.
      if (child->gameObject().destroyRequested()) continue;
      auto labels = child->gameObject().GetComponentsInChildren<engine::TextLabel>(true);
      storage.push_back({{"part", labels.empty() ? "" : labels.front()->text},
                         {"repairing", hud->IsUnderRepair(child->gameObject())}});
    }
  s["storage"] = storage;
  nlohmann::json panels = nlohmann::json::object();
  if (auto* ui = UIController::instance.get()) {
    auto panel = [&](const char* name, const engine::Ref<engine::GameObject>& p) {
      // A panel the UI has no reference to is left out of the dump, which tells it apart from a
      // closed one, shown as false.
      if (p) panels[name] = p->activeInHierarchy();
    };
    panel("pause", ui->pausePanel);
    panel("pc", ui->pcOpenPanel);
    panel("mailbox", ui->mailBoxPanel);
    panel("openMail", ui->openMailPanel);
    panel("storage", ui->storagePanel);
    panel("tankParts", ui->tankPartPanel);
  }
  s["panels"] = panels;
  // The controls the hints name: "touch", "desktop", or "unknown" before the workshop's first.
  const std::optional<bool>& touch = engine_.Get<game::ControlsInUse>().touchScreen;
  s["controls"] = !touch ? "unknown" : *touch ? "touch" : "desktop";
  nlohmann::json files = nlohmann::json::array();
  // With the error code, a data folder that cannot be opened gives an empty list instead of an
  // exception. Subfolders are skipped, and the names come in whatever order the directory yields.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(engine_.persistentDataPath(), ec))
    if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
  s["files"] = files;
  // Keys that were not saved are left out, so a missing key differs from a stored 0.
  nlohmann::json prefs = nlohmann::json::object();
  for (const char* key :
       {"Sound", "Music", "Tutorial", "completeIndex", "toolFootStep", "randomNumber", "RemoveAds"})
    if (engine_.settings().HasKey(key)) prefs[key] = engine_.settings().GetInt(key, 0);
  // Covers the keys process0 to process7.
  for (int i = 0; i < 8; ++i) {
    std::string key = "process" + std::to_string(i);
    if (engine_.settings().HasKey(key)) prefs[key] = engine_.settings().GetInt(key, 0);
  }
  s["prefs"] = prefs;
  return s;
}

}  // namespace app
