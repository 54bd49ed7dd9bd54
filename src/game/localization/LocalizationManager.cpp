#include "game/localization/LocalizationManager.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/io/WebRequest.h"
#include "game/localization/LanguageTableAddress.h"
#include "game/localization/LocalizationEvents.h"
#include "game/localization/LocalizationKey.h"
#include "game/persistence/SerializationManager.h"

namespace game {

engine::Ref<LocalizationManager> LocalizationManager::instance;

const char* ToString(LocalizationManager::LocalizationDataStatus status) {
  using Status = LocalizationManager::LocalizationDataStatus;
  switch (status) {
    case Status::waiting:
      return "waiting";
    case Status::fetching:
      return "fetching";
    case Status::fetched:
      return "fetched";
    case Status::failed:
      return "failed";
  }
  return "unknown";
}

bool LocalizationManager::IsLiveInstance() const {
  return instance.get() == this;
}

void LocalizationManager::Awake() {
  if (instance && !IsLiveInstance()) {
    engine().Destroy(&gameObject());
    return;
  }
  instance = this;
  engine().DontDestroyOnLoad(&gameObject());
  languages.clear();
  arabicStyleLanguages.clear();
  localizedTexts.clear();
  placeholderRows_.clear();
  textUpdateCallbacks.clear();
  isUpdatingTexts = false;
  dataStatus = LocalizationDataStatus::waiting;

  engine::StoredSettings& settings = engine().settings();
  if (localizationDataUrl.empty()) localizationDataUrl = BundledLanguageTableUrl(engine());
  localizationDataUrl = settings.GetString(kUrlSettingKey, localizationDataUrl);
  designerLanguage_ = curSelectedLanguage;
  curSelectedLanguage = settings.GetInt(kLanguageSettingKey, curSelectedLanguage);
}

void LocalizationManager::Start() {
  // A copy that is about to destroy itself must not fetch.
  if (IsLiveInstance()) InitializeLocalization();
}

void LocalizationManager::InitializeLocalization() {
  if (dataStatus == LocalizationDataStatus::waiting ||
      dataStatus == LocalizationDataStatus::failed) {
    StartCoroutine(GetLocalizationData());
  }
}

const std::vector<std::string>* LocalizationManager::GetLanguagesList() const {
  return dataStatus == LocalizationDataStatus::fetched ? &languages : nullptr;
}

engine::Routine LocalizationManager::GetLocalizationData() {
  dataStatus = LocalizationDataStatus::fetching;
  engine::Log& log = engine().log();
  const std::string address =
      localizationDataUrl.empty() ? std::string("(no address set)") : localizationDataUrl;
  log.Info("Fetching the localization table from " + address);

  engine::WebRequest request;
  request.AllowFileUrls(true);
  request.Start(localizationDataUrl, fetchTimeoutSeconds, LanguageTableLimits{}.maxBytes);
  request.Poll();
  while (!request.isDone()) {
    co_await engine::NextFrame{};
    request.Poll();
  }

  const engine::WebResponse& response = request.result();
  if (response.success) {
    SortLanguagesData(response.body, dataStatus != LocalizationDataStatus::fetched);
  } else {
    log.Error("Fetching the localization table from " + address + " failed: " + response.error);
    if (dataStatus != LocalizationDataStatus::fetched) {
      dataStatus = LocalizationDataStatus::failed;
      TellFailureListener();
    }
  }
  // A listener may already have started a new fetch; that one decides what follows.
  if (dataStatus == LocalizationDataStatus::failed) UseStoredTable();
  if (dataStatus == LocalizationDataStatus::fetched) SelectStoredLanguage();
}

void LocalizationManager::LogParseWarnings(const LanguageTableParse& parse) {
  for (const std::string& warning : parse.warnings) {
    engine().log().Warning("Localization table: " + warning);
  }
}

void LocalizationManager::ApplyTable(LanguageTableParse& parse, bool applyLanguages) {
  LanguageTable& table = parse.table;
  languages = std::move(table.languages);
  // Right-to-left names are only ever added; a name is kept once.
  for (std::string& name : table.arabicStyleLanguages) {
    if (std::find(arabicStyleLanguages.begin(), arabicStyleLanguages.end(), name) ==
        arabicStyleLanguages.end()) {
      arabicStyleLanguages.push_back(std::move(name));
    }
  }
  for (auto& [key, texts] : table.localizedTexts) {
    auto [entry, added] = localizedTexts.try_emplace(key, std::move(texts));
    const std::size_t mark = key.find(kPlaceholder);
    if (added && mark != std::string::npos) {
      placeholderRows_.push_back({std::string(key.substr(0, mark)),
                                  std::string(key.substr(mark + kPlaceholder.size())),
                                  &entry->second});
    }
  }
  dataStatus = LocalizationDataStatus::fetched;
  engine().log().Info("Localization table loaded: " + std::to_string(languages.size()) +
                      " columns, " + std::to_string(localizedTexts.size()) + " keys");
  if (applyLanguages) {
    Callback action = uiUpdateAction;
    if (action) action();
  }
}

void LocalizationManager::TellFailureListener() {
  Callback action = fetchingFailedAction;
  if (action) action();
}

void LocalizationManager::SortLanguagesData(std::string_view _data, bool _applyLanguages) {
  LanguageTableParse parse = ParseLanguageTable(_data);
  LogParseWarnings(parse);
  if (parse.ok() && parse.table.languages.size() < 2) {
    // A page that is not a table (a captive portal's login page answered with 200, say) reads
    // as a header of one cell; applying and storing it would replace the last good table.
    parse.status = LanguageTableStatus::Rejected;
    parse.error = "The language table names no language besides its key column";
  }
  if (!parse.ok()) {
    engine().log().Error("The localization table is not usable: " + parse.error);
    if (dataStatus == LocalizationDataStatus::fetched) return;
    TellFailureListener();
    dataStatus = LocalizationDataStatus::failed;
    return;
  }
  // Stored before the listener runs, so the copy is in place whatever the listener does.
  SerializationManager::Save(engine(), std::string(_data), kStoredTableName);
  ApplyTable(parse, _applyLanguages);
}

void LocalizationManager::UseStoredTable() {
  engine::Log& log = engine().log();
  std::optional<std::string> stored =
      SerializationManager::Load<std::string>(engine(), kStoredTableName);
  if (!stored) {
    log.Warning("No stored copy of the localization table to fall back on; texts stay as written");
    return;
  }
  LanguageTableParse parse = ParseLanguageTable(*stored);
  LogParseWarnings(parse);
  if (!parse.ok()) {
    log.Error("The stored copy of the localization table is not usable: " + parse.error);
    return;
  }
  log.Info("Using the stored copy of the last localization table");
  ApplyTable(parse, true);
}

void LocalizationManager::SelectStoredLanguage() {
  const int count = static_cast<int>(languages.size());
  if (curSelectedLanguage < 0 || curSelectedLanguage >= count) {
    const int fallback =
        designerLanguage_ >= 0 && designerLanguage_ < count ? designerLanguage_ : 0;
    engine().log().Warning("Language column " + std::to_string(curSelectedLanguage) +
                           " is not in the localization table; using column " +
                           std::to_string(fallback));
    curSelectedLanguage = fallback;
  }
  if (count > 0) selectedLanguage = languages[static_cast<std::size_t>(curSelectedLanguage)];
  // Texts that ran before the table arrived show their keys; a running refresh covers them too.
  if (!isUpdatingTexts) StartCoroutine(UpdateAllTexts());
}

std::string LocalizationManager::LocalizeText(std::string_view _textToUpdate) {
  if (curSelectedLanguage < 0) return {};
  LowerCaseKeyInto(_textToUpdate, lookupKey_);
  auto row = localizedTexts.find(lookupKey_);
  if (row != localizedTexts.end()) return TextIn(row->second);
  // Texts built at run time ("completed for part: " and a name) match a row whose key holds a
  // placeholder; the row's text gets the same name in the place of its placeholder.
  // Lowering kept the length (the usual, ASCII case), so offsets in the key are offsets in the
  // text as written.
  if (lookupKey_.size() != _textToUpdate.size()) return {};
  for (const PlaceholderRow& candidate : placeholderRows_) {
    if (lookupKey_.size() < candidate.prefix.size() + candidate.suffix.size() ||
        !lookupKey_.starts_with(candidate.prefix) || !lookupKey_.ends_with(candidate.suffix))
      continue;
    std::string text = TextIn(*candidate.row);
    const std::size_t mark = text.find(kPlaceholder);
    if (mark == std::string::npos) return text;
    // The value is taken from the text as written: the lookup key is lower case.
    const std::string_view value = _textToUpdate.substr(
        candidate.prefix.size(),
        _textToUpdate.size() - candidate.prefix.size() - candidate.suffix.size());
    // A value that is a key itself (a part's name in "Task completed for part: {0}") reads in
    // the same language as the text around it.
    const auto valueRow = localizedTexts.find(LowerCaseKey(value));
    if (valueRow != localizedTexts.end()) {
      const std::string valueText = TextIn(valueRow->second);
      return text.replace(mark, kPlaceholder.size(), valueText);
    }
    return text.replace(mark, kPlaceholder.size(), value);
  }
  return {};
}

std::string LocalizationManager::LocalizeName(std::string_view _name) {
  std::string text = LocalizeText(_name);
  if (!text.empty()) return text;
  if (dataStatus == LocalizationDataStatus::fetched && !_name.empty() &&
      namesWithoutRow_.emplace(_name).second) {
    engine().log().Warning("The language table has no row for the name \"" + std::string(_name) +
                           "\"; it reads as the designer data writes it");
  }
  return std::string(_name);
}

std::string LocalizationManager::TextIn(const LocalizedTexts& row) const {
  const std::string_view text = row.Text(static_cast<std::size_t>(curSelectedLanguage));
  if (!text.empty()) return std::string(text);
  // A row not yet translated into this language reads as its English text, not as its key.
  return std::string(row.Text(EnglishColumn()));
}

std::size_t LocalizationManager::EnglishColumn() const {
  const auto english = std::find(languages.begin(), languages.end(), "English");
  // Without an English column the table's first language (after the keys) stands in.
  return english != languages.end() ? static_cast<std::size_t>(english - languages.begin()) : 1;
}

bool LocalizationManager::IsArabicStyleLanguage() const {
  if (selectedLanguage.empty()) return false;
  return std::find(arabicStyleLanguages.begin(), arabicStyleLanguages.end(), selectedLanguage) !=
         arabicStyleLanguages.end();
}

void LocalizationManager::OnUpdateLocalization(int _selectedLanguage, bool _sceneUpdated) {
  if (isUpdatingTexts) return;
  if (_selectedLanguage == curSelectedLanguage && !_sceneUpdated) return;

  const int count = static_cast<int>(languages.size());
  int column = _selectedLanguage;
  if (column < 0 || column >= count) {
    engine().log().Warning("Language column " + std::to_string(_selectedLanguage) +
                           " is not in the localization table; keeping column " +
                           std::to_string(curSelectedLanguage));
    column = curSelectedLanguage;
  }
  curSelectedLanguage = column;
  selectedLanguage =
      column >= 0 && column < count ? languages[static_cast<std::size_t>(column)] : std::string();
  engine().settings().SetInt(kLanguageSettingKey, curSelectedLanguage);
  StartCoroutine(UpdateAllTexts());
}

engine::Routine LocalizationManager::UpdateAllTexts() {
  isUpdatingTexts = true;
  while (dataStatus == LocalizationDataStatus::fetching) co_await engine::NextFrame{};
  if (dataStatus == LocalizationDataStatus::failed) {
    isUpdatingTexts = false;
    co_return;
  }

  SetLoadingScreen(true);
  // Walks the ids in order instead of positions, so a text unregistered during the refresh
  // never makes it skip another one; texts registered meanwhile have larger ids and are reached.
  std::int64_t lastId = 0;
  std::size_t done = 0;
  while (true) {
    auto entry = textUpdateCallbacks.upper_bound(lastId);
    if (entry == textUpdateCallbacks.end()) break;
    lastId = entry->first;
    Callback callback = entry->second;
    if (callback) {
      try {
        callback();
      } catch (const std::exception& error) {
        engine().log().Error(std::string("A text refresh failed: ") + error.what());
      }
    }
    if (++done % kTextsPerFrame == 0) co_await engine::NextFrame{};
  }
  SetLoadingScreen(false);
  isUpdatingTexts = false;
}

std::int64_t LocalizationManager::RegisterCallback(Callback _callback) {
  ++updateCallbackCounter;
  textUpdateCallbacks.emplace(updateCallbackCounter, std::move(_callback));
  return updateCallbackCounter;
}

void LocalizationManager::UnRegisterCallback(std::int64_t _counter) {
  textUpdateCallbacks.erase(_counter);
}

void LocalizationManager::RegisterUIUpdateCallback(Callback _action) {
  uiUpdateAction = std::move(_action);
}

void LocalizationManager::UnRegisterUIUpdateCallback() {
  uiUpdateAction = nullptr;
}

void LocalizationManager::RegisterFailedCallback(Callback _action) {
  fetchingFailedAction = std::move(_action);
}

void LocalizationManager::UnRegisterFailedAction() {
  fetchingFailedAction = nullptr;
}

void LocalizationManager::SetLoadingScreen(bool enable) {
  engine().Get<LocalizationEvents>().loadingScreenWanted.Emit(enable);
}

}  // namespace game
