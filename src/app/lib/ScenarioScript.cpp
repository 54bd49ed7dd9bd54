/*
 * Splits script text into commands in one pass, a character at a time. Quote and word state start
 * afresh on each line, so a quote left open ends the parse with an error instead of swallowing the
 * next line.
 */
#include "app/lib/ScenarioScript.h"

#include <sstream>

namespace app {

std::optional<ScenarioScript> ScenarioScript::Parse(const std::string& text, std::string& error) {
  ScenarioScript script;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::vector<std::string> words;
    std::string word;
    // inWord is kept apart from word so that an empty pair of quotes still counts: `pref ""` gives
    // two words, the second one empty.
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      char c = raw[i];
      if (quoted) {
        if (c == '\\' && i + 1 < raw.size() && (raw[i + 1] == '"' || raw[i + 1] == '\\')) {
          word.push_back(raw[++i]);
        } else if (c == '"') {
          quoted = false;
        } else {
          word.push_back(c);
        }
        continue;
      }
      if (c == '#') break;
      if (c == ' ' || c == '\t') {
        if (inWord) words.push_back(std::move(word));
        // The move leaves word in an unspecified state, so it is cleared before reuse.
        word.clear();
        inWord = false;
      } else if (c == '"') {
        quoted = true;
        inWord = true;
      } else {
        word.push_back(c);
        inWord = true;
      }
    }
    if (quoted) {
      error = "line " + std::to_string(lineNo) + ": unterminated quote";
      return std::nullopt;
    }
    if (inWord) words.push_back(std::move(word));
    if (words.empty()) continue;
    ScenarioCommand cmd;
    cmd.line = lineNo;
    cmd.name = words.front();
    cmd.args.assign(words.begin() + 1, words.end());
    script.commands_.push_back(std::move(cmd));
  }
  return script;
}

}  // namespace app
