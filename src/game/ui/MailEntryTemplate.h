#pragma once

#include <string>

#include "engine/math/Color.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace game {

// The object template of one order mail: a factory that builds a fresh entry tree each time it
// is called, for a tank's `mailPrefab`. The UI controller clones it under the mailbox and
// addresses the entry's direct children by index:
//
//   child 0  background image
//   child 1  header label: the sender and the subject, each in the current language
//   child 2  icon image
//   child 3  details label, filled with the tank's taskDetails
//   child 4  accept button (its child 0 is the caption "Accept")
//   child 5  deliver button (its child 0 is the caption "Deliver")
//   child 6  title box; its child 0 is the label filled with the tank's name (a key of the
//            language table)
//   child 7  the order's reward, "Reward: " and the amount (empty when the reward is unknown)
//
// Children 0 to 2 are this template's own; the controller never touches them.
struct MailEntryTemplate {
  static constexpr int kDetails = 3;
  static constexpr int kAccept = 4;
  static constexpr int kDeliver = 5;
  static constexpr int kTitle = 6;

  std::string sender;
  std::string subject;
  engine::Color icon = engine::Color::white();
  int reward = -1;  // the order's pay in cash; below 0: not shown

  // Builds one entry (a root object without a parent) inside a defer-awake scope, so every
  // component is fully set up when it first wakes.
  engine::GameObject* operator()(engine::Engine& engine) const;
};

}  // namespace game
