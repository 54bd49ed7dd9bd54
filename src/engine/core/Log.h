#pragma once

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
  LogLevel level = LogLevel::Info;
  std::string text;
  long frame = 0;
  double time = 0.0;
};

// The engine's log. Lines carry the frame number and game time at which they were written.
// Safe to call from any thread (SDK stand-ins log from their workers).
class Log {
 public:
  using Sink = std::function<void(const LogEntry&)>;

  Log() = default;
  // A log that echoes to `echo` (nullptr: no echo), captures from its first line when `capture`
  // is set, and hands every line to `sink` when one is given: an owner that logs while it is
  // being built (the engine reads its settings) loses none of those lines.
  Log(std::FILE* echo, bool capture, Sink sink);

  void Info(std::string_view text) { Write(LogLevel::Info, text); }
  void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  void Error(std::string_view text) { Write(LogLevel::Error, text); }
  void Write(LogLevel level, std::string_view text);

  // Where formatted lines are echoed; nullptr silences the echo (captures still record).
  void SetEcho(std::FILE* stream);
  // Only lines at or above this level are echoed.
  void SetEchoLevel(LogLevel level);

  // Capture: every line from now on is kept until StopCapture. Tests read what was logged.
  void StartCapture();
  void StopCapture();
  std::vector<LogEntry> Captured() const;
  std::vector<std::string> CapturedTexts() const;
  bool Contains(std::string_view text) const;  // exact line text
  int Count(std::string_view text) const;
  bool ContainsSubstring(std::string_view part) const;
  void ClearCapture();

  int AddSink(Sink sink);
  void RemoveSink(int id);

  void SetClock(long frame, double time);

  static std::string Format(const LogEntry& entry);
  static const char* LevelName(LogLevel level);

 private:
  mutable std::mutex mutex_;
  std::FILE* echo_ = stderr;
  LogLevel echoLevel_ = LogLevel::Info;
  bool capturing_ = false;
  std::vector<LogEntry> captured_;
  std::vector<std::pair<int, Sink>> sinks_;
  int nextSinkId_ = 1;
  long frame_ = 0;
  double time_ = 0.0;
};

}  // namespace engine
