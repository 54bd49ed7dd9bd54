/*
 * Plays the service side of install attribution in process. A call on the shared instance is
 * recorded, turned into a JSON item and posted to the dispatcher; after the drawn latency a task
 * rejects it, keeps it waiting, or flushes everything waiting to the outbox. One mutex in Core
 * guards the state that callers and tasks share. The store type is copied into an item when the
 * call is made, so SetAppStoreType has to precede Connect to show up in the session.
 */
#include "platform/sdk/AttributionSdkSimulator.h"

#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/core/Log.h"
#include "platform/sdk/SdkRandom.h"

namespace platform::sdk {

struct AttributionSdkSimulator::Core {
  explicit Core(AttributionSdkSimulatorOptions& options)
      : log(options.log),
        script(std::move(options.script)),
        outboxFile(std::move(options.outboxFile)),
        random(options.seed),
        dispatcher(options.delivery) {}

  void Record(std::string name, std::vector<std::string> args) {
    calls.RecordCall(std::move(name), std::move(args), dispatcher.NowMs());
  }
  void Warn(const std::string& text) const {
    if (log) log->Warning("Attribution SDK simulator: " + text);
  }

  // Queues one session or event; it is sent after the scripted latency.
  void Send(nlohmann::json item) {
    // Callers hold the mutex here. Numbers follow call order and a rejected item uses one up too,
    // so if item 2 is rejected the outbox reads 1, 3.
    item["seq"] = ++sequence;
    // Taking the outcome at call time ties scripted outcomes to the order of calls, whatever
    // latency each item then draws.
    const AttributionSendResult result = script.sends.Next();
    const bool keyMissing = apiKey.empty();
    // The task locks the mutex itself, and that mutex is not recursive, so the task must not run
    // inside Post while the caller still holds it.
    dispatcher.Post(
        script.latency.Draw(random), [this, item = std::move(item), result, keyMissing] {
          std::lock_guard lock(mutex);
          const std::string what = item.at("type").get<std::string>();
          if (keyMissing || result == AttributionSendResult::Rejected) {
            Warn(what + " rejected by the service" + (keyMissing ? ": no API key" : ""));
            calls.RecordEvent("Rejected", {what}, dispatcher.NowMs());
            return;
          }
          // Joining the list before the network check keeps order: if item 1 meets a network error
          // and item 2 then gets through, the flush writes 1, then 2.
          waiting.push_back(item.dump());
          if (result == AttributionSendResult::NetworkError) {
            Warn(what + " not sent: network error; kept for the next send");
            calls.RecordEvent("NetworkError", {what}, dispatcher.NowMs());
            return;
          }
          FlushLocked();
          if (log) log->Info("Attribution SDK simulator: " + what + " delivered");
          calls.RecordEvent("Delivered", {what}, dispatcher.NowMs());
        });
  }

  void FlushLocked() {
    if (!outboxFile.empty()) {
      // With an error code, a directory that cannot be created does not throw; it surfaces as a
      // failed stream below.
      std::error_code ec;
      if (outboxFile.has_parent_path())
        std::filesystem::create_directories(outboxFile.parent_path(), ec);
      std::string block;
      for (const auto& line : waiting) block += line + "\n";
      // One append of whole lines: a reader skips at most a torn last line after a crash.
      std::ofstream out(outboxFile, std::ios::binary | std::ios::app);
      out << block;
      out.flush();
      if (!out) {
        Warn("could not write the outbox " + outboxFile.string() + "; kept for the next send");
        return;
      }
    }
    // Reached only after a good write or with no outbox file, so a failed write leaves the lines
    // waiting.
    delivered.insert(delivered.end(), waiting.begin(), waiting.end());
    waiting.clear();
  }

  mutable std::mutex mutex;
  engine::Log* log;
  AttributionScript script;
  std::filesystem::path outboxFile;
  SdkRandom random;
  SdkCallLog calls;
  std::shared_ptr<AttributionInstance> instance;
  int instancesCreated = 0;
  std::string apiKey;
  AppStoreType appStore = AppStoreType::Unspecified;
  long long sequence = 0;
  std::vector<std::string> waiting;
  std::vector<std::string> delivered;
  SdkDispatcher dispatcher;  // last: its tasks use everything above
};

namespace {

using Core = AttributionSdkSimulator::Core;

class SimAttributionInstance final : public AttributionInstance {
 public:
  // Weak, because Core owns the instance: a shared pointer back would form a cycle and neither
  // would be freed.
  explicit SimAttributionInstance(std::weak_ptr<Core> core) : core_(std::move(core)) {}

  void SetAppStoreType(AppStoreType type) override {
    auto core = core_.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    core->Record("SetAppStoreType", {ToString(type)});
    core->appStore = type;
  }

  void Connect() override {
    auto core = core_.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    core->Record("Connect", {});
    core->Send({{"type", "session"}, {"appStore", ToString(core->appStore)}});
  }

  void SendEvent(const std::string& eventName) override {
    auto core = core_.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    core->Record("SendEvent", {eventName});
    core->Send({{"type", "event"}, {"name", eventName}, {"appStore", ToString(core->appStore)}});
  }

 private:
  std::weak_ptr<Core> core_;
};

}  // namespace

AttributionSdkSimulator::AttributionSdkSimulator(AttributionSdkSimulatorOptions options)
    : core_(std::make_shared<Core>(options)) {}

AttributionSdkSimulator::~AttributionSdkSimulator() {
  // Queued tasks capture a raw Core pointer, so the dispatcher is shut down before this reference
  // is released.
  core_->dispatcher.Shutdown();
}

std::shared_ptr<AttributionInstance> AttributionSdkSimulator::GetInstance(
    const std::string& apiKey) {
  std::lock_guard lock(core_->mutex);
  // Only the key's length goes into the record, never its text.
  core_->Record("GetInstance",
                {apiKey.empty() ? "" : "<redacted " + std::to_string(apiKey.size()) + " chars>"});
  // The first key wins; a later call with another key is recorded but gets the same instance.
  if (!core_->instance) {
    core_->instance = std::make_shared<SimAttributionInstance>(core_);
    core_->apiKey = apiKey;
    ++core_->instancesCreated;
    if (apiKey.empty()) core_->Warn("instance created without an API key");
  }
  return core_->instance;
}

const SdkCallLog& AttributionSdkSimulator::calls() const {
  return core_->calls;
}
SdkDispatcher& AttributionSdkSimulator::dispatcher() {
  return core_->dispatcher;
}
void AttributionSdkSimulator::Advance(double ms) {
  core_->dispatcher.Advance(ms);
}

int AttributionSdkSimulator::InstancesCreated() const {
  std::lock_guard lock(core_->mutex);
  return core_->instancesCreated;
}

std::string AttributionSdkSimulator::InstanceApiKey() const {
  std::lock_guard lock(core_->mutex);
  return core_->apiKey;
}

std::vector<std::string> AttributionSdkSimulator::DeliveredLines() const {
  std::lock_guard lock(core_->mutex);
  return core_->delivered;
}

int AttributionSdkSimulator::WaitingCount() const {
  std::lock_guard lock(core_->mutex);
  return static_cast<int>(core_->waiting.size());
}

}  // namespace platform::sdk
