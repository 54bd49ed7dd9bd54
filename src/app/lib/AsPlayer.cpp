#include "app/lib/AsPlayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/lib/AsPlayerDevice.h"
#include "app/lib/AsPlayerEyes.h"
#include "app/lib/GameSetup.h"
#include "app/lib/ScenarioRunner.h"
#include "app/lib/ScreenButtons.h"
#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIEvents.h"
#include "game/player/FirstPersonController.h"
#include "platform/controls/TouchPad.h"

namespace app {

namespace {

using engine::KeyCode;
using MouseButton = AsPlayerDevice::MouseButton;

constexpr float kMaxTurnPerSecond = 180;
// The look pad turns the view by this many degrees per pixel and per unit of sensitivity.
constexpr float kDegreesPerPixel = 0.0625f;
// Metres from the tank the player keeps while walking round it and working.
constexpr float kWorkDistance = 1.7f;
// The interact button reaches this far (the view ray's length in the workshop is 3.5 m).
constexpr float kReach = 3.0f;
// The spacing of the spots a sweep aims at, in metres on the surface (the spray's footprint is
// about twice as wide), and the frames the crosshair stays on each.
constexpr float kBrushCell = 0.18f;
constexpr int kFramesPerCell = 1;
// Another sweep from the same spot only while the last took off this share: the rest is for
// spots further round (sweeping what is already bare costs more than walking on).
constexpr float kWorthAnotherSweep = 0.03f;
// Metres walked round the tank between two stops of spraying.
constexpr float kStopSpacing = 1.6f;
// Walking pace in metres a second, as a player feels it.
constexpr float kWalkPace = 2.0f;
// A glance over the whole view that shows fewer spots of a part with work left than this is
// followed by a close look at the part.
constexpr std::size_t kFewSpots = 12;
// Below this share left a stage is done: the figure then reads done.
constexpr float kDoneShare = 0.05f;

// What InteractAndRead answers when nothing was hovered to interact with.
constexpr const char* kNothingHovered = "(nothing hovered)";

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.rfind(prefix, 0) == 0;
}

// The signed smallest turn from heading a to heading b, in -180..180 degrees.
float DeltaAngle(float a, float b) {
  float d = std::fmod(b - a, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

enum class Work { Sanding, Painting };

class Player {
 public:
  Player(AsPlayerDevice& device, std::ostream& out) : d_(device), out_(out) {}

  engine::Engine& E() { return *d_.engine(); }
  // One pair of eyes for the game's engine, kept so that what a glance works out once stays.
  AsPlayerEyes& Eyes() {
    if (!eyes_ || &eyes_->engine() != &E()) eyes_.emplace(E());
    return *eyes_;
  }
  // Once the game has ended no more time passes for it: every wait and walk is over at once.
  double Now() { return ended_ ? std::numeric_limits<double>::infinity() : d_.GameTime(); }
  void Note(const std::string& s) {
    out_ << "AS-PLAYER " << s << "\n";
    if (std::getenv("TW_ASPLAYER_DEBUG")) {
      auto* b = game::FirstPersonController::instance.get();
      if (b) {
        auto p = b->transform().position();
        out_ << "   at " << p.x << " " << p.y << " " << p.z << " heading " << Eyes().Heading()
             << " pitch " << Eyes().Pitch() << " centre " << Eyes().Centre().name << " "
             << Eyes().Centre().distance << " t=" << Now() << "\n";
        auto* top = E().Get<engine::UIEvents>().RaycastTop({200, 200});
        auto* mid = E().Get<engine::UIEvents>().RaycastTop({900, 400});
        out_ << "   top at stick " << (top ? top->name() : "-") << ", at view "
             << (mid ? mid->name() : "-") << "\n";
      }
    }
  }

  // Where the game time goes, when asked for.
  void Phase(const char* name) {
    if (std::getenv("TW_ASPLAYER_DEBUG"))
      out_ << "AS-PLAYER phase " << name << " at " << Now() << "\n";
  }

  // --- time ---
  bool Frames(int n) {
    for (int i = 0; i < n; ++i) {
      if (!d_.Frame()) {
        ended_ = true;
        return false;
      }
      GetPastAnAd();
    }
    return true;
  }

  // A full-screen ad takes the screen and every held finger: the hands let go, the ad is closed
  // as soon as its close button may be pressed, and the hands take up what they held.
  void GetPastAnAd() {
    engine::Vector2 close;
    bool canClose = false;
    if (!d_.AdShowing(close, canClose)) return;
    for (KeyCode k : held_) d_.Key(k, false);
    const engine::Vector2 centre{static_cast<float>(E().screenWidth()) / 2,
                                 static_cast<float>(E().screenHeight()) / 2};
    if (looking_) d_.Mouse(MouseButton::Right, false, centre);
    for (int frame = 0; frame < 60 * 60 && d_.AdShowing(close, canClose); ++frame) {
      if (canClose && frame % 30 == 0) {
        d_.Mouse(MouseButton::Left, true, close);
        if (!d_.Frame()) return;
        d_.Mouse(MouseButton::Left, false, close);
      }
      if (!d_.Frame()) return;
    }
    for (KeyCode k : held_) d_.Key(k, true);
    if (looking_) d_.Mouse(MouseButton::Right, true, centre);
  }
  void Wait(double seconds) {
    double end = Now() + seconds;
    while (Now() < end && Frames(1)) {
    }
  }

  // --- hands ---
  void Hold(KeyCode k, bool down) {
    if (held_.contains(k) == down) return;
    if (down)
      held_.insert(k);
    else
      held_.erase(k);
    d_.Key(k, down);
  }
  // At most two controls at once: walking never goes with the spray.
  void Walk(int forward, int side) {
    if ((forward || side) && spraying_) Spray(false);
    Hold(KeyCode::W, forward > 0);
    Hold(KeyCode::S, forward < 0);
    Hold(KeyCode::D, side > 0);
    Hold(KeyCode::A, side < 0);
  }
  void Spray(bool on) {
    if (on) Walk(0, 0);
    spraying_ = on;
    Hold(KeyCode::Space, on);
  }
  void Looking(bool on) {
    if (looking_ == on) return;
    looking_ = on;
    engine::Vector2 centre{static_cast<float>(E().screenWidth()) / 2,
                           static_cast<float>(E().screenHeight()) / 2};
    d_.Mouse(MouseButton::Right, on, centre);
  }
  // Interacts with what is hovered and reads the HUD's answer: the instruction line it shows
  // within a few frames ("" when it shows none). A line still up from before is waited out
  // first, so an old message is never taken for the answer.
  std::string InteractAndRead() {
    // Only a line that could be taken for an answer is waited out: the spray's own hints
    // ("First remove rust") stay up while it hits and say nothing about E.
    auto answerLike = [](const std::string& line) {
      return StartsWith(line, "Player needs") || StartsWith(line, "Task completed") ||
             StartsWith(line, "Pre-requisite") || StartsWith(line, "item already");
    };
    double end = Now() + 2.5;
    while (answerLike(Eyes().Instruction()) && Now() < end) Frames(1);
    // With nothing hovered E would throw what is in hand (the part may have just finished and
    // gone from under the crosshair).
    if (Eyes().Hovered().empty()) return kNothingHovered;
    Press(KeyCode::E);
    Frames(4);
    return Eyes().Instruction();
  }
  void Press(KeyCode k) {
    d_.Key(k, true);
    Frames(1);
    d_.Key(k, false);
    Frames(2);
  }
  void Click(const engine::GameObject& button) {
    engine::Vector2 at = ScreenCentre(button);
    d_.Mouse(MouseButton::Left, true, at);
    Frames(1);
    d_.Mouse(MouseButton::Left, false, at);
    Frames(3);
  }
  bool ClickHandler(const char* handler) {
    engine::GameObject* b = ReachableButton(E(), handler);
    if (!b) return false;
    Click(*b);
    return true;
  }
  // The on-screen button that shows `text` and a finger can press now.
  engine::GameObject* Labelled(const std::string& text) {
    for (auto* button : E().FindObjectsOfType<engine::Button>()) {
      engine::GameObject& o = button->gameObject();
      if (!button->IsInteractable()) continue;
      bool shows = false;
      for (auto* label : o.GetComponentsInChildren<engine::TextLabel>())
        shows |= label->text == text;
      if (shows && TopmostAt(E(), o, ScreenCentre(o))) return &o;
    }
    return nullptr;
  }

  // One frame's turn toward (dyaw, dpitch) degrees, no faster than a person turns.
  void TurnFrame(float dyaw, float dpitch) {
    const float dt = std::max(E().time().unscaledDeltaTime, 1.0f / 60);
    const float limit = kMaxTurnPerSecond * std::min(dt, 1.0f / 30);
    float len = std::sqrt(dyaw * dyaw + dpitch * dpitch);
    if (len > limit) {
      dyaw *= limit / len;
      dpitch *= limit / len;
    }
    // The settings' sensitivities, as the player set them, looked up again now and then.
    if (sensitivityAge_-- <= 0) {
      sensitivityAge_ = 60;
      sensitivity_ = {2, 2};
      if (auto* body = game::FirstPersonController::instance.get())
        sensitivity_ = {body->m_MouseLook.XSensitivity, body->m_MouseLook.YSensitivity};
      for (auto* pad : E().FindObjectsOfType<platform::controls::TouchPad>()) {
        sensitivity_.x *= pad->Xsensitivity;
        sensitivity_.y *= pad->Ysensitivity;
        break;
      }
    }
    Looking(true);
    d_.MouseMove(
        {dyaw / (kDegreesPerPixel * sensitivity_.x), dpitch / (kDegreesPerPixel * sensitivity_.y)});
  }
  // Turns until the crosshair points along (heading, elevation); false after `seconds`.
  bool AimAt(float heading, float elevation, double seconds = 3) {
    double end = Now() + seconds;
    while (Now() < end) {
      AsPlayerEyes& eyes = Eyes();
      float dy = DeltaAngle(eyes.Heading(), heading), dp = elevation - eyes.Pitch();
      if (std::fabs(dy) < 0.4f && std::fabs(dp) < 0.4f) return true;
      TurnFrame(dy, dp);
      if (!Frames(1)) return false;
    }
    return false;
  }

  // --- seeing ---
  static const Sighting* Nearest(const std::vector<Sighting>& seen, const std::string& name) {
    const Sighting* best = nullptr;
    for (const Sighting& s : seen)
      if (s.name == name &&
          (!best || std::hypot(s.yaw, s.pitch) < std::hypot(best->yaw, best->pitch)))
        best = &s;
    return best;
  }

  // The sighting nearest the middle of a thing's sightings (not empty).
  static const Sighting* Middle(const std::vector<Sighting>& seen) {
    float yaw = 0, pitch = 0;
    for (const Sighting& s : seen) yaw += s.yaw, pitch += s.pitch;
    yaw /= static_cast<float>(seen.size());
    pitch /= static_cast<float>(seen.size());
    const Sighting* best = &seen.front();
    for (const Sighting& s : seen)
      if (std::hypot(s.yaw - yaw, s.pitch - pitch) <
          std::hypot(best->yaw - yaw, best->pitch - pitch))
        best = &s;
    return best;
  }

  // A few rays round where a target was seen last, to keep it in view. The angles to turn by
  // aim at where it was; when it is seen again, the target and the angles follow it.
  static bool KeepInView(const AsPlayerEyes& eyes, Sighting& target, const std::string& name,
                         float& yaw, float& pitch) {
    yaw = DeltaAngle(eyes.Heading(), target.heading);
    pitch = target.elevation - eyes.Pitch();
    float viewYaw = 0, viewPitch = 0;
    eyes.ViewAngles(target.heading, target.elevation, viewYaw, viewPitch);
    const std::vector<Sighting> near = eyes.GlanceAt(viewYaw, viewPitch, 8, 5);
    const Sighting* seen = Nearest(near, name);
    if (!seen) return false;
    target = *seen;
    yaw = DeltaAngle(eyes.Heading(), seen->heading);
    pitch = seen->elevation - eyes.Pitch();
    return true;
  }

  // Where to look for things too small to pick out from across the workshop.
  static std::string Landmark(const std::string& name) {
    if (name == "Sanding Tool" || name == "Painting Gun") return "Bench";
    if (name == "Computer") return "Desk";
    return "";
  }

  // Where the things of the workshop that are no tank part were last seen, as a person keeps a
  // picture of the room: the bench, the desk, the crate, the rack, the tools.
  void Remember(const std::vector<Sighting>& seen) {
    const engine::Vector3 eye = Eyes().Eye();
    std::set<std::string> noted;
    for (const Sighting& s : seen) {
      if (s.tankPart || s.distance <= 0 || StartsWith(s.name, "Wall") || s.name == "Floor" ||
          !noted.insert(s.name).second)
        continue;
      const float h = s.heading * engine::Mathf::Deg2Rad, e = s.elevation * engine::Mathf::Deg2Rad;
      seenAt_[s.name] =
          eye + engine::Vector3{std::sin(h) * std::cos(e), std::sin(e), std::cos(h) * std::cos(e)} *
                    s.distance;
    }
  }

  // Where a part of the tank was last seen: what is put down goes the other way (parts finished
  // no longer stop a ray, so a look at the tank may seem to show open floor).
  void NoteTheTank(const std::vector<Sighting>& seen) {
    for (const Sighting& s : seen) {
      if (!s.tankPart) continue;
      const float h = s.heading * engine::Mathf::Deg2Rad, e = s.elevation * engine::Mathf::Deg2Rad;
      tankSeenAt_ = Eyes().Eye() + engine::Vector3{std::sin(h) * std::cos(e), std::sin(e),
                                                   std::cos(h) * std::cos(e)} *
                                       s.distance;
      tankSeen_ = true;
      return;
    }
  }

  // Walks towards where the named thing was last seen, round what stands in the way, until it
  // is `near` metres off or `seconds` went by; false when it was never seen.
  bool HeadFor(const std::string& name, float near, double seconds) {
    auto it = seenAt_.find(name);
    if (it == seenAt_.end()) return false;
    WalkTo(it->second, near, seconds);
    return true;
  }

  // Walks towards a place on the floor, round what stands in the way, until it is `near` metres
  // off or `seconds` went by; true when it got there.
  bool WalkTo(const engine::Vector3& place, float near, double seconds) {
    const auto* body = game::FirstPersonController::instance.get();
    if (!body) return false;
    const double end = Now() + seconds;
    bool there = false;
    Stuck(false);
    while (Now() < end) {
      const engine::Vector3 to = place - body->transform().position();
      if ((there = std::sqrt(to.x * to.x + to.z * to.z) < near)) break;
      const float yaw =
          DeltaAngle(Eyes().Heading(), std::atan2(to.x, to.z) * engine::Mathf::Rad2Deg);
      TurnFrame(yaw, -Eyes().Pitch());
      if (std::fabs(yaw) < 20 && Stuck(true))
        Sidestep();
      else
        Walk(std::fabs(yaw) < 20 ? 1 : 0, 0);
      if (!Frames(1)) break;
    }
    Walk(0, 0);
    Looking(false);
    return there;
  }

  // The named thing if the whole screen shows it somewhere.
  std::optional<Sighting> Spot(const std::string& name) {
    std::vector<Sighting> seen = Eyes().Glance(64, 36);
    Remember(seen);
    const Sighting* s = Nearest(seen, name);
    return s ? std::optional<Sighting>(*s) : std::nullopt;
  }

  // Turns round on the spot a screen's width at a time until the named thing is in view;
  // `open` is the heading with the longest free view seen on the way.
  std::optional<Sighting> LookRound(const std::string& name, float* open = nullptr) {
    float longest = -1;
    for (int i = 0; i < 5; ++i) {
      if (auto s = Spot(name)) return s;
      Sighting c = Eyes().Centre();
      float free = c.name.empty() ? 30 : c.distance;
      if (free > longest) {
        longest = free;
        if (open) *open = Eyes().Heading();
      }
      // The floor near the feet too, where a tool put down may lie.
      AimAt(Eyes().Heading(), -40, 1);
      if (auto s = Spot(name)) return s;
      AimAt(Eyes().Heading() + 80, 0, 2);
    }
    Looking(false);
    return std::nullopt;
  }

  // Walks up to the named thing until it is hovered within `distance` metres; a landmark near
  // it is walked to first when the thing itself is too far to be seen.
  bool GoTo(const std::string& name, float distance, double seconds = 30) {
    const double end = Now() + seconds;
    std::optional<Sighting> target;
    bool toLandmark = false, triedMemory = false;
    int lost = 0;
    while (Now() < end) {
      AsPlayerEyes& eyes = Eyes();
      Sighting centre = eyes.Centre();
      // Hovered is in reach of E: near enough, even where a bench keeps the feet further off.
      if (!toLandmark && eyes.Hovered() == name && centre.name == name &&
          centre.distance <= std::max(distance, kReach)) {
        Walk(0, 0);
        Looking(false);
        return true;
      }
      if (!target) {
        Walk(0, 0);
        float open = eyes.Heading();
        target = LookRound(name, &open);
        toLandmark = false;
        // Out of sight from here: first where it was seen last (a tool put down by the crate),
        // then by the landmark it is kept at.
        if (!target && !triedMemory && seenAt_.contains(name)) {
          triedMemory = true;
          HeadFor(name, 2.5f, 20);
          continue;
        }
        if (!target && !Landmark(name).empty()) {
          target = LookRound(Landmark(name));
          toLandmark = target.has_value();
        }
        if (!target && !HeadFor(Landmark(name), 3, 12)) {
          AimAt(open, 0, 2);
          WalkFor(1, 0, 2);
        }
        continue;
      }
      float yaw = 0, pitch = 0;
      if (KeepInView(eyes, *target, target->name, yaw, pitch)) {
        lost = 0;
      } else if (++lost > 20) {
        // Out of sight for a while: looked for afresh, a moment later (never without a frame
        // going by, or a target seen round about but not where it is followed spins for ever).
        target.reset();
        lost = 0;
        if (!Frames(1)) return false;
        continue;
      }
      if (toLandmark && target->distance < 2.6f) {
        // At the landmark: look for the thing itself from here.
        Walk(0, 0);
        target.reset();
        if (auto s = LookRound(name)) target = s;
        toLandmark = false;
        continue;
      }
      TurnFrame(yaw, pitch);
      if (std::fabs(yaw) < 20 && target->distance > (toLandmark ? 2.4f : distance)) {
        bool blocked = centre.name != target->name && centre.distance > 0 && centre.distance < 0.9f;
        if (blocked || Stuck(true))
          Sidestep();
        else
          Walk(1, 0);
      } else {
        Walk(0, 0);
      }
      if (!Frames(1)) return false;
    }
    Walk(0, 0);
    Looking(false);
    Note("cannot reach " + name);
    return false;
  }

  // Whether the walk ahead has stopped getting anywhere (something low, below the view, is in
  // the way): the player's own place changed by less than a step over the last half second.
  // `walking` false starts the watch afresh.
  bool Stuck(bool walking) {
    const auto* body = game::FirstPersonController::instance.get();
    if (!body || !walking) {
      stuckSince_ = -1;
      return false;
    }
    const engine::Vector3 at = body->transform().position();
    if (stuckSince_ < 0 || (at - stuckAt_).magnitude() > 0.25f) {
      stuckSince_ = Now();
      stuckAt_ = at;
      return false;
    }
    return Now() - stuckSince_ > 0.5;
  }
  // Steps sideways round what stands in the way, to the same side each time it is met.
  void Sidestep() {
    const double until = Now() + 0.8;
    while (Now() < until && Frames(1)) Walk(0, sidestep_);
    Walk(0, 0);
    stuckSince_ = -1;
  }

  void WalkFor(int forward, int side, double seconds) {
    Walk(forward, side);
    Wait(seconds);
    Walk(0, 0);
  }

  // Tank parts in view: name -> the sightings of it.
  std::map<std::string, std::vector<Sighting>> PartsInView(int columns, int rows, float range) {
    std::map<std::string, std::vector<Sighting>> out;
    std::vector<Sighting> seen = Eyes().Glance(columns, rows, range);
    NoteTheTank(seen);
    for (Sighting& s : seen)
      if (s.tankPart) out[s.name].push_back(s);
    return out;
  }

  // A glance for the tank while walking: a coarse one, and a fine one when the coarse one shows
  // no part of it (with most parts finished, what is left may be as thin as a gun's barrel).
  std::vector<Sighting> TankGlance(float range) {
    std::vector<Sighting> seen = Eyes().Glance(24, 10, range);
    // The fine one no more than every sixth time while nothing shows (turning round to find
    // the tank): the view turns only so far in between.
    if (std::none_of(seen.begin(), seen.end(), [](const Sighting& s) { return s.tankPart; }) &&
        --fineGlanceIn_ <= 0) {
      fineGlanceIn_ = 6;
      seen = Eyes().Glance(64, 36, range);
    }
    NoteTheTank(seen);
    return seen;
  }

  // Walks sideways round the tank for about `metres` (a walk's length in time at walking pace),
  // keeping it in front at `distance`; returns the degrees the view turned on the way (a lap
  // round the tank is 360).
  float Orbit(float metres, float distance = kWorkDistance) {
    tankLost_ = false;
    int blind = 0;
    float turned = 0, last = Eyes().Heading();
    double walked = 0;
    const double end = Now() + 6 + metres / kWalkPace;
    int frame = 0;
    float centreYaw = 0, nearest = 0;
    bool seeTank = false;
    while (walked * kWalkPace < metres && Now() < end) {
      AsPlayerEyes& eyes = Eyes();
      if (frame++ % 3 == 0) {
        std::vector<Sighting> seen = TankGlance(12);
        float sum = 0;
        int n = 0;
        nearest = 1e9f;
        for (const Sighting& s : seen)
          if (s.tankPart) {
            sum += s.yaw;
            ++n;
            nearest = std::min(nearest, s.distance);
          }
        seeTank = n > 0;
        centreYaw = n ? sum / static_cast<float>(n) : 0;
      }
      if (!seeTank) {
        // Turned a whole round without a part in sight: no part of the tank takes work now
        // (finished parts no longer answer the view ray).
        if (++blind > 2.2 * 60) {
          tankLost_ = true;
          break;
        }
        Walk(0, 0);
        TurnFrame(kMaxTurnPerSecond, -eyes.Pitch());
      } else {
        blind = 0;
        TurnFrame(centreYaw * 0.5f, (-8 - eyes.Pitch()) * 0.3f);
        int forward = nearest > distance + 0.5f ? 1 : nearest < distance - 0.4f ? -1 : 0;
        Walk(forward, 1);
      }
      const double before = Now();
      if (!Frames(1)) break;
      if (seeTank) walked += Now() - before;
      float now = Eyes().Heading();
      if (seeTank) turned += DeltaAngle(last, now);
      last = now;
    }
    Walk(0, 0);
    return turned;
  }

  // Faces the tank (any part of it in view) from where the player stands.
  bool FaceTank() {
    double end = Now() + 4;
    while (Now() < end) {
      auto parts = PartsInView(24, 10, 14);
      if (!parts.empty()) return true;
      TurnFrame(kMaxTurnPerSecond, -Eyes().Pitch());
      if (!Frames(1)) return false;
    }
    return false;
  }

  // Walks to the tank until a part of it is within working distance.
  bool ApproachTank() {
    tankLost_ = false;
    bool walkedToTheTank = false;
    double end = Now() + 30;
    int blind = 0, turning = 0;
    float turningFor = -1, closest = 1e9f;
    std::optional<Sighting> best;
    for (int frame = 0; Now() < end; ++frame) {
      // A look over the view every third frame; the spot's heading holds in between.
      if (frame % 3 == 0) {
        best.reset();
        for (const Sighting& s : TankGlance(30))
          if (s.tankPart && (!best || s.distance < best->distance)) best = s;
      }
      if (!best) {
        if (++blind > 2.2 * 60) {
          // A whole round turned without a part in sight. From across the workshop the few parts
          // left to work may be too small to see: first to where the tank was seen last.
          if (!walkedToTheTank && tankSeen_) {
            walkedToTheTank = true;
            blind = 0;
            WalkTo(tankSeenAt_, kWorkDistance + 1.0f, 15);
            continue;
          }
          tankLost_ = true;  // nothing of the tank takes work
          break;
        }
        Walk(0, 0);
        TurnFrame(kMaxTurnPerSecond, -Eyes().Pitch());
      } else {
        float dy = DeltaAngle(Eyes().Heading(), best->heading);
        TurnFrame(dy, (-5 - Eyes().Pitch()) * 0.3f);
        if (best->distance <= kWorkDistance + 0.3f) {
          Walk(0, 0);
          return true;
        }
        // Turning toward the nearest spot only shows another at the view's edge (standing by a
        // corner of the tank): near enough, the walk round the tank sets the distance.
        // The same for a spot that comes no nearer (a part up on the turret).
        if (std::fabs(std::fabs(dy) - turningFor) < 0.5f || best->distance > closest - 0.05f) {
          if (++turning > 60 && best->distance <= kReach + 0.5f) {
            Walk(0, 0);
            return true;
          }
        } else {
          turning = 0;
          turningFor = std::fabs(dy);
          closest = best->distance;
        }
        if (std::fabs(dy) < 25 && Stuck(true))
          Sidestep();
        else
          Walk(std::fabs(dy) < 25 ? 1 : 0, 0);
        if (std::getenv("TW_ASPLAYER_DEBUG") && static_cast<int>(Now() * 60) % 120 == 0)
          Note("approach " + best->name + " " + std::to_string(best->distance) + " dy " +
               std::to_string(dy));
      }
      if (!Frames(1)) return false;
    }
    Walk(0, 0);
    if (!tankLost_) Note("cannot walk up to the tank");
    return false;
  }

  // --- the order ---
  bool EnterWorkshop() {
    Frames(30);
    if (!ClickHandler("OnPressPlay")) {
      Note("no Play button on the menu");
      return false;
    }
    double end = Now() + 10;
    while (E().activeScene() != 1 && Now() < end) Frames(1);
    Wait(3);
    if (E().activeScene() != 1) return false;
    // A look round the workshop on coming in, to know where things are.
    for (int i = 0; i < 4; ++i) {
      Spot("");
      AimAt(Eyes().Heading() + 90, 0, 1);
    }
    Looking(false);
    return true;
  }

  void WalkToTheMarkedArea() {
    const std::string first = Eyes().Tutorial();
    if (first.empty() || first.find("marked area") == std::string::npos) return;
    // The marked area is the yellow floor of the work bay, straight ahead from the door.
    Walk(1, 0);
    double end = Now() + 12;
    while (Eyes().Tutorial() == first && Now() < end) Frames(1);
    Walk(0, 0);
  }

  bool OpenMailbox() {
    // E may meet the computer just as it slips from under the crosshair: tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (!GoTo("Computer", 2.5f)) return false;
      Press(KeyCode::E);
      Frames(5);
      if (ClickHandler("OnPressMailBoxIcon")) {
        Frames(5);
        return true;
      }
    }
    Note("the computer shows no mailbox");
    return false;
  }
  void CloseComputer() {
    ClickHandler("OnPressCloseMailBoxPanel");
    ClickHandler("OnPressClosePcPanel");
    Frames(5);
  }

  bool AcceptOrder() {
    if (!OpenMailbox()) return false;
    double end = Now() + 60;
    engine::GameObject* accept = nullptr;
    while (!(accept = Labelled("Accept")) && Now() < end) Frames(10);
    if (!accept) {
      Note("no mail came");
      CloseComputer();
      return false;
    }
    // The mail's header names the tank ("Museum of Armour - Order: Sherman").
    order_.clear();
    for (auto* label : E().FindObjectsOfType<engine::TextLabel>()) {
      const std::size_t at = label->text.find("Order: ");
      if (label->gameObject().activeInHierarchy() && at != std::string::npos) {
        order_ = label->text.substr(at + 7);
        break;
      }
    }
    Click(*accept);
    Frames(10);
    CloseComputer();
    return true;
  }
  // The subject of the order accepted last, as its mail showed it.
  const std::string& order() const { return order_; }

  // Interacts once with every part in reach that has not been tried yet in this mode, walking
  // round the tank; returns the HUD's answer per part.
  std::map<std::string, std::string> InteractRound() {
    std::map<std::string, std::string> answers;
    if (!ApproachTank()) return answers;
    // Parts that wait for others to come off first are asked again further round.
    auto final = [&](const std::string& name) {
      auto it = answers.find(name);
      return it != answers.end() && !StartsWith(it->second, "Pre-requisite");
    };
    float lap = 0;
    for (int stop = 0; stop < 30 && std::fabs(lap) < 380 && !tankLost_; ++stop) {
      InteractHere(answers, final);
      // A little farther out than for spraying, parts on top show over the edges, and parts
      // in the middle (a turret's hatch) are still within the view ray's reach.
      lap += Orbit(2.0f, kWorkDistance);
    }
    Looking(false);
    return answers;
  }

  // Interacts once with every part in reach from here that `done` does not rule out, nearest
  // the crosshair first; the HUD's answers go into `answers`. `closely`: with a finer glance, for
  // small parts on the rack.
  void InteractHere(std::map<std::string, std::string>& answers,
                    const std::function<bool(const std::string&)>& done, bool closely = false) {
    std::set<std::string> tried;
    for (int guard = 0; guard < 12; ++guard) {
      auto parts =
          closely ? PartsInView(64, 36, kReach + 0.4f) : PartsInView(40, 16, kReach + 0.4f);
      // The part whose middle is nearest the crosshair, aimed at its middle: a spot at its edge
      // is lost to the slightest miss of the aim.
      const Sighting* pick = nullptr;
      float nearest = 1e9f;
      for (const auto& [name, sightings] : parts) {
        if (done(name) || tried.contains(name)) continue;
        const Sighting* middle = Middle(sightings);
        const float off = std::hypot(middle->yaw, middle->pitch);
        if (!pick || off < nearest) {
          pick = middle;
          nearest = off;
        }
      }
      if (!pick) break;
      std::string name = pick->name;
      tried.insert(name);
      AimAt(pick->heading, pick->elevation);
      Frames(2);
      std::string hovered = Eyes().Hovered();
      if (hovered != name) continue;  // out of reach or behind another part from here
      std::string answer = InteractAndRead();
      if (answer == kNothingHovered) continue;
      answers[name] = answer;
      if (answer == "Player needs Disassembly Mode to perform this task.") {
        if (const auto* body = game::FirstPersonController::instance.get())
          takeOffFrom_[name] = {body->transform().position(), pick->heading, pick->elevation};
      }
      if (std::getenv("TW_ASPLAYER_DEBUG")) Note("interact " + name + ": " + answer);
      // A part taken off or put back moves: let it go before looking again.
      if (answer.empty()) Wait(0.6);
    }
    Looking(false);
  }

  // A part the lap in Disassembly mode did not reach (a hatch high on the back of the turret)
  // answers in Assembly mode that it is to come off first: back to where it answered, off it
  // comes, its repair is paid, and it waits on the rack with the others.
  void TakeOffWhatWasMissed(std::map<std::string, std::string>& assembly) {
    std::map<std::string, Place> missed;
    for (const auto& [name, answer] : assembly)
      if (answer == "Player needs Disassembly Mode to perform this task." &&
          takeOffFrom_.contains(name))
        missed[name] = takeOffFrom_[name];
    takeOffFrom_.clear();
    if (missed.empty()) return;
    Phase("disassembly of what was missed");
    ClickHandler("OnPressDisasmbling");
    bool tookOff = false;
    for (const auto& [name, place] : missed) {
      WalkTo(place.at, 0.15f, 15);
      AimAt(place.heading, place.elevation);
      // Not quite where it answered from: a look round where it was for its middle.
      std::vector<Sighting> seen;
      for (Sighting& s : Eyes().GlanceAt(0, 0, 12, 13, kReach + 0.4f))
        if (s.name == name) seen.push_back(std::move(s));
      if (!seen.empty()) AimAt(Middle(seen)->heading, Middle(seen)->elevation);
      Frames(2);
      if (Eyes().Hovered() != name) continue;
      const std::string answer = InteractAndRead();
      if (std::getenv("TW_ASPLAYER_DEBUG")) Note("interact " + name + ": " + answer);
      // The mode button's own line may still be up: whether the part went is seen.
      Wait(0.6);
      if (!answer.empty() && answer != "Disassembly Mode Active") continue;
      if (Eyes().Hovered() == name) continue;
      tookOff = true;
      offTheTank_.insert(name);
      assembly.erase(name);
    }
    Looking(false);
    if (tookOff) {
      Wait(1);
      RepairInStorage();
    }
    ClickHandler("OnOressAssembly");
  }

  // Parts taken off wait on the parts rack in front of the bay once repaired; those the walk
  // round the tank did not put back are put back from there, walking along the rack.
  void AssembleFromTheRack(std::map<std::string, std::string>& assembly) {
    for (const auto& [name, answer] : assembly)
      if (answer.empty()) offTheTank_.erase(name);
    const std::set<std::string> missing = offTheTank_;
    if (missing.empty()) return;
    if (!WalkUpTo("Parts Rack Front", 1.8f)) {
      Note("cannot find the parts rack");
      return;
    }
    auto done = [&](const std::string& name) {
      return !missing.contains(name) || assembly.contains(name);
    };
    FaceAlong("Parts Rack Front");
    // Reached from one end, the player may stand beside the rack rather than before it: a step
    // back keeps the way sideways clear of its end.
    WalkFor(-1, 0, 0.4);
    // From where the rack was reached: along it one way, then back past the start the other
    // (the rack is some 9 m long, a step some 1.8 m).
    const int steps[] = {0, -1, -1, -1, -1, -1, 6, 1, 1, 1, 1, 1};
    for (int step : steps) {
      if (step) WalkFor(0, step > 0 ? 1 : -1, 1.2 * std::abs(step));
      InteractHere(assembly, done, true);
      bool all = true;
      for (const std::string& name : missing) all &= assembly.contains(name);
      if (all) break;
    }
    for (const auto& [name, answer] : assembly)
      if (answer.empty()) offTheTank_.erase(name);
  }

  // Turns to face the long side of the named thing square on (the way its sightings spread
  // out the most is the way it runs), so that stepping sideways walks along it.
  void FaceAlong(const std::string& name) {
    const engine::Vector3 eye = Eyes().Eye();
    std::vector<engine::Vector3> points;
    for (const Sighting& s : Eyes().Glance(64, 36, 10)) {
      if (s.name != name) continue;
      const float h = s.heading * engine::Mathf::Deg2Rad, e = s.elevation * engine::Mathf::Deg2Rad;
      points.push_back(
          eye + engine::Vector3{std::sin(h) * std::cos(e), std::sin(e), std::cos(h) * std::cos(e)} *
                    s.distance);
    }
    if (points.size() < 2) return;
    engine::Vector3 a = points.front(), b = points.front();
    float widest = 0;
    for (const engine::Vector3& p : points)
      for (const engine::Vector3& q : {points.front(), points.back()}) {
        const float d = std::hypot(p.x - q.x, p.z - q.z);
        if (d > widest) widest = d, a = p, b = q;
      }
    if (widest < 0.5f) return;
    const float runs = std::atan2(b.x - a.x, b.z - a.z) * engine::Mathf::Rad2Deg;
    // Of the two ways square to it, the one towards it.
    const float now = Eyes().Heading();
    const float facing =
        std::fabs(DeltaAngle(now, runs + 90)) < std::fabs(DeltaAngle(now, runs - 90)) ? runs + 90
                                                                                      : runs - 90;
    AimAt(facing, Eyes().Pitch(), 2);
    Looking(false);
  }

  bool RepairInStorage() {
    if (!ClickHandler("OnPressTankPartsPanel") && !ClickHandler("OnPressStoragePanel"))
      return false;
    Frames(5);
    int repaired = 0;
    for (int guard = 0; guard < 40; ++guard) {
      engine::GameObject* pay = nullptr;
      for (auto* button : E().FindObjectsOfType<engine::Button>()) {
        engine::GameObject& o = button->gameObject();
        if (!button->IsInteractable() || !TopmostAt(E(), o, ScreenCentre(o))) continue;
        // A storage entry's button shows its price.
        for (auto* label : o.GetComponentsInChildren<engine::TextLabel>()) {
          const std::string& t = label->text;
          if (!t.empty() &&
              std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
            pay = &o;
        }
        if (pay) break;
      }
      if (!pay) break;
      Click(*pay);
      Wait(2.4);
      ++repaired;
    }
    ClickHandler("OnPressCloseStroagePanel");
    Frames(5);
    return repaired > 0;
  }

  // Takes a tool from the bench, putting down what is carried first.
  bool TakeTool(const std::string& tool) {
    const char* button = tool == "Sanding Tool" ? "OnPointerDownRust" : "OnPointerDownPaint";
    if (carrying_ == tool && ReachableButton(E(), button)) return true;
    // Another tool in hand, or this one without its button (a mode button took it away): down
    // it goes, and this one is picked up afresh. A tool still settling where it fell may slip
    // away from the first try.
    for (int attempt = 0; attempt < 3; ++attempt) {
      PutDownCarried();
      if (!GoTo(tool, 2.2f, 30) && !SearchRoundTheTank(tool)) return false;
      Press(KeyCode::E);
      Frames(40);
      Looking(false);
      if (ReachableButton(E(), button)) {
        carrying_ = tool;
        return true;
      }
      if (StartsWith(Eyes().Instruction(), "item already")) carrying_ = "something";
    }
    return false;
  }

  // A tool that slipped from the hand while working on the tank lies on the floor near it:
  // walks round the tank looking for it, and up to it once seen.
  bool SearchRoundTheTank(const std::string& tool) {
    if (!ApproachTank()) return false;
    float turned = 0;
    for (int stop = 0; stop < 16 && std::fabs(turned) < 360 && !tankLost_; ++stop) {
      for (float pitch : {-40.0f, -15.0f}) {
        AimAt(Eyes().Heading(), pitch, 1);
        if (Spot(tool)) return GoTo(tool, 2.2f, 20);
      }
      Looking(false);
      turned += Orbit(2.5f, kWorkDistance + 0.5f);
    }
    return false;
  }

  // Walks up to a thing that is no tool or part (a bench, a desk) until it is `distance` metres
  // ahead, facing it.
  bool WalkUpTo(const std::string& name, float distance, double seconds = 20) {
    // Not in sight from here (the tank may stand in the way): a few steps into the open first.
    std::optional<Sighting> target;
    for (int tries = 0; tries < 3 && !target; ++tries) {
      float open = Eyes().Heading();
      target = LookRound(name, &open);
      if (!target && !(tries == 0 && HeadFor(name, distance + 1.5f, 15))) {
        AimAt(open, 0, 2);
        WalkFor(1, 0, 2.5);
      }
    }
    const double end = Now() + seconds;
    int lost = 0;
    while (target && Now() < end) {
      AsPlayerEyes& eyes = Eyes();
      float yaw = 0, pitch = 0;
      if (KeepInView(eyes, *target, name, yaw, pitch)) {
        lost = 0;
      } else if (++lost > 20) {
        target = LookRound(name);
        lost = 0;
        if (!Frames(1)) break;
        continue;
      }
      if (target->distance <= distance && std::fabs(yaw) < 10) {
        Walk(0, 0);
        return true;
      }
      TurnFrame(yaw, pitch);
      const bool forward = std::fabs(yaw) < 20 && target->distance > distance;
      if (forward && Stuck(true))
        Sidestep();
      else
        Walk(forward ? 1 : 0, 0);
      if (!Frames(1)) break;
    }
    Walk(0, 0);
    Looking(false);
    return false;
  }

  // Puts down what is carried on the open floor: facing a free stretch of the workshop with
  // nothing under the crosshair, E throws it a step or two ahead, and a look down notes where it
  // came to rest (thrown at the bench, a tool often fell behind it, out of sight).
  void PutDownCarried() {
    if (carrying_.empty()) return;
    const std::string tool = carrying_;
    if (tankSeen_) {
      const engine::Vector3 away = Eyes().Eye() - tankSeenAt_;
      AimAt(std::atan2(away.x, away.z) * engine::Mathf::Rad2Deg, 0, 2);
    }
    const double end = Now() + 6;
    while (Now() < end) {
      const Sighting c = Eyes().Centre();
      if ((c.name.empty() || c.distance > 4) && Eyes().Hovered().empty() &&
          std::fabs(Eyes().Pitch()) < 2)
        break;
      TurnFrame(kMaxTurnPerSecond, -Eyes().Pitch());
      Frames(1);
    }
    Looking(false);
    Press(KeyCode::E);
    Frames(45);
    carrying_.clear();
    AimAt(Eyes().Heading(), -30, 1);
    Spot(tool);
    Looking(false);
  }

  // The spots of the part `name` over the box of the view its sightings `seen` span, looked at
  // closely (about a degree apart, at most some 1,500 rays).
  std::vector<Sighting> CloseLook(const std::vector<Sighting>& seen, const std::string& name) {
    std::vector<Sighting> out;
    if (seen.empty()) return out;
    float y0 = 1e9f, y1 = -1e9f, p0 = 1e9f, p1 = -1e9f;
    for (const Sighting& s : seen) {
      y0 = std::min(y0, s.yaw), y1 = std::max(y1, s.yaw);
      p0 = std::min(p0, s.pitch), p1 = std::max(p1, s.pitch);
    }
    // One step of the whole view's glance round what it saw.
    y0 -= 2, y1 += 2, p0 -= 2.5f, p1 += 2.5f;
    const float step = std::max(0.6f, std::sqrt((y1 - y0) * (p1 - p0) / 1500));
    for (Sighting& s : Eyes().GlanceBox(y0, y1, p0, p1, step, 3.5f))
      if (s.name == name) out.push_back(std::move(s));
    return out;
  }

  // Holds the spray over one part, sweeping the crosshair over every spot of it in view that
  // still shows work (rust, or no paint yet), while the figure falls; true when its stage is
  // done, false when nothing more can be done from here.
  bool SprayPart(const std::string& name) {
    float best = 2;
    double end = Now() + 45;
    Spray(true);
    bool finished = false;
    // Sweep after sweep over what still shows work, while each takes off a noticeable share;
    // what this spot cannot reach is left for another.
    for (int pass = 0; pass < 8 && !finished && Now() < end; ++pass) {
      const float before = best;
      auto parts = PartsInView(56, 28, 3.5f);
      auto it = parts.find(name);
      if (it == parts.end()) {
        finished = true;  // its collider went off: no more work accepted
        break;
      }
      std::vector<Sighting> open;
      for (const Sighting& spot : it->second)
        if (!spot.finished) open.push_back(spot);
      if (open.size() < kFewSpots) {
        // Little of it shows work at a glance over the whole view (a thin edge falls between
        // the glance's rows): a close look over the part.
        open.clear();
        for (const Sighting& spot : CloseLook(it->second, name))
          if (!spot.finished) open.push_back(spot);
      }
      if (open.empty()) break;  // all of it in view looks done: the rest is round the tank
      // One spot per brush-sized cell of the part's face in view, row by row from the top,
      // every other row backwards: one sweep with short moves.
      float nearest = 1e9f;
      for (const Sighting& spot : open) nearest = std::min(nearest, spot.distance);
      const float cell = std::atan2(kBrushCell, nearest) * engine::Mathf::Rad2Deg;
      std::map<std::pair<int, int>, Sighting> cells;
      for (const Sighting& spot : open)
        cells.try_emplace({-static_cast<int>(std::floor(spot.pitch / cell)),
                           static_cast<int>(std::floor(spot.yaw / cell))},
                          spot);
      std::vector<Sighting> path;
      int row = 0, lastRow = 0;
      std::vector<Sighting> line;
      auto flush = [&] {
        if (row % 2) std::reverse(line.begin(), line.end());
        path.insert(path.end(), line.begin(), line.end());
        line.clear();
        ++row;
      };
      for (const auto& [key, spot] : cells) {
        if (!line.empty() && key.first != lastRow) flush();
        lastRow = key.first;
        line.push_back(spot);
      }
      flush();
      if (std::getenv("TW_ASPLAYER_DEBUG"))
        Note("sweep " + name + " pass " + std::to_string(pass) + ": " +
             std::to_string(path.size()) + " spots of " + std::to_string(it->second.size()));
      for (const Sighting& spot : path) {
        AimAt(spot.heading, spot.elevation, 1);
        Frames(kFramesPerCell);
        AsPlayerEyes& eyes = Eyes();
        if (eyes.Hovered() == name) {
          float p = eyes.Progress();
          if (p >= 0) best = std::min(best, p);
          if (p >= 0 && p < kDoneShare) {
            finished = true;
            break;
          }
        }
      }
      // The spray takes a moment to land: the last spots' work shows a little later.
      Frames(20);
      const bool figure = Eyes().Hovered() == name && Eyes().Progress() >= 0;
      if (figure) best = std::min(best, Eyes().Progress());
      finished = finished || best < kDoneShare;
      if (finished) break;
      // No figure on the name plate: one sweep from here; the plate tells at the next stop
      // whether its stage moved on.
      if (best > 1) break;
      if (before - best < kWorthAnotherSweep) break;
    }
    Spray(false);
    Looking(false);
    if (std::getenv("TW_ASPLAYER_DEBUG"))
      Note(name + (finished ? " done" : " swept") +
           (best <= 1 ? ", left " + std::to_string(best) : std::string()));
    return finished;
  }

  // Sands or paints every part that takes it, walking round the tank: at each stop every part
  // in reach whose stage this is gets a sweep, lap after lap while any still takes the work.
  void SprayRound(Work work) {
    const std::string tool = work == Work::Sanding ? "Sanding Tool" : "Painting Gun";
    if (!TakeTool(tool)) {
      Note("cannot take the " + tool);
      return;
    }
    if (!ApproachTank()) return;
    std::set<std::string> settled;  // done, or not this work's turn
    for (int lap = 0; lap < 4; ++lap) {
      bool sprayed = false;
      float turned = 0;
      for (int stop = 0; stop < 40 && std::fabs(turned) < 360 && !tankLost_; ++stop) {
        std::set<std::string> triedHere;
        bool sprayedHere = false;
        for (int guard = 0; guard < 8; ++guard) {
          auto parts = PartsInView(40, 16, 2.8f);
          // The part that shows the most work left from here.
          const Sighting* pick = nullptr;
          std::size_t most = 0;
          // A part that shows no work at this glance is still looked at once: its figure may
          // say otherwise (a thin edge left between the glance's rows).
          for (const auto& [name, sightings] : parts) {
            if (settled.contains(name) || triedHere.contains(name)) continue;
            std::vector<const Sighting*> open;
            for (const Sighting& s : sightings)
              if (!s.finished) open.push_back(&s);
            if (!pick || open.size() > most) {
              most = open.size();
              pick = open.empty() ? &sightings[sightings.size() / 2] : open[open.size() / 2];
            }
          }
          if (!pick) break;
          std::string name = pick->name;
          triedHere.insert(name);
          AimAt(pick->heading, pick->elevation);
          Frames(2);
          if (Eyes().Hovered() != name) continue;
          // The name plate says what is left of this tool's stage: no figure while the part is
          // not at it, "done" once it is over. No need to ask the part with E.
          float left = Eyes().Progress();
          if (left < 0) {
            // The figure may show a moment after the name: a second look before giving up.
            Frames(6);
            if (Eyes().Hovered() == name) left = Eyes().Progress();
          }
          if (left < kDoneShare) {
            settled.insert(name);
            continue;
          }
          if (SprayPart(name)) settled.insert(name);
          sprayed = sprayedHere = true;
        }
        Looking(false);
        // Nothing to work from here: on to the next side in longer steps.
        turned += Orbit(sprayedHere ? kStopSpacing : 2 * kStopSpacing);
      }
      if (!sprayed || tankLost_) break;
    }
    Looking(false);
  }

  bool Deliver(int& before, int& after) {
    before = Eyes().Cash();
    if (!OpenMailbox()) return false;
    engine::GameObject* deliver = Labelled("Deliver");
    if (!deliver) {
      Note("the mail shows no Deliver button");
      CloseComputer();
      return false;
    }
    Click(*deliver);
    Frames(10);
    std::string answer = Eyes().Instruction();
    CloseComputer();
    Frames(5);
    after = Eyes().Cash();
    if (after <= before) Note("delivery refused: " + answer);
    return after > before;
  }

  void WorkOrder() {
    for (int round = 0; round < 6; ++round) {
      // After the first round See What's Left named a part with work left: asked first, it
      // says with E which tool its task takes, and when that is a spray only that work is done
      // (every part in reach whose figure shows work gets it on the way round), not a whole
      // round of laps.
      if (round > 0 && !stillToWork_.empty()) {
        Phase("ask what is left");
        const std::string need = Ask(stillToWork_);
        if (need == "Player needs Sanding Tool to perform this task.") {
          Phase("sanding");
          SprayRound(Work::Sanding);
          Phase("painting");
          SprayRound(Work::Painting);
          Phase("check");
          if (SeeWhatsLeftIsEmpty()) return;
          continue;
        }
        if (need == "Player needs Painting Gun to perform this task.") {
          Phase("painting");
          SprayRound(Work::Painting);
          Phase("check");
          if (SeeWhatsLeftIsEmpty()) return;
          continue;
        }
      }
      Phase("disassembly");
      ClickHandler("OnPressDisasmbling");
      auto answers = InteractRound();
      bool tookOff = false;
      for (const auto& [name, answer] : answers)
        tookOff |= answer.empty() || answer == "Disassembly Mode Active";
      if (tookOff) Wait(1);
      Phase("repair");
      RepairInStorage();
      Phase("assembly");
      ClickHandler("OnOressAssembly");
      auto assembly = InteractRound();
      for (const auto& [name, answer] : answers)
        if (answer.empty()) offTheTank_.insert(name);
      TakeOffWhatWasMissed(assembly);
      AssembleFromTheRack(assembly);
      if (AskedFor(answers, "Replacement Tool") || AskedFor(assembly, "Replacement Tool")) {
        Phase("replacement");
        // The spare parts crate hands out one replacement tool a visit to the workshop.
        for (int attempt = 0; attempt < 2; ++attempt) {
          if (attempt > 0 && !HomeAndBackIn()) break;
          FetchReplacementTool();
          if (!AskedFor(InteractRound(), "Replacement Tool")) break;
        }
      }
      // After the first round a tool is only taken up again when a part asked for it (in
      // either mode the parts answer E with the tool their task needs), or when the part still
      // to work gave no answer: every change of tools is a walk to the bench and back.
      const bool unknown = !stillToWork_.empty() && !answers.contains(stillToWork_) &&
                           !assembly.contains(stillToWork_);
      const bool sanding = round == 0 || unknown || AskedFor(answers, "Sanding Tool") ||
                           AskedFor(assembly, "Sanding Tool");
      const bool painting =
          sanding || AskedFor(answers, "Painting Gun") || AskedFor(assembly, "Painting Gun");
      if (sanding) {
        Phase("sanding");
        SprayRound(Work::Sanding);
      }
      if (painting) {
        Phase("painting");
        SprayRound(Work::Painting);
      }
      Phase("check");
      if (SeeWhatsLeftIsEmpty()) return;
    }
  }

  // Walks up to the named part and presses E on it: the HUD's answer, "" when it could not be
  // asked.
  std::string Ask(const std::string& name) {
    if (!GoTo(name, kReach - 0.5f, 20)) return "";
    const std::string answer = InteractAndRead();
    if (std::getenv("TW_ASPLAYER_DEBUG")) Note("ask " + name + ": " + answer);
    return answer == kNothingHovered ? "" : answer;
  }

  static bool AskedFor(const std::map<std::string, std::string>& answers, const std::string& tool) {
    for (const auto& [name, answer] : answers)
      if (answer == "Player needs " + tool + " to perform this task.") return true;
    return false;
  }

  // The replacement tool comes from the spare parts crate: walking round it picks it up.
  void FetchReplacementTool() {
    PutDownCarried();
    if (!WalkUpTo("Spare Parts Crate", 1.4f)) {
      Note("cannot find the spare parts crate");
      return;
    }
    const double end = Now() + 7;
    while (Now() < end) {
      AsPlayerEyes& eyes = Eyes();
      const std::vector<Sighting> seen = eyes.Glance(24, 10, 6);
      const Sighting* crate = Nearest(seen, "Spare Parts Crate");
      if (!crate) {
        Walk(0, 0);
        TurnFrame(kMaxTurnPerSecond, -eyes.Pitch());
      } else {
        TurnFrame(crate->yaw * 0.5f, (-25 - eyes.Pitch()) * 0.3f);
        Walk(crate->distance > 1.6f ? 1 : crate->distance < 0.9f ? -1 : 0, 1);
      }
      if (!Frames(1)) break;
    }
    Walk(0, 0);
    Looking(false);
  }

  // Home from the pause menu, and Play again: the workshop as it is on entering it.
  bool HomeAndBackIn() {
    if (!ClickHandler("OnPressPause")) return false;
    Frames(5);
    if (!ClickHandler("OnPressHome")) return false;
    double end = Now() + 10;
    while (E().activeScene() != 0 && Frames(1) && Now() < end) {
    }
    // The tools are back on their bench in the fresh workshop.
    carrying_.clear();
    looking_ = spraying_ = false;
    held_.clear();
    return E().activeScene() == 0 && EnterWorkshop();
  }

  // Presses "See What's Left" and looks round the tank for highlighted parts.
  bool SeeWhatsLeftIsEmpty() {
    stillToWork_.clear();
    ApproachTank();
    ClickHandler("OnPressSeeWhatLeft");
    Frames(3);
    // With nothing left the HUD says so; else the parts with work left show outlined.
    if (StartsWith(Eyes().Instruction(), "Tank is ready")) return true;
    for (int step = 0; step < 4; ++step) {
      for (const Sighting& s : Eyes().Glance(40, 16, 12))
        if (s.tankPart && s.outlined) {
          stillToWork_ = s.name;
          Note("still to work: " + s.name);
          return false;
        }
      Orbit(3);
      ClickHandler("OnPressSeeWhatLeft");
      Frames(3);
    }
    return false;
  }

 private:
  AsPlayerDevice& d_;
  std::ostream& out_;
  std::set<KeyCode> held_;
  bool looking_ = false;
  bool spraying_ = false;
  engine::Vector2 sensitivity_{2, 2};
  std::string order_;
  // The tool the player picked up and still holds, "" for none.
  std::string carrying_;
  // Parts this player took off the tank and has not seen put back yet.
  std::set<std::string> offTheTank_;
  // A part See What's Left showed with work left, the last time it was pressed.
  std::string stillToWork_;
  // The last walk round the tank found no part of it in sight.
  bool tankLost_ = false;
  int sensitivityAge_ = 0;
  // The game has ended (quit): no frame runs any more.
  bool ended_ = false;
  // The watch on whether walking ahead still gets anywhere, and the side stepped to round what
  // is in the way.
  double stuckSince_ = -1;
  engine::Vector3 stuckAt_;
  int sidestep_ = 1;
  // Where the player stood and looked when a part answered that it is to come off first.
  struct Place {
    engine::Vector3 at;
    float heading = 0, elevation = 0;
  };
  std::map<std::string, Place> takeOffFrom_;
  std::optional<AsPlayerEyes> eyes_;
  int fineGlanceIn_ = 0;
  // Where a part of the tank was last seen, once one was.
  engine::Vector3 tankSeenAt_;
  bool tankSeen_ = false;
  // Where things that are no tank part were last seen.
  std::map<std::string, engine::Vector3> seenAt_;
};

}  // namespace

int PlayAsPlayer(AsPlayerDevice& device, int orders, std::ostream& out) {
  auto wallStart = std::chrono::steady_clock::now();
  Player p(device, out);
  if (!device.engine() || !p.EnterWorkshop()) {
    out << "AUTOPLAY orders delivered: 0, the workshop did not open\n";
    return 1;
  }
  int cashStart = p.Eyes().Cash();
  int delivered = 0;
  p.WalkToTheMarkedArea();
  for (int order = 1; order <= orders; ++order) {
    double start = device.GameTime();
    if (!p.AcceptOrder()) break;
    p.WorkOrder();
    int before = 0, after = 0;
    if (!p.Deliver(before, after)) {
      out << "AUTOPLAY order " << order << " not delivered\n";
      break;
    }
    ++delivered;
    char line[200];
    std::snprintf(line, sizeof line,
                  "AUTOPLAY order %d: %s paid %d (cash %d -> %d), game time %.1f s", order,
                  p.order().empty() ? "-" : p.order().c_str(), after - before, before, after,
                  device.GameTime() - start);
    out << line << "\n";
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  char summary[256];
  std::snprintf(summary, sizeof summary,
                "AUTOPLAY orders delivered: %d, cash %d -> %d, game time %.1f s, wall time %.2f s",
                delivered, cashStart, p.Eyes().Cash(), device.GameTime(), wall);
  out << summary << "\n";
  out.flush();
  return delivered == orders ? 0 : 1;
}

int RunAsPlayer(const CommandLine& cl, std::ostream& out) {
  CommandLine options = cl;
  if (options.dataDir.empty()) {
    std::string t = (std::filesystem::temp_directory_path() / "tankworks-asplayer-XXXXXX").string();
    if (::mkdtemp(t.data())) options.dataDir = t;
  }
  ScenarioRunner runner(
      options,
      [&options](engine::Engine& e, std::string& err) { return SetUpGame(e, options, err); }, out);
  runner.CaptureLog(false);
  if (!runner.Do("start")) return 1;
  HeadlessDevice device(runner);
  int status = PlayAsPlayer(device, options.orders, out);
  runner.Do("quit");
  return status;
}

}  // namespace app
