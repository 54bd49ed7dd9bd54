#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sdk {

// One thing that happened at a simulated SDK: a call made on it, or a callback it delivered.
struct SdkCall {
  std::string name;
  std::vector<std::string> args;
  bool isEvent = false;
  double timeMs = 0.0;

  // "Name(arg1, arg2)", the form tests compare against.
  std::string Describe() const;
};

// Thread-safe record of a simulator's calls and delivered callbacks, in the order they happened,
// so tests can assert call order (for example that a show came only after a load completed).
// Only the newest kMaxEntries are kept: the game asks some SDKs every frame, and a long session
// must not keep all of it: at the twenty thousand kept before, the record went on growing for
// dozens of orders of a long session.
class SdkCallLog {
 public:
  static constexpr std::size_t kMaxEntries = 1000;

  void RecordCall(std::string name, std::vector<std::string> args, double timeMs);
  void RecordEvent(std::string name, std::vector<std::string> args, double timeMs);

  std::vector<SdkCall> Entries() const;
  // Described calls only / described events only, in order.
  std::vector<std::string> Calls() const;
  std::vector<std::string> Events() const;
  // Calls and events together, events prefixed with "event ".
  std::vector<std::string> Timeline() const;
  int CountCalls(std::string_view name) const;
  int CountEvents(std::string_view name) const;
  void Clear();
  // Entries that fell out of the record since it was created or cleared.
  std::size_t dropped() const;

 private:
  void Add(SdkCall call);

  mutable std::mutex mutex_;
  std::deque<SdkCall> entries_;
  std::size_t dropped_ = 0;
};

}  // namespace platform::sdk
