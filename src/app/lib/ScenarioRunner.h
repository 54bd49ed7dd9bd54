#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/lib/CommandLine.h"
#include "app/lib/ScenarioScript.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace app {

// Plays a scenario script against the real game, headless, and prints the game's log.
// Exit status: 0 every expectation held, 1 one failed, 2 the script cannot run.
class ScenarioRunner {
 public:
  // Registers the game's scenes on a fresh engine; false (with a reason) when it cannot start.
  using GameSetup = std::function<bool(engine::Engine&, std::string& error)>;

  ScenarioRunner(CommandLine options, GameSetup setup, std::ostream& out);
  ~ScenarioRunner();

  int Run(const ScenarioScript& script);
  engine::Engine* engine() const { return engine_.get(); }

  // Frame helpers, also used by the autoplay bot.
  void Frames(long n);
  void Wait(double seconds);
  bool started() const { return engine_ != nullptr; }

 private:
  enum class Outcome { Ok, Failed, ScriptError };
  Outcome Execute(const ScenarioCommand& cmd);
  Outcome Expect(const ScenarioCommand& cmd);
  bool Start(std::string& error);
  void Stop();
  std::string Query(const std::vector<std::string>& query, bool& known);
  std::string Dump();
  engine::GameObject* FindButton(const std::string& handler, const std::string& arg,
                                 bool& handlerExists, bool pointerHandler);
  void Fail(const ScenarioCommand& cmd, const std::string& what);
  void ScriptError(const ScenarioCommand& cmd, const std::string& what);

  CommandLine options_;
  GameSetup setup_;
  std::ostream& out_;
  std::unique_ptr<engine::Engine> engine_;
  std::vector<std::pair<std::string, int>> pendingPrefs_;
  std::size_t logMark_ = 0;
  bool failed_ = false;
};

}  // namespace app
