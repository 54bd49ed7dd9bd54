/*
 * Holds typed settings in a map and moves them to and from a JSON file. Setters and deletes change
 * only memory and raise dirty_; Save encodes the map and lowers the flag once the write succeeds.
 * Load passes a callback around Decode to SaveFileLoader, which supplies the file's bytes and
 * reports where they came from. Decode judges each entry on its own, so one bad value costs only
 * itself, and Load then fills such gaps from the previous version and saves the result.
 */
#include "engine/core/StoredSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/core/Log.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/SaveFileLoader.h"

namespace engine {

// Reads nothing: the store is empty until Load is called.
StoredSettings::StoredSettings(Log& log, std::string filePath)
    : log_(log), filePath_(std::move(filePath)) {}

int StoredSettings::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  // A key holding another type gives the default, with no conversion: a stored float 3.0 is not
  // returned as 3.
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return defaultValue;
}

void StoredSettings::SetInt(std::string_view key, int value) {
  auto it = values_.find(key);
  // Variants are equal only when they hold the same type, so putting the int 1 over a float 1.0
  // still counts as a change.
  if (it != values_.end() && it->second == Value{value}) return;
  values_.insert_or_assign(std::string(key), value);
  dirty_ = true;
}

float StoredSettings::GetFloat(std::string_view key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  return defaultValue;
}

void StoredSettings::SetFloat(std::string_view key, float value) {
  // There is no comparison with the old value here, so setting the same number again also leads to
  // a write.
  values_.insert_or_assign(std::string(key), value);
  dirty_ = true;
}

std::string StoredSettings::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return std::string(defaultValue);
}

void StoredSettings::SetString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
  dirty_ = true;
}

bool StoredSettings::HasKey(std::string_view key) const {
  return values_.contains(key);
}

void StoredSettings::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void StoredSettings::DeleteAll() {
  if (values_.empty()) return;
  values_.clear();
  dirty_ = true;
}

std::string StoredSettings::Encode(const Values& values) {
  // Each type gets its own section because the type is read back from the section name: a float
  // 2.0 and an int 2 could not be told apart reliably by the number alone.
  nlohmann::json ints = nlohmann::json::object(), floats = nlohmann::json::object(),
                 strings = nlohmann::json::object();
  for (const auto& [key, value] : values) {
    if (auto* i = std::get_if<int>(&value))
      ints[key] = *i;
    else if (auto* f = std::get_if<float>(&value))
      floats[key] = *f;
    else
      strings[key] = std::get<std::string>(value);
  }
  nlohmann::json doc = {{"format", "tankworks-settings"},
                        {"version", 1},
                        {"int", ints},
                        {"float", floats},
                        {"string", strings}};
  // Invalid UTF-8 in a text value is replaced rather than aborting the whole save.
  return doc.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool StoredSettings::Save() {
  if (!dirty_) return true;
  std::string text = Encode(values_);
  std::string error;
  AtomicFile::WriteOptions options;
  // Load draws on this kept copy to replace settings it has to refuse.
  options.keepPrevious = true;
  if (!AtomicFile::Write(filePath_, text, &error, options)) {
    log_.Error("Settings not saved: " + error);
    return false;
  }
  dirty_ = false;
  return true;
}

namespace {

// Replaces every byte that is not part of well-formed UTF-8 with U+FFFD, so that the JSON parser
// takes the rest of the file; says whether anything was replaced.
bool RepairUtf8(std::string& text) {
  std::string out;
  bool repaired = false;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The top bits of the first byte give the length of the sequence: 0xC3 shifted right by 5 is
    // 6, so two bytes. A stray continuation byte such as 0xA9 matches no pattern and gets 0.
    std::size_t length = c < 0x80         ? 1
                         : (c >> 5) == 6  ? 2
                         : (c >> 4) == 14 ? 3
                         : (c >> 3) == 30 ? 4
                                          : 0;
    // The length is checked against the end first, so a sequence cut off at the end of the text is
    // never read past it.
    bool ok = length > 0 && i + length <= n;
    for (std::size_t k = 1; ok && k < length; ++k) {
      ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (ok && length > 1) {
      // Overlong forms, surrogates and code points past U+10FFFF are ill-formed too.
      std::uint32_t cp = c & (0x7F >> length);
      // Each continuation byte adds six bits. For C3 A9 the first byte leaves 3, and 3 * 64 + 0x29
      // gives 0xE9.
      for (std::size_t k = 1; k < length; ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      }
      // Indexed by length, the smallest code point that needs that many bytes. C0 80 decodes to 0,
      // below 0x80, and is rejected as overlong.
      static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = cp >= kMin[length] && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
    }
    if (!ok) {
      // The copy begins at the first bad byte, taking the good text before it; well-formed text is
      // never copied.
      if (!repaired) out.assign(text, 0, i);
      repaired = true;
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so what follows is examined afresh: E2 followed by a quote mark
      // becomes one U+FFFD and the quote survives, which keeps the JSON structure intact.
      ++i;
      continue;
    }
    if (repaired) out.append(text, i, length);
    i += length;
  }
  if (repaired) text = std::move(out);
  return repaired;
}

// The phrases are worded to follow "is " in the refusal messages.
const char* KindOf(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::string:
      return "a text";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return "an integer";
    case nlohmann::json::value_t::number_float:
      return "a fractional number";
    default:
      return "not a value";
  }
}

}  // namespace

StoredSettings::Decoded StoredSettings::Decode(std::string text) {
  // The verdict starts as unusable and changes only at the end, so each early return refuses the
  // whole file.
  Decoded p;
  const bool repaired = RepairUtf8(text);
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  try {
    // With exceptions turned off, a syntax error comes back as a discarded value.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
      p.why = "not JSON";
      return p;
    }
    auto format = doc.is_object() ? doc.find("format") : doc.end();
    if (!doc.is_object() || format == doc.end() || !format->is_string() ||
        format->get_ref<const std::string&>() != "tankworks-settings") {
      p.why = "not a settings file";
      return p;
    }
    auto refuse = [&](const std::string& what, const std::string& why) {
      p.refused.push_back("\"" + what + "\" refused: " + why);
    };
    for (const auto& [name, section] : doc.items()) {
      if (name == "format") continue;
      if (name == "version") {
        // Only the type is checked, not the number. A refusal here does not stop the sections from
        // loading, but it makes the verdict partly usable.
        if (!section.is_number_integer()) refuse(name, std::string("is ") + KindOf(section));
        continue;
      }
      if (name != "int" && name != "float" && name != "string") {
        refuse(name, "not a part of the settings format");
        continue;
      }
      if (!section.is_object()) {
        refuse(name, std::string("is ") + KindOf(section) + ", not an object of settings");
        // These numbers must follow the order of the types in Value, since Load compares them with
        // value.index().
        p.refusedSections.push_back(name == "int" ? 0 : name == "float" ? 1 : 2);
        continue;
      }
      for (const auto& item : section.items()) {
        const std::string& key = item.key();
        const nlohmann::json& v = item.value();
        const std::string what = name + "." + key;
        auto refuseKey = [&](const std::string& why) {
          refuse(what, why);
          p.refusedKeys.push_back(key);
        };
        // U+FFFD counts as damage only if this text was repaired; a file that properly contains
        // that character keeps its keys and texts.
        if (repaired && key.find(kReplacement) != std::string::npos) {
          refuseKey("the key is not UTF-8");
          // A damaged name is no key the game asks for: any key of this kind the previous
          // version has and this one lacks may be the one it was.
          p.refusedSections.push_back(name == "int" ? 0 : name == "float" ? 1 : 2);
        } else if (name == "int") {
          if (v.is_number_unsigned() || v.is_number_integer()) {
            // Unsigned first: numbers past the signed 64-bit range are unsigned in the parser.
            bool fits = v.is_number_unsigned() ? v.get<std::uint64_t>() <= std::uint64_t{INT32_MAX}
                                               : v.get<std::int64_t>() >= INT32_MIN &&
                                                     v.get<std::int64_t>() <= INT32_MAX;
            // For example, 2147483647 is accepted and 2147483648 is refused rather than wrapped to
            // a negative number.
            if (fits) {
              p.values[key] = static_cast<int>(v.get<std::int64_t>());
            } else {
              refuseKey(v.dump() + " is outside the 32-bit range");
            }
          } else {
            refuseKey(std::string("is ") + KindOf(v) + ", not an integer");
          }
        } else if (name == "float") {
          // Whole numbers pass too, so a 2 in this section loads as 2.0.
          if (!v.is_number()) {
            refuseKey(std::string("is ") + KindOf(v) + ", not a number");
          } else if (double d = v.get<double>(); !std::isfinite(static_cast<float>(d))) {
            // A number such as 1e39 fits a double but becomes infinite as a float.
            refuseKey(v.dump() + " is outside the float range");
          } else {
            p.values[key] = static_cast<float>(d);
          }
        } else if (!v.is_string()) {
          refuseKey(std::string("is ") + KindOf(v) + ", not a text");
        } else if (repaired &&
                   v.get_ref<const std::string&>().find(kReplacement) != std::string::npos) {
          refuseKey("the text is not UTF-8");
        } else {
          p.values[key] = v.get<std::string>();
        }
      }
    }
  } catch (const std::exception& e) {
    // The checks above leave the library nothing to throw; should it still, the file is refused
    // rather than the start aborted.
    p = Decoded{};
    // The reset above also drops values gathered before the exception, so no half-read set gets
    // out.
    p.why = std::string("unreadable: ") + e.what();
    return p;
  }
  p.verdict =
      p.refused.empty() ? SaveFileLoader::Verdict::kUsable : SaveFileLoader::Verdict::kPartly;
  return p;
}

void StoredSettings::Load() {
  values_.clear();
  dirty_ = false;
  std::vector<std::string> refused;
  std::vector<std::string> refusedKeys;
  std::vector<std::size_t> refusedSections;
  auto decode = [&](std::string bytes, std::string* why) {
    Decoded parsed = Decode(std::move(bytes));
    // Returning before the assignments leaves values_ and the refusal lists untouched by an
    // unusable version.
    if (parsed.verdict == SaveFileLoader::Verdict::kUnusable) {
      *why = parsed.why;
      return parsed.verdict;
    }
    values_ = std::move(parsed.values);
    refused = std::move(parsed.refused);
    refusedKeys = std::move(parsed.refusedKeys);
    refusedSections = std::move(parsed.refusedSections);
    if (!refused.empty()) {
      *why = std::to_string(refused.size()) + (refused.size() == 1 ? " value" : " values") +
             " refused";
    }
    return parsed.verdict;
  };
  SaveFileLoader::Result result = SaveFileLoader::Load(filePath_, kMaxFileBytes, decode);
  for (const std::string& line : refused) log_.Warning("Settings file " + filePath_ + ": " + line);
  if (!result.report.empty()) log_.Warning(result.report);
  // Nothing was damaged and nothing came from the backup, so the file needs no rewriting and the
  // store stays unchanged since its load.
  if (!result.damaged && result.source != SaveFileLoader::Source::kBackup) return;

  // When the values came from the backup itself, there is no older version to merge and this step
  // is skipped.
  if (result.source == SaveFileLoader::Source::kMain) {
    // Loaded in part: the refused keys take their values from the previous version when it has
    // good ones, so that a damaged order-in-progress or tutorial key does not start over.
    std::string error;
    std::optional<std::string> previous = AtomicFile::Read(
        AtomicFile::BackupPath(filePath_), kMaxFileBytes, &error, AtomicFile::Links::kRefuse);
    // Without a readable previous version the refused keys stay absent, and the getters return
    // their callers' defaults.
    if (previous) {
      // The older version passes the same checks, so a bad value in it is not brought back either.
      Decoded older = Decode(std::move(*previous));
      for (auto& [key, value] : older.values) {
        // Only refused entries are restored. If the "int" section was refused whole, an older int
        // 7 has index 0 and qualifies, while an older float does not. A key that is merely missing
        // from the newer file stays missing, as it may have been deleted on purpose.
        bool wanted = std::find(refusedKeys.begin(), refusedKeys.end(), key) != refusedKeys.end() ||
                      std::find(refusedSections.begin(), refusedSections.end(), value.index()) !=
                          refusedSections.end();
        // A value that loaded from the newer file wins over the older one.
        if (!wanted || values_.contains(key)) continue;
        log_.Warning("Setting \"" + key + "\" taken from the previous version of the settings");
        values_.emplace(key, std::move(value));
      }
    }
  }
  // The damaged file is gone from its place: write what was recovered there at once.
  dirty_ = true;
  // Save returns early on an unchanged store, hence the flag set just before. If the write fails
  // the flag stays up for a later attempt.
  Save();
}

}  // namespace engine
