#include "app/lib/ScenarioRunner.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "content/HandlerBinding.h"
#include "engine/core/Engine.h"
#include "engine/io/AtomicFile.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvents.h"

namespace app {

namespace {

constexpr double kFrame = 1.0 / 60.0;

bool ParseInt(const std::string& s, long& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

bool ParseDouble(const std::string& s, double& out) {
  try {
    std::size_t used = 0;
    out = std::stod(s, &used);
    return used == s.size() && std::isfinite(out);
  } catch (...) {
    return false;
  }
}

// A save-file name from a script: a plain name inside the data folder, nothing else.
bool SafeFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

ScenarioRunner::ScenarioRunner(CommandLine options, GameSetup setup, std::ostream& out)
    : options_(std::move(options)), setup_(std::move(setup)), out_(out) {}

ScenarioRunner::~ScenarioRunner() {
  Stop();
}

bool ScenarioRunner::Start(std::string& error) {
  engine::EngineOptions eo;
  eo.dataDir = options_.dataDir;
  eo.seed = options_.seed;
  eo.echoLog = false;
  engine_ = std::make_unique<engine::Engine>(eo);
  engine_->log().StartCapture();
  engine_->log().AddSink([this](const engine::LogEntry& e) {
    if (!options_.quiet || e.level != engine::LogLevel::Info)
      out_ << engine::Log::Format(e) << '\n';
  });
  logMark_ = 0;
  for (const auto& [key, value] : pendingPrefs_) engine_->settings().SetInt(key, value);
  pendingPrefs_.clear();
  if (!setup_(*engine_, error)) return false;
  engine_->Step(kFrame);
  return true;
}

void ScenarioRunner::Stop() {
  if (!engine_) return;
  if (!engine_->quitRequested()) engine_->Quit();
  engine_.reset();
}

void ScenarioRunner::Frames(long n) {
  for (long i = 0; i < n && engine_ && !engine_->quitRequested(); ++i) engine_->Step(kFrame);
}

void ScenarioRunner::Wait(double seconds) {
  if (!engine_) return;
  // Game time, or real time while the game is frozen at time scale 0.
  const double startGame = engine_->time().time, startReal = engine_->time().unscaledTime;
  while (!engine_->quitRequested()) {
    bool frozen = engine_->time().timeScale == 0;
    double passed =
        frozen ? engine_->time().unscaledTime - startReal : engine_->time().time - startGame;
    if (passed >= seconds - 1e-9) break;
    engine_->Step(kFrame);
  }
}

void ScenarioRunner::Fail(const ScenarioCommand& cmd, const std::string& what) {
  failed_ = true;
  out_ << "EXPECT FAILED line " << cmd.line << ": " << what << '\n';
}

void ScenarioRunner::ScriptError(const ScenarioCommand& cmd, const std::string& what) {
  out_ << "SCRIPT ERROR line " << cmd.line << ": " << what << '\n';
}

engine::GameObject* ScenarioRunner::FindButton(const std::string& handler, const std::string& arg,
                                               bool& handlerExists, bool pointerHandler) {
  handlerExists = false;
  for (const auto& o : engine_->objects()) {
    auto* binding = o->GetComponent<content::HandlerBinding>();
    if (!binding) continue;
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

std::string ScenarioRunner::Query(const std::vector<std::string>& q, bool& known) {
  known = true;
  const std::string& what = q[0];
  if (what == "scene") return std::to_string(engine_->activeScene());
  if (what == "timescale") {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", engine_->time().timeScale);
    return buf;
  }
  if (what == "pref" && q.size() >= 2) return std::to_string(engine_->settings().GetInt(q[1], 0));
  if (what == "file" && q.size() >= 2)
    return engine::AtomicFile::Exists(engine_->persistentDataPath() + q[1]) ? "exists" : "missing";
  if (what == "object" && q.size() >= 3 && q[2] == "active") {
    for (const auto& o : engine_->objects())
      if (o->name() == q[1]) return o->activeInHierarchy() ? "true" : "false";
    known = false;
    return {};
  }
  known = false;
  return {};
}

std::string ScenarioRunner::Dump() {
  nlohmann::json state;
  state["scene"] = engine_->activeScene();
  state["time"] = engine_->time().time;
  state["timescale"] = engine_->time().timeScale;
  return state.dump();
}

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

ScenarioRunner::Outcome ScenarioRunner::Execute(const ScenarioCommand& cmd) {
  const auto& a = cmd.args;
  const std::string& c = cmd.name;
  auto bad = [&](const std::string& what) {
    ScriptError(cmd, what);
    return Outcome::ScriptError;
  };
  auto need = [&](std::size_t n) {
    if (a.size() >= n) return true;
    ScriptError(cmd, c + " needs " + std::to_string(n) + " argument(s)");
    return false;
  };
  // Commands that work before the game starts.
  if (c == "seed") {
    long v = 0;
    if (!need(1)) return Outcome::ScriptError;
    if (!ParseInt(a[0], v) || v < 0) return bad("seed needs a non-negative integer");
    options_.seed = static_cast<std::uint64_t>(v);
    return Outcome::Ok;
  }
  if (c == "pref") {
    long v = 0;
    if (!need(2)) return Outcome::ScriptError;
    if (!ParseInt(a[1], v)) return bad("pref needs an integer value");
    if (engine_)
      engine_->settings().SetInt(a[0], static_cast<int>(v));
    else
      pendingPrefs_.emplace_back(a[0], static_cast<int>(v));
    return Outcome::Ok;
  }
  if (c == "setting") {
    if (!need(2)) return Outcome::ScriptError;
    if (a[0] == "sdkScript") {
      options_.sdkScript = a[1];
    } else if (engine_) {
      engine_->settings().SetString(a[0], a[1]);
    } else {
      ScriptError(cmd, "setting " + a[0] + " needs a started game");
      return Outcome::ScriptError;
    }
    return Outcome::Ok;
  }
  if (c == "delete-file") {
    if (!need(1)) return Outcome::ScriptError;
    if (!SafeFileName(a[0])) {
      ScriptError(cmd, "not a save-file name: " + a[0]);
      return Outcome::ScriptError;
    }
    std::string folder = engine_ ? engine_->persistentDataPath() : options_.dataDir + "/";
    std::remove((folder + a[0]).c_str());
    return Outcome::Ok;
  }
  if (!engine_) {
    std::string error;
    if (!Start(error)) {
      ScriptError(cmd, "the game cannot start: " + error);
      return Outcome::ScriptError;
    }
    if (c == "start") return Outcome::Ok;
  } else if (c == "start") {
    return Outcome::Ok;
  }

  if (c == "frames") {
    long n = 0;
    if (!need(1)) return Outcome::ScriptError;
    if (!ParseInt(a[0], n) || n < 0) return bad("frames needs a non-negative integer");
    Frames(n);
  } else if (c == "wait") {
    double s = 0;
    if (!need(1)) return Outcome::ScriptError;
    if (!ParseDouble(a[0], s) || s < 0) return bad("wait needs a non-negative number of seconds");
    Wait(s);
  } else if (c == "press" || c == "down" || c == "up" || c == "hold") {
    if (!need(1)) return Outcome::ScriptError;
    bool pointer = c != "press";
    std::string arg = c == "press" && a.size() >= 2 ? a[1] : "";
    bool exists = false;
    engine::GameObject* target = FindButton(a[0], arg, exists, pointer);
    if (!exists) {
      ScriptError(cmd, "no button is wired to " + a[0]);
      return Outcome::ScriptError;
    }
    if (!target) {
      Fail(cmd, "no active, interactable button wired to " + a[0]);
      return Outcome::Ok;
    }
    auto& ui = engine_->Get<engine::UIEvents>();
    auto* rect = target->GetComponent<engine::RectTransform>();
    engine::Vector2 at = rect ? engine::UIEvents::CentreOf(*rect) : engine::Vector2{};
    if (c == "press") {
      ui.Tap(*target);
      Frames(2);
    } else if (c == "down") {
      ui.Press(at);
      Frames(1);
    } else if (c == "up") {
      ui.Release(at);
      Frames(1);
    } else {
      double s = 0;
      if (!need(2)) return Outcome::ScriptError;
      if (!ParseDouble(a[1], s) || s < 0) return bad("hold needs a number of seconds");
      ui.Press(at);
      Frames(1);
      Wait(s);
      ui.Release(at);
      Frames(1);
    }
  } else if (c == "background") {
    engine_->Pause(true);
  } else if (c == "foreground") {
    engine_->Pause(false);
  } else if (c == "quit") {
    Stop();
  } else if (c == "restart") {
    Stop();
    std::string error;
    if (!Start(error)) {
      ScriptError(cmd, "the game cannot start: " + error);
      return Outcome::ScriptError;
    }
  } else if (c == "expect-log" || c == "expect-no-log") {
    if (!need(1)) return Outcome::ScriptError;
    auto entries = engine_->log().Captured();
    bool found = false;
    for (std::size_t i = logMark_; i < entries.size(); ++i)
      found |= entries[i].text.find(a[0]) != std::string::npos;
    if (c == "expect-log") {
      if (!found) Fail(cmd, "no log line contains \"" + a[0] + "\"");
      logMark_ = entries.size();
    } else if (found) {
      Fail(cmd, "a log line contains \"" + a[0] + "\"");
    }
  } else if (c == "expect") {
    return Expect(cmd);
  } else if (c == "dump") {
    out_ << "STATE " << Dump() << '\n';
  } else {
    ScriptError(cmd, "unknown command " + c);
    return Outcome::ScriptError;
  }
  return Outcome::Ok;
}

int ScenarioRunner::Run(const ScenarioScript& script) {
  for (const auto& cmd : script.commands()) {
    if (Execute(cmd) == Outcome::ScriptError) {
      Stop();
      return 2;
    }
    if (!engine_ && cmd.name == "quit") continue;
  }
  Stop();
  return failed_ ? 1 : 0;
}

}  // namespace app
