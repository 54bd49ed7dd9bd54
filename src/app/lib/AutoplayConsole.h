#pragma once

#include <functional>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

#include "app/lib/Autoplay.h"

namespace app {

// The console of a headless autoplay run that does not show the whole log: every line goes to
// the log file; the console gets one live progress line, the bot's report lines ("AUTOPLAY ...",
// "BOT ..." other than its notes) and errors. On a terminal the progress line is rewritten in
// place; elsewhere it is a plain line now and then, so a pipe or a CI log stays short.
class AutoplayConsole {
 public:
  using Clock = std::function<double()>;  // wall seconds, for the speed and the pacing of lines

  AutoplayConsole(std::ostream& console, bool terminal, std::ostream& logFile, Clock clock = {});
  AutoplayConsole(const AutoplayConsole&) = delete;
  AutoplayConsole& operator=(const AutoplayConsole&) = delete;

  // Where the run writes its lines (any thread; each line whole).
  std::ostream& lines() { return lines_; }
  void Progress(const AutoplayProgress& progress);
  // Ends a progress line left on the terminal.
  void Finish();

  // Whether a line of the run's output also belongs on the console.
  static bool ForConsole(const std::string& line);
  static std::string ProgressText(const AutoplayProgress& progress, double wallSeconds);

 private:
  class LineBuffer : public std::streambuf {
   public:
    explicit LineBuffer(AutoplayConsole& owner) : owner_(owner) {}

   protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

   private:
    AutoplayConsole& owner_;
    std::string pending_;
  };

  void Line(const std::string& line);
  void DrawProgressLocked();

  std::ostream& console_;
  bool terminal_;
  std::ostream& logFile_;
  Clock clock_;
  double start_ = 0;
  LineBuffer buffer_{*this};
  std::ostream lines_{&buffer_};
  std::mutex mutex_;
  std::string progressText_;  // the last progress shown ("" before the first)
  bool progressOnScreen_ = false;
  double lastDrawn_ = -1e9;
  int lastOrder_ = -1, lastTasks_ = -1;
};

}  // namespace app
