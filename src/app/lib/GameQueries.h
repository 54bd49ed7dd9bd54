#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Object.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace game {
class TankPart;
}

namespace app {

// Answers the scenario language's questions about the running game, as a player could read them
// off the screen, and builds the state dump.
class GameQueries {
 public:
  explicit GameQueries(engine::Engine& engine) : engine_(engine) {}

  // `known` is false for an unknown query or object.
  std::string Answer(const std::vector<std::string>& query, bool& known) const;
  nlohmann::json State() const;

  game::TankPart* FindPart(const std::string& name) const;
  engine::GameObject* FindObject(const std::string& name) const;

 private:
  engine::Engine& engine_;
  // The parts found by name so far: the bot asks for the same few parts on every action, and
  // finding one otherwise walks every object of the scene.
  mutable std::unordered_map<std::string, engine::Ref<game::TankPart>> parts_;
};

}  // namespace app
