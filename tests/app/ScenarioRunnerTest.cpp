#include <gmock/gmock.h>

#include <filesystem>
#include <sstream>

#include "app/lib/ScenarioRunner.h"
#include "app/lib/ScenarioScript.h"
#include "content/HandlerBinding.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using ::testing::HasSubstr;

namespace {

std::string TempDir() {
  std::string t = (std::filesystem::temp_directory_path() / "tw-scn-XXXXXX").string();
  return ::mkdtemp(t.data()) ? t : t;
}

// One scene: a button wired to "OnPressHello" that logs, and a hidden one wired to "OnPressHidden".
bool TinyGame(engine::Engine& e, std::string&) {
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
      b->onClick.AddListener([&en, handler] { en.log().Info(std::string("clicked ") + handler); });
      o->SetActive(active);
    };
    button("Hello", "OnPressHello", true);
    button("Hidden", "OnPressHidden", false);
  });
  e.LoadScene(0);
  return true;
}

struct Outcome {
  int status;
  std::string output;
};

Outcome Play(const std::string& text) {
  std::string error;
  auto script = app::ScenarioScript::Parse(text, error);
  EXPECT_TRUE(script) << error;
  app::CommandLine cl;
  cl.dataDir = TempDir();
  std::ostringstream out;
  int status = 0;
  {
    app::ScenarioRunner runner(cl, TinyGame, out);
    status = runner.Run(*script);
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
  Outcome r = Play(
      "pref Tutorial 1\n"
      "press OnPressHello\n"
      "expect-log \"clicked OnPressHello\"\n"
      "expect pref Tutorial 1\n"
      "expect scene 0\n"
      "expect-no-log \"clicked\"\n");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_THAT(r.output, HasSubstr("INFO clicked OnPressHello"));

  r = Play("press OnPressHidden\nexpect scene 1\nexpect-log \"never\"\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.output, HasSubstr("EXPECT FAILED line 1: no active, interactable button"));
  EXPECT_THAT(r.output, HasSubstr("EXPECT FAILED line 2: scene is 0, expected 1"));
  EXPECT_THAT(r.output, HasSubstr("EXPECT FAILED line 3"));
}

TEST(ScenarioRunner, ScriptsThatCannotRunExitWithTwo) {
  for (const char* text : {"fly away\n", "press OnPressNothing\n", "frames many\n",
                           "expect nonsense 3\n", "delete-file ../settings.json\n"}) {
    Outcome r = Play(text);
    EXPECT_EQ(r.status, 2) << text << r.output;
    EXPECT_THAT(r.output, HasSubstr("SCRIPT ERROR line 1")) << text;
  }
}

TEST(ScenarioRunner, RestartKeepsFilesAndSettings) {
  Outcome r = Play(
      "pref Music 0\nframes 2\nrestart\nexpect pref Music 0\nexpect file settings.json exists\n");
  EXPECT_EQ(r.status, 0) << r.output;
}
