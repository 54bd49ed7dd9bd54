#include "app/lib/AutoplayConsole.h"

#include <chrono>
#include <cstdio>

namespace app {

namespace {

// A terminal redraws at most this often; a plain output gets a progress line at most this often
// unless an order begins.
constexpr double kTerminalRedrawSeconds = 0.1;
constexpr double kPlainLineSeconds = 5.0;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

}  // namespace

AutoplayConsole::AutoplayConsole(std::ostream& console, bool terminal, std::ostream& logFile,
                                 Clock clock)
    : console_(console),
      terminal_(terminal),
      logFile_(logFile),
      clock_(clock ? std::move(clock) : Clock(SteadySeconds)) {
  start_ = clock_();
}

bool AutoplayConsole::ForConsole(const std::string& line) {
  if (StartsWith(line, "AUTOPLAY ")) return true;
  if (StartsWith(line, "BOT ")) return !StartsWith(line, "BOT note");
  // Engine log lines read "[f=.. t=..] LEVEL text". A look or a press the bot retries is a
  // failed expectation of its script line: the log file keeps those.
  return StartsWith(line, "[f=") && line.find("] ERROR ") != std::string::npos;
}

std::string AutoplayConsole::ProgressText(const AutoplayProgress& p, double wallSeconds) {
  char text[256];
  double speed = wallSeconds > 0 ? p.gameTime / wallSeconds : 0;
  if (p.order <= 0) {
    std::snprintf(text, sizeof text, "starting, game time %.1f s, speed %.1fx", p.gameTime, speed);
    return text;
  }
  if (p.tank.empty()) {
    std::snprintf(text, sizeof text,
                  "order %d of %d, no tank in the workshop, game time %.1f s, speed %.1fx", p.order,
                  p.orders, p.gameTime, speed);
    return text;
  }
  std::snprintf(text, sizeof text,
                "order %d of %d, %s, tasks %d of %d done, game time %.1f s, speed %.1fx", p.order,
                p.orders, p.tank.c_str(), p.tasksDone, p.tasksTotal, p.gameTime, speed);
  return text;
}

void AutoplayConsole::Progress(const AutoplayProgress& progress) {
  std::lock_guard lock(mutex_);
  double now = clock_();
  bool newOrder = progress.order != lastOrder_;
  bool moved = newOrder || progress.tasksDone != lastTasks_;
  double pause = terminal_ ? kTerminalRedrawSeconds : kPlainLineSeconds;
  // A plain output only hears of work that moved on; a terminal also sees the clock run.
  if (!newOrder && (now - lastDrawn_ < pause || (!terminal_ && !moved))) return;
  lastOrder_ = progress.order;
  lastTasks_ = progress.tasksDone;
  lastDrawn_ = now;
  progressText_ = ProgressText(progress, now - start_);
  DrawProgressLocked();
}

void AutoplayConsole::DrawProgressLocked() {
  if (progressText_.empty()) return;
  if (terminal_) {
    // Carriage return and erase-line: the line is rewritten in place.
    console_ << "\r\033[K" << progressText_;
    progressOnScreen_ = true;
  } else {
    console_ << progressText_ << '\n';
  }
  console_.flush();
}

void AutoplayConsole::Line(const std::string& line) {
  std::lock_guard lock(mutex_);
  logFile_ << line << '\n';
  if (!ForConsole(line)) return;
  if (progressOnScreen_) console_ << "\r\033[K";
  console_ << line << '\n';
  progressOnScreen_ = false;
  if (terminal_) DrawProgressLocked();
  console_.flush();
}

void AutoplayConsole::Finish() {
  std::lock_guard lock(mutex_);
  if (progressOnScreen_) console_ << "\r\033[K";
  progressOnScreen_ = false;
  progressText_.clear();
  console_.flush();
  logFile_.flush();
}

AutoplayConsole::LineBuffer::int_type AutoplayConsole::LineBuffer::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  char c = traits_type::to_char_type(ch);
  xsputn(&c, 1);
  return ch;
}

std::streamsize AutoplayConsole::LineBuffer::xsputn(const char* s, std::streamsize n) {
  for (std::streamsize i = 0; i < n; ++i) {
    if (s[i] == '\n') {
      owner_.Line(pending_);
      pending_.clear();
    } else {
      pending_.push_back(s[i]);
    }
  }
  return n;
}

}  // namespace app
