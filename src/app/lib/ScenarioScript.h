#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

// One line of a scenario script: the command word and its arguments.
struct ScenarioCommand {
  int line = 0;
  std::string name;
  std::vector<std::string> args;
};

// Parses a scenario script: one command per line, '#' starts a comment, blanks separate
// arguments, double quotes group an argument with blanks (\" and \\ escape inside quotes).
class ScenarioScript {
 public:
  static std::optional<ScenarioScript> Parse(const std::string& text, std::string& error);
  const std::vector<ScenarioCommand>& commands() const { return commands_; }

 private:
  std::vector<ScenarioCommand> commands_;
};

}  // namespace app
