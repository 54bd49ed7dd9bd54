#include "app/lib/ScenarioRunner.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/lib/GameQueries.h"
#include "app/lib/PlayerActions.h"
#include "content/HandlerBinding.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/io/AtomicFile.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIEvents.h"
#include "game/persistence/SerializationManager.h"
#include "game/player/InteractableObjects.h"
#include "game/restoration/TankPart.h"
#include "game/ui/MailEntryTemplate.h"
#include "game/ui/UIController.h"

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
  if (captureLog_) engine_->log().StartCapture();
  engine_->log().AddSink([this](const engine::LogEntry& e) {
    if (!options_.quiet || e.level != engine::LogLevel::Info) Print(engine::Log::Format(e));
  });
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

void ScenarioRunner::Print(const std::string& line) {
  std::lock_guard lock(outMutex_);
  out_ << line << '\n';
  out_.flush();
}

void ScenarioRunner::Fail(const ScenarioCommand& cmd, const std::string& what) {
  failed_ = true;
  Print("EXPECT FAILED line " + std::to_string(cmd.line) + ": " + what);
}

void ScenarioRunner::ScriptError(const ScenarioCommand& cmd, const std::string& what) {
  Print("SCRIPT ERROR line " + std::to_string(cmd.line) + ": " + what);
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
    return engine::AtomicFile::Exists(SaveFilePath(q[1])) ? "exists" : "missing";
  if (what == "object" && q.size() >= 3 && q[2] == "active") {
    for (const auto& o : engine_->objects())
      if (o->name() == q[1]) return o->activeInHierarchy() ? "true" : "false";
    known = false;
    return {};
  }
  if (what == "hovered") {
    std::string h = PlayerActions(*engine_).Hovered();
    return h.empty() ? "none" : h;
  }
  return GameQueries(*engine_).Answer(q, known);
}

std::string ScenarioRunner::Dump() {
  return GameQueries(*engine_).State().dump();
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
  if (c == "delete-file" || c == "write-file") {
    if (!need(c == "write-file" ? 2 : 1)) return Outcome::ScriptError;
    if (!SafeFileName(a[0])) return bad("not a save-file name: " + a[0]);
    std::string path = SaveFilePath(a[0]);
    if (c == "delete-file") {
      std::remove(path.c_str());
    } else {
      std::string error;
      if (!engine::AtomicFile::Write(path, a[1], &error))
        return bad("cannot write " + path + ": " + error);
    }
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
    bool found = engine_->log().ContainsSubstring(a[0]);
    if (c == "expect-log") {
      if (!found) Fail(cmd, "no log line contains \"" + a[0] + "\"");
      // The next expect-log reads only what comes after this one; dropping the lines read keeps
      // long scripts small.
      engine_->log().ClearCapture();
    } else if (found) {
      Fail(cmd, "a log line contains \"" + a[0] + "\"");
    }
  } else if (c == "expect") {
    return Expect(cmd);
  } else if (c == "dump") {
    Print("STATE " + Dump());
  } else if (c == "look" || c == "go") {
    if (!need(1)) return Outcome::ScriptError;
    GameQueries queries(*engine_);
    engine::GameObject* target = nullptr;
    if (TankPart* part = queries.FindPart(a[0])) target = &part->gameObject();
    if (!target) target = queries.FindObject(a[0]);
    if (!target) return bad("no object named " + a[0]);
    PlayerActions hands(*engine_);
    if (c == "go") {
      if (!hands.WalkInto(*target)) return bad("there is no player to walk");
      Frames(3);
      return Outcome::Ok;
    }
    // An optional offset from the object's centre aims at another spot of it (the bot's sweeps).
    engine::Vector3 offset;
    if (a.size() >= 4) {
      double x = 0, y = 0, z = 0;
      if (!ParseDouble(a[1], x) || !ParseDouble(a[2], y) || !ParseDouble(a[3], z))
        return bad("look NAME [DX DY DZ] needs numbers");
      offset = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }
    if (!Look(*target, offset)) Fail(cmd, "cannot bring " + a[0] + " under the view ray");
  } else if (c == "interact") {
    ScenarioCommand press{cmd.line, "press", {"OnInteractBtnPressed"}};
    return Execute(press);
  } else if (c == "swipe") {
    double dx = 0, dy = 0;
    if (!need(2)) return Outcome::ScriptError;
    if (!ParseDouble(a[0], dx) || !ParseDouble(a[1], dy)) return bad("swipe needs two numbers");
    if (!PlayerActions(*engine_).Swipe(static_cast<float>(dx), static_cast<float>(dy)))
      Fail(cmd, "there is no look pad");
    hovered_ = PlayerActions(*engine_).Hovered();
  } else if (c == "joystick") {
    double x = 0, y = 0, s = 0;
    if (!need(3)) return Outcome::ScriptError;
    if (!ParseDouble(a[0], x) || !ParseDouble(a[1], y) || !ParseDouble(a[2], s) || s < 0)
      return bad("joystick needs X Y SECONDS");
    PlayerActions hands(*engine_);
    if (!hands.HoldJoystick(static_cast<float>(x), static_cast<float>(y))) {
      Fail(cmd, "there is no joystick");
      return Outcome::Ok;
    }
    Wait(s);
    hands.ReleaseJoystick();
    Frames(1);
    hovered_ = hands.Hovered();
  } else if (c == "key") {
    if (!need(1)) return Outcome::ScriptError;
    auto key = engine::KeyFromName(a[0]);
    if (!key) return bad("unknown key " + a[0]);
    auto& input = engine_->Get<engine::Input>();
    input.KeyDown(*key);
    Frames(1);
    input.KeyUp(*key);
    Frames(1);
  } else if (c == "mail" || c == "repair") {
    if (!need(1)) return Outcome::ScriptError;
    engine::GameObject* button = c == "mail" ? MailButton(a[0]) : RepairButton(a[0]);
    if (!button) {
      if (c == "mail" && a[0] != "accept" && a[0] != "deliver")
        return bad("mail takes accept or deliver");
      Fail(cmd, c == "mail" ? "no mail entry with a " + a[0] + " button is shown"
                            : "no storage entry for " + a[0]);
      return Outcome::Ok;
    }
    engine_->Get<engine::UIEvents>().Tap(*button);
    Frames(2);
  } else {
    ScriptError(cmd, "unknown command " + c);
    return Outcome::ScriptError;
  }
  return Outcome::Ok;
}

bool ScenarioRunner::Look(engine::GameObject& target, engine::Vector3 offset) {
  PlayerActions hands(*engine_);
  // The hovered interactable is the target or the part/tool the target belongs to.
  auto hovers = [&] {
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
  const engine::Vector3 aims[] = {offset, offset + engine::Vector3{0, -half.y * 0.6f, 0},
                                  offset + engine::Vector3{0, half.y * 0.6f, 0}};
  for (const engine::Vector3& aim : aims) {
    hands.StandAndFace(target, aim);
    Frames(2);
    hovered_ = hands.Hovered();
    if (hovers()) return true;
  }
  return false;
}

engine::GameObject* ScenarioRunner::MailButton(const std::string& which) {
  auto* ui = UIController::instance.get();
  if (!ui || !ui->mailPrefabParent) return nullptr;
  int index = which == "accept"    ? MailEntryTemplate::kAccept
              : which == "deliver" ? MailEntryTemplate::kDeliver
                                   : -1;
  if (index < 0) return nullptr;
  // The mail on display is the live entry under the mailbox.
  for (auto* entry : ui->mailPrefabParent->transform().children()) {
    if (entry->gameObject().destroyRequested()) continue;
    engine::Transform* child = entry->GetChild(index);
    auto* button = child ? child->gameObject().GetComponent<engine::Button>() : nullptr;
    if (button && button->IsInteractable() && child->gameObject().activeInHierarchy())
      return &child->gameObject();
  }
  return nullptr;
}

engine::GameObject* ScenarioRunner::RepairButton(const std::string& part) {
  auto* ui = UIController::instance.get();
  if (!ui || !ui->gridLayoutGroup) return nullptr;
  for (auto* entry : ui->gridLayoutGroup->transform().children()) {
    if (!entry->gameObject().activeInHierarchy()) continue;
    bool named = false;
    for (auto* label : entry->gameObject().GetComponentsInChildren<engine::TextLabel>())
      named |= label->text == part;
    if (!named) continue;
    auto* button = entry->gameObject().GetComponentInChildren<engine::Button>();
    if (button && button->IsInteractable()) return &button->gameObject();
  }
  return nullptr;
}

std::string ScenarioRunner::SaveFilePath(const std::string& name) {
  // Settings and simulator files keep their own names; save files follow the save store's rule.
  if (name.find('.') != std::string::npos)
    return (engine_ ? engine_->persistentDataPath() : options_.dataDir + "/") + name;
  if (engine_) return SerializationManager::FilePath(*engine_, name);
  engine::EngineOptions eo;
  eo.dataDir = options_.dataDir;
  eo.echoLog = false;
  engine::Engine probe(eo);
  return SerializationManager::FilePath(probe, name);
}

bool ScenarioRunner::Do(const std::string& line) {
  std::string error;
  auto script = ScenarioScript::Parse(line, error);
  if (!script || script->commands().empty()) return false;
  for (const auto& cmd : script->commands())
    if (Execute(cmd) == Outcome::ScriptError) return false;
  return true;
}

std::string ScenarioRunner::Ask(const std::string& query) {
  if (!engine_) return "";
  std::string error;
  auto script = ScenarioScript::Parse("q " + query, error);
  if (!script || script->commands().empty()) return "";
  bool known = false;
  std::string answer = Query(script->commands()[0].args, known);
  return known ? answer : "";
}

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
