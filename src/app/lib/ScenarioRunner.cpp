/*
 * Carries out a scenario script command by command against a game it builds, steps and tears down
 * itself. Execute finds a command in a table, starts the game if the command needs one, counts the
 * arguments and calls the handler, which often steps some frames so the game can react. The shared
 * engine_ tells whether a game exists: Start fills it and Stop empties it. A bad script yields
 * Outcome::ScriptError and ends Run with 2, while a missed expectation sets failed_ and lets the
 * script go on, ending it with 1.
 */
#include "app/lib/ScenarioRunner.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/lib/DesktopEvents.h"
#include "app/lib/GameQueries.h"
#include "app/lib/GameSetup.h"
#include "app/lib/PlayerActions.h"
#include "content/HandlerBinding.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/io/AtomicFile.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIEvents.h"
#include "game/localization/LocalizeText.h"
#include "game/persistence/SerializationManager.h"
#include "game/restoration/InteractableObjects.h"
#include "game/restoration/TankPart.h"
#include "game/ui/MailEntryTemplate.h"
#include "game/ui/UIController.h"

using game::InteractableObjects;
using game::MailEntryTemplate;
using game::SerializationManager;
using game::TankPart;
using game::UIController;

namespace app {

namespace {

// Every step gets this same length whatever the wall clock says, so a script plays out in the same
// number of frames on a slow machine as on a fast one.
constexpr double kFrame = 1.0 / 60.0;

// Accepts a number only if it fills the whole string: "12" passes, "12x" stops at the x and fails.
// Empty text and a value too large for long come back as an error code. After a failure `out` may
// still have been written, so callers must look at the result first.
bool ParseInt(const std::string& s, long& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// std::stod throws when it finds no number or one out of range, and the catch turns both into
// false.
bool ParseDouble(const std::string& s, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(s, &used);
    // The length test refuses trailing text: for "1.5s" `used` is 3 and the size is 4. isfinite
    // refuses "inf" and "nan", which stod accepts and which would upset the waits and coordinates
    // built from these numbers.
    return used == s.size() && std::isfinite(out);
  } catch (...) {
    return false;
  }
}

// A save-file name from a script: a plain name inside the data folder, nothing else.
bool SafeFileName(const std::string& name) {
  // The two dot names contain no slash, so the test below would let them through although they
  // name folders.
  if (name.empty() || name == "." || name == "..") return false;
  // A slash would lead into another folder, and a zero byte would cut the path short where it is
  // passed on as a C string.
  return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

// The set-up is kept as a callable because each Start runs it again, also after a restart. The
// stream is held by reference and must outlive the runner, as the destructor can still print to
// it.
ScenarioRunner::ScenarioRunner(CommandLine options, GameSetup setup, std::ostream& out)
    : options_(std::move(options)), setup_(std::move(setup)), out_(out) {}

// The lambda reads the member options_ when Start calls it, not the parameter, which has been
// moved away by then. That is how a seed or sdkScript set by the script's first commands still
// reaches SetUpGame.
ScenarioRunner::ScenarioRunner(CommandLine options, std::ostream& out)
    : ScenarioRunner(
          std::move(options),
          [this](engine::Engine& e, std::string& error) { return SetUpGame(e, options_, error); },
          out) {}

// Stopping here, while the other members still exist, matters because the engine's log sink uses
// options_ and the output stream through `this`.
ScenarioRunner::~ScenarioRunner() {
  Stop();
}

// Builds the engine, then its helpers, writes the waiting prefs, runs the set-up and steps one
// frame. `error` is filled by the set-up when that returns false.
bool ScenarioRunner::Start(std::string& error) {
  engine::EngineOptions eo;
  eo.dataDir = options_.dataDir;
  eo.seed = options_.seed;
  eo.echoLog = false;
  // From the engine's first line: the data folder's and the stored settings' warnings come
  // while it is built.
  eo.captureLog = captureLog_;
  // Quiet mode drops Info entries alone, so warnings and errors are still printed.
  eo.logSink = [this](const engine::LogEntry& e) {
    if (!options_.quiet || e.level != engine::LogLevel::Info) Print(engine::Log::Format(e));
  };
  // Both helpers were built on the old engine, so they go before the assignment below replaces it.
  desktop_.reset();
  queries_.reset();
  engine_ = std::make_unique<engine::Engine>(eo);
  queries_ = std::make_unique<GameQueries>(*engine_);
  desktop_ = std::make_unique<DesktopEvents>(*engine_);
  // Written before the set-up runs, so that it already finds the script's values in the settings.
  // The list is then emptied, or a restart would write them again over what the game has changed
  // since.
  for (const auto& [key, value] : pendingPrefs_) engine_->settings().SetInt(key, value);
  pendingPrefs_.clear();
  if (!setup_(*engine_, error)) return false;
  engine_->Step(kFrame);
  return true;
}

// Can be called twice: without an engine it does nothing. Quit is left out when the game has
// already asked to quit itself. The helpers are released before the engine they refer to, and the
// null engine_ makes the next game command start afresh.
void ScenarioRunner::Stop() {
  if (!engine_) return;
  if (!engine_->quitRequested()) engine_->Quit();
  desktop_.reset();
  queries_.reset();
  engine_.reset();
}

// The conditions are checked before each step, so a game that quits in frame 3 of 10 gets no
// fourth one.
void ScenarioRunner::Frames(long n) {
  for (long i = 0; i < n && engine_ && !engine_->quitRequested(); ++i) engine_->Step(kFrame);
}

// Steps until the asked time has passed on the clock that applies, and looks again each frame
// whether the game is frozen. Both clocks count from the start of the wait: if the game runs 1.5 s
// of a 2 s wait at normal speed and then freezes, 0.5 s of real time remain. A game frozen for
// good would never finish a wait measured in game time alone.
void ScenarioRunner::Wait(double seconds) {
  if (!engine_) return;
  // Game time, or real time while the game is frozen at time scale 0.
  const double startGame = engine_->time().time, startReal = engine_->time().unscaledTime;
  while (!engine_->quitRequested()) {
    bool frozen = engine_->time().timeScale == 0;
    double passed =
        frozen ? engine_->time().unscaledTime - startReal : engine_->time().time - startGame;
    // Sixty additions of 1/60 may end a hair below 1, and without this margin such a wait would
    // run one frame too many.
    if (passed >= seconds - 1e-9) break;
    engine_->Step(kFrame);
  }
}

// The lock keeps a line whole when the log sink and a command print at the same moment. Flushing
// each line leaves the output complete up to the last one if the process dies.
void ScenarioRunner::Print(const std::string& line) {
  std::lock_guard lock(outMutex_);
  out_ << line << '\n';
  out_.flush();
}

// Marks the run as failed without stopping it, so one run can report several missed expectations.
void ScenarioRunner::Fail(const ScenarioCommand& cmd, const std::string& what) {
  failed_ = true;
  Print("EXPECT FAILED line " + std::to_string(cmd.line) + ": " + what);
}

// Just prints; the run ends because the caller returns Outcome::ScriptError. It leaves failed_
// alone, since Run has a separate exit code for this case.
void ScenarioRunner::ScriptError(const ScenarioCommand& cmd, const std::string& what) {
  Print("SCRIPT ERROR line " + std::to_string(cmd.line) + ": " + what);
}

// Tells three cases apart. A returned object is the first usable button with this wiring; null
// with handlerExists true means it is wired but hidden or disabled, which callers report as a
// failed expectation; null with false means nothing has that handler, which is a mistake in the
// script. An empty `arg` matches every argument.
engine::GameObject* ScenarioRunner::FindButton(const std::string& handler, const std::string& arg,
                                               bool& handlerExists, bool pointerHandler) {
  handlerExists = false;
  for (const auto& o : engine_->objects()) {
    auto* binding = o->GetComponent<content::HandlerBinding>();
    if (!binding) continue;
    // A control that is held may be wired by its down, up or click handler, so pointer commands
    // accept a match on any of the three.
    bool matches = pointerHandler ? (binding->downHandler == handler ||
                                     binding->upHandler == handler || binding->handler == handler)
                                  : binding->handler == handler;
    if (!matches || (!arg.empty() && binding->argument != arg)) continue;
    handlerExists = true;
    auto* button = o->GetComponent<engine::Button>();
    if (o->activeInHierarchy() && button && button->IsInteractable()) return o.get();
  }
  return nullptr;
}

// Answers as text, because Expect compares strings. `q` must hold at least one word. A query that
// is too short, such as "pref" without a key, falls through to GameQueries, which decides whether
// it is known.
std::string ScenarioRunner::Query(const std::vector<std::string>& q, bool& known) {
  known = true;
  const std::string& what = q[0];
  if (what == "scene") return std::to_string(engine_->activeScene());
  if (what == "timescale") {
    char buf[32];
    // %g writes 1 as "1" and 0.5 as "0.5", the way a script spells them; std::to_string would give
    // "1.000000".
    std::snprintf(buf, sizeof buf, "%g", engine_->time().timeScale);
    return buf;
  }
  if (what == "pref" && q.size() >= 2) return std::to_string(engine_->settings().GetInt(q[1], 0));
  if (what == "file" && q.size() >= 2)
    return engine::AtomicFile::Exists(SaveFilePath(q[1])) ? "exists" : "missing";
  if (what == "object" && q.size() >= 3 && q[2] == "active") {
    // The first object with the name decides. If there is none the query counts as unknown, so a
    // misspelt name becomes a script error and is not mistaken for an inactive object.
    for (const auto& o : engine_->objects())
      if (o->name() == q[1]) return o->activeInHierarchy() ? "true" : "false";
    known = false;
    return {};
  }
  if (what == "hovered") {
    std::string h = PlayerActions(*engine_).Hovered();
    return h.empty() ? "none" : h;
  }
  return queries_->Answer(q, known);
}

std::string ScenarioRunner::Dump() {
  // dump() without an indent writes the JSON on a single line, which keeps the STATE output to one
  // line.
  return GameQueries(*engine_).State().dump();
}

// The last argument is the expected value and the ones before it form the query: "expect pref
// volume 3" asks {pref, volume} and compares with "3". The comparison is by text, so "3.0" would
// not match. A mismatch still returns Ok, as Fail has already recorded it.
ScenarioRunner::Outcome ScenarioRunner::Expect(const ScenarioCommand& cmd) {
  if (cmd.args.size() < 2) {
    ScriptError(cmd, "expect needs a query and a value");
    return Outcome::ScriptError;
  }
  std::vector<std::string> query(cmd.args.begin(), cmd.args.end() - 1);
  const std::string& expected = cmd.args.back();
  bool known = false;
  std::string actual = Query(query, known);
  if (!known) {
    ScriptError(cmd, "unknown query or object: " + query[0]);
    return Outcome::ScriptError;
  }
  if (actual != expected) {
    std::string q;
    for (const auto& a : query) q += (q.empty() ? "" : " ") + a;
    Fail(cmd, q + " is " + actual + ", expected " + expected);
  }
  return Outcome::Ok;
}

// The script's commands: one handler each, looked up by name. A handler gets its arguments
// already counted against the table's minimum.
struct ScenarioRunner::Commands {
  using Handler = Outcome (*)(ScenarioRunner&, const ScenarioCommand&);
  // Several names may share one handler, which then tells them apart by cmd.name.
  struct Entry {
    const char* name;
    std::size_t minArgs;
    // Runs before the game has started (and does not start it).
    bool beforeStart;
    Handler run;
  };

  static const Entry* Find(const std::string& name);

  // Prints and returns the outcome in one expression, so a handler can leave with "return
  // Bad(...)".
  static Outcome Bad(ScenarioRunner& r, const ScenarioCommand& cmd, const std::string& what) {
    r.ScriptError(cmd, what);
    return Outcome::ScriptError;
  }
  static bool Need(ScenarioRunner& r, const ScenarioCommand& cmd, std::size_t n) {
    if (cmd.args.size() >= n) return true;
    r.ScriptError(cmd, cmd.name + " needs " + std::to_string(n) + " argument(s)");
    return false;
  }

  // --- before the game starts ---
  static Outcome Seed(ScenarioRunner& r, const ScenarioCommand& cmd) {
    long v = 0;
    if (!ParseInt(cmd.args[0], v) || v < 0) return Bad(r, cmd, "seed needs a non-negative integer");
    // The engine takes its seed while it is built, so a seed given to a running game counts from
    // the next restart.
    r.options_.seed = static_cast<std::uint64_t>(v);
    return Outcome::Ok;
  }
  static Outcome Pref(ScenarioRunner& r, const ScenarioCommand& cmd) {
    const auto& a = cmd.args;
    long v = 0;
    if (!ParseInt(a[1], v)) return Bad(r, cmd, "pref needs an integer value");
    // Without a game there are no settings to write to, so the value waits in pendingPrefs_ for
    // Start. Entries are written in script order, and the last one for a key wins.
    if (r.engine_)
      r.engine_->settings().SetInt(a[0], static_cast<int>(v));
    else
      r.pendingPrefs_.emplace_back(a[0], static_cast<int>(v));
    return Outcome::Ok;
  }
  static Outcome Setting(ScenarioRunner& r, const ScenarioCommand& cmd) {
    const auto& a = cmd.args;
    // This one lives in the options handed to SetUpGame, so it can be given before there is an
    // engine. Other settings go straight into the engine's store and need one.
    if (a[0] == "sdkScript") {
      r.options_.sdkScript = a[1];
    } else if (r.engine_) {
      r.engine_->settings().SetString(a[0], a[1]);
    } else {
      return Bad(r, cmd, "setting " + a[0] + " needs a started game");
    }
    return Outcome::Ok;
  }
  static Outcome DeleteFile(ScenarioRunner& r, const ScenarioCommand& cmd) {
    if (!SafeFileName(cmd.args[0])) return Bad(r, cmd, "not a save-file name: " + cmd.args[0]);
    // The result is not looked at, so deleting a file that does not exist counts as done.
    std::remove(r.SaveFilePath(cmd.args[0]).c_str());
    return Outcome::Ok;
  }
  static Outcome WriteFile(ScenarioRunner& r, const ScenarioCommand& cmd) {
    if (!SafeFileName(cmd.args[0])) return Bad(r, cmd, "not a save-file name: " + cmd.args[0]);
    std::string path = r.SaveFilePath(cmd.args[0]);
    std::string error;
    if (!engine::AtomicFile::Write(path, cmd.args[1], &error))
      return Bad(r, cmd, "cannot write " + path + ": " + error);
    return Outcome::Ok;
  }

  // --- time and the application ---
  static Outcome Start(ScenarioRunner&, const ScenarioCommand&) { return Outcome::Ok; }
  static Outcome Frames(ScenarioRunner& r, const ScenarioCommand& cmd) {
    long n = 0;
    if (!ParseInt(cmd.args[0], n) || n < 0)
      return Bad(r, cmd, "frames needs a non-negative integer");
    r.Frames(n);
    return Outcome::Ok;
  }
  static Outcome Wait(ScenarioRunner& r, const ScenarioCommand& cmd) {
    double s = 0;
    if (!ParseDouble(cmd.args[0], s) || s < 0)
      return Bad(r, cmd, "wait needs a non-negative number of seconds");
    r.Wait(s);
    return Outcome::Ok;
  }
  static Outcome Background(ScenarioRunner& r, const ScenarioCommand&) {
    r.engine_->Pause(true);
    return Outcome::Ok;
  }
  static Outcome Foreground(ScenarioRunner& r, const ScenarioCommand&) {
    r.engine_->Pause(false);
    return Outcome::Ok;
  }
  static Outcome Quit(ScenarioRunner& r, const ScenarioCommand&) {
    // Leaves no engine behind, so set-up commands such as write-file can follow with no game
    // running, and the next game command starts a new one.
    r.Stop();
    return Outcome::Ok;
  }
  static Outcome Restart(ScenarioRunner& r, const ScenarioCommand& cmd) {
    // The new game gets the same options and data folder, so files saved by the old one are there
    // to be loaded. As a script's first command this starts the game twice, once in Execute and
    // once here.
    r.Stop();
    std::string error;
    if (!r.Start(error)) return Bad(r, cmd, "the game cannot start: " + error);
    return Outcome::Ok;
  }

  // --- buttons ---
  // press, down, up and hold: a button found by the handler it is wired to.
  static Outcome Button(ScenarioRunner& r, const ScenarioCommand& cmd) {
    const auto& a = cmd.args;
    const std::string& c = cmd.name;
    bool pointer = c != "press";
    // The second word is a handler argument for press alone; for hold it is the number of seconds
    // and must not narrow the search.
    std::string arg = c == "press" && a.size() >= 2 ? a[1] : "";
    bool exists = false;
    engine::GameObject* target = r.FindButton(a[0], arg, exists, pointer);
    if (!exists) return Bad(r, cmd, "no button is wired to " + a[0]);
    if (!target) {
      r.Fail(cmd, "no active, interactable button wired to " + a[0]);
      return Outcome::Ok;
    }
    auto& ui = r.engine_->Get<engine::UIEvents>();
    auto* rect = target->GetComponent<engine::RectTransform>();
    // The point is taken once, before any press, so hold releases where it pressed even if the
    // button moves meanwhile. An object without a RectTransform gives (0, 0).
    engine::Vector2 at = rect ? engine::UIEvents::CentreOf(*rect) : engine::Vector2{};
    if (c == "press") {
      ui.Tap(*target);
      r.Frames(2);
    } else if (c == "down") {
      ui.Press(at);
      r.Frames(1);
    } else if (c == "up") {
      ui.Release(at);
      r.Frames(1);
    } else {
      double s = 0;
      // The table asks for one argument, so the seconds of hold are counted here.
      if (!Need(r, cmd, 2)) return Outcome::ScriptError;
      if (!ParseDouble(a[1], s) || s < 0) return Bad(r, cmd, "hold needs a number of seconds");
      ui.Press(at);
      r.Frames(1);
      r.Wait(s);
      ui.Release(at);
      r.Frames(1);
    }
    return Outcome::Ok;
  }
  static Outcome Interact(ScenarioRunner& r, const ScenarioCommand& cmd) {
    // Keeps the script's line number, so that messages from the press still point at the interact
    // command.
    return r.Execute(ScenarioCommand{cmd.line, "press", {"OnInteractBtnPressed"}});
  }
  // mail accept|deliver and repair PART: the buttons of the live mail and storage entries.
  static Outcome EntryButton(ScenarioRunner& r, const ScenarioCommand& cmd) {
    const auto& a = cmd.args;
    const bool mail = cmd.name == "mail";
    engine::GameObject* button = mail ? r.MailButton(a[0]) : r.RepairButton(a[0]);
    if (!button) {
      // A wrong word after mail is a mistake in the script, while an entry that is not on display
      // is a failed expectation. An unknown part name also lands in the second case, since only
      // the displayed entries are searched.
      if (mail && a[0] != "accept" && a[0] != "deliver")
        return Bad(r, cmd, "mail takes accept or deliver");
      r.Fail(cmd, mail ? "no mail entry with a " + a[0] + " button is shown"
                       : "no storage entry for " + a[0]);
      return Outcome::Ok;
    }
    r.engine_->Get<engine::UIEvents>().Tap(*button);
    r.Frames(2);
    return Outcome::Ok;
  }

  // choose NAME INDEX: open the named drop-down with a click and click the option's row.
  static Outcome Choose(ScenarioRunner& r, const ScenarioCommand& cmd) {
    const auto& a = cmd.args;
    // "open" leaves the list open, as a player sees it before choosing.
    const bool openOnly = a[1] == "open";
    long index = 0;
    if (!openOnly && (!ParseInt(a[1], index) || index < 0))
      return Bad(r, cmd, "choose needs an option index or open");
    engine::Dropdown* dropdown = nullptr;
    bool exists = false;
    // The search runs on past a hidden or disabled namesake, which merely sets `exists`. If
    // several usable ones share the name, the last is taken.
    for (const auto& o : r.engine_->objects()) {
      if (o->name() != a[0] || o->destroyRequested()) continue;
      if (auto* d = o->GetComponent<engine::Dropdown>()) {
        exists = true;
        if (o->activeInHierarchy() && d->IsInteractable()) dropdown = d;
      }
    }
    if (!exists) return Bad(r, cmd, "no drop-down is named " + a[0]);
    if (!dropdown) {
      r.Fail(cmd, "the drop-down " + a[0] + " is hidden or not interactable");
      return Outcome::Ok;
    }
    auto& ui = r.engine_->Get<engine::UIEvents>();
    ui.Tap(dropdown->gameObject());
    r.Frames(2);
    if (!dropdown->isExpanded()) {
      r.Fail(cmd, "the drop-down " + a[0] + " did not open its list");
      return Outcome::Ok;
    }
    if (openOnly) return Outcome::Ok;
    // Options count from 0: with three of them, index 2 is the last and index 3 fails here.
    if (index >= static_cast<long>(dropdown->options.size())) {
      r.Fail(cmd, "the drop-down " + a[0] + " has " + std::to_string(dropdown->options.size()) +
                      " options, no option " + std::to_string(index));
      return Outcome::Ok;
    }
    const engine::Rect row = dropdown->ItemScreenRect(static_cast<int>(index));
    // Clicks the middle of the row by screen position: a row at x 100 that is 200 wide is tapped
    // at x 200.
    ui.Tap(engine::Vector2{row.x + row.width / 2, row.y + row.height / 2});
    r.Frames(2);
    return Outcome::Ok;
  }

  // --- expectations ---
  static Outcome ExpectLog(ScenarioRunner& r, const ScenarioCommand& cmd) {
    // expect-no-log leaves the capture as it is and so covers everything since the last
    // expect-log. expect-log empties it whether or not the text was found, so two lines logged
    // together cannot be checked by two expect-logs in a row.
    const std::string& text = cmd.args[0];
    bool found = r.engine_->log().ContainsSubstring(text);
    if (cmd.name == "expect-log") {
      if (!found) r.Fail(cmd, "no log line contains \"" + text + "\"");
      // The next expect-log reads only what comes after this one; dropping the lines read keeps
      // long scripts small.
      r.engine_->log().ClearCapture();
    } else if (found) {
      r.Fail(cmd, "a log line contains \"" + text + "\"");
    }
    return Outcome::Ok;
  }
  static Outcome Expect(ScenarioRunner& r, const ScenarioCommand& cmd) { return r.Expect(cmd); }
  static Outcome Dump(ScenarioRunner& r, const ScenarioCommand&) {
    r.Print("STATE " + r.Dump());
    return Outcome::Ok;
  }

  // --- the player's body ---
  // look NAME [DX DY DZ], look-unfinished NAME [DX DY DZ] and go NAME.
  static Outcome LookOrGo(ScenarioRunner& r, const ScenarioCommand& cmd) {
    const auto& a = cmd.args;
    GameQueries& queries = *r.queries_;
    engine::GameObject* target = nullptr;
    // Part names are tried first, so a part wins over another object of the same name.
    if (TankPart* part = queries.FindPart(a[0])) {
      // A sweep's next spot on a part whose work the spray already finished on the way: a
      // finished part no longer takes the view ray, and there is nothing left to aim at.
      if (cmd.name == "look-unfinished" && part->allTasksCompleted()) return Outcome::Ok;
      target = &part->gameObject();
    }
    if (!target) target = queries.FindObject(a[0]);
    if (!target) return Bad(r, cmd, "no object named " + a[0]);
    if (cmd.name == "go") {
      if (!PlayerActions(*r.engine_).WalkInto(*target))
        return Bad(r, cmd, "there is no player to walk");
      r.Frames(3);
      return Outcome::Ok;
    }
    // An optional offset from the object's centre aims at another spot of it (the bot's sweeps).
    engine::Vector3 offset;
    if (a.size() >= 4) {
      double x = 0, y = 0, z = 0;
      if (!ParseDouble(a[1], x) || !ParseDouble(a[2], y) || !ParseDouble(a[3], z))
        return Bad(r, cmd, cmd.name + " NAME [DX DY DZ] needs numbers");
      offset = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }
    if (!r.Look(*target, offset)) r.Fail(cmd, "cannot bring " + a[0] + " under the view ray");
    return Outcome::Ok;
  }
  static Outcome Swipe(ScenarioRunner& r, const ScenarioCommand& cmd) {
    double dx = 0, dy = 0;
    if (!ParseDouble(cmd.args[0], dx) || !ParseDouble(cmd.args[1], dy))
      return Bad(r, cmd, "swipe needs two numbers");
    // A temporary PlayerActions is enough here because a swipe leaves nothing held.
    if (!PlayerActions(*r.engine_).Swipe(static_cast<float>(dx), static_cast<float>(dy)))
      r.Fail(cmd, "there is no look pad");
    r.hovered_ = PlayerActions(*r.engine_).Hovered();
    return Outcome::Ok;
  }
  static Outcome Joystick(ScenarioRunner& r, const ScenarioCommand& cmd) {
    const auto& a = cmd.args;
    double x = 0, y = 0, s = 0;
    if (!ParseDouble(a[0], x) || !ParseDouble(a[1], y) || !ParseDouble(a[2], s) || s < 0)
      return Bad(r, cmd, "joystick needs X Y SECONDS");
    // The same object must press and release, because the joystick's held state is kept in its
    // members.
    PlayerActions hands(*r.engine_);
    if (!hands.HoldJoystick(static_cast<float>(x), static_cast<float>(y))) {
      r.Fail(cmd, "there is no joystick");
      return Outcome::Ok;
    }
    r.Wait(s);
    hands.ReleaseJoystick();
    r.Frames(1);
    r.hovered_ = hands.Hovered();
    return Outcome::Ok;
  }
  static Outcome Key(ScenarioRunner& r, const ScenarioCommand& cmd) {
    auto key = engine::KeyFromName(cmd.args[0]);
    if (!key) return Bad(r, cmd, "unknown key " + cmd.args[0]);
    auto& input = r.engine_->Get<engine::Input>();
    input.KeyDown(*key);
    // The frame between down and up lets the game see the key pressed; without it both changes
    // would fall between two frames.
    r.Frames(1);
    input.KeyUp(*key);
    r.Frames(1);
    return Outcome::Ok;
  }

  // --- a desktop's keyboard and mouse, as the window delivers them ---
  // key-down K, key-up K, hold-key K S.
  static Outcome DesktopKey(ScenarioRunner& r, const ScenarioCommand& cmd) {
    auto key = engine::KeyFromName(cmd.args[0]);
    if (!key) return Bad(r, cmd, "unknown key " + cmd.args[0]);
    double seconds = 0;
    if (cmd.name == "hold-key" && (!ParseDouble(cmd.args[1], seconds) || seconds < 0))
      return Bad(r, cmd, "hold-key needs KEY SECONDS");
    DesktopEvents& desktop = *r.desktop_;
    // key-down skips the release, key-up skips the press, and hold-key does both with the wait in
    // between. A hold of 0 seconds steps no frame between them.
    if (cmd.name != "key-up") desktop.Key(*key, true);
    if (cmd.name == "hold-key") r.Wait(seconds);
    if (cmd.name != "key-down") desktop.Key(*key, false);
    r.Frames(1);
    r.hovered_ = PlayerActions(*r.engine_).Hovered();
    return Outcome::Ok;
  }
  // mouse-down left|right [X Y], mouse-up left|right [X Y]: at the screen's centre unless a
  // point is given (pixels from the lower left).
  static Outcome MouseButton(ScenarioRunner& r, const ScenarioCommand& cmd) {
    const auto& a = cmd.args;
    if (a[0] != "left" && a[0] != "right") return Bad(r, cmd, "the button is left or right");
    // Half the screen size is its centre: 1920 by 1080 gives (960, 540).
    engine::Vector2 at{static_cast<float>(r.engine_->screenWidth()) / 2,
                       static_cast<float>(r.engine_->screenHeight()) / 2};
    // Exactly one or three arguments are taken, so a lone X is refused and does not silently
    // become a click at the centre.
    if (a.size() == 3) {
      double x = 0, y = 0;
      if (!ParseDouble(a[1], x) || !ParseDouble(a[2], y))
        return Bad(r, cmd, cmd.name + " BUTTON [X Y] needs numbers");
      at = {static_cast<float>(x), static_cast<float>(y)};
    } else if (a.size() != 1) {
      return Bad(r, cmd, cmd.name + " takes BUTTON [X Y]");
    }
    r.desktop_->Mouse(
        a[0] == "left" ? DesktopEvents::MouseButton::Left : DesktopEvents::MouseButton::Right,
        cmd.name == "mouse-down", at);
    r.Frames(1);
    r.hovered_ = PlayerActions(*r.engine_).Hovered();
    return Outcome::Ok;
  }
  // mouse-move DX DY: one frame of mouse movement, in pixels (up positive).
  static Outcome MouseMove(ScenarioRunner& r, const ScenarioCommand& cmd) {
    double dx = 0, dy = 0;
    if (!ParseDouble(cmd.args[0], dx) || !ParseDouble(cmd.args[1], dy))
      return Bad(r, cmd, "mouse-move needs two numbers");
    // The movement is handed over before the frame is stepped, so hovered_ below reflects the view
    // after that frame.
    r.desktop_->MouseMove({static_cast<float>(dx), static_cast<float>(dy)});
    r.Frames(1);
    r.hovered_ = PlayerActions(*r.engine_).Hovered();
    return Outcome::Ok;
  }
};

// Matches whole names and returns null for an unknown one. minArgs leaves out the command word
// itself. Handlers shared by several rows branch on the name and often treat the last one as the
// remaining case: a new name given to Button would behave like hold. Renaming a row therefore
// means changing its handler too.
const ScenarioRunner::Commands::Entry* ScenarioRunner::Commands::Find(const std::string& name) {
  static constexpr Entry kTable[] = {
      {"seed", 1, true, &Seed},
      {"pref", 2, true, &Pref},
      {"setting", 2, true, &Setting},
      {"delete-file", 1, true, &DeleteFile},
      {"write-file", 2, true, &WriteFile},
      {"start", 0, false, &Start},
      {"frames", 1, false, &Frames},
      {"wait", 1, false, &Wait},
      {"press", 1, false, &Button},
      {"down", 1, false, &Button},
      {"up", 1, false, &Button},
      {"hold", 1, false, &Button},
      {"background", 0, false, &Background},
      {"foreground", 0, false, &Foreground},
      {"quit", 0, false, &Quit},
      {"restart", 0, false, &Restart},
      {"expect-log", 1, false, &ExpectLog},
      {"expect-no-log", 1, false, &ExpectLog},
      {"expect", 0, false, &Expect},
      {"dump", 0, false, &Dump},
      {"look", 1, false, &LookOrGo},
      {"look-unfinished", 1, false, &LookOrGo},
      {"go", 1, false, &LookOrGo},
      {"interact", 0, false, &Interact},
      {"swipe", 2, false, &Swipe},
      {"joystick", 3, false, &Joystick},
      {"key", 1, false, &Key},
      {"key-down", 1, false, &DesktopKey},
      {"key-up", 1, false, &DesktopKey},
      {"hold-key", 2, false, &DesktopKey},
      {"mouse-down", 1, false, &MouseButton},
      {"mouse-up", 1, false, &MouseButton},
      {"mouse-move", 2, false, &MouseMove},
      {"mail", 1, false, &EntryButton},
      {"repair", 1, false, &EntryButton},
      {"choose", 2, false, &Choose},
  };
  for (const Entry& entry : kTable)
    if (name == entry.name) return &entry;
  return nullptr;
}

// The order matters: the game is started first, then the name is checked, then the arguments, and
// the handler runs last. Handlers can thus use engine_, queries_ and desktop_ unchecked, unless
// their row is marked beforeStart.
ScenarioRunner::Outcome ScenarioRunner::Execute(const ScenarioCommand& cmd) {
  const Commands::Entry* command = Commands::Find(cmd.name);
  // Every command but the set-up ones starts the game first, an unknown one too.
  if (!(command && command->beforeStart) && !engine_) {
    std::string error;
    if (!Start(error)) return Commands::Bad(*this, cmd, "the game cannot start: " + error);
  }
  if (!command) return Commands::Bad(*this, cmd, "unknown command " + cmd.name);
  // Handlers index cmd.args up to their row's minimum without checking, so this test has to come
  // before the call.
  if (!Commands::Need(*this, cmd, command->minArgs)) return Outcome::ScriptError;
  return command->run(*this, cmd);
}

// Turns the view to the target and tells whether that worked. For things that can be hovered, the
// proof is the hovered name after two frames; for others it is the result of StandAndFace.
// hovered_ is updated on both ways.
bool ScenarioRunner::Look(engine::GameObject& target, engine::Vector3 offset) {
  PlayerActions hands(*engine_);
  // The hovered interactable is the target or the part/tool the target belongs to.
  auto hovers = [&] {
    // Climbs from the target through its parents and compares names: with "Bolt" under "Wheel", a
    // hovered "Wheel" counts as a hit. An empty name ends the loop at once, as nothing is hovered.
    std::string h = hands.Hovered();
    for (const engine::Transform* t = &target.transform(); t && !h.empty(); t = t->parent())
      if (t->gameObject().name() == h) return true;
    return false;
  };
  // Walls, the floor and other props cannot be hovered: looking at one means the view ray rests
  // on it, which leaves nothing hovered (and a carried item can be thrown).
  if (!target.GetComponentInParent<InteractableObjects>() &&
      target.GetComponentsInChildren<InteractableObjects>(true).empty()) {
    bool onTarget = hands.StandAndFace(target, offset);
    Frames(2);
    hovered_ = hands.Hovered();
    return onTarget;
  }
  // The centre first, then lower and higher, for parts half hidden behind their neighbours.
  engine::Vector3 centre, half;
  PlayerActions::Bounds(target, centre, half);
  // The steps are 60% of the half height, so without an offset they stay inside the box: a half
  // height of 0.5 gives aims at 0, -0.3 and +0.3 from the centre.
  const engine::Vector3 aims[] = {offset, offset + engine::Vector3{0, -half.y * 0.6f, 0},
                                  offset + engine::Vector3{0, half.y * 0.6f, 0}};
  for (const engine::Vector3& aim : aims) {
    hands.StandAndFace(target, aim);
    // Hovering is worked out as frames run, so reading it straight after the turn would give the
    // previous aim's result.
    Frames(2);
    hovered_ = hands.Hovered();
    if (hovers()) return true;
  }
  return false;
}

// Returns the first usable accept or deliver button among the mail entries, found by its fixed
// child position in the entry. Null covers a missing mailbox, an unknown word and no usable
// button; EntryButton sorts out which message to give.
engine::GameObject* ScenarioRunner::MailButton(const std::string& which) {
  auto* ui = UIController::instance.get();
  if (!ui || !ui->mailPrefabParent) return nullptr;
  int index = which == "accept"    ? MailEntryTemplate::kAccept
              : which == "deliver" ? MailEntryTemplate::kDeliver
                                   : -1;
  if (index < 0) return nullptr;
  // The mail on display is the live entry under the mailbox.
  for (auto* entry : ui->mailPrefabParent->transform().children()) {
    // An entry marked for destruction can still hang under the mailbox, and its button must not be
    // pressed in place of the live one's.
    if (entry->gameObject().destroyRequested()) continue;
    engine::Transform* child = entry->GetChild(index);
    auto* button = child ? child->gameObject().GetComponent<engine::Button>() : nullptr;
    if (button && button->IsInteractable() && child->gameObject().activeInHierarchy())
      return &child->gameObject();
  }
  return nullptr;
}

// Finds the storage entry by its labels and returns its first button if that can be pressed. An
// entry that matches but has a disabled button does not end the search, as a later one may fit
// too.
engine::GameObject* ScenarioRunner::RepairButton(const std::string& part) {
  auto* ui = UIController::instance.get();
  if (!ui || !ui->gridLayoutGroup) return nullptr;
  for (auto* entry : ui->gridLayoutGroup->transform().children()) {
    if (!entry->gameObject().activeInHierarchy()) continue;
    bool named = false;
    for (auto* label : entry->gameObject().GetComponentsInChildren<engine::TextLabel>()) {
      // The entry names its part in the current language; its key is the part's name.
      const auto* localized = label->GetComponent<game::LocalizeText>();
      // The |= keeps a match made by an earlier label of the same entry.
      named |= label->text == part || (localized && localized->textToDisplay == part);
    }
    if (!named) continue;
    auto* button = entry->gameObject().GetComponentInChildren<engine::Button>();
    if (button && button->IsInteractable()) return &button->gameObject();
  }
  return nullptr;
}

// Works with and without a game, because set-up commands touch files before the first start.
// persistentDataPath() is joined to the name directly, while the configured folder gets its slash
// here.
std::string ScenarioRunner::SaveFilePath(const std::string& name) {
  // Settings and simulator files keep their own names; save files follow the save store's rule.
  if (name.find('.') != std::string::npos)
    return (engine_ ? engine_->persistentDataPath() : options_.dataDir + "/") + name;
  if (engine_) return SerializationManager::FilePath(*engine_, name);
  // The save store needs an engine to work out a path, so a short-lived one is built on the same
  // data folder and dropped on return. It is not stored in engine_, so the game still counts as
  // not started.
  engine::EngineOptions eo;
  eo.dataDir = options_.dataDir;
  eo.echoLog = false;
  engine::Engine probe(eo);
  return SerializationManager::FilePath(probe, name);
}

// Runs the commands of one line, stopping at the first script error. False also stands for a line
// that does not parse or holds no command. A missed expectation still gives true and shows up in
// failed_.
bool ScenarioRunner::Do(const std::string& line) {
  std::string error;
  auto script = ScenarioScript::Parse(line, error);
  if (!script || script->commands().empty()) return false;
  for (const auto& cmd : script->commands())
    if (Execute(cmd) == Outcome::ScriptError) return false;
  return true;
}

// Never starts a game: without one the answer is "". An unknown query gives "" as well.
std::string ScenarioRunner::Ask(const std::string& query) {
  if (!engine_) return "";
  std::string error;
  // The parser takes the first word as the command name, so a dummy one is put in front to make
  // the query's words arrive as arguments.
  auto script = ScenarioScript::Parse("q " + query, error);
  if (!script || script->commands().empty()) return "";
  bool known = false;
  std::string answer = Query(script->commands()[0].args, known);
  return known ? answer : "";
}

// Returns 2 at the first script error, 1 if an expectation failed and 0 otherwise. keepGame_
// leaves the game running after a completed script, but a script error stops it regardless.
int ScenarioRunner::Run(const ScenarioScript& script) {
  for (const auto& cmd : script.commands()) {
    if (Execute(cmd) == Outcome::ScriptError) {
      Stop();
      return 2;
    }
    if (!engine_ && cmd.name == "quit") continue;
  }
  if (!keepGame_) Stop();
  return failed_ ? 1 : 0;
}

}  // namespace app
