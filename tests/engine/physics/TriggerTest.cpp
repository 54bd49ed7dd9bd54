/*
 * Checks when trigger zones raise Enter and Exit, and which objects hear them. The fixture sets up
 * a zone and a visitor, each with a ContactProbe that records callbacks in order as strings such
 * as "Enter:Visitor"; tests change the world, run steps and compare the records. Changes to
 * transforms, colliders or activity show up as events in the next step, not at the call that makes
 * them. A pair needs a rigidbody or a character controller on one side, and destroying a side ends
 * the pair without an Exit.
 */
#include <gtest/gtest.h>

#include "engine/physics/PhysicsFixture.h"

namespace enginetest {
namespace {

using engine::Vector3;

class TriggerTest : public PhysicsTest {
 protected:
  // A trigger zone at the origin and a kinematic body that can be moved in and out of it.
  void SetUp() override {
    // The zone covers -1 to 1 on every axis. It has no rigidbody, so the other side of a pair has
    // to supply one.
    zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    zoneProbe = zone->AddComponent<ContactProbe>();
    visitor = Box("Visitor", {5, 0, 0}, {0.5f, 0.5f, 0.5f});
    // Kinematic, so the visitor stays where a test puts it, while still having the body without
    // which the zone would ignore it.
    visitor->AddComponent<engine::Rigidbody>()->setIsKinematic(true);
    visitorProbe = visitor->AddComponent<ContactProbe>();
  }
  engine::GameObject* zone = nullptr;
  engine::GameObject* visitor = nullptr;
  ContactProbe* zoneProbe = nullptr;
  ContactProbe* visitorProbe = nullptr;
};

TEST_F(TriggerTest, EnterAndExitAreRaisedOncePerEntryOnBothObjects) {
  Steps(3);
  EXPECT_TRUE(zoneProbe->events.empty());

  visitor->transform().setPosition({0.5f, 0, 0});
  Steps(1);
  EXPECT_EQ(zoneProbe->events, (std::vector<std::string>{"Enter:Visitor"}));
  EXPECT_EQ(visitorProbe->events, (std::vector<std::string>{"Enter:Zone"}));

  Steps(10);  // staying inside raises nothing more
  // A jump from one side of the zone to the other between steps ends inside again, so it counts as
  // staying.
  visitor->transform().setPosition({-0.5f, 0, 0});
  Steps(5);
  EXPECT_EQ(zoneProbe->events.size(), 1u);

  visitor->transform().setPosition({5, 0, 0});
  Steps(1);
  EXPECT_EQ(zoneProbe->events, (std::vector<std::string>{"Enter:Visitor", "Exit:Visitor"}));
  EXPECT_EQ(visitorProbe->events, (std::vector<std::string>{"Enter:Zone", "Exit:Zone"}));

  visitor->transform().setPosition({0, 0, 0});
  Steps(2);
  // Coming back after an Exit is a new entry; the second step shows that it is still reported
  // once.
  EXPECT_EQ(zoneProbe->Count("Enter:Visitor"), 2);
}

// A zone's contacts are tested again only when something changed within its reach: things moving
// elsewhere every step change nothing, and whatever comes near, moves the zone or leaves is seen
// in the very step it happens.
TEST_F(TriggerTest, ChangesNearTheZoneAreSeenAndChangesElsewhereAreNot) {
  engine::GameObject* elsewhere = Box("Elsewhere", {20, 0, 0}, {0.5f, 0.5f, 0.5f});
  elsewhere->AddComponent<engine::Rigidbody>()->setIsKinematic(true);
  // Moves the far box and then steps. i % 7 differs between consecutive calls, so the world really
  // changes each time while staying far outside the zone.
  auto step = [&](int i) {
    elsewhere->transform().setPosition({20, 0, static_cast<float>(i % 7)});
    Steps(1);
  };
  for (int i = 0; i < 5; ++i) step(i);
  EXPECT_TRUE(zoneProbe->events.empty());

  // The visitor's half-width is 0.25, so its near side is at 0.85, inside the zone's edge at 1. At
  // 1.5 the near side is at 1.25 and the overlap is gone.
  visitor->transform().setPosition({1.1f, 0, 0});  // just touching the zone's side
  step(5);
  EXPECT_EQ(zoneProbe->events, (std::vector<std::string>{"Enter:Visitor"}));
  visitor->transform().setPosition({1.5f, 0, 0});  // clear of it
  step(6);
  EXPECT_EQ(zoneProbe->events, (std::vector<std::string>{"Enter:Visitor", "Exit:Visitor"}));

  // The zone moves onto the visitor, then the visitor is taken out of the world.
  zone->transform().setPosition({1, 0, 0});
  // The zone now covers x 0 to 2 and the visitor 1.25 to 1.75, so an entry is due although the
  // visitor itself did not move.
  step(7);
  EXPECT_EQ(zoneProbe->events.size(), 3u);
  EXPECT_EQ(zoneProbe->events.back(), "Enter:Visitor");
  for (int i = 8; i < 12; ++i) step(i);
  EXPECT_EQ(zoneProbe->events.size(), 3u);
  // Nothing moves here; losing the collider is enough to end the contact.
  visitor->GetComponent<engine::BoxCollider>()->setEnabled(false);
  step(12);
  EXPECT_EQ(zoneProbe->events.back(), "Exit:Visitor");

  // Something elsewhere coming in is seen as well.
  elsewhere->transform().setPosition({1, 0.5f, 0});
  // Steps is called directly because the step helper would first send the box back to x 20.
  Steps(1);
  EXPECT_EQ(zoneProbe->events.back(), "Enter:Elsewhere");
}

TEST_F(TriggerTest, DeactivatingOrDisablingEitherSideRaisesExitToTheOther) {
  visitor->transform().setPosition({0, 0, 0});
  Steps(1);
  ASSERT_EQ(zoneProbe->Count("Enter:Visitor"), 1);

  visitor->SetActive(false);
  Steps(1);
  EXPECT_EQ(zoneProbe->Count("Exit:Visitor"), 1);
  EXPECT_EQ(visitorProbe->Count("Exit:Zone"), 0);  // inactive objects receive nothing

  visitor->SetActive(true);
  Steps(1);
  // Reactivation in place counts as a fresh entry, with no movement needed.
  EXPECT_EQ(zoneProbe->Count("Enter:Visitor"), 2);

  zone->GetComponent<engine::BoxCollider>()->setEnabled(false);
  Steps(1);
  // This is the visitor's first Exit though the contact has ended twice: it was inactive the first
  // time and missed that one.
  EXPECT_EQ(visitorProbe->Count("Exit:Zone"), 1);
  EXPECT_EQ(zoneProbe->Count("Exit:Visitor"), 2);  // the zone's behaviour itself is enabled

  zone->GetComponent<engine::BoxCollider>()->setEnabled(true);
  Steps(1);
  EXPECT_EQ(visitorProbe->Count("Enter:Zone"), 3);  // first entry, reactivation, re-enable
}

TEST_F(TriggerTest, DisablingAndReenablingWithinOneStepRaisesNothing) {
  visitor->transform().setPosition({0, 0, 0});
  Steps(1);
  // Contacts are compared when a step runs, so a collider that is off and on again by then looks
  // unchanged.
  zone->GetComponent<engine::BoxCollider>()->setEnabled(false);
  zone->GetComponent<engine::BoxCollider>()->setEnabled(true);
  Steps(3);
  EXPECT_EQ(zoneProbe->events, (std::vector<std::string>{"Enter:Visitor"}));
}

TEST_F(TriggerTest, DestroyedColliderEndsThePairWithoutCallbacks) {
  visitor->transform().setPosition({0, 0, 0});
  Steps(1);
  // Unlike deactivation or a disabled collider, destruction leaves the zone's record at the single
  // Enter.
  engine_.Destroy(visitor);
  Steps(3);
  EXPECT_EQ(zoneProbe->events, (std::vector<std::string>{"Enter:Visitor"}));
}

TEST_F(TriggerTest, StaticCollidersNeitherEnterNorLeaveTriggers) {
  // The rock lies inside the zone from the start, yet neither side has a body, so no event is
  // raised.
  engine::GameObject* rock = Box("Rock", {0.2f, 0, 0}, {0.5f, 0.5f, 0.5f});
  Steps(3);
  EXPECT_EQ(zoneProbe->Count("Enter:Rock"), 0);
  rock->AddComponent<engine::Rigidbody>()->setIsKinematic(true);  // now it counts
  // Adding the body is enough for the entry; the rock does not have to move.
  Steps(1);
  EXPECT_EQ(zoneProbe->Count("Enter:Rock"), 1);
}

TEST_F(TriggerTest, RigidBodyObjectHearsAboutItsChildCollider) {
  engine::GameObject* cart = engine_.CreateGameObject("Cart");
  cart->transform().setPosition({5, 5, 0});
  cart->AddComponent<engine::Rigidbody>()->setIsKinematic(true);
  auto* cartProbe = cart->AddComponent<ContactProbe>();
  engine::GameObject* wheel = Box("Wheel", {0, 0, 0}, {0.3f, 0.3f, 0.3f});
  // The wheel is made at the origin, inside the zone. Parenting it before the first step, with its
  // local position kept at zero, puts it on the cart at {5, 5, 0} in time.
  wheel->transform().SetParent(&cart->transform(), false);
  auto* wheelProbe = wheel->AddComponent<ContactProbe>();
  Steps(1);
  cart->transform().setPosition({0, 0, 0});
  Steps(1);
  EXPECT_EQ(wheelProbe->Count("Enter:Zone"), 1);
  EXPECT_EQ(cartProbe->Count("Enter:Zone"), 1);
  // The wheel and the cart that holds the body are both told, but the zone is given the collider's
  // own object, so it records the wheel and not the cart.
  EXPECT_EQ(zoneProbe->Count("Enter:Wheel"), 1);
}

TEST_F(TriggerTest, FallingBodyEntersATriggerOnItsWay) {
  engine::GameObject* ball = Ball("Ball", {0, 6, 0}, 0.2f);
  auto* probe = ball->AddComponent<ContactProbe>();
  // Clearing the zone means falling from 6 to -1.2, about 1.2 s or 61 steps, so 100 steps cover
  // both the entry and the exit. There is no floor to stop the ball.
  Steps(100);
  EXPECT_EQ(probe->Count("Enter:Zone"), 1);
  EXPECT_EQ(probe->Count("Exit:Zone"), 1);
  EXPECT_EQ(zoneProbe->Count("Enter:Ball"), 1);
}

TEST_F(TriggerTest, ControllerWalkingIntoATriggerRaisesOneEnter) {
  Floor(-1);
  engine::CharacterController* player = Player({-6, -1, 0});
  auto* playerProbe = player->gameObject().AddComponent<ContactProbe>();
  Steps(2);
  for (int i = 0; i < 150; ++i) {
    // 150 moves of 0.05 carry the player 7.5 units, from -6 to about 1.5, unless something blocks
    // it; passing x 0 shows that the trigger does not. The downward part keeps it on the floor.
    player->Move({0.05f, -0.2f, 0});
    Steps(1);
  }
  EXPECT_GT(player->transform().position().x, 0.0f);
  EXPECT_EQ(zoneProbe->Count("Enter:Player"), 1);
  EXPECT_EQ(playerProbe->Count("Enter:Zone"), 1);
  // The zone can tell the player apart by the collider it is given.
  EXPECT_EQ(zoneProbe->Count("Enter:Visitor"), 0);
}

// Destroys its own object from inside the callback that reports the entry, the case in which a
// pair could be raised again or touched after its zone is gone. It does so just for objects tagged
// "Player" and counts entries of any kind.
class SelfRemovingZone : public engine::Behaviour {
 public:
  void OnTriggerEnter(engine::Collider& other) override {
    ++entries;
    if (other.gameObject().CompareTag("Player")) engine().Destroy(&gameObject());
  }
  int entries = 0;
};

TEST_F(TriggerTest, ZoneThatDestroysItselfOnEntryIsEnteredOnce) {
  Floor(-1);
  engine::GameObject* pickup = Box("Pickup", {3, 0, 0}, {1, 2, 1}, true);
  auto* zoneLogic = pickup->AddComponent<SelfRemovingZone>();
  engine::CharacterController* player = Player({0, -1, 0});
  auto* playerProbe = player->gameObject().AddComponent<ContactProbe>();
  // Turns false once the object is destroyed, which the raw pointers cannot show.
  engine::Ref<engine::GameObject> alive(pickup);
  for (int i = 0; i < 100; ++i) {
    player->Move({0.05f, -0.2f, 0});
    Steps(1);
    // Leave before reading zoneLogic, since the component goes away with its object.
    if (!alive) break;
    EXPECT_LE(zoneLogic->entries, 1);
  }
  EXPECT_FALSE(alive);
  // The player starts inside the fixture's own zone at the origin, so its record holds other
  // events too and has to be counted by name.
  EXPECT_EQ(playerProbe->Count("Enter:Pickup"), 1);
  EXPECT_EQ(playerProbe->Count("Exit:Pickup"), 0);
}

}  // namespace
}  // namespace enginetest
