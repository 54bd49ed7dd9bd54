#pragma once

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace game {

// The object template of one storage entry: a factory that builds a fresh entry tree each time
// it is called, for the UI controller's `partUI`. The controller fills the clone and addresses
// its children by index:
//
//   child 0             name box; its child 0 is the label with the part's name
//   child 1             picture image: the part's first picture
//   child 2             the repair button; its own image is the button face
//   child 2 / child 0   fill image (horizontal fill from 0 to 1: the repair's progress)
//   child 2 / child 1   price label: the price, "Reparing" while the repair runs
//
// The entry's size is the storage grid's cell size; the grid lays it out.
struct PartEntryTemplate {
  static constexpr int kNameBox = 0;
  static constexpr int kPicture = 1;
  static constexpr int kRepairButton = 2;
  // Children of the repair button.
  static constexpr int kFill = 0;
  static constexpr int kPrice = 1;

  // Builds one entry (a root object without a parent) inside a defer-awake scope, so every
  // component is fully set up when it first wakes.
  engine::GameObject* operator()(engine::Engine& engine) const;
};

}  // namespace game
