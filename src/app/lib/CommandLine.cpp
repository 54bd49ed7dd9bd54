/*
 * Turns the program's argument strings into one CommandLine value and holds the help text. Parse
 * walks the list once from left to right: each option writes its field, and those that need a
 * value also consume the argument after them. The first bad argument ends the walk with `error`
 * set and no result, so a caller never gets a half-filled CommandLine. Several options share the
 * single `mode` field, so their order on the command line can matter.
 */
#include "app/lib/CommandLine.h"

#include <charconv>

namespace app {

namespace {

// Succeeds only when the whole text is one decimal number. from_chars skips no spaces and takes no
// plus sign, and it stops at the first character that doesn't fit: "12x" leaves `ptr` on the x, so
// the end check refuses it. Empty text and a number too large for T come back through `ec`.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

// `args` must not include the program's own name: element 0 is read as an option like the rest,
// and a name there would end as an unknown argument.
std::optional<CommandLine> CommandLine::Parse(const std::vector<std::string>& args,
                                              std::string& error) {
  CommandLine cl;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Fetches the value of the current option and moves `i` onto it, so the loop's own ++i then
    // steps past it. The next argument is taken as it stands, even one that starts with dashes.
    // The pointer refers into `args`; callers copy or parse the text at once. Null means the list
    // ended, with `error` already set.
    auto value = [&](const char* name) -> const std::string* {
      if (i + 1 >= args.size()) {
        error = std::string(name) + " needs a value";
        return nullptr;
      }
      return &args[++i];
    };
    if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad argument further along still fails the whole call,
      // and a later --version replaces the mode.
      cl.mode = Mode::Help;
    } else if (a == "--version") {
      cl.mode = Mode::Version;
    } else if (a == "--headless") {
      // Says where the game runs, not what it plays: an autoplay or a scenario named before it
      // stays what the run does.
      if (cl.mode == Mode::Window) cl.mode = Mode::Headless;
    } else if (a == "--autoplay") {
      // The same test stands in the --scenario branch, because each one sees only the mode set by
      // the arguments before it.
      if (cl.mode == Mode::Scenario) {
        error = "--autoplay and --scenario cannot run together";
        return std::nullopt;
      }
      cl.mode = Mode::Autoplay;
    } else if (a == "--as-player") {
      cl.asPlayer = true;
    } else if (a == "--quiet") {
      cl.quiet = true;
    } else if (a == "--verbose") {
      cl.verbose = true;
    } else if (a == "--scenario") {
      // The value is fetched before the conflict test, so a missing file name is the error
      // reported when both apply.
      auto* v = value("--scenario");
      if (!v) return std::nullopt;
      if (cl.mode == Mode::Autoplay) {
        error = "--autoplay and --scenario cannot run together";
        return std::nullopt;
      }
      cl.mode = Mode::Scenario;
      cl.scenarioFile = *v;
    } else if (a == "--screenshot") {
      auto* v = value("--screenshot");
      if (!v) return std::nullopt;
      cl.screenshotFile = *v;
    } else if (a == "--data-dir") {
      auto* v = value("--data-dir");
      if (!v) return std::nullopt;
      cl.dataDir = *v;
    } else if (a == "--assets") {
      auto* v = value("--assets");
      if (!v) return std::nullopt;
      cl.assetsDir = *v;
    } else if (a == "--sdk-script") {
      auto* v = value("--sdk-script");
      if (!v) return std::nullopt;
      cl.sdkScript = *v;
    } else if (a == "--seed") {
      auto* v = value("--seed");
      if (!v) return std::nullopt;
      // The seed is unsigned, and from_chars accepts no minus sign for such a type, so "-1" fails
      // here without a range test.
      if (!ParseNumber(*v, cl.seed)) {
        error = "--seed needs a non-negative integer, got '" + *v + "'";
        return std::nullopt;
      }
    } else if (a == "--frames") {
      auto* v = value("--frames");
      if (!v) return std::nullopt;
      // 0 is accepted, but -1 is not: it is the field's default for "no limit" and can only be had
      // by leaving the option out.
      if (!ParseNumber(*v, cl.frames) || cl.frames < 0) {
        error = "--frames needs a non-negative integer, got '" + *v + "'";
        return std::nullopt;
      }
    } else if (a == "--orders") {
      auto* v = value("--orders");
      if (!v) return std::nullopt;
      if (!ParseNumber(*v, cl.orders) || cl.orders < 1) {
        error = "--orders needs a positive integer, got '" + *v + "'";
        return std::nullopt;
      }
    } else if (a == "--bench-frames") {
      auto* v = value("--bench-frames");
      if (!v) return std::nullopt;
      // 0 is the field's value for "no bench", so the smallest count that can be asked for is 1.
      if (!ParseNumber(*v, cl.benchFrames) || cl.benchFrames < 1) {
        error = "--bench-frames needs a positive integer, got '" + *v + "'";
        return std::nullopt;
      }
    } else if (a == "--window-size") {
      auto* v = value("--window-size");
      if (!v) return std::nullopt;
      const auto x = v->find('x');
      long w = 0, h = 0;
      // "1280x720" splits at index 4 into 1280 and 720; in "1280x720x2" the second half is
      // "720x2", which ParseNumber refuses. The npos test has to come first: without an x, x + 1
      // wraps to 0 and both halves would be the whole text, so a plain "720" would pass as
      // 720x720.
      if (x == std::string::npos || !ParseNumber(v->substr(0, x), w) ||
          !ParseNumber(v->substr(x + 1), h) || w < 320 || h < 240 || w > 7680 || h > 4320) {
        error = "--window-size needs WIDTHxHEIGHT between 320x240 and 7680x4320, got '" + *v + "'";
        return std::nullopt;
      }
      // The limits above make both casts to int lossless, and the fields change only once both
      // halves have passed.
      cl.windowWidth = static_cast<int>(w);
      cl.windowHeight = static_cast<int>(h);
    } else {
      error = "unknown argument '" + a + "'";
      return std::nullopt;
    }
  }
  return cl;
}

// The defaults quoted in this text are typed by hand, so a changed initialiser in CommandLine,
// such as 1280x720 or the order count of 1, has to be repeated here.
std::string CommandLine::Usage() {
  return "Usage: tankworks [options]\n"
         "  (no options)        open the window with the main menu\n"
         "  --headless          run without a window (with --frames N)\n"
         "  --autoplay          a bot plays the first order to delivery, showing one progress\n"
         "                      line and a summary; the whole log goes to a file in the data\n"
         "                      folder (its path is printed)\n"
         "  --orders N          autoplay: play N orders back to back on one save, going home\n"
         "                      to the menu or restarting between some (default 1)\n"
         "  --as-player         with --autoplay, or in the window: the bot plays through a\n"
         "                      person's keys and mouse only, deciding from what it sees\n"
         "  --scenario FILE     drive the game from a script of player actions\n"
         "  --screenshot FILE   window: save a PNG after --frames N frames (default 30), drawn\n"
         "                      after the --scenario when one is given, and exit\n"
         "  --data-dir DIR      where saves and settings live (default: XDG data home)\n"
         "  --assets DIR        designer data to play (default: share/tankworks beside the\n"
         "                      program, the build's assets folder, then the XDG data folders)\n"
         "  --seed N            seed of the one random generator (runs replay exactly)\n"
         "  --sdk-script FILE   script for the ad, consent and attribution simulators\n"
         "  --frames N          headless: number of frames to run; window: frames before the shot\n"
         "  --window-size WxH   window: its size in pixels (default 1280x720)\n"
         "  --bench-frames N    window: time N frames (after --scenario) and print the median\n"
         "                      and 95th-percentile frame time and the engine step's CPU time\n"
         "  --quiet             only warnings and errors on stderr (autoplay: no progress line)\n"
         "  --verbose           autoplay: the whole log on the console\n"
         "  --version, --help\n";
}

}  // namespace app
