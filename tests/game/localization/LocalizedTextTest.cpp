/*
 * Puts labels with LocalizeText, LocalizeNames and the Arabic fixers into an engine and checks the
 * text they end up showing. A label's authored text serves as its key: the manager looks it up in
 * the selected column, and a fixer on the same object shapes the result before it is written.
 * Labels register with the manager and are rewritten by each refresh, so a test selects a column,
 * waits for the refresh and then reads the label. Expected Arabic comes from calling ArabicFixer
 * directly on the table's text with the same flags.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/ui/Text.h"
#include "engine/ui/TextMesh.h"
#include "game/localization/ArabicFix.h"
#include "game/localization/FixArabic3DText.h"
#include "game/localization/FixArabicLegacyText.h"
#include "game/localization/FixArabicTextMeshPro.h"
#include "game/localization/LocalizationFixture.h"
#include "game/localization/LocalizeNames.h"
#include "game/localization/LocalizeText.h"
#include "platform/text/ArabicFixer.h"
#include "platform/text/Utf8.h"
#include "support/LocalHttpServer.h"

using game::ArabicFix;
using game::FixArabic3DText;
using game::FixArabicLegacyText;
using game::FixArabicTextMeshPro;
using game::LocalizationManager;
using game::LocalizeNames;
using game::LocalizeText;

namespace {

using loctest::kArabicNewMail;
using platform::ArabicFixer;

// "Deliver the tank" with a shadda and a fatha, then the digits 42: Arabic with diacritics and
// digits, so both flags of the fixers show.
const std::string kArabicWithMarks = "سلّمَ الدبابة 42";
// The same text on two lines.
const std::string kTwoLines = kArabicWithMarks + "\n" + kArabicNewMail;

// The "Deliver" cells all contain 42, so a change of digits can be seen in any language. The last
// row stops after English and leaves the Arabic and French cells missing.
const std::string kTable =
    "Key\tEnglish\tArabic -1\tFrançais\n"
    "new mail received\tNew mail received\t" +
    kArabicNewMail +
    "\tNouveau courrier reçu\n"
    "Deliver\tDeliver the tank 42\t" +
    kArabicWithMarks + "\tLivrer le char 42\n" + "Short\tShort row";

// Looking for the four alone is enough, since the digits in these texts are always 42.
bool HasEasternDigit(const std::string& text) {
  return text.find("\xD9\xA4") != std::string::npos;  // U+0664, Eastern Arabic four
}
bool HasShadda(const std::string& text) {
  // U+0651, or its isolated and medial presentation forms
  return text.find("\xD9\x91") != std::string::npos ||
         text.find("\xEF\xB9\xBC") != std::string::npos ||
         text.find("\xEF\xB9\xBD") != std::string::npos;
}

class LocalizedTextTest : public loctest::LocalizationTest {
 protected:
  // Each test starts with the table loaded and English selected, so shaping is off until a test
  // selects Arabic.
  void SetUp() override {
    manager_ = MakeManager(TableFile(kTable));
    ASSERT_TRUE(RunUntilSettled(manager_));
    Select(1);
  }

  // Labels change only when the refresh reaches them, so this waits for its end. It also leaves
  // the manager free to accept the next selection.
  void Select(int column) {
    manager_->OnUpdateLocalization(column, false);
    ASSERT_TRUE(RunUntilSettled(manager_));
  }

  // A label object with its authored text and the components `add` puts on it.
  template <class Label = engine::Text>
  engine::GameObject* MakeLabel(const std::string& authored,
                                const std::function<void(engine::GameObject&)>& add = {}) {
    // Awake is held back until the object is complete, so the components find the authored text
    // and any flags that `add` sets.
    engine::Engine::DeferAwakeScope scope(engine_);
    engine::GameObject* object = engine_.CreateGameObject("Label " + authored);
    object->AddComponent<Label>()->text = authored;
    if (add) add(*object);
    return object;
  }

  // Reads through the common base class, so the same helper serves Text and TextMeshPro.
  static std::string Shown(engine::GameObject* object) {
    return object->GetComponent<engine::TextLabel>()->text;
  }

  LocalizationManager* manager_ = nullptr;
};

TEST_F(LocalizedTextTest, AuthoredKeysFollowTheLanguage) {
  engine::GameObject* label =
      MakeLabel("new mail received", [](engine::GameObject& o) { o.AddComponent<LocalizeText>(); });
  // The label takes its translated text in its first frame, without waiting for a refresh.
  engine_.Step(1.0 / 60.0);
  EXPECT_EQ(Shown(label), "New mail received");

  Select(3);
  EXPECT_EQ(Shown(label), "Nouveau courrier reçu");
  Select(2);
  EXPECT_EQ(Shown(label), kArabicNewMail);  // no fixer: written as the table has it
  Select(0);
  EXPECT_EQ(Shown(label), "new mail received");
}

TEST_F(LocalizedTextTest, TextsWithoutARowKeepTheirKeyAndUntranslatedOnesReadEnglish) {
  engine::GameObject* missing =
      MakeLabel("Not in the table", [](engine::GameObject& o) { o.AddComponent<LocalizeText>(); });
  // Written in capitals while the table says "Short", so the English text also shows that the
  // key's case doesn't matter.
  engine::GameObject* shortRow =
      MakeLabel("SHORT", [](engine::GameObject& o) { o.AddComponent<LocalizeText>(); });
  engine_.Step(1.0 / 60.0);
  for (int column : {1, 2, 3, 0}) {
    Select(column);
    EXPECT_EQ(Shown(missing), "Not in the table") << column;
  }
  Select(1);
  EXPECT_EQ(Shown(shortRow), "Short row");
  Select(3);  // the row has no French text: its English text stands in, not the key
  EXPECT_EQ(Shown(shortRow), "Short row");
}

TEST_F(LocalizedTextTest, UpdateTextBeforeTheFirstRunShowsAtOnceAndBecomesTheKey) {
  engine::GameObject* label = [&] {
    engine::Engine::DeferAwakeScope scope(engine_);
    engine::GameObject* object = engine_.CreateGameObject("Tip");
    object->AddComponent<engine::Text>()->text = "Deliver";
    // Called while Awake is still held back. The new text is shown at once and replaces the
    // authored "Deliver" as the key, so the first frame must not bring the old text back.
    object->AddComponent<LocalizeText>()->UpdateText("new mail received");
    return object;
  }();
  EXPECT_EQ(Shown(label), "New mail received");
  engine_.Step(1.0 / 60.0);
  EXPECT_EQ(Shown(label), "New mail received");
  EXPECT_EQ(label->GetComponent<LocalizeText>()->textToDisplay, "new mail received");
  Select(3);
  EXPECT_EQ(Shown(label), "Nouveau courrier reçu");
}

TEST_F(LocalizedTextTest, UpdateTextShowsAMessageAndKeepsItAcrossRefreshes) {
  engine::GameObject* label =
      MakeLabel("", [](engine::GameObject& o) { o.AddComponent<LocalizeText>(); });
  engine_.Step(1.0 / 60.0);
  auto* localize = label->GetComponent<LocalizeText>();
  localize->UpdateText("NEW MAIL RECEIVED");
  EXPECT_EQ(Shown(label), "New mail received");
  // The table has neither this text nor a row with a placeholder for it, so it stays as written
  // and later refreshes keep it.
  localize->UpdateText("Task completed for part: Turret");
  EXPECT_EQ(Shown(label), "Task completed for part: Turret");
  Select(2);
  EXPECT_EQ(Shown(label), "Task completed for part: Turret");
}

// The two label fixers behave alike, each on its own kind of label.
template <class Fixer, class Label>
struct FixerKind {
  using FixerType = Fixer;
  using LabelType = Label;
};

template <class Kind>
class LabelFixerTest : public LocalizedTextTest {
 protected:
  using Fixer = typename Kind::FixerType;
  using Label = typename Kind::LabelType;

  // Sets the flags before the fixer wakes. By default it shapes only for right-to-left languages,
  // keeps the diacritics and converts the digits.
  engine::GameObject* MakeFixedLabel(const std::string& authored, bool ignoreLanguage = false,
                                     bool showTashkeel = true, bool useHinduNumbers = true) {
    return this->template MakeLabel<Label>(authored, [=](engine::GameObject& o) {
      auto* fixer = o.AddComponent<Fixer>();
      fixer->ignoreSelectedLanguage = ignoreLanguage;
      fixer->showTashkeel = showTashkeel;
      fixer->useHinduNumbers = useHinduNumbers;
      o.AddComponent<LocalizeText>();
    });
  }
};

using FixerKinds = testing::Types<FixerKind<FixArabicLegacyText, engine::Text>,
                                  FixerKind<FixArabicTextMeshPro, engine::TextMeshPro>>;
// Runs every TYPED_TEST below once per pair of fixer and label. The fixture is a template
// parameter there, so its members have to be reached through `this->`.
TYPED_TEST_SUITE(LabelFixerTest, FixerKinds);

TYPED_TEST(LabelFixerTest, ShapesOnlyWhileARightToLeftLanguageIsSelected) {
  engine::GameObject* label = this->MakeFixedLabel("Deliver");
  this->engine_.Step(1.0 / 60.0);
  EXPECT_EQ(this->Shown(label), "Deliver the tank 42");  // no Arabic, and digits stay Western

  this->Select(2);
  const std::string shaped = this->Shown(label);
  // The label must equal a single shaping of the raw table cell. Shaping text that was already
  // shaped would give a different order of letters.
  EXPECT_EQ(shaped, ArabicFixer::Fix(kArabicWithMarks, true, true));
  EXPECT_NE(shaped, kArabicWithMarks);
  EXPECT_TRUE(HasEasternDigit(shaped));
  EXPECT_TRUE(platform::Utf8::IsValid(shaped));

  // Leaving Arabic writes the new cell unshaped, so nothing of the earlier shaping remains on the
  // label.
  this->Select(3);
  EXPECT_EQ(this->Shown(label), "Livrer le char 42");
}

TYPED_TEST(LabelFixerTest, IgnoringTheLanguageShapesWhateverIsSelected) {
  engine::GameObject* label = this->MakeFixedLabel("Deliver", true);
  this->engine_.Step(1.0 / 60.0);
  // English is selected and has no Arabic letters, but its digits are still converted, which shows
  // that the fixer ran.
  EXPECT_EQ(this->Shown(label), ArabicFixer::Fix("Deliver the tank 42", true, true));
  EXPECT_TRUE(HasEasternDigit(this->Shown(label)));
  this->Select(0);
  EXPECT_EQ(this->Shown(label), "Deliver");  // no Arabic letters, no digits: nothing to change
}

TYPED_TEST(LabelFixerTest, TheFlagsDecideDiacriticsAndDigits) {
  // Two labels with the same key and opposite flags go through the same refresh, so any difference
  // between them comes from the flags alone.
  engine::GameObject* plain = this->MakeFixedLabel("Deliver", false, false, false);
  engine::GameObject* full = this->MakeFixedLabel("Deliver", false, true, true);
  this->engine_.Step(1.0 / 60.0);
  this->Select(2);
  EXPECT_FALSE(HasShadda(this->Shown(plain)));
  EXPECT_FALSE(HasEasternDigit(this->Shown(plain)));
  EXPECT_NE(this->Shown(plain).find("42"), std::string::npos);
  EXPECT_EQ(this->Shown(plain), ArabicFixer::Fix(kArabicWithMarks, false, false));
  EXPECT_TRUE(HasEasternDigit(this->Shown(full)));
  EXPECT_NE(this->Shown(full), this->Shown(plain));
}

TYPED_TEST(LabelFixerTest, EachLineIsShapedOnItsOwn) {
  // The two lines have no row, so the authored text itself is shown and shaped. Shaping reverses
  // the order for display, so doing it across the line break would swap the lines.
  engine::GameObject* label = this->MakeFixedLabel(kTwoLines);
  this->engine_.Step(1.0 / 60.0);
  this->Select(2);
  EXPECT_EQ(this->Shown(label), ArabicFixer::Fix(kArabicWithMarks, true, true) + "\n" +
                                    ArabicFixer::Fix(kArabicNewMail, true, true));
}

TYPED_TEST(LabelFixerTest, FixTextInPlaceShapesTheCurrentTextOnlyWhenShapingApplies) {
  // There is no LocalizeText on this label, so selecting a language doesn't rewrite it. Only the
  // explicit calls to FixText can change the text.
  engine::GameObject* label = this->template MakeLabel<typename TestFixture::Label>(
      kArabicNewMail, [](engine::GameObject& o) { o.AddComponent<typename TestFixture::Fixer>(); });
  auto* fixer = label->GetComponent<typename TestFixture::Fixer>();
  fixer->FixText();
  EXPECT_EQ(this->Shown(label), kArabicNewMail);
  this->Select(2);
  fixer->FixText();
  EXPECT_EQ(this->Shown(label), ArabicFixer::Fix(kArabicNewMail, true, true));
}

TEST_F(LocalizedTextTest, AFixerWithoutItsKindOfLabelWritesNothing) {
  // The legacy fixer writes to a Text label, but this object has a TextMeshPro. The call is logged
  // under the object's name and leaves the text alone.
  engine::GameObject* label = MakeLabel<engine::TextMeshPro>(
      "Deliver", [](engine::GameObject& o) { o.AddComponent<FixArabicLegacyText>(); });
  label->GetComponent<FixArabicLegacyText>()->FixText("new text");
  EXPECT_EQ(Shown(label), "Deliver");
  EXPECT_TRUE(
      engine_.log().Contains("FixArabicLegacyText on Label Deliver has no text label to write"));
}

TEST_F(LocalizedTextTest, ABareArabicFixLeavesTheLabelAsItWas) {
  // French has a text for this key, yet the authored one stays: LocalizeText leaves the writing to
  // the fixer, and the bare ArabicFix writes nothing.
  engine::GameObject* label = MakeLabel("new mail received", [](engine::GameObject& o) {
    o.AddComponent<ArabicFix>();
    o.AddComponent<LocalizeText>();
  });
  engine_.Step(1.0 / 60.0);
  Select(3);
  EXPECT_EQ(Shown(label), "new mail received");
}

TEST_F(LocalizedTextTest, ThreeDTextIsShapedOnceWhateverTheLanguage) {
  engine::GameObject* sign = [&] {
    engine::Engine::DeferAwakeScope scope(engine_);
    engine::GameObject* object = engine_.CreateGameObject("Workshop sign");
    object->AddComponent<engine::TextMesh>()->text = kTwoLines;
    auto* fix = object->AddComponent<FixArabic3DText>();
    fix->useHinduNumbers = false;
    return object;
  }();
  // English is selected here, so this shaping does not depend on the language.
  engine_.Step(1.0 / 60.0);
  const std::string shaped = sign->GetComponent<engine::TextMesh>()->text;
  EXPECT_EQ(shaped, ArabicFixer::Fix(kArabicWithMarks, true, false) + "\n" +
                        ArabicFixer::Fix(kArabicNewMail, true, false));
  EXPECT_FALSE(HasEasternDigit(shaped));
  EXPECT_TRUE(engine_.log().Contains(shaped));
  // A refresh must not shape the sign again, as its text is already in display order.
  Select(2);
  EXPECT_EQ(sign->GetComponent<engine::TextMesh>()->text, shaped);
}

TEST_F(LocalizedTextTest, DestroyedLabelsLeaveTheRefreshAndTheRestAreStillRefreshed) {
  std::vector<engine::GameObject*> labels;
  // One callback per label, which makes more than two batches of 20 and so a third one for the
  // labels destroyed on the way.
  for (int i = 0; i < 45; ++i) {
    labels.push_back(MakeLabel("new mail received",
                               [](engine::GameObject& o) { o.AddComponent<LocalizeText>(); }));
  }
  engine_.Step(1.0 / 60.0);
  EXPECT_EQ(manager_->textUpdateCallbacks.size(), 45u);

  // The label takes its callback with it when it is destroyed, leaving 44. Otherwise a later
  // refresh would call into an object that is gone.
  engine_.Destroy(labels[0]);
  engine_.Step(1.0 / 60.0);
  EXPECT_EQ(manager_->textUpdateCallbacks.size(), 44u);

  // Destroyed while the refresh is under way: gone at the end of the frame of its second batch,
  // before the third batch reaches them.
  manager_->OnUpdateLocalization(3, false);
  ASSERT_TRUE(manager_->IsUpdatingTexts());
  // With label 0 gone, labels 42 and 43 stand at positions 41 and 42 counted from zero, which puts
  // them in the third batch. 44 callbacks less these two leave 42.
  engine_.Destroy(labels[42]);
  engine_.Destroy(labels[43]);
  ASSERT_TRUE(RunUntilSettled(manager_));
  EXPECT_EQ(manager_->textUpdateCallbacks.size(), 42u);
  for (int i = 1; i < 45; ++i) {
    if (i == 42 || i == 43) continue;
    EXPECT_EQ(Shown(labels[i]), "Nouveau courrier reçu") << i;
  }
}

// A row of names (a mail's sender and subject) shows each name in the current language, joined,
// shaped as one line while Arabic is selected, on every refresh until the label is destroyed.
TEST_F(LocalizedTextTest, NamesAreJoinedInTheCurrentLanguageAndFollowEveryRefresh) {
  engine::GameObject* object = MakeLabel("", [](engine::GameObject& o) {
    // The names are looked up one by one and joined with " - ", and the fixer then gets the whole
    // line. Shaping each name separately would leave the names in the wrong order for
    // right-to-left reading.
    o.AddComponent<FixArabicLegacyText>();
    o.AddComponent<LocalizeNames>()->names = {"new mail received", "Not in the table"};
  });
  auto* label = object->GetComponent<engine::Text>();
  engine_.Run(1);
  EXPECT_EQ(label->text, "New mail received - Not in the table");
  Select(3);
  EXPECT_EQ(label->text, "Nouveau courrier reçu - Not in the table");
  Select(2);
  EXPECT_EQ(label->text, ArabicFixer::Fix(kArabicNewMail + " - Not in the table", true, true));
  EXPECT_EQ(engine_.log().Count("The language table has no row for the name \"Not in the table\"; "
                                "it reads as the designer data writes it"),
            1)
      << "one warning, however often the names are shown";

  // Counted before the label is destroyed, so the drop by exactly one shows that it removed its
  // own callback.
  const std::size_t registered = manager_->textUpdateCallbacks.size();
  engine_.Destroy(object);
  engine_.Run(1);
  EXPECT_EQ(manager_->textUpdateCallbacks.size(), registered - 1);
}

TEST_F(LocalizedTextTest, WithoutAManagerLabelsShowTheirOwnText) {
  // SetUp has already made a manager, so it is removed first, and the step completes the removal
  // before the label wakes.
  engine_.Destroy(&manager_->gameObject());
  engine_.Step(1.0 / 60.0);
  engine::GameObject* label = MakeLabel("Deliver", [](engine::GameObject& o) {
    o.AddComponent<FixArabicLegacyText>();
    o.AddComponent<LocalizeText>();
  });
  engine_.Step(1.0 / 60.0);
  EXPECT_EQ(Shown(label), "Deliver");
  EXPECT_TRUE(engine_.log().ContainsSubstring("no localization manager"));
}

// Labels that run before the table has arrived.
class EarlyLabelTest : public loctest::LocalizationTest {};

TEST_F(EarlyLabelTest, ShowTheirKeyAndFollowTheTableWhenItArrives) {
  testsupport::LocalHttpServer server(
      {testsupport::ScriptedResponse::Delayed(std::chrono::milliseconds(200), kTable)});
  // Stored before the manager is made, so French is already chosen when the table arrives and no
  // selection is needed in the test.
  engine_.settings().SetInt("Language", 3);
  LocalizationManager* manager = MakeManager(server.Url("/table"));
  engine::GameObject* label = [&] {
    engine::Engine::DeferAwakeScope scope(engine_);
    engine::GameObject* object = engine_.CreateGameObject("Label");
    object->AddComponent<engine::Text>()->text = "new mail received";
    object->AddComponent<LocalizeText>();
    return object;
  }();
  // The label runs its first frame while the fetch is open. It finds no text and shows its key,
  // but it is registered by then, so the arrival of the table rewrites it.
  engine_.Step(1.0 / 60.0);
  ASSERT_EQ(manager->GetDataStatus(), LocalizationManager::LocalizationDataStatus::fetching);
  EXPECT_EQ(label->GetComponent<engine::Text>()->text, "new mail received");

  ASSERT_TRUE(RunUntilSettled(manager));
  EXPECT_EQ(label->GetComponent<engine::Text>()->text, "Nouveau courrier reçu");
}

}  // namespace
