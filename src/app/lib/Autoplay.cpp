#include "app/lib/Autoplay.h"

#include <chrono>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <functional>

#include "app/lib/GameSetup.h"
#include "app/lib/PlayerActions.h"
#include "app/lib/ScenarioRunner.h"
#include "engine/core/Engine.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankManager.h"
#include "game/restoration/TankPart.h"

namespace app {

namespace {

std::string Quote(const std::string& s) {
  return "\"" + s + "\"";
}

class Bot {
 public:
  explicit Bot(ScenarioRunner& r) : r_(r) {}

  bool Do(const std::string& line) {
    if (!r_.Do(line)) {
      r_.Print("BOT cannot do: " + line);
      return false;
    }
    return true;
  }
  std::string Ask(const std::string& q) { return r_.Ask(q); }
  // Runs frames until `done` holds or `seconds` of game time pass.
  bool Until(const std::function<bool()>& done, double seconds) {
    engine::Engine& e = *r_.engine();
    double end = e.time().time + seconds;
    while (!done()) {
      if (e.time().time > end || e.quitRequested()) return false;
      r_.Frames(1);
    }
    return true;
  }

  Tank* OrderTank() {
    auto* tanks = TankManager::instance.get();
    if (!tanks || !tanks->currentActiveTank || !tanks->tankIsSpawned) return nullptr;
    return tanks->currentActiveTank.get();
  }

  std::vector<TankPart*> PartsNeeding(TaskState task) {
    std::vector<TankPart*> out;
    if (Tank* tank = OrderTank())
      for (const auto& ref : tank->tankParts) {
        TankPart* p = ref.get();
        if (!p || p->allTasksCompleted) continue;
        const auto& tasks = p->partProperties.Tasks;
        if (p->currentTaskIndex >= 0 && p->currentTaskIndex < static_cast<int>(tasks.size()) &&
            tasks[static_cast<std::size_t>(p->currentTaskIndex)] == task)
          out.push_back(p);
      }
    return out;
  }

  // Looks at the part and interacts, then waits for its task index to move.
  bool Work(TankPart& part, double wait) {
    std::string name = part.partProperties.partName;
    int before = part.currentTaskIndex;
    engine::Ref<TankPart> ref(&part);
    if (!part.gameObject().activeInHierarchy()) return false;
    Do("look " + Quote(name));
    Do("interact");
    return Until([&] { return !ref || ref->currentTaskIndex != before; }, wait);
  }

  // Holds a spray button and sweeps the aim over every open face of the part, spot by spot,
  // until its task moves.
  bool Spray(TankPart& part, const char* down, const char* up) {
    std::string name = part.partProperties.partName;
    engine::Ref<TankPart> ref(&part);
    int before = part.currentTaskIndex;
    auto done = [&] { return !ref || ref->currentTaskIndex != before; };
    Do("look " + Quote(name));
    Do("interact");
    engine::Vector3 centre, half;
    PlayerActions::Bounds(part.gameObject(), centre, half);
    Do(std::string("down ") + down);
    constexpr float kStep = 0.22f;
    auto spots = [&](float extent) {
      std::vector<float> out;
      int n = std::max(1, static_cast<int>(std::ceil(2 * extent / kStep)));
      for (int i = 0; i < n; ++i)
        out.push_back(-extent +
                      (static_cast<float>(i) + 0.5f) * (2 * extent / static_cast<float>(n)));
      return out;
    };
    // Faces: the four sides and the top, each as (normal axis, sign).
    const std::pair<int, float> faces[] = {{1, 1}, {0, 1}, {0, -1}, {2, 1}, {2, -1}};
    for (int pass = 0; pass < 8 && !done(); ++pass) {
      for (const auto& [axis, sign] : faces) {
        int a1 = axis == 0 ? 1 : 0, a2 = axis == 2 ? 1 : 2;
        float h[3] = {half.x, half.y, half.z};
        for (float s1 : spots(h[a1])) {
          for (float s2 : spots(h[a2])) {
            float o[3] = {0, 0, 0};
            o[axis] = sign * h[axis] * 0.98f;
            o[a1] = s1;
            o[a2] = s2;
            Do("look " + Quote(name) + " " + std::to_string(o[0]) + " " + std::to_string(o[1]) +
               " " + std::to_string(o[2]));
            r_.Frames(5);
            if (done()) break;
          }
          if (done()) break;
        }
        if (done()) break;
      }
    }
    Do(std::string("up ") + up);
    bool finished = done() || Until(done, 3.0);
    if (!finished)
      r_.Print("BOT " + name +
               " not finished; still to work: " + Ask("part " + Quote(name) + " coverage"));
    return finished;
  }

  bool DropCarried() {
    if (Ask("carried") == "none") return true;
    Do("look " + Quote("Wall West"));  // a bare wall: nothing to hover, so interact throws
    Do("interact");
    r_.Frames(30);
    return Ask("carried") == "none";
  }

 private:
  ScenarioRunner& r_;
};

}  // namespace

int RunAutoplay(const CommandLine& cl, std::ostream& out) {
  CommandLine options = cl;
  if (options.dataDir.empty()) {
    std::string t = (std::filesystem::temp_directory_path() / "tankworks-autoplay-XXXXXX").string();
    if (::mkdtemp(t.data())) options.dataDir = t;
  }
  auto wallStart = std::chrono::steady_clock::now();
  ScenarioRunner runner(
      options,
      [&options](engine::Engine& e, std::string& err) { return SetUpGame(e, options, err); }, out);
  Bot bot(runner);
  if (!bot.Do("start")) return 1;
  engine::Engine& e = *runner.engine();
  int cashBefore = std::stoi(bot.Ask("cash") == "none" ? "0" : bot.Ask("cash"));
  runner.Frames(30);
  bot.Do("press OnPressPlay");
  bot.Until([&] { return e.activeScene() == 1; }, 10);
  runner.Wait(2.5);

  // Tutorial step 0, then the first mail.
  bot.Do("go " + Quote("Tutorial Zone"));
  runner.Frames(10);
  bot.Until([&] { return bot.Ask("mail") != "none"; }, 40);
  bot.Do("look Computer");
  bot.Do("interact");
  bot.Do("press OnPressMailBoxIcon");
  bot.Do("mail accept");
  runner.Frames(10);
  bot.Do("press OnPressCloseMailBoxPanel");
  bot.Do("press OnPressClosePcPanel");

  bool ok = bot.OrderTank() != nullptr;
  if (!ok) out << "BOT no tank came into the workshop\n";
  // Take parts off, pay for their repair, put them back.
  bot.Do("press OnPressDisasmbling");
  for (TankPart* p : bot.PartsNeeding(TaskState::Disassembling)) bot.Work(*p, 3);
  runner.Wait(1);
  bot.Do("press OnPressTankPartsPanel");
  if (Tank* tank = bot.OrderTank())
    for (const auto& ref : tank->tankParts)
      if (ref && !ref->gameObject().activeInHierarchy() && !ref->isReapiredFlag) {
        bot.Do("repair " + Quote(ref->partProperties.partName));
        runner.Wait(2.3);
      }
  bot.Do("press OnPressCloseStroagePanel");
  bot.Do("press OnOressAssembly");
  for (TankPart* p : bot.PartsNeeding(TaskState::Assembling)) bot.Work(*p, 3);
  runner.Wait(1);

  // Replacement tasks with the tool from the pickup zone.
  if (!bot.PartsNeeding(TaskState::Replacement).empty()) {
    bot.Do("go " + Quote("Replacement Tool Pickup"));
    for (TankPart* p : bot.PartsNeeding(TaskState::Replacement)) bot.Work(*p, 4);
  }
  // Sanding, then painting, with the real sprays.
  if (!bot.PartsNeeding(TaskState::Sanding).empty()) {
    bot.DropCarried();
    bot.Do("look " + Quote("Sanding Tool"));
    bot.Do("interact");
    runner.Frames(40);
    for (TankPart* p : bot.PartsNeeding(TaskState::Sanding))
      bot.Spray(*p, "OnPointerDownRust", "OnPointerUpRust");
    runner.Wait(2.5);
  }
  if (!bot.PartsNeeding(TaskState::Painting).empty()) {
    bot.DropCarried();
    bot.Do("look " + Quote("Painting Gun"));
    bot.Do("interact");
    runner.Frames(40);
    for (TankPart* p : bot.PartsNeeding(TaskState::Painting))
      bot.Spray(*p, "OnPointerDownPaint", "OnPointerUpPaint");
    runner.Wait(1);
  }

  // Deliver from the mail.
  bot.Do("look Computer");
  bot.Do("interact");
  bot.Do("press OnPressMailBoxIcon");
  bot.Do("mail deliver");
  runner.Frames(10);
  bot.Do("press OnPressCloseMailBoxPanel");
  bot.Do("press OnPressClosePcPanel");
  std::string cashText = bot.Ask("cash");
  int cashAfter = cashText.empty() || cashText == "none" ? 0 : std::stoi(cashText);
  bool delivered = bot.Ask("spawned") == "false" && cashAfter > cashBefore;
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  char summary[256];
  std::snprintf(summary, sizeof summary,
                "AUTOPLAY orders delivered: %d, cash %d -> %d, game time %.1f s, wall time %.2f s",
                delivered ? 1 : 0, cashBefore, cashAfter, e.time().time, wall);
  runner.Print(summary);
  bot.Do("quit");
  return delivered && ok ? 0 : 1;
}

}  // namespace app
