#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/localization/LanguageTable.h"

namespace game {

// The game's texts in every language. Application-wide: the first manager becomes `instance` and
// survives scene loads; later copies destroy themselves.
//
// When it first runs it fetches the language table from `localizationDataUrl` (HTTP, HTTPS or a
// file: address of the table shipped with the game). A table that arrives and parses is applied,
// kept in the save store as "Localization" and from then on is the copy used when a later fetch
// fails, so a player offline keeps the texts last seen. After a table is applied the player's
// stored language is selected and every registered text is refreshed.
//
// Settings read when the manager is created:
// - "localizationDataUrl" (text): replaces the address set on the component; with neither, the
//   table in the engine's assets folder is used.
// - "Language" (integer): the column of the language last chosen; written on every choice.
class LocalizationManager : public engine::Behaviour {
 public:
  enum class LocalizationDataStatus { waiting = 0, fetching = 1, fetched = 2, failed = 3 };
  using Callback = std::function<void()>;

  static constexpr double kFetchTimeoutSeconds = 60;
  static constexpr std::size_t kTextsPerFrame = 20;
  static constexpr const char* kStoredTableName = "Localization";
  static constexpr const char* kUrlSettingKey = "localizationDataUrl";
  static constexpr const char* kLanguageSettingKey = "Language";

  std::string localizationDataUrl;
  static engine::Ref<LocalizationManager> instance;
  std::vector<std::string> languages;
  std::vector<std::string> arabicStyleLanguages;
  LocalizedTextsMap localizedTexts;
  // By registration id; ids only grow, so the map's order is the order of registration.
  std::map<std::int64_t, Callback> textUpdateCallbacks;
  Callback uiUpdateAction;
  Callback fetchingFailedAction;
  int curSelectedLanguage = 0;
  // The fetch's time-out; shorter in tests.
  double fetchTimeoutSeconds = kFetchTimeoutSeconds;

  void Awake() override;
  void Start() override;

  // Starts the fetch routine while the table is waiting or failed; does nothing while a fetch
  // runs or once a table is loaded.
  void InitializeLocalization();
  // The language names (column 0, the key column, included) once a table is loaded; else null.
  const std::vector<std::string>* GetLanguagesList() const;
  // Selects the language of column `_selectedLanguage` and refreshes every registered text. Does
  // nothing while a refresh runs, or when the column is the current one and `_sceneUpdated` is
  // false. A column the table does not have keeps the current language (and still refreshes).
  void OnUpdateLocalization(int _selectedLanguage, bool _sceneUpdated);
  // The current language's text for a key in any letter case; "" when the table has none.
  std::string LocalizeText(std::string_view _textToUpdate);
  // The current language's text for a name from the designer data (a part, a tool, a mail's
  // sender or subject), which is its own key. A name the loaded table has no row for reads as
  // written, with one warning per name for the manager's lifetime (a name plate asks every
  // frame).
  std::string LocalizeName(std::string_view _name);
  bool IsArabicStyleLanguage() const;

  // Ids start at 1 and are never reused.
  std::int64_t RegisterCallback(Callback _callback);
  void UnRegisterCallback(std::int64_t _counter);
  // Single slots: a registration replaces the previous listener.
  void RegisterUIUpdateCallback(Callback _action);
  void UnRegisterUIUpdateCallback();
  void RegisterFailedCallback(Callback _action);
  void UnRegisterFailedAction();

  // Applies a language table text. A table that cannot be used (no rows, not text, too large)
  // changes nothing already loaded; unless a table is loaded, the failure listener is told and
  // the state becomes failed. A usable one adds the rows whose keys are new (rows already loaded
  // keep their texts), is stored as "Localization", and, with `_applyLanguages`, the UI listener
  // is told.
  void SortLanguagesData(std::string_view _data, bool _applyLanguages);

  // The fetch routine, started by InitializeLocalization.
  engine::Routine GetLocalizationData();
  // The refresh routine, started by OnUpdateLocalization: every registered text, 20 per frame,
  // behind the loading screen.
  engine::Routine UpdateAllTexts();

  LocalizationDataStatus GetDataStatus() const { return dataStatus; }
  const std::string& GetSelectedLanguage() const { return selectedLanguage; }
  bool IsUpdatingTexts() const { return isUpdatingTexts; }

 private:
  bool IsLiveInstance() const;
  void ApplyTable(LanguageTableParse& parse, bool applyLanguages);
  void LogParseWarnings(const LanguageTableParse& parse);
  void UseStoredTable();
  void SelectStoredLanguage();
  void SetLoadingScreen(bool enable);
  void TellFailureListener();
  std::size_t EnglishColumn() const;
  std::string TextIn(const LocalizedTexts& row) const;

  // A row whose key holds "{0}": texts that start and end as its key does are its texts with
  // the part in between put in the place of the placeholder.
  struct PlaceholderRow {
    std::string prefix;
    std::string suffix;
    const LocalizedTexts* row;
  };
  static constexpr std::string_view kPlaceholder = "{0}";

  std::string selectedLanguage;
  LocalizationDataStatus dataStatus = LocalizationDataStatus::waiting;
  std::int64_t updateCallbackCounter = 0;
  bool isUpdatingTexts = false;

  int designerLanguage_ = 0;  // the component's own language column, before the stored choice
  std::vector<PlaceholderRow> placeholderRows_;
  std::string lookupKey_;  // reused by every lookup, so a lookup allocates nothing
  std::set<std::string, std::less<>> namesWithoutRow_;  // warned about once each
};

const char* ToString(LocalizationManager::LocalizationDataStatus status);

}  // namespace game
