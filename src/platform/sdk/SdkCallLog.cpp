/*
 * Keeps a bounded history of calls and events in one queue, and turns it into text or counts on
 * request. Both record methods differ only in the flag they set before passing the entry to Add,
 * which alone appends and trims. Readers filter on that flag and return copies built under the
 * same mutex, so later recording can't change a result already handed out.
 */
#include "platform/sdk/SdkCallLog.h"

#include <algorithm>

namespace platform::sdk {

// Arguments are joined unescaped: name "F" with "a" and "b" gives "F(a, b)", as does the single
// argument "a, b". No arguments gives "F()".
std::string SdkCall::Describe() const {
  std::string text = name + "(";
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) text += ", ";
    text += args[i];
  }
  return text + ")";
}

void SdkCallLog::RecordCall(std::string name, std::vector<std::string> args, double timeMs) {
  Add(SdkCall{std::move(name), std::move(args), false, timeMs});
}

void SdkCallLog::RecordEvent(std::string name, std::vector<std::string> args, double timeMs) {
  Add(SdkCall{std::move(name), std::move(args), true, timeMs});
}

void SdkCallLog::Add(SdkCall call) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(call));
  // One removal is enough because each Add appends one entry: the 1001st makes the size exceed
  // 1000, the oldest goes and dropped_ becomes 1.
  if (entries_.size() > kMaxEntries) {
    entries_.pop_front();
    ++dropped_;
  }
}

std::vector<SdkCall> SdkCallLog::Entries() const {
  std::lock_guard lock(mutex_);
  return {entries_.begin(), entries_.end()};
}

std::size_t SdkCallLog::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

std::vector<std::string> SdkCallLog::Calls() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& e : entries_)
    if (!e.isEvent) out.push_back(e.Describe());
  return out;
}

std::vector<std::string> SdkCallLog::Events() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& e : entries_)
    if (e.isEvent) out.push_back(e.Describe());
  return out;
}

std::vector<std::string> SdkCallLog::Timeline() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& e : entries_) out.push_back(e.isEvent ? "event " + e.Describe() : e.Describe());
  return out;
}

// Matches the bare name exactly, without arguments, and sees only entries still kept.
int SdkCallLog::CountCalls(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const SdkCall& e) {
    return !e.isEvent && e.name == name;
  }));
}

int SdkCallLog::CountEvents(std::string_view name) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const SdkCall& e) {
    return e.isEvent && e.name == name;
  }));
}

void SdkCallLog::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  dropped_ = 0;
}

}  // namespace platform::sdk
