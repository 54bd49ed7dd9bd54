/*
 * Checks what changes when a tool is hovered, taken or refused, and when a body enters a pickup
 * zone. ToolTest calls the tool directly, without a view ray, and reads the outcome from the
 * player's current tool, the carried item and the workshop's buttons. Current tool and carried
 * item are separate state: mode buttons change the first and keep the second, while a zone sets
 * the first with nothing in hand. The workshop has to start before a tool is taken, since the
 * controller resets the tool to None when it first runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/Rigidbody.h"
#include "game/player/Tool.h"
#include "game/player/ToolPickup.h"
#include "game/restoration/WorkshopFixture.h"

using game::ItemPickandPlace;
using game::Tank;
using game::TankPart;
using game::TaskState;
using game::Tool;
using game::ToolPickup;
using game::ToolType;
using game::ToString;
using game::TutorialManager;

using workshoptest::kSurface;

class ToolTest : public workshoptest::Workshop {
 protected:
  // A tool lying in the workshop: collider, rigid body, outline (off), a child box collider and
  // two more children (child 0 is a painting gun's spray).
  Tool* MakeTool(const std::string& name, ToolType type) {
    // Waking waits for the end of this scope, by which time the tool has its type, its held pose,
    // its colliders and its children.
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* object = engine_.CreateGameObject(name);
    object->transform().setPosition({2, 0, 3});
    auto* tool = object->AddComponent<Tool>();
    tool->toolType = type;
    tool->pickedPosition = {0.3f, -0.2f, 0.6f};
    tool->pickedAngle = {0, 90, 0};
    tool->camChildScale = 0.5f;
    object->AddComponent<engine::BoxCollider>();
    object->AddComponent<engine::Rigidbody>();
    object->AddComponent<platform::outline::Outline>()->setEnabled(false);
    // Added first so that it becomes child 0; the grip and the effect follow as 1 and 2, and the
    // tests fetch them by those numbers.
    auto* spray = Child(object, name + ".spray");
    spray->SetActive(false);
    Child(object, name + ".grip")->AddComponent<engine::BoxCollider>();
    Child(object, name + ".effect");
    return tool;
  }
  TutorialManager* MakeTutorial() {
    auto* tutorial = engine_.CreateGameObject("Tutorial")->AddComponent<TutorialManager>();
    tutorial->footStepsTools = engine_.CreateGameObject("FootSteps");
    return tutorial;
  }
  bool Shown(engine::Button* b) const { return b->gameObject().activeSelf(); }
};

TEST_F(ToolTest, HoverShowsTheToolAndUnhoverOnlyDropsTheOutline) {
  Tool* gun = MakeTool("PaintGun", ToolType::PaintingGun);
  Frames(1);
  gun->OnHoverItems();
  EXPECT_EQ(hoverName->text, "PaintGun");
  EXPECT_TRUE(pickButton->activeSelf());
  EXPECT_EQ(pickIcon->sprite, ui->interactButtons[0]);
  EXPECT_TRUE(gun->GetComponent<platform::outline::Outline>()->enabled());
  gun->TurnOffOutline();
  EXPECT_FALSE(gun->GetComponent<platform::outline::Outline>()->enabled());
  // The tool clears its outline and nothing more. The name stays until the view's hover pass finds
  // no target.
  EXPECT_EQ(hoverName->text, "PaintGun");
}

TEST_F(ToolTest, TakingAToolMakesItTheCurrentToolAndCarriesIt) {
  MakeTutorial();
  Tool* gun = MakeTool("PaintGun", ToolType::PaintingGun);
  Frames(1);
  engine_.log().ClearCapture();
  gun->OnInteract();

  EXPECT_EQ(player->CurrentTool(), ToolType::PaintingGun);
  EXPECT_TRUE(Logged("Player tool updated to: PaintingGun"));
  EXPECT_EQ(game->currentPicketItem.get(), &gun->gameObject());
  EXPECT_EQ(gun->transform().parent(), &camera->transform());
  EXPECT_FALSE(gun->GetComponent<engine::BoxCollider>()->enabled());
  // Child 1 is the grip. Its collider has to go off along with the tool's own, or the carried tool
  // would block the player's view ray.
  EXPECT_FALSE(
      gun->transform().GetChild(1)->gameObject().GetComponent<engine::BoxCollider>()->enabled());
  EXPECT_TRUE(gun->GetComponent<engine::Rigidbody>()->isKinematic());
  EXPECT_EQ(gun->itemCondition, ItemPickandPlace::ItemState::picking);
  // Half size comes from camChildScale and the depth of 0.6 from pickedPosition. These are targets
  // to move towards, as the picking state shows, so the tool need not be there yet.
  EXPECT_FLOAT_EQ(gun->targetScale.x, 0.5f);
  EXPECT_FLOAT_EQ(gun->targetPosition.z, 0.6f);
  EXPECT_EQ(pickIcon->sprite, ui->interactButtons[1]);
  EXPECT_TRUE(gun->transform().GetChild(0)->gameObject().activeSelf()) << "the gun's spray is on";
  // Taking a tool also finishes the tutorial's tool step: the setting is stored and the footstep
  // markers are hidden.
  EXPECT_EQ(engine_.settings().GetInt("toolFootStep", 0), 1);
  EXPECT_FALSE(TutorialManager::instance->footStepsTools->activeSelf());
}

TEST_F(ToolTest, TheCarriedToolDecidesWhichActionButtonShows) {
  const struct {
    ToolType type;
    bool paint;
    bool rust;
  } rows[] = {
      {ToolType::PaintingGun, true, false},
      {ToolType::SandingTool, false, true},
      {ToolType::ReplacementTool, true, true},  // left as they were
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(ToString(row.type));
    // Both buttons start on, so a false in the table proves that the tool switched one off, and
    // the ReplacementTool row proves that it touched neither.
    paintButton->gameObject().SetActive(true);
    rustButton->gameObject().SetActive(true);
    // Without this the tool from the row before would still count as carried and the new one would
    // be refused.
    game->currentPicketItem.reset();
    Tool* tool = MakeTool("Tool", row.type);
    Frames(1);
    tool->OnInteract();
    EXPECT_EQ(Shown(paintButton), row.paint);
    EXPECT_EQ(Shown(rustButton), row.rust);
    if (row.type == ToolType::SandingTool) {
      EXPECT_FALSE(tool->transform().GetChild(0)->gameObject().activeSelf())
          << "only a painting gun's child is switched";
    }
    engine_.Destroy(&tool->gameObject());
    Frames(1);
  }
}

TEST_F(ToolTest, ASecondToolIsRefusedWhileOneIsCarried) {
  Tool* gun = MakeTool("PaintGun", ToolType::PaintingGun);
  Tool* sander = MakeTool("Sander", ToolType::SandingTool);
  Frames(1);
  gun->OnInteract();
  sander->OnInteract();
  EXPECT_EQ(instruction->text, "item already picked");
  EXPECT_EQ(player->CurrentTool(), ToolType::PaintingGun);
  EXPECT_EQ(game->currentPicketItem.get(), &gun->gameObject());
  // The refusal has to come before any other effect: the sander keeps its place and its collider,
  // and the buttons still match the gun.
  EXPECT_EQ(sander->transform().parent(), nullptr);
  EXPECT_TRUE(sander->GetComponent<engine::BoxCollider>()->enabled());
  EXPECT_TRUE(Shown(paintButton));
  EXPECT_FALSE(Shown(rustButton));
}

TEST_F(ToolTest, ModeButtonsChangeTheToolWithoutDroppingTheCarriedOne) {
  Tool* sander = MakeTool("Sander", ToolType::SandingTool);
  Frames(1);
  sander->OnInteract();
  player->DisasmblingTool();
  EXPECT_EQ(player->CurrentTool(), ToolType::DisassemblyTool);
  EXPECT_EQ(game->currentPicketItem.get(), &sander->gameObject());
  EXPECT_EQ(sander->transform().parent(), &camera->transform());
}

// The tool checked by a part's task is the one taken last, through the view of the part.
TEST_F(ToolTest, TakingTheSanderLetsASurfacePartStartSanding) {
  Tank* tank = MakeTank("T34");
  TankPart* plate = AddPart(tank, "Plate", 1, kSurface);
  Tool* sander = MakeTool("Sander", ToolType::SandingTool);
  StartWorkshop();
  manager->ActiveTank(true, 0);
  // Pressed first with no tool, the plate refuses and says what it needs. The same press after
  // taking the sander starts the task, so the tool is what made the difference.
  plate->OnInteract();
  EXPECT_EQ(instruction->text, "Player needs Sanding Tool to perform this task.");
  sander->OnInteract();
  plate->OnInteract();
  EXPECT_EQ(plate->CurrentState(), TaskState::Sanding);
}

class ToolPickupTest : public workshoptest::Workshop {
 protected:
  // A pickup zone at the origin and a body that walks into it from 5 m away.
  ToolPickup* MakeZone(ToolType type) {
    auto* zone = engine_.CreateGameObject("Zone");
    // A trigger reports bodies that enter it without pushing them away.
    zone->AddComponent<engine::BoxCollider>()->setIsTrigger(true);
    auto* pickup = zone->AddComponent<ToolPickup>();
    pickup->toolType = type;
    return pickup;
  }
  void WalkIn(engine::GameObject* body) {
    body->transform().setPosition({5, 0, 0});
    // Components are added where they are missing, so a body that already has them, such as the
    // player's, keeps its own.
    if (!body->GetComponent<engine::BoxCollider>()) body->AddComponent<engine::BoxCollider>();
    if (!body->GetComponent<engine::Rigidbody>())
      body->AddComponent<engine::Rigidbody>()->setIsKinematic(true);
    // These frames let physics see the body 5 m away, so that the move to the origin counts as
    // entering the zone. Kinematic bodies stay where they are put in the meantime.
    Frames(2);
    body->transform().setPosition({0, 0, 0});
    Frames(3);
  }
  const std::string kLine = "Picked up:------------------------ PaintingGun";
};

TEST_F(ToolPickupTest, AnyColliderIsLoggedOnceAndOnlyThePlayerTakesTheTool) {
  MakeZone(ToolType::PaintingGun);
  Frames(1);
  WalkIn(engine_.CreateGameObject("Crate"));
  EXPECT_EQ(LogCount(kLine), 1);
  EXPECT_NE(engine_.Find("Zone"), nullptr);
  EXPECT_EQ(player->CurrentTool(), ToolType::None);

  WalkIn(playerObject);
  // The count runs on from the crate's single line: the player adds two, one as a collider that
  // entered and one for taking the tool. The crate is still inside the zone and adds nothing more.
  EXPECT_EQ(LogCount(kLine), 3);
  EXPECT_EQ(player->CurrentTool(), ToolType::PaintingGun);
  EXPECT_EQ(engine_.Find("Zone"), nullptr) << "each zone hands its tool once";
  // A zone changes the current tool without putting an object in the player's hand, unlike taking
  // a Tool.
  EXPECT_EQ(game->currentPicketItem.get(), nullptr);
}
