#pragma once

#include <string>

#include "app/lib/ScenarioScript.h"

namespace hardening {

// A script written back with every word quoted.
inline std::string QuoteScript(const app::ScenarioScript& script) {
  std::string text;
  auto quote = [&](const std::string& word) {
    text += '"';
    for (char c : word) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += "\" ";
  };
  for (const app::ScenarioCommand& command : script.commands()) {
    quote(command.name);
    for (const std::string& arg : command.args) quote(arg);
    text += '\n';
  }
  return text;
}

// What the scenario-script parser must do with any text: refuse with a message naming the line,
// or give commands in line order that read back the same once written out with quotes. Returns
// the first broken promise, or "".
inline std::string CheckScenarioScript(const std::string& text) {
  std::string error;
  std::optional<app::ScenarioScript> script = app::ScenarioScript::Parse(text, error);
  if (!script) return error.rfind("line ", 0) == 0 ? "" : "refused without a line: '" + error + "'";
  int lastLine = 0;
  for (const app::ScenarioCommand& command : script->commands()) {
    if (command.line <= lastLine) return "commands out of line order";
    lastLine = command.line;
  }
  const std::string written = QuoteScript(*script);
  std::optional<app::ScenarioScript> again = app::ScenarioScript::Parse(written, error);
  if (!again) return "the written-out script is refused: " + error;
  if (again->commands().size() != script->commands().size())
    return "the written-out script has " + std::to_string(again->commands().size()) +
           " commands for " + std::to_string(script->commands().size());
  for (std::size_t i = 0; i < script->commands().size(); ++i) {
    const app::ScenarioCommand& a = script->commands()[i];
    const app::ScenarioCommand& b = again->commands()[i];
    if (a.name != b.name || a.args != b.args)
      return "command " + std::to_string(i) + " reads back differently";
  }
  return {};
}

}  // namespace hardening
