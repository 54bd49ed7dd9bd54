/*
 * Drives the player's view ray through a small staged workshop and checks what a frame, or a press
 * of interact, does with whatever the ray meets. A test turns the camera with LookAt, steps a
 * frame so that the hover pass picks a target, then reads the name plate, button, icon and outline
 * or calls OnInteract on the view. The view stores its target between frames, so a frame has to
 * run after the camera turns and before the press. The fixture's pointers are handles to objects
 * that the engine owns.
 */
#include "game/player/PlayerInteraction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/player/Computer.h"
#include "game/player/SprayAim.h"
#include "game/player/Tool.h"
#include "game/restoration/WorkshopFixture.h"

using game::Computer;
using game::InteractableObjects;
using game::ItemPickandPlace;
using game::PlayerInteraction;
using game::Tank;
using game::TankPart;
using game::TaskState;
using game::Tool;
using game::ToolType;

namespace {

using engine::Vector3;
using workshoptest::kRemovable;
using workshoptest::kSurface;

// An interactable that writes down each call of the contract, "name:call".
class Recorder : public engine::Behaviour, public InteractableObjects {
 public:
  // The journal is held by reference, so several recorders append to one list and the order of
  // calls across objects can be compared. The list has to outlive them, which is why the fixture
  // holds it.
  Recorder(std::vector<std::string>& journal, std::string name)
      : journal_(journal), name_(std::move(name)) {}
  void OnHoverItems() override { journal_.push_back(name_ + ":hover"); }
  void OnInteract() override { journal_.push_back(name_ + ":interact"); }
  void TurnOffOutline() override { journal_.push_back(name_ + ":off"); }

 private:
  std::vector<std::string>& journal_;
  std::string name_;
};

// The workshop with the view ray on the camera at eye height (0, 1, 0), looking along +z, 3 m
// long; one tank with a removable part (Hatch) and a surface part (Plate) side by side, 2 m
// ahead; the computer to the left.
class ViewRay : public workshoptest::Workshop {
 protected:
  // Free spots in reach above the parts, with nothing behind them.
  static constexpr Vector3 kAboveHatch{0, 2.5f, 2};
  static constexpr Vector3 kAbovePlate{2, 2.5f, 2};

  ViewRay() {
    // Waking is put off while this scope lives, so the components wake with their positions, reach
    // and panel already set.
    engine::Engine::DeferAwakeScope scope(engine_);
    camera->transform().setPosition({0, 1, 0});
    view = camera->AddComponent<PlayerInteraction>();
    view->envInteractionDistance = 3;
    tank = MakeTank("Tiger", 1);
    hatch = AddPart(tank, "Hatch", 11, kRemovable);
    hatch->transform().setPosition({0, 1, 2.5f});
    plate = AddPart(tank, "Plate", 12, kSurface);
    // The centre is about 3.54 m from the eye, beyond the 3 m ray. The part can still be hovered
    // because its box extends half a metre towards the eye: the diagonal ray meets the edge at x
    // 2, z 2 after about 2.83 m. Moving the plate much further out would break the tests that look
    // at it.
    plate->transform().setPosition({2.5f, 1, 2.5f});
    auto* pc = engine_.CreateGameObject("Computer");
    pc->transform().setPosition({-2.5f, 1, 2.5f});
    pc->AddComponent<engine::BoxCollider>();
    pc->AddComponent<platform::outline::Outline>()->setEnabled(false);
    computer = pc->AddComponent<Computer>();
    pcPanel = Child(&ui->gameObject(), "PcPanel");
    pcPanel->SetActive(false);
    ui->pcOpenPanel = pcPanel;
  }

  void LookAt(const Vector3& target) {
    camera->transform().setRotation(
        engine::Quaternion::LookRotation(target - camera->transform().position()));
  }
  void LookAt(const engine::Component* c) { LookAt(c->transform().position()); }
  // The fixture lays its objects out at positive z, so facing -z leaves the ray nothing to hit.
  void LookAtNothing() { LookAt(Vector3{0, 1, -5}); }
  void Frame() { engine_.Step(kFrame); }

  bool NamePlateShown() const { return hoverName->transform().parent()->gameObject().activeSelf(); }
  bool ButtonShown() const { return pickButton->activeSelf(); }
  // The object must carry an Outline, because the component is used directly. The test that
  // removes the computer's outline therefore checks the button and the target instead.
  bool Outlined(const engine::Component* c) const {
    return c->GetComponent<platform::outline::Outline>()->enabled();
  }
  InteractableObjects* Hovered() const { return view->currentInteractingObj.get(); }

  engine::BoxCollider* Box(const std::string& name, const Vector3& at, int layer = 0) {
    auto* object = engine_.CreateGameObject(name);
    object->setLayer(layer);
    object->transform().setPosition(at);
    return object->AddComponent<engine::BoxCollider>();
  }

  // A tool lying at `at`, laid out as the workshop's tools are (collider, body, outline, spray
  // child 0, a gripped child with its own collider, an effect child).
  Tool* MakeTool(const std::string& name, ToolType type, const Vector3& at) {
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* object = engine_.CreateGameObject(name);
    object->transform().setPosition(at);
    auto* tool = object->AddComponent<Tool>();
    tool->toolType = type;
    tool->pickedPosition = {0.3f, -0.2f, 0.6f};
    tool->camChildScale = 0.5f;
    object->AddComponent<engine::BoxCollider>()->setSize({0.5f, 0.5f, 0.5f});
    // Kinematic, so gravity does not pull the tool out of the ray before it is taken.
    object->AddComponent<engine::Rigidbody>()->setIsKinematic(true);
    object->AddComponent<platform::outline::Outline>()->setEnabled(false);
    // Children are numbered in the order they are added. The spray has to come first, since it is
    // looked up as child 0.
    Child(object, name + ".spray")->SetActive(false);
    Child(object, name + ".grip")->AddComponent<engine::BoxCollider>()->setSize({0.1f, 0.1f, 0.1f});
    Child(object, name + ".effect");
    return tool;
  }

  // Takes a tool into hand the way the player does: look at it, press interact; then looks
  // away while it moves into view.
  void Take(Tool* tool) {
    LookAt(tool);
    Frame();
    // A failed ASSERT returns from this helper but not from the calling test, which then carries
    // on without the tool in hand.
    ASSERT_EQ(Hovered(), tool);
    view->OnInteract();
    ASSERT_EQ(game->currentPicketItem.get(), &tool->gameObject());
    LookAtNothing();
    Frames(40);
  }

  PlayerInteraction* view = nullptr;
  Tank* tank = nullptr;
  TankPart* hatch = nullptr;
  TankPart* plate = nullptr;
  Computer* computer = nullptr;
  engine::GameObject* pcPanel = nullptr;
  std::vector<std::string> journal;
};

// --- the hover pass ---

TEST_F(ViewRay, LookingAtAPartShowsItsNameOutlineAndButtonEveryFrame) {
  LookAt(hatch);
  Frame();
  EXPECT_EQ(Hovered(), hatch);
  EXPECT_TRUE(view->isAlreadyIntreact());
  EXPECT_TRUE(NamePlateShown());
  EXPECT_EQ(hoverName->text, "Hatch");
  EXPECT_TRUE(ButtonShown());
  EXPECT_EQ(pickIcon->sprite, ui->interactButtons[0]);
  EXPECT_TRUE(Outlined(hatch));
  EXPECT_FALSE(Outlined(plate));

  // Still hovered: the hover runs again, nothing is switched off in between.
  hoverName->text.clear();
  Frame();
  EXPECT_EQ(hoverName->text, "Hatch");
  EXPECT_TRUE(Outlined(hatch));
}

TEST_F(ViewRay, LookingAwayHidesTheNamePlateAndButtonAndTurnsTheOutlineOff) {
  LookAt(hatch);
  Frame();
  LookAtNothing();
  Frame();
  EXPECT_EQ(Hovered(), nullptr);
  EXPECT_FALSE(view->isAlreadyIntreact());
  EXPECT_FALSE(NamePlateShown());
  EXPECT_EQ(hoverName->text, "");
  EXPECT_FALSE(ButtonShown());
  EXPECT_FALSE(Outlined(hatch));
}

TEST_F(ViewRay, LookingFromOneInteractableToAnotherHandsTheOutlineOverInOneFrame) {
  LookAt(hatch);
  Frame();
  LookAt(plate);
  // No empty frame lies between the two looks, so this one pass has to switch the hatch off and
  // the plate on, and the button must end up shown.
  Frame();
  EXPECT_EQ(Hovered(), plate);
  EXPECT_FALSE(Outlined(hatch));
  EXPECT_TRUE(Outlined(plate));
  EXPECT_EQ(hoverName->text, "Plate");
  EXPECT_TRUE(ButtonShown());
  LookAt(computer);
  Frame();
  EXPECT_EQ(Hovered(), computer);
  EXPECT_FALSE(Outlined(plate));
  EXPECT_TRUE(Outlined(computer));
}

TEST_F(ViewRay, TheOldOutlineGoesOffBeforeTheNewHoverRunsAndOnlyOnChange) {
  auto* a = Box("A", kAboveHatch)->gameObject().AddComponent<Recorder>(journal, "A");
  auto* b = Box("B", kAbovePlate)->gameObject().AddComponent<Recorder>(journal, "B");
  LookAt(a);
  Frame();
  Frame();
  LookAt(b);
  Frame();
  LookAtNothing();
  Frame();
  Frame();
  // Five frames give these five calls: two hovers on A, then A's off and B's hover together in the
  // third frame, B's off in the fourth, and nothing in the fifth because there is no longer a
  // target to leave.
  EXPECT_EQ(journal, (std::vector<std::string>{"A:hover", "A:hover", "A:off", "B:hover", "B:off"}));
}

TEST_F(ViewRay, AChildColliderHoversThePartThroughItsAncestors) {
  // The part's own collider is off; only a child far below it carries one, and a grandchild's
  // collider reaches the part through two levels.
  hatch->GetComponent<engine::BoxCollider>()->setEnabled(false);
  auto* link = Child(&hatch->gameObject(), "Link");
  auto* grip = Child(link, "Grip");
  grip->transform().setPosition({0, 1, 1.5f});
  grip->AddComponent<engine::BoxCollider>()->setSize({0.4f, 0.4f, 0.4f});
  LookAt(grip->transform().position());
  Frame();
  EXPECT_EQ(Hovered(), hatch);
  EXPECT_EQ(hoverName->text, "Hatch");
  EXPECT_TRUE(Outlined(hatch));

  // An interactable on the way up is nearer than the part and wins.
  auto* nearer = link->AddComponent<Recorder>(journal, "Link");
  // The ray still hits the same collider, but the search upwards now stops at Link. That counts as
  // a change of target, so the hatch is left in this frame just as if the player had looked away.
  Frame();
  EXPECT_EQ(Hovered(), nearer);
  EXPECT_FALSE(Outlined(hatch)) << "the part was handed its outline-off";
}

struct ReachCase {
  float face;   // distance from the eye to the part's near face
  float reach;  // envInteractionDistance
  bool hovered;
};

class ViewRayReach : public ViewRay, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(ViewRayReach, OnlyPartsWithinTheRaysLengthAreHovered) {
  const ReachCase c = GetParam();
  view->envInteractionDistance = c.reach;
  // The box reaches half a metre either side of its centre. A face at 2.95 m puts the centre at
  // 3.45 m, and the part is still hovered with a reach of 3, so it is the distance to the face
  // that counts.
  hatch->transform().setPosition({0, 1, c.face + 0.5f});
  LookAt(hatch);
  Frame();
  EXPECT_EQ(Hovered() == hatch, c.hovered) << "face " << c.face << " reach " << c.reach;
  EXPECT_EQ(NamePlateShown(), c.hovered);
  EXPECT_EQ(ButtonShown(), c.hovered);
  EXPECT_EQ(Outlined(hatch), c.hovered);
}

// The second and third rows close in on the limit, 5 cm short of it and 5 cm past it. The fifth
// takes the face at 3.5 m that a 3 m ray missed and reaches it with 4 m. The last shows that a
// very short reach holds even for a part right in front of the eye.
INSTANTIATE_TEST_SUITE_P(Distances, ViewRayReach,
                         ::testing::Values(ReachCase{2.5f, 3, true}, ReachCase{2.95f, 3, true},
                                           ReachCase{3.05f, 3, false}, ReachCase{3.5f, 3, false},
                                           ReachCase{3.5f, 4, true},
                                           ReachCase{0.5f, 0.25f, false}));

TEST_F(ViewRay, ANonInteractableColliderInFrontHidesTheInteractableBehindIt) {
  LookAt(hatch);
  Frame();
  ASSERT_EQ(Hovered(), hatch);
  // The crate's near face is at 0.9 m and the hatch's at 2 m. The nearest hit decides the target,
  // and the ray does not go on through something that cannot be interacted with.
  Box("Crate", {0, 1, 1})->setSize({1, 1, 0.2f});
  Frame();
  EXPECT_EQ(Hovered(), nullptr);
  EXPECT_FALSE(NamePlateShown());
  EXPECT_FALSE(Outlined(hatch));

  // A collider on the ignore-raycast layer is seen through.
  Box("Glass", {0, 1, 0.7f}, engine::kIgnoreRaycastLayer)->setSize({1, 1, 0.1f});
  engine_.Destroy(engine_.Find("Crate"));
  // The first frame still contains the crate, since Destroy takes effect at the end of a frame.
  // The second one casts the ray with just the glass in the way.
  Frame();
  Frame();
  EXPECT_EQ(Hovered(), hatch);
}

struct TriggerCase {
  bool queriesHitTriggers;
  bool blockerInFront;  // a non-interactable trigger in front of the part; else the part's own
                        // collider is a trigger
  bool hovered;
};

class ViewRayTriggers : public ViewRay, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(ViewRayTriggers, TriggerCollidersCountAsTheEngineSettingSays) {
  const TriggerCase c = GetParam();
  // The setting works both ways. When queries hit triggers, a trigger zone blocks the hatch behind
  // it and a hatch that is itself a trigger can be hovered. When they do not, the ray passes
  // through the zone, but it also misses the trigger hatch.
  engine_.Get<engine::PhysicsWorld>().setQueriesHitTriggers(c.queriesHitTriggers);
  if (c.blockerInFront) {
    auto* zone = Box("Zone", {0, 1, 1});
    zone->setSize({2, 2, 0.5f});
    zone->setIsTrigger(true);
  } else {
    hatch->GetComponent<engine::BoxCollider>()->setIsTrigger(true);
  }
  LookAt(hatch);
  Frame();
  EXPECT_EQ(Hovered() == hatch, c.hovered);
}

INSTANTIATE_TEST_SUITE_P(Settings, ViewRayTriggers,
                         ::testing::Values(TriggerCase{true, true, false},
                                           TriggerCase{false, true, true},
                                           TriggerCase{true, false, true},
                                           TriggerCase{false, false, false}));

TEST_F(ViewRay, AnInteractableDestroyedWhileHoveredIsForgottenWithoutACall) {
  auto* a = Box("A", kAboveHatch)->gameObject().AddComponent<Recorder>(journal, "A");
  LookAt(a);
  Frame();
  engine_.Destroy(&a->gameObject());
  Frame();  // destroyed at the end of this frame
  journal.clear();
  // The journal was emptied after the destruction, so a call to the dead recorder from this press
  // or from the next frame's change of target would show up in it.
  view->OnInteract();
  Frame();
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(Hovered(), nullptr);
  EXPECT_FALSE(ButtonShown());
}

TEST_F(ViewRay, AnUnusableRayLengthHoversNothingAndIsLoggedOnce) {
  // NaN compares false with every number, so a plain check for zero or less would let it through.
  // Running three frames while expecting one line shows that the report is not repeated per frame.
  view->envInteractionDistance = std::nanf("");
  LookAt(hatch);
  Frames(3);
  EXPECT_EQ(Hovered(), nullptr);
  EXPECT_FALSE(Outlined(hatch));
  EXPECT_EQ(engine_.log().Count(
                "PlayerInteraction: envInteractionDistance nan is not a positive length; nothing "
                "can be hovered"),
            1);
}

TEST_F(ViewRay, ASecondDriverRemovesItselfAndLeavesTheFirst) {
  engine::GameObject* other = engine_.CreateGameObject("Other");
  other->AddComponent<PlayerInteraction>();
  // The extra object goes as a whole, not just its component. The frame is needed for the removal
  // to finish before Find is asked.
  Frame();
  EXPECT_EQ(PlayerInteraction::instance.get(), view);
  EXPECT_EQ(engine_.Find("Other"), nullptr);
}

// --- the interact press ---

TEST_F(ViewRay, APressPerformsTheHoveredPartsTask) {
  MakeManager();
  Frame();  // the workshop start leaves the player without a tool
  player->UpdatePlayerTool(ToolType::DisassemblyTool);
  LookAt(hatch);
  Frame();
  view->OnInteract();
  EXPECT_TRUE(Logged("Performing Disassembling on part: Hatch"));
  // 11 and 12 are the numbers the fixture gave the hatch and the plate in AddPart, and parts are
  // looked up by them.
  EXPECT_EQ(manager->RegisteredPart(11), hatch);
  EXPECT_EQ(StorageEntries(), 1);
  EXPECT_FALSE(manager->RegisteredPart(12)) << "only the hovered part";
}

TEST_F(ViewRay, APressWithNothingHoveredAndNothingCarriedDoesNothing) {
  LookAtNothing();
  Frame();
  engine_.log().ClearCapture();
  // The button serves as a witness: throwing switches it off, so finding it still on after the
  // press shows that the throw path was not taken.
  paintButton->gameObject().SetActive(true);
  view->OnInteract();
  EXPECT_TRUE(engine_.log().CapturedTexts().empty());
  EXPECT_TRUE(paintButton->gameObject().activeSelf());
}

TEST_F(ViewRay, CarryingAToolKeepsTheButtonOnEmptyFloorAndAPressThrowsIt) {
  Tool* gun = MakeTool("PaintGun", ToolType::PaintingGun, {0, 1, 1.5f});
  Frame();
  Take(gun);
  EXPECT_EQ(pickIcon->sprite, ui->interactButtons[1]) << "the carried-item icon";
  EXPECT_TRUE(paintButton->gameObject().activeSelf());

  LookAtNothing();
  Frames(3);
  EXPECT_EQ(Hovered(), nullptr) << "the carried gun's colliders are out of the ray's way";
  EXPECT_TRUE(ButtonShown());
  EXPECT_EQ(pickIcon->sprite, ui->interactButtons[1]);
  EXPECT_FALSE(NamePlateShown());

  // With no target under the ray, the press falls to the carried tool. The same press on a hovered
  // part would run that part's task and keep the tool in hand.
  view->OnInteract();
  EXPECT_FALSE(game->currentPicketItem) << "thrown";
  EXPECT_EQ(gun->itemCondition, ItemPickandPlace::ItemState::throwing);
  EXPECT_FALSE(paintButton->gameObject().activeSelf());
  EXPECT_FALSE(rustButton->gameObject().activeSelf());
  Frame();
  EXPECT_FALSE(ButtonShown()) << "nothing hovered, nothing carried";
}

TEST_F(ViewRay, APressOnAPartWhileCarryingAToolPerformsTheTaskAndKeepsTheTool) {
  Tool* sander = MakeTool("Sander", ToolType::SandingTool, {0, 1, 1.5f});
  Frame();
  Take(sander);
  ASSERT_EQ(player->CurrentTool(), ToolType::SandingTool);
  LookAt(plate);
  Frame();
  ASSERT_EQ(Hovered(), plate);
  // While a part is hovered its own icon replaces the carried-item one, which tells the player
  // that a press will now act on the part.
  EXPECT_EQ(pickIcon->sprite, ui->interactButtons[0]);

  view->OnInteract();
  EXPECT_EQ(plate->CurrentState(), TaskState::Sanding);
  EXPECT_EQ(game->currentPicketItem.get(), &sander->gameObject());
  EXPECT_EQ(sander->transform().parent(), &camera->transform());
  // Throwing would have switched this button off, so it confirms that the press went to the part
  // alone.
  EXPECT_TRUE(rustButton->gameObject().activeSelf());
}

// How far `point` lies from the line through `from` along `direction`.
float SprayMissBy(const Vector3& from, const Vector3& direction, const Vector3& point) {
  // Takes away the share of v that runs along the line and measures what is left. From the origin
  // along (0, 0, 2) to the point (0.3, 0.4, 5), d is (0, 0, 1) and the dot product is 5, which
  // leaves (0.3, 0.4, 0), a miss of 0.5. Normalizing matters: with the raw direction the amount
  // taken away would be wrong.
  const Vector3 d = direction.normalized();
  const Vector3 v = point - from;
  return (v - d * Vector3::Dot(v, d)).magnitude();
}

TEST_F(ViewRay, ACarriedToolsSprayAimsWhereTheCrosshairPoints) {
  Tool* sander = MakeTool("Sander", ToolType::SandingTool, {0, 1, 1.5f});
  engine::Transform* spray = sander->transform().GetChild(0);
  spray->gameObject().AddComponent<game::SprayAim>();
  // Switched on by hand, because taking a sander leaves child 0 as it was; a painting gun's spray
  // comes on when the gun is taken.
  spray->gameObject().SetActive(true);
  Frame();
  Take(sander);
  const engine::Transform& eye = camera->transform();

  LookAt(plate);
  Frame();
  // The distance is empty when the ray hits nothing, so it has to be checked before it is
  // dereferenced below.
  ASSERT_TRUE(view->viewHitDistance);
  const Vector3 onPlate = eye.position() + eye.forward() * *view->viewHitDistance;
  EXPECT_LT(SprayMissBy(spray->position(), spray->forward(), onPlate), 0.005f)
      << "the spray from the nozzle low on the right meets the part at the crosshair";
  // SprayMissBy measures to a line that runs both ways, so a spray pointing straight away from the
  // target would pass it too. The sign of the dot product rules that out.
  EXPECT_GT(Vector3::Dot(onPlate - spray->position(), spray->forward()), 0) << "towards it";
  // The tool is held 0.3 to the side and 0.2 below the view axis, about 0.36 off it. A spray
  // parallel to the view would keep roughly that offset, so this check proves that the aim above
  // really had to turn.
  EXPECT_GT(SprayMissBy(spray->position(), eye.forward(), onPlate), 0.1f)
      << "along the view it would miss by a hand's breadth";

  LookAtNothing();
  Frame();
  EXPECT_FALSE(view->viewHitDistance);
  const Vector3 open = eye.position() + eye.forward() * game::SprayAim::kOpenAimDistance;
  EXPECT_LT(SprayMissBy(spray->position(), spray->forward(), open), 0.005f)
      << "with nothing in reach it aims a working distance ahead";

  view->OnInteract();
  ASSERT_FALSE(game->currentPicketItem) << "thrown";
  Frame();
  EXPECT_TRUE(spray->localRotation() == engine::Quaternion::identity())
      << "put down, the spray lies along the tool";
}

TEST_F(ViewRay, ACarriedItemWithoutPickAndPlaceIsLoggedNotThrown) {
  auto* odd = engine_.CreateGameObject("Odd");
  // Put in hand directly, since this object has no Tool and could not be taken by looking at it
  // and pressing.
  game->currentPicketItem = odd;
  paintButton->gameObject().SetActive(true);
  LookAtNothing();
  Frame();
  view->OnInteract();
  EXPECT_TRUE(Logged(
      "PlayerInteraction: the carried item Odd cannot be thrown: it is not a pick-and-place item"));
  EXPECT_EQ(game->currentPicketItem.get(), odd);
  // The action buttons go off even though the throw fails and the item stays in hand.
  EXPECT_FALSE(paintButton->gameObject().activeSelf());
}

// --- the computer ---

TEST_F(ViewRay, TheComputerShowsItsNameAndOutlineAndOpensThePcPanel) {
  LookAt(computer);
  Frame();
  EXPECT_EQ(hoverName->text, "Computer");
  EXPECT_TRUE(NamePlateShown());
  EXPECT_TRUE(ButtonShown());
  EXPECT_EQ(pickIcon->sprite, ui->interactButtons[0]);
  EXPECT_TRUE(Outlined(computer));

  // Clearing first lets the exact comparison prove that the press logs this one line and nothing
  // else.
  engine_.log().ClearCapture();
  view->OnInteract();
  EXPECT_TRUE(pcPanel->activeSelf());
  EXPECT_EQ(engine_.log().CapturedTexts(), (std::vector<std::string>{"Computer Interacted"}));

  LookAtNothing();
  Frame();
  EXPECT_FALSE(Outlined(computer));
}

TEST_F(ViewRay, AComputerWithoutAnOutlineStillHoversAndOpens) {
  engine_.Destroy(computer->GetComponent<platform::outline::Outline>());
  // Lets the removal finish, so the hover below meets a computer that really has no Outline.
  Frame();
  LookAt(computer);
  Frame();
  EXPECT_EQ(Hovered(), computer);
  EXPECT_TRUE(ButtonShown());
  view->OnInteract();
  EXPECT_TRUE(pcPanel->activeSelf());
  LookAtNothing();
  // Looking away matters as much as the hover, because that is when the missing outline would be
  // switched off.
  Frame();
  EXPECT_EQ(Hovered(), nullptr);
}

}  // namespace
