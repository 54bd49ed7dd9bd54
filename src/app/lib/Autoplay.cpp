#include "app/lib/Autoplay.h"

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include "app/lib/GameQueries.h"
#include "app/lib/GameSetup.h"
#include "app/lib/PlayerActions.h"
#include "app/lib/ScenarioRunner.h"
#include "engine/core/Engine.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankManager.h"
#include "game/restoration/TankPart.h"

using game::Tank;
using game::TankManager;
using game::TankPart;
using game::TaskState;

namespace app {

namespace {

std::string Quote(const std::string& s) {
  return "\"" + s + "\"";
}

long PeakMemoryKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// What the engine holds between two orders; a run that leaks objects, timed calls or routines
// shows it here.
struct Census {
  std::size_t objects = 0;
  std::size_t timedCalls = 0;
  std::size_t routines = 0;
  bool operator==(const Census&) const = default;
  std::string Text() const {
    return "objects " + std::to_string(objects) + ", timed calls " + std::to_string(timedCalls) +
           ", routines " + std::to_string(routines);
  }
};

class Bot {
 public:
  Bot(ScenarioRunner& r, const AutoplayProgressFn& progress) : r_(r), progress_(progress) {}

  engine::Engine& engine() { return *r_.engine(); }

  bool Do(const std::string& line) {
    Report();
    if (!r_.Do(line)) {
      r_.Print("BOT note: cannot do: " + line);
      return false;
    }
    return true;
  }
  std::string Ask(const std::string& q) { return r_.Ask(q); }
  int Cash() {
    std::string text = Ask("cash");
    return text.empty() || text == "none" ? 0 : std::stoi(text);
  }
  // Runs frames until `done` holds or `seconds` of game time pass.
  bool Until(const std::function<bool()>& done, double seconds) {
    double end = engine().time().time + seconds;
    while (!done()) {
      if (engine().time().time > end || engine().quitRequested()) return false;
      r_.Frames(1);
      Report();
    }
    return true;
  }

  // What the engine holds, with the pickup zones used up since the workshop was entered counted
  // back in: a zone leaves the scene by design once it has handed out its tool.
  Census Count() {
    engine::Engine& e = engine();
    return {e.objectCount() + zonesUsed_, e.timedCalls().pending(), e.routines().count()};
  }

  // The names of the tanks an order can bring in.
  std::set<std::string> TankKinds() {
    std::set<std::string> out;
    if (auto* tanks = TankManager::instance.get()) {
      for (const auto& t : tanks->TotalTanks)
        if (t) out.insert(t->tankName);
      if (tanks->PaintableTank) out.insert(tanks->PaintableTank->tankName);
    }
    return out;
  }

  Tank* OrderTank() {
    auto* tanks = TankManager::instance.get();
    if (!tanks || !tanks->currentActiveTank || !tanks->tankIsSpawned) return nullptr;
    return tanks->currentActiveTank.get();
  }

  std::vector<TankPart*> PartsNeeding(TaskState task) {
    std::vector<TankPart*> out;
    if (Tank* tank = OrderTank())
      for (const auto& ref : tank->tankParts)
        if (TankPart* p = ref.get(); p && Needs(*p, task)) out.push_back(p);
    return out;
  }

  // From the main menu into the workshop, until its start sequence has handed over to play.
  bool EnterWorkshop() {
    r_.Frames(30);
    if (!Do("press OnPressPlay")) return false;
    if (!Until([&] { return engine().activeScene() == 1; }, 10)) return false;
    r_.Wait(2.5);
    return true;
  }

  bool BackToMenuAndIn() {
    zonesUsed_ = 0;
    if (!Do("press OnPressPause") || !Do("press OnPressHome")) return false;
    if (!Until([&] { return engine().activeScene() == 0; }, 5)) return false;
    return EnterWorkshop();
  }

  bool Restart() {
    pastGameTime_ += engine().time().time;
    zonesUsed_ = 0;
    return Do("restart") && EnterWorkshop();
  }

  // Game time over every start of the game in this run.
  double GameTime() { return pastGameTime_ + engine().time().time; }

  void SetOrder(int order, int orders) {
    order_ = order;
    orders_ = orders;
  }
  void Report() {
    if (!progress_ || !r_.engine()) return;
    Tank* tank = OrderTank();
    progress_({order_, orders_, tank ? tank->tankName : std::string(), Progress(), TotalTasks(),
               GameTime()});
  }

  // Waits for the next mail (walking into the tutorial's zone while the tutorial asks for it)
  // and accepts it.
  bool AcceptOrder() {
    if (Ask("tutorial") == "0") {
      Do("go " + Quote("Tutorial Zone"));
      r_.Frames(10);
    }
    if (!Until([&] { return Ask("mail") != "none"; }, 60)) {
      r_.Print("BOT no mail came");
      return false;
    }
    Do("look Computer");
    Do("interact");
    Do("press OnPressMailBoxIcon");
    Do("mail accept");
    r_.Frames(10);
    Do("press OnPressCloseMailBoxPanel");
    Do("press OnPressClosePcPanel");
    if (!OrderTank()) {
      r_.Print("BOT no tank came into the workshop");
      return false;
    }
    return true;
  }

  // Every task of the tank in the workshop. A round goes through the kinds of work in the order
  // they usually come; a part whose list puts them otherwise (a replacement after painting) is
  // taken up by the next round.
  void WorkOrder() {
    for (int round = 0; round < 3 && Progress() < TotalTasks(); ++round) {
      int before = Progress();
      WorkRound();
      if (Progress() == before) break;
    }
  }

  // Tasks done over all parts of the tank in the workshop, and tasks there are in all.
  int Progress() {
    int done = 0;
    if (Tank* tank = OrderTank())
      for (const auto& ref : tank->tankParts)
        if (ref) done += std::max(0, ref->currentTaskIndex);
    return done;
  }
  int TotalTasks() {
    int total = 0;
    if (Tank* tank = OrderTank())
      for (const auto& ref : tank->tankParts)
        if (ref) total += static_cast<int>(ref->partProperties.Tasks.size());
    return total;
  }

  void WorkRound() {
    if (!PartsNeeding(TaskState::Disassembling).empty()) {
      Do("press OnPressDisasmbling");
      for (TankPart* p : PartsNeeding(TaskState::Disassembling)) {
        // A part taken off rises for a moment before it goes to storage; it would stand in the
        // view of its neighbours.
        engine::Ref<TankPart> part(p);
        if (Work(*p, 3)) Until([&] { return !part || !part->gameObject().activeInHierarchy(); }, 2);
      }
      r_.Wait(1);
    }
    if (!PartsNeeding(TaskState::Assembling).empty()) {
      Do("press OnPressTankPartsPanel");
      if (Tank* tank = OrderTank())
        for (const auto& ref : tank->tankParts)
          if (ref && !ref->gameObject().activeInHierarchy() && !ref->isReapiredFlag) {
            Do("repair " + Quote(ref->partProperties.partName));
            r_.Wait(2.3);
          }
      Do("press OnPressCloseStroagePanel");
      Do("press OnOressAssembly");
      for (TankPart* p : PartsNeeding(TaskState::Assembling)) Work(*p, 3);
      r_.Wait(1);
    }
    if (!PartsNeeding(TaskState::Replacement).empty()) {
      DropCarried();
      // The zone hands out its tool once and goes; the workshop has it again when it is entered
      // anew, so the bot goes home and back for it like a player would.
      if (!GameQueries(engine()).FindObject(kReplacementZone)) BackToMenuAndIn();
      if (Do("go " + Quote(kReplacementZone)) &&
          !GameQueries(engine()).FindObject(kReplacementZone))
        ++zonesUsed_;
      for (TankPart* p : PartsNeeding(TaskState::Replacement)) Work(*p, 4);
    }
    SprayAll(TaskState::Sanding, "Sanding Tool", "OnPointerDownRust", "OnPointerUpRust", 2.5);
    SprayAll(TaskState::Painting, "Painting Gun", "OnPointerDownPaint", "OnPointerUpPaint", 1);
  }

  // The parts of the tank in the workshop that still have work, with the task they wait for.
  std::string UnfinishedParts() {
    std::string out;
    if (Tank* tank = OrderTank())
      for (const auto& ref : tank->tankParts)
        if (ref && !ref->allTasksCompleted())
          out += (out.empty() ? "" : ", ") + ref->partProperties.partName + " (task " +
                 std::to_string(ref->currentTaskIndex) + " of " +
                 std::to_string(ref->partProperties.Tasks.size()) + ")";
    return out.empty() ? "none" : out;
  }

  // Delivers the tank from its mail; true when it left the workshop and its reward was paid.
  bool Deliver(int& reward, int& cashBefore, int& cashAfter) {
    Tank* tank = OrderTank();
    reward = tank ? tank->missionReward : 0;
    cashBefore = Cash();
    Do("look Computer");
    Do("interact");
    Do("press OnPressMailBoxIcon");
    Do("mail deliver");
    r_.Frames(10);
    Do("press OnPressCloseMailBoxPanel");
    Do("press OnPressClosePcPanel");
    cashAfter = Cash();
    return Ask("spawned") == "false" && cashAfter - cashBefore == reward && reward > 0;
  }

 private:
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

  static bool Needs(const TankPart& part, TaskState task) {
    const auto& tasks = part.partProperties.Tasks;
    return !part.allTasksCompleted() && part.currentTaskIndex >= 0 &&
           part.currentTaskIndex < static_cast<int>(tasks.size()) &&
           tasks[static_cast<std::size_t>(part.currentTaskIndex)] == task;
  }

  // Sprays every part whose task it is, with the tool for it; the spray reaches neighbours too,
  // so a part may be done before its turn comes. Parts left unfinished get another round.
  void SprayAll(TaskState task, const std::string& tool, const char* down, const char* up,
                double settle) {
    for (int round = 0; round < 3; ++round) {
      std::vector<engine::Ref<TankPart>> parts;
      for (TankPart* p : PartsNeeding(task)) parts.emplace_back(p);
      if (parts.empty() || !TakeTool(tool)) return;
      for (const auto& part : parts)
        if (part && Needs(*part, task)) Spray(*part, down, up);
      r_.Wait(settle);
    }
  }

  // Picks up the tool (putting down what is carried first); false when the hands hold something
  // else afterwards.
  bool TakeTool(const std::string& tool) {
    for (int attempt = 0; attempt < 2 && Ask("carried") != tool; ++attempt) {
      DropCarried();
      Do("look " + Quote(tool));
      Do("interact");
      r_.Frames(40);
    }
    if (Ask("carried") == tool) return true;
    r_.Print("BOT cannot take the " + tool + "; carrying " + Ask("carried"));
    return false;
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
    // Faces: the four sides, the top and the underside (of a part above the eye, such as a
    // gun), each as (normal axis, sign).
    const std::pair<int, float> faces[] = {{1, 1}, {0, 1}, {0, -1}, {2, 1}, {2, -1}, {1, -1}};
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
      r_.Print("BOT note: " + name +
               " not finished; still to work: " + Ask("part " + Quote(name) + " coverage"));
    return finished;
  }

  // Throws the carried item against a bare wall, each tool against a wall of its own so that one
  // lying on the floor never stands in the view of the other.
  bool DropCarried() {
    std::string carried = Ask("carried");
    if (carried == "none") return true;
    const char* wall = carried == "Sanding Tool"   ? "Wall South"
                       : carried == "Painting Gun" ? "Wall North"
                                                   : "Wall West";
    Do("look " + Quote(wall));
    Do("interact");
    r_.Frames(30);
    return Ask("carried") == "none";
  }

  static constexpr const char* kReplacementZone = "Replacement Tool Pickup";

  ScenarioRunner& r_;
  const AutoplayProgressFn& progress_;
  int order_ = 0, orders_ = 0;
  double pastGameTime_ = 0;
  std::size_t zonesUsed_ = 0;
};

// Between orders the bot sometimes restarts the game or goes home to the menu and back, so a long
// run also covers scene changes and loading the saves again.
enum class Interlude { None, Home, Restart };

Interlude InterludeBefore(int order) {
  if (order <= 1) return Interlude::None;
  if (order % 5 == 0) return Interlude::Restart;
  if (order % 5 == 3) return Interlude::Home;
  return Interlude::None;
}

}  // namespace

int RunAutoplay(const CommandLine& cl, std::ostream& out, const AutoplayProgressFn& progress) {
  CommandLine options = cl;
  if (options.dataDir.empty()) {
    std::string t = (std::filesystem::temp_directory_path() / "tankworks-autoplay-XXXXXX").string();
    if (::mkdtemp(t.data())) options.dataDir = t;
  }
  auto wallStart = std::chrono::steady_clock::now();
  ScenarioRunner runner(
      options,
      [&options](engine::Engine& e, std::string& err) { return SetUpGame(e, options, err); }, out);
  runner.CaptureLog(false);
  Bot bot(runner, progress);
  if (!bot.Do("start")) return 1;
  int cashStart = bot.Cash();
  bool ok = bot.EnterWorkshop();

  int delivered = 0;
  Census baseline;
  // A part's painting mask is worked out the first time it is sprayed, so memory grows until
  // every kind of tank has been worked once; growth after that would be a leak.
  std::set<std::string> kindsLeft = bot.TankKinds(), kindsSeen;
  long peakReference = 0;
  for (int order = 1; ok && order <= options.orders; ++order) {
    bot.SetOrder(order, options.orders);
    switch (InterludeBefore(order)) {
      case Interlude::Home:
        ok = bot.BackToMenuAndIn();
        break;
      case Interlude::Restart:
        ok = bot.Restart();
        break;
      case Interlude::None:
        break;
    }
    if (!ok || !bot.AcceptOrder()) {
      ok = false;
      break;
    }
    std::string tankName = bot.OrderTank()->tankName;
    bot.WorkOrder();
    int reward = 0, before = 0, after = 0;
    std::string unfinished = bot.UnfinishedParts();
    if (!bot.Deliver(reward, before, after)) {
      runner.Print("BOT parts with work left: " + unfinished);
      runner.Print("BOT order " + std::to_string(order) + " (" + tankName +
                   ") not delivered and paid: reward " + std::to_string(reward) + ", cash " +
                   std::to_string(before) + " -> " + std::to_string(after));
      ok = false;
      break;
    }
    ++delivered;
    // Let the delivery's own timed calls run out before counting what the engine still holds.
    runner.Wait(3);
    Census census = bot.Count();
    long peak = PeakMemoryKb();
    if (order == 1) baseline = census;
    kindsLeft.erase(tankName);
    bool reference = peakReference == 0 && kindsLeft.empty();
    if (reference) peakReference = peak;
    char line[320];
    std::snprintf(line, sizeof line,
                  "AUTOPLAY order %d: %s paid %d (cash %d -> %d), %s, peak memory %.1f MB%s", order,
                  tankName.c_str(), reward, before, after, census.Text().c_str(),
                  static_cast<double>(peak) / 1024.0,
                  reference ? " (every kind of tank worked: the reference)" : "");
    runner.Print(line);
    if (!(census == baseline)) {
      runner.Print("BOT after order " + std::to_string(order) + " the engine holds " +
                   census.Text() + ", after the first " + baseline.Text());
      ok = false;
    }
    if (peakReference > 0 && static_cast<double>(peak) > 1.1 * static_cast<double>(peakReference)) {
      runner.Print("BOT peak memory grew more than 10 % since every kind of tank was worked");
      ok = false;
    }
  }

  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  char summary[256];
  std::snprintf(summary, sizeof summary,
                "AUTOPLAY orders delivered: %d, cash %d -> %d, game time %.1f s, wall time %.2f s",
                delivered, cashStart, bot.Cash(), bot.GameTime(), wall);
  runner.Print(summary);
  bot.Do("quit");
  return ok && delivered == options.orders ? 0 : 1;
}

}  // namespace app
