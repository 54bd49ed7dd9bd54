/*
 * Builds one JSON snapshot of the running game each time it is asked. Read walks the engine's
 * objects once for the reachable controls, then adds the player's pose, the ad rectangles and the
 * bounds of two named places. It goes through the same query, action and layout classes as the
 * rest of the program, so the ad rectangles come from the same AdLayout::Make that the window's ad
 * view uses. Nothing is cached between calls, and parts of the game that do not exist yet leave
 * their keys out or empty.
 */
#include "app/web/WebProbe.h"

#include <nlohmann/json.hpp>

#include "app/lib/GameQueries.h"
#include "app/lib/PlayerActions.h"
#include "app/window/AdLayout.h"
#include "content/HandlerBinding.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/shell/GameController.h"
#include "platform/controls/OnScreenJoystick.h"
#include "platform/controls/TouchPad.h"
#include "platform/sdk/SdkServices.h"

namespace app {

namespace {

nlohmann::json RectJson(const engine::Rect& r) {
  return {{"x", r.x}, {"y", r.y}, {"w", r.width}, {"h", r.height}};
}

nlohmann::json VectorJson(const engine::Vector3& v) {
  return {{"x", v.x}, {"y", v.y}, {"z", v.z}};
}

}  // namespace

std::string WebProbe::Read() const {
  nlohmann::json out;
  out["state"] = GameQueries(engine_).State();
  out["screen"] = {{"w", engine_.screenWidth()}, {"h", engine_.screenHeight()}};
  out["hovered"] = PlayerActions(engine_).Hovered();
  out["paused"] = engine_.paused();
  nlohmann::json buttons = nlohmann::json::array();
  nlohmann::json joysticks = nlohmann::json::array();
  nlohmann::json pads = nlohmann::json::array();
  for (const auto& o : engine_.objects()) {
    // Objects that are inactive, themselves or through a parent, are skipped, so the lists hold
    // only controls of the active scene.
    if (!o->activeInHierarchy()) continue;
    auto* rect = o->GetComponent<engine::RectTransform>();
    if (!rect) continue;
    // A button that cannot be pressed at the moment is left out altogether, not listed as
    // disabled. One without a HandlerBinding is still listed, with empty handler, down and
    // argument strings.
    if (auto* button = o->GetComponent<engine::Button>(); button && button->IsInteractable()) {
      auto* binding = o->GetComponent<content::HandlerBinding>();
      auto labels = o->GetComponentsInChildren<engine::TextLabel>(false);
      buttons.push_back({{"name", o->name()},
                         {"handler", binding ? binding->handler : ""},
                         {"down", binding ? binding->downHandler : ""},
                         {"argument", binding ? binding->argument : ""},
                         {"label", labels.empty() ? "" : labels.front()->text},
                         {"rect", RectJson(rect->GetScreenRect())}});
    }
    if (o->GetComponent<platform::controls::OnScreenJoystick>())
      joysticks.push_back(RectJson(rect->GetScreenRect()));
    if (o->GetComponent<platform::controls::TouchPad>())
      pads.push_back(RectJson(rect->GetScreenRect()));
  }
  out["buttons"] = buttons;
  out["joysticks"] = joysticks;
  out["lookPads"] = pads;
  // Without a session or a player the "player" key is absent, so a reader has to test for it
  // before using the pose.
  if (auto* session = game::GameController::instance.get(); session && session->player) {
    const engine::Transform& body = session->player->transform();
    out["player"] = {{"position", VectorJson(body.position())},
                     {"forward", VectorJson(body.forward())}};
    // The view ray starts at the camera and follows its forward direction.
    const engine::Transform& eye = session->MainCamera ? session->MainCamera->transform() : body;
    // With no MainCamera the body stands in for the eye, and "eye" and "view" then equal
    // "position" and "forward".
    out["player"]["eye"] = VectorJson(eye.position());
    out["player"]["view"] = VectorJson(eye.forward());
  }
  // The simulated ads, laid out as the window draws them over the game.
  AdLayout::Screens screens;
  // TryGet leaves the SDK services uncreated if the game has not used them. The screens then keep
  // their defaults, giving a false "modal" and an empty "overlays" list.
  if (auto* sdk = engine_.TryGet<platform::sdk::SdkServices>()) {
    if (auto* m = sdk->mediationSimulator()) screens.mediation = m->Screen();
    if (auto* a = sdk->adNetworkSimulator()) screens.adNetwork = a->Screen();
    if (auto* c = sdk->consentSimulator()) screens.consentFormShowing = c->IsFormShowing();
  }
  const AdLayout ads = AdLayout::Make(screens, engine_.screenWidth(), engine_.screenHeight());
  nlohmann::json overlays = nlohmann::json::array();
  for (const auto& o : ads.overlays())
    overlays.push_back({{"title", o.title},
                        {"canClose", o.canClose},
                        {"close", RectJson(o.closeButton)},
                        {"watch", RectJson(o.watchButton)}});
  out["ads"] = {{"modal", ads.Modal()}, {"overlays", overlays}};
  // This key exists only while the consent form is up.
  if (ads.consentForm()) out["ads"]["consentAnswer"] = RectJson(ads.consentForm()->answerButton);

  GameQueries queries(engine_);
  nlohmann::json places = nlohmann::json::object();
  // A name that is not found gets no entry, so "places" may be an empty object.
  for (const char* name : {"Tutorial Zone", "Computer"})
    if (engine::GameObject* o = queries.FindObject(name)) {
      engine::Vector3 centre, half;
      PlayerActions::Bounds(*o, centre, half);
      places[name] = {{"centre", VectorJson(centre)}, {"half", VectorJson(half)}};
    }
  out["places"] = places;
  return out.dump();
}

}  // namespace app
