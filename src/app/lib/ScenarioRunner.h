#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "app/lib/CommandLine.h"
#include "app/lib/ScenarioScript.h"
#include "engine/math/Vector3.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace app {

class DesktopEvents;
class GameQueries;

// Plays a scenario script against the real game, headless, and prints the game's log.
// Exit status: 0 every expectation held, 1 one failed, 2 the script cannot run.
class ScenarioRunner {
 public:
  // Registers the game's scenes on a fresh engine; false (with a reason) when it cannot start.
  using GameSetup = std::function<bool(engine::Engine&, std::string& error)>;

  ScenarioRunner(CommandLine options, GameSetup setup, std::ostream& out);
  // The real game (SetUpGame) set up from the runner's own options at every start, so what the
  // script changed before it (`seed`, `setting sdkScript`) takes effect.
  ScenarioRunner(CommandLine options, std::ostream& out);
  ~ScenarioRunner();

  int Run(const ScenarioScript& script);
  // Leaves the game running when a script has run to its end, for the window to draw on; the
  // destructor still stops it.
  void KeepGameAfterScript(bool keep) { keepGame_ = keep; }
  // Whether log lines are kept for expect-log (on by default); a long bot run that never reads
  // them turns it off, or every line of the run would stay in memory.
  void CaptureLog(bool capture) { captureLog_ = capture; }
  engine::Engine* engine() const { return engine_.get(); }

  // One script line, as the bot plays: false when the line cannot run.
  bool Do(const std::string& line);
  // A query's answer ("" for an unknown one).
  std::string Ask(const std::string& query);
  bool anyExpectationFailed() const { return failed_; }
  // Writes one whole line to the output; safe against log lines arriving from SDK threads.
  void Print(const std::string& line);

  // Frame helpers, also used by the autoplay bot.
  void Frames(long n);
  void Wait(double seconds);
  bool started() const { return engine_ != nullptr; }
  // The desktop's keyboard and mouse on the running game (null before the start).
  DesktopEvents* desktop() const { return desktop_.get(); }

 private:
  enum class Outcome { Ok, Failed, ScriptError };
  struct Commands;
  friend struct Commands;
  Outcome Execute(const ScenarioCommand& cmd);
  Outcome Expect(const ScenarioCommand& cmd);
  bool Start(std::string& error);
  void Stop();
  std::string Query(const std::vector<std::string>& query, bool& known);
  std::string Dump();
  engine::GameObject* FindButton(const std::string& handler, const std::string& arg,
                                 bool& handlerExists, bool pointerHandler);
  bool Look(engine::GameObject& target, engine::Vector3 offset = {});
  std::string SaveFilePath(const std::string& name);
  engine::GameObject* MailButton(const std::string& which);
  engine::GameObject* RepairButton(const std::string& part);
  void Fail(const ScenarioCommand& cmd, const std::string& what);
  void ScriptError(const ScenarioCommand& cmd, const std::string& what);

  CommandLine options_;
  GameSetup setup_;
  std::ostream& out_;
  std::mutex outMutex_;
  std::unique_ptr<engine::Engine> engine_;
  // Lives with the engine: it remembers the parts the script has named.
  std::unique_ptr<GameQueries> queries_;
  std::unique_ptr<DesktopEvents> desktop_;
  std::vector<std::pair<std::string, int>> pendingPrefs_;
  bool failed_ = false;
  bool keepGame_ = false;
  bool captureLog_ = true;
  std::string hovered_;
};

}  // namespace app
