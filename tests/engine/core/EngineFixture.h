/*
 * Gives engine tests a shared base and a behaviour that reports what the engine calls on it. The
 * fixture makes a temporary folder, hands it to a new engine as its data folder and captures the
 * log so tests can search it. A test passes the journal j to a Probe it adds, steps the engine,
 * then compares the order of the lines.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace enginetest {

// A fresh engine per test with its own data folder and a capturing log.
class EngineTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so dir_ must stay above engine_, whose options
  // read it.
  EngineTest() : dir_(MakeTempDir()), j(), engine_(MakeOptions(dir_)) {
    engine_.log().StartCapture();
  }
  ~EngineTest() override { std::filesystem::remove_all(dir_); }

  static std::string MakeTempDir() {
    // mkdtemp rewrites the six X characters in place, so it needs a writable string.
    std::string templ = (std::filesystem::temp_directory_path() / "tw-test-XXXXXX").string();
    char* made = ::mkdtemp(templ.data());
    return made ? std::string(made) : templ;
  }
  static engine::EngineOptions MakeOptions(const std::string& dir) {
    engine::EngineOptions o;
    o.dataDir = dir;
    o.echoLog = false;
    return o;
  }

  std::string dir_;
  std::vector<std::string> j;  // lifecycle journal; declared first so it outlives the engine
  engine::Engine engine_;
};

// Records lifecycle calls into a shared journal as "name:Call".
class Probe : public engine::Behaviour {
 public:
  Probe(std::vector<std::string>& journal, std::string name)
      : journal_(journal), name_(std::move(name)) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    // Updates are counted but journalled only on request, so order checks need not list every
    // frame.
    ++updates;
    if (logUpdates) Note("Update");
  }
  void FixedUpdate() override { ++fixedUpdates; }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationPause(bool p) override { Note(p ? "Pause" : "Resume"); }
  void Ping() { Note("Ping"); }
  void Pong() { Note("Pong"); }
  const engine::InvokeTable& invokeTable() const override {
    static const auto table =
        engine::InvokeTable::Of<Probe>({{"Ping", &Probe::Ping}, {"Pong", &Probe::Pong}});
    return table;
  }
  void Note(const std::string& what) { journal_.push_back(name_ + ":" + what); }

  int updates = 0;
  int fixedUpdates = 0;
  bool logUpdates = false;

 private:
  std::vector<std::string>& journal_;
  std::string name_;
};

}  // namespace enginetest
