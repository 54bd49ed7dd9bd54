#include <gmock/gmock.h>

#include <sstream>

#include "app/lib/AutoplayConsole.h"

namespace {

// A console on string streams with a wall clock the test moves.
struct Fixture {
  explicit Fixture(bool terminal) : console(screen, terminal, log, [this] { return now; }) {}
  void Progress(int order, int done, double gameTime = 10) {
    console.Progress({order, 3, "Scout", done, 20, gameTime});
  }
  std::ostringstream screen, log;
  double now = 100;
  app::AutoplayConsole console;
};

TEST(AutoplayConsoleTest, LogFileGetsEveryLineConsoleOnlyTheReport) {
  Fixture f(false);
  // The run writes lines in pieces; each arrives whole.
  f.console.lines() << "[f=12 t=0.200] INFO is paint"
                    << "False\n";
  f.console.lines() << "BOT note: cannot do: look Computer\n";
  f.console.lines() << "[f=13 t=0.217] WARN slow frame\n"
                    << "BOT no mail came\n";
  f.console.lines() << "[f=14 t=0.233] ERROR Designer data refused: bad\n";
  f.console.lines() << "EXPECT FAILED line 1: cannot bring Scout Hull under the view ray\n";
  f.console.lines() << "AUTOPLAY orders delivered: 1, cash 2500 -> 2880\n";
  f.console.Finish();
  EXPECT_EQ(f.log.str(),
            "[f=12 t=0.200] INFO is paintFalse\n"
            "BOT note: cannot do: look Computer\n"
            "[f=13 t=0.217] WARN slow frame\n"
            "BOT no mail came\n"
            "[f=14 t=0.233] ERROR Designer data refused: bad\n"
            "EXPECT FAILED line 1: cannot bring Scout Hull under the view ray\n"
            "AUTOPLAY orders delivered: 1, cash 2500 -> 2880\n");
  EXPECT_EQ(f.screen.str(),
            "BOT no mail came\n"
            "[f=14 t=0.233] ERROR Designer data refused: bad\n"
            "AUTOPLAY orders delivered: 1, cash 2500 -> 2880\n");
}

TEST(AutoplayConsoleTest, ProgressNamesOrderTankTasksGameTimeAndSpeed) {
  EXPECT_EQ(app::AutoplayConsole::ProgressText({2, 5, "Scout", 7, 20, 120.0}, 10.0),
            "order 2 of 5, Scout, tasks 7 of 20 done, game time 120.0 s, speed 12.0x");
  EXPECT_EQ(app::AutoplayConsole::ProgressText({1, 1, "", 0, 0, 3.0}, 2.0),
            "order 1 of 1, no tank in the workshop, game time 3.0 s, speed 1.5x");
  EXPECT_EQ(app::AutoplayConsole::ProgressText({0, 0, "", 0, 0, 1.0}, 0.5),
            "starting, game time 1.0 s, speed 2.0x");
}

TEST(AutoplayConsoleTest, PlainOutputGetsALineWhenWorkMovesAndNotTooOften) {
  Fixture f(false);
  f.Progress(1, 0);  // the first report: shown
  f.now += 1;
  f.Progress(1, 2);  // moved, but a second later: held back
  f.now += 10;
  f.Progress(1, 2);  // moved since the last line shown, long after it: shown
  f.Progress(1, 3);  // moved again at once: held back
  f.now += 30;
  f.Progress(1, 2, 40);  // nothing moved since the last line shown: no line, however long
  f.now += 0.5;
  f.Progress(2, 0, 41);  // a new order: shown at once
  EXPECT_EQ(f.screen.str(),
            "order 1 of 3, Scout, tasks 0 of 20 done, game time 10.0 s, speed 0.0x\n"
            "order 1 of 3, Scout, tasks 2 of 20 done, game time 10.0 s, speed 0.9x\n"
            "order 2 of 3, Scout, tasks 0 of 20 done, game time 41.0 s, speed 1.0x\n");
  EXPECT_EQ(f.log.str(), "");
}

TEST(AutoplayConsoleTest, TerminalRewritesOneLineAndKeepsReportLinesAboveIt) {
  Fixture f(true);
  const std::string erase = "\r\033[K";
  f.Progress(1, 0);
  f.now += 0.05;
  f.Progress(1, 1);  // too soon after the last redraw
  f.now += 0.2;
  f.Progress(1, 1, 20);  // the clock ran: redrawn although no task moved
  f.console.lines() << "[f=1 t=0.0] INFO noise\n";
  f.console.lines() << "AUTOPLAY order 1: Scout paid 1500\n";
  f.console.Finish();
  const std::string first = "order 1 of 3, Scout, tasks 0 of 20 done, game time 10.0 s, speed 0.0x";
  const std::string second =
      "order 1 of 3, Scout, tasks 1 of 20 done, game time 20.0 s, speed 80.0x";
  EXPECT_EQ(f.screen.str(), erase + first + erase + second + erase +
                                "AUTOPLAY order 1: Scout paid 1500\n" + erase + second + erase);
}

}  // namespace
