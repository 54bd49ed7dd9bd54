/*
 * Plays short scenario scripts from text to result and checks the exit status and the printed
 * output. `Play` ties the steps together: it parses the text, fills a fresh data folder, runs the
 * script on the tiny game or the real one, and returns an `Outcome`. The tests of pressing and of
 * script errors use the tiny game, whose single scene has just two buttons, while the SDK test
 * needs the real one. The parser is also tested alone, for quoting, comments and line numbers.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/lib/ScenarioRunner.h"
#include "app/lib/ScenarioScript.h"
#include "content/HandlerBinding.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "support/TempDir.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// One scene: a button wired to "OnPressHello" that logs, and a hidden one wired to "OnPressHidden".
bool TinyGame(engine::Engine& e, std::string&) {
  // The builder has to be registered before `LoadScene(0)` asks for the scene.
  e.RegisterScene(0, "Tiny", [](engine::Engine& en) {
    auto* canvasObject = en.CreateGameObject("Canvas");
    canvasObject->AddComponent<engine::Canvas>();
    canvasObject->AddComponent<engine::RectTransform>()->Stretch();
    auto button = [&](const char* name, const char* handler, bool active) {
      auto* o = en.CreateGameObject(name, &canvasObject->transform());
      o->AddComponent<engine::RectTransform>()->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                                                    {active ? 0.0f : 300.0f, 0}, {200, 80});
      auto* img = o->AddComponent<engine::Image>();
      auto* b = o->AddComponent<engine::Button>();
      b->targetGraphic = img;
      o->AddComponent<content::HandlerBinding>(handler);
      // The log line comes from the click listener, so finding it shows that the press reached the
      // button. `handler` is captured by value because the listener outlives this call; the
      // pointer stays good since both names are string literals.
      b->onClick.AddListener([&en, handler] { en.log().Info(std::string("clicked ") + handler); });
      o->SetActive(active);
    };
    button("Hello", "OnPressHello", true);
    // Wired just like the first button, so a refused press can only be due to its being inactive.
    button("Hidden", "OnPressHidden", false);
  });
  e.LoadScene(0);
  return true;
}

// `status` is what the runner returned: 0 when the expectations held, 1 when one failed, 2 when
// the script could not be run.
struct Outcome {
  int status;
  std::string output;
};

// Plays `text` on a fresh data folder holding `files` (name, content): on the tiny game, or on
// the real one (set up from the runner's own options) when `realGame` is set.
Outcome Play(const std::string& text,
             const std::vector<std::pair<std::string, std::string>>& files = {},
             bool realGame = false) {
  std::string error;
  auto script = app::ScenarioScript::Parse(text, error);
  EXPECT_TRUE(script) << error;
  app::CommandLine cl;
  cl.dataDir = testsupport::MakeTempDir("tw-scn");
  // The files must be in place before the runner is made, so that the engine finds them when it
  // starts.
  for (const auto& [name, content] : files)
    std::ofstream(std::filesystem::path(cl.dataDir) / name, std::ios::binary) << content;
  std::ostringstream out;
  int status = 0;
  {
    // The inner scope destroys the runner before its data folder is removed and before `out` is
    // read.
    auto runner = realGame ? std::make_unique<app::ScenarioRunner>(cl, out)
                           : std::make_unique<app::ScenarioRunner>(cl, TinyGame, out);
    status = runner->Run(*script);
  }
  std::filesystem::remove_all(cl.dataDir);
  return {status, out.str()};
}

}  // namespace

TEST(ScenarioScript, WordsQuotesAndComments) {
  std::string error;
  auto s = app::ScenarioScript::Parse(
      "# heading\n\npress OnPressPlay\r\nexpect-log \"Task completed for part: \\\"A\\\"\"  # "
      "tail\n"
      "expect instruction \"\"\n",
      error);
  ASSERT_TRUE(s) << error;
  ASSERT_EQ(s->commands().size(), 3u);
  EXPECT_EQ(s->commands()[0].line, 3);
  EXPECT_EQ(s->commands()[0].args, std::vector<std::string>{"OnPressPlay"});
  EXPECT_EQ(s->commands()[1].args[0], "Task completed for part: \"A\"");
  EXPECT_EQ(s->commands()[2].args, (std::vector<std::string>{"instruction", ""}));
  EXPECT_FALSE(app::ScenarioScript::Parse("expect-log \"open\n", error));
  EXPECT_THAT(error, HasSubstr("line 1"));
}

TEST(ScenarioRunner, PressGoesThroughTheUiAndExpectationsReport) {
  // The last expectation passes although a click was logged, because the line already matched by
  // `expect-log` is not counted again.
  Outcome r = Play(
      "pref Tutorial 1\n"
      "press OnPressHello\n"
      "expect-log \"clicked OnPressHello\"\n"
      "expect pref Tutorial 1\n"
      "expect scene 0\n"
      "expect-no-log \"clicked\"\n");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_THAT(r.output, HasSubstr("INFO clicked OnPressHello"));

  // A failed expectation does not end the run: all three lines are reported, and the status is
  // still 1. Pressing a button that exists but is inactive counts as such a failure, whereas a
  // handler that no button has is a script error.
  r = Play("press OnPressHidden\nexpect scene 1\nexpect-log \"never\"\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.output, HasSubstr("EXPECT FAILED line 1: no active, interactable button"));
  EXPECT_THAT(r.output, HasSubstr("EXPECT FAILED line 2: scene is 0, expected 1"));
  EXPECT_THAT(r.output, HasSubstr("EXPECT FAILED line 3"));
}

TEST(ScenarioRunner, ScriptsThatCannotRunExitWithTwo) {
  // One script for each kind of error: an unknown command, an unknown handler, a count that is no
  // number, an unknown subject, and a path that leads out of the folder.
  for (const char* text : {"fly away\n", "press OnPressNothing\n", "frames many\n",
                           "expect nonsense 3\n", "delete-file ../settings.json\n"}) {
    Outcome r = Play(text);
    EXPECT_EQ(r.status, 2) << text << r.output;
    EXPECT_THAT(r.output, HasSubstr("SCRIPT ERROR line 1")) << text;
  }
}

TEST(ScenarioRunner, RestartKeepsFilesAndSettings) {
  // The setting is read back after the restart, so it has to outlast the run that set it.
  Outcome r = Play(
      "pref Music 0\nframes 2\nrestart\nexpect pref Music 0\nexpect file settings.json exists\n");
  EXPECT_EQ(r.status, 0) << r.output;
}

// The lines the engine writes while it starts (reading the stored settings) are printed and can
// be expected, as a plain headless run shows them.
TEST(ScenarioRunner, PrintsAndCapturesTheLinesOfTheEnginesStart) {
  // The stored text is well-formed JSON yet is reported as damaged. The script has no `start`
  // command, so the expectation also shows that the engine is started without one.
  Outcome r =
      Play("expect-log \"settings.json is damaged\"\n", {{"settings.json", "{\"format\": 5}"}});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_THAT(r.output, HasSubstr("[f=0 t=0.000] WARN Save file "));
  // The warning has to be the very first line, so output from the start is not held back behind
  // later lines.
  const std::string firstLine = r.output.substr(0, r.output.find('\n'));
  EXPECT_THAT(firstLine, HasSubstr("settings.json is damaged")) << r.output;
}

// `setting sdkScript` before the start is the script the game's SDK simulators follow.
TEST(ScenarioRunner, SdkScriptSettingTakesEffectAtTheStart) {
  Outcome r =
      Play("setting sdkScript " + std::string(TW_TEST_DATA_DIR) +
               "/sdk/attribution-rejected.json\nstart\nframes 5\n"
               "expect-log \"Attribution SDK simulator: session rejected by the service\"\n",
           {}, true);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_THAT(r.output, Not(HasSubstr("session delivered")));

  // A script file that cannot be used stops the game's setup, and the run ends with status 2, like
  // a script error.
  r = Play("setting sdkScript no-such-sdk-script.json\nstart\n", {}, true);
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_THAT(r.output, HasSubstr("the SDK script no-such-sdk-script.json cannot be used"));
}
