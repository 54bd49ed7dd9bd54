/*
 * Stamps each line with the current frame and time, then passes it to up to three outputs: the
 * echo stream, the capture list and the sinks. One mutex guards all the state, and Write releases
 * it before calling the sinks. SetClock supplies the stamp, so lines carry the values of its
 * latest call.
 */
#include "engine/core/Log.h"

#include <algorithm>

namespace engine {

Log::Log(std::FILE* echo, bool capture, Sink sink) : echo_(echo), capturing_(capture) {
  // An empty sink is left out because calling an empty std::function throws.
  if (sink) sinks_.emplace_back(nextSinkId_++, std::move(sink));
}

void Log::Write(LogLevel level, std::string_view text) {
  std::vector<Sink> sinks;
  LogEntry entry;
  {
    std::lock_guard lock(mutex_);
    entry = LogEntry{level, std::string(text), frame_, time_};
    // The level filters the echo alone; captures and sinks receive lines of every level.
    if (echo_ && level >= echoLevel_) {
      std::string line = Format(entry);
      line.push_back('\n');
      std::fwrite(line.data(), 1, line.size(), echo_);
      std::fflush(echo_);
    }
    if (capturing_) captured_.push_back(entry);
    // Sinks are copied so they can run unlocked: one that logs or removes itself would otherwise
    // deadlock on mutex_. A sink removed meanwhile by another thread may still get this entry.
    for (auto& [id, sink] : sinks_) sinks.push_back(sink);
  }
  for (auto& sink : sinks) sink(entry);
}

void Log::SetEcho(std::FILE* stream) {
  std::lock_guard lock(mutex_);
  echo_ = stream;
}

void Log::SetEchoLevel(LogLevel level) {
  std::lock_guard lock(mutex_);
  echoLevel_ = level;
}

void Log::StartCapture() {
  std::lock_guard lock(mutex_);
  capturing_ = true;
}

void Log::StopCapture() {
  std::lock_guard lock(mutex_);
  capturing_ = false;
}

std::vector<LogEntry> Log::Captured() const {
  std::lock_guard lock(mutex_);
  return captured_;
}

std::vector<std::string> Log::CapturedTexts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  texts.reserve(captured_.size());
  for (const auto& e : captured_) texts.push_back(e.text);
  return texts;
}

bool Log::Contains(std::string_view text) const {
  // Takes no lock here, since Count locks the non-recursive mutex_ itself.
  return Count(text) > 0;
}

int Log::Count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(captured_.begin(), captured_.end(),
                                        [&](const LogEntry& e) { return e.text == text; }));
}

bool Log::ContainsSubstring(std::string_view part) const {
  std::lock_guard lock(mutex_);
  return std::any_of(captured_.begin(), captured_.end(),
                     [&](const LogEntry& e) { return e.text.find(part) != std::string::npos; });
}

void Log::ClearCapture() {
  std::lock_guard lock(mutex_);
  captured_.clear();
}

int Log::AddSink(Sink sink) {
  std::lock_guard lock(mutex_);
  // Ids only count up, so removing an id twice cannot hit a later sink.
  int id = nextSinkId_++;
  sinks_.emplace_back(id, std::move(sink));
  return id;
}

void Log::RemoveSink(int id) {
  std::lock_guard lock(mutex_);
  std::erase_if(sinks_, [id](const auto& s) { return s.first == id; });
}

void Log::SetClock(long frame, double time) {
  std::lock_guard lock(mutex_);
  frame_ = frame;
  time_ = time;
}

const char* Log::LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "INFO";
    case LogLevel::Warning:
      return "WARN";
    case LogLevel::Error:
      return "ERROR";
  }
  return "INFO";
}

std::string Log::Format(const LogEntry& entry) {
  char head[64];
  // Frame 12, time 1.5 and a warning "low" give "[f=12 t=1.500] WARN low".
  std::snprintf(head, sizeof head, "[f=%ld t=%.3f] %s ", entry.frame, entry.time,
                LevelName(entry.level));
  return head + entry.text;
}

}  // namespace engine
