// The work on a mask kept across runs (PaintableTexture::SaveWork / RestoreWork) and the run
// form it is stored in.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "platform/painting/MaskBudget.h"
#include "platform/painting/PaintableTexture.h"
#include "platform/painting/RunLength.h"

namespace platform::painting {
namespace {

// Copies the texels into a vector of its own, so a snapshot taken before a call can still be
// compared once the mask has changed.
std::vector<std::uint8_t> Pixels(const PaintableTexture& t) {
  return {t.rgba().begin(), t.rgba().end()};
}

TEST(RunLengthTest, RunsAndStretchesComeBackAsTheyWere) {
  // The unit is the number of bytes that repeat together: single bytes, or four at a time as in an
  // RGBA texel. Runs are counted in units, so the same 945 units make 945 bytes in the first round
  // and 3780 in the second.
  for (std::size_t unit : {std::size_t{1}, std::size_t{4}}) {
    std::vector<std::uint8_t> data;
    // A long run, a stretch of different units, runs of two and three, a run at the end.
    data.insert(data.end(), 700 * unit, 9);
    // Neighbours differ by 7 even where the value wraps past 255 (i = 37 gives 259, stored as 3),
    // so no two units in a row can be taken for a run.
    for (int i = 0; i < 40; ++i) data.insert(data.end(), unit, static_cast<std::uint8_t>(i * 7));
    data.insert(data.end(), 2 * unit, 1);
    data.insert(data.end(), 3 * unit, 2);
    data.insert(data.end(), 200 * unit, 0);
    std::string encoded = "x";  // appended to, not replaced
    RunLength::Encode(data, unit, encoded);
    EXPECT_LT(encoded.size(), data.size() / 4) << "runs take a few bytes";
    std::string_view in = encoded;
    // Decode has to start at the stream itself, past the "x" that was there before. It moves the
    // front of the view as it reads, which is why an empty view afterwards proves that the encoder
    // wrote nothing extra.
    in.remove_prefix(1);
    std::string why;
    // The expected length is given in units, not bytes: 3780 bytes at four per unit are 945.
    auto decoded = RunLength::Decode(in, unit, data.size() / unit, &why);
    ASSERT_TRUE(decoded) << why;
    EXPECT_TRUE(in.empty());
    EXPECT_EQ(*decoded, std::string(data.begin(), data.end())) << "unit " << unit;
  }
}

TEST(RunLengthTest, StreamsThatDoNotFitAreRefused) {
  std::vector<std::uint8_t> data(100, 5);
  std::string encoded;
  RunLength::Encode(data, 1, encoded);
  std::string why;

  // One byte less than was written, while the caller still asks for all 100 units.
  std::string_view shorter = std::string_view(encoded).substr(0, encoded.size() - 1);
  EXPECT_FALSE(RunLength::Decode(shorter, 1, 100, &why));
  EXPECT_EQ(why, "the texels end early");

  // A fresh view of the whole stream, since Decode moves the one it is given. The stream holds 100
  // units and only 99 are asked for, so the run has to be refused rather than clipped.
  std::string_view full = encoded;
  EXPECT_FALSE(RunLength::Decode(full, 1, 99, &why)) << "a run past the last texel";
  EXPECT_EQ(why, "a run goes past the mask's last texel");

  const std::string endless(12, '\xff');  // a header that never ends
  std::string_view bad = endless;
  EXPECT_FALSE(RunLength::Decode(bad, 1, 100, &why));
}

// Every mask here is made from the same settings unless a test changes them, because saved work
// only fits a mask of the same size and rust pattern. Width and height differ so that mixing them
// up would show.
class MaskWorkTest : public testing::Test {
 protected:
  void SetUp() override {
    log.SetEcho(nullptr);
    log.StartCapture();
    settings.width = 64;
    settings.height = 48;
    settings.rust.amount = 0.6f;
    settings.seed = 11;
  }

  // Half the mask ground with a soft sander: bare, partly ground and untouched texels.
  void SandHalf(PaintableTexture& t) {
    Brush sander = Brush::Sander(1.0f, 0.35f);
    // The centres lie about 0.11 apart and the radii are 0.3 and 0.2, so the circles overlap: some
    // texels are sanded twice, others once, and those outside both not at all.
    t.Stamp(sander, UvFootprint::Circle({0.25f, 0.5f}, 0.3f));
    t.Stamp(sander, UvFootprint::Circle({0.3f, 0.4f}, 0.2f));
  }

  engine::Log log;
  PaintableTexture::Settings settings;
};

TEST_F(MaskWorkTest, SandingInPartComesBackTexelForTexel) {
  PaintableTexture worked(log, settings);
  SandHalf(worked);
  // Compared with an unworked mask first, because a round trip of a mask nobody has sanded would
  // prove nothing.
  ASSERT_LT(worked.remaining(), PaintableTexture(log, settings).remaining());
  const std::string work = worked.SaveWork();
  EXPECT_EQ(PaintableTexture::WorkStage(work), PaintableTexture::Stage::RustRemoval);

  PaintableTexture restored(log, settings);
  std::string why;
  ASSERT_TRUE(restored.RestoreWork(work, &why)) << why;
  EXPECT_EQ(restored.stage(), PaintableTexture::Stage::RustRemoval);
  EXPECT_EQ(restored.remaining(), worked.remaining());
  // The running count has to agree with a full recount of the restored texels, not merely with the
  // number the other mask had.
  EXPECT_EQ(restored.RecountRemaining(), restored.remaining());
  EXPECT_EQ(Pixels(restored), Pixels(worked));

  // Work goes on from there as it would have on the original.
  Brush sander = Brush::Sander(1.0f, 0.35f);
  // Spans u from 0.45 to 0.95, while the first sanding reached 0.55. The stroke therefore crosses
  // both worked and untouched texels, and partial progress that was lost in saving would show up
  // here.
  const UvFootprint more = UvFootprint::Circle({0.7f, 0.5f}, 0.25f);
  worked.Stamp(sander, more);
  restored.Stamp(sander, more);
  EXPECT_EQ(restored.remaining(), worked.remaining());
  EXPECT_EQ(Pixels(restored), Pixels(worked));
}

TEST_F(MaskWorkTest, PaintingInPartComesBackTexelForTexel) {
  PaintableTexture worked(log, settings);
  // A mask starts in rust removal, where paint is refused, so the stage has to advance before the
  // first coat.
  worked.AdvanceStage();
  Brush paint = Brush::Paint({40, 90, 30, 255}, 1.0f, 0.4f);
  worked.Stamp(paint, UvFootprint::Circle({0.5f, 0.5f}, 0.3f));
  worked.Stamp(paint, UvFootprint::Circle({0.45f, 0.5f}, 0.3f));  // a full coat where they meet
  const std::string work = worked.SaveWork();
  EXPECT_EQ(PaintableTexture::WorkStage(work), PaintableTexture::Stage::Painting);

  PaintableTexture restored(log, settings);
  std::string why;
  // The restored mask is still in its first stage at this point; RestoreWork alone has to bring it
  // to painting.
  ASSERT_TRUE(restored.RestoreWork(work, &why)) << why;
  EXPECT_EQ(restored.stage(), PaintableTexture::Stage::Painting);
  EXPECT_EQ(restored.remaining(), worked.remaining());
  // The two bounds make sure the mask is really half done, neither bare nor finished, so the
  // comparison covers painted and unpainted texels.
  EXPECT_GT(restored.remaining(), 0);
  EXPECT_LT(restored.remaining(), restored.texelCount());
  EXPECT_EQ(Pixels(restored), Pixels(worked));
}

TEST_F(MaskWorkTest, WorkThatDoesNotFitLeavesTheMaskAsItWas) {
  PaintableTexture worked(log, settings);
  SandHalf(worked);
  const std::string work = worked.SaveWork();

  // One refusal: the settings of the mask that is asked to restore, the bytes it is offered and
  // the exact message it must give.
  struct Case {
    const char* what;
    PaintableTexture::Settings settings;
    std::string data;
    std::string why;
  };
  // Copies the fixture's settings and changes the copy, so each case differs from the saved mask
  // in one field and its message can only come from that field.
  auto with = [this](auto change) {
    PaintableTexture::Settings s = settings;
    change(s);
    return s;
  };
  // The damaged data is derived from the good work. Cutting three bytes leaves the start intact
  // and fails in the texels, "zz" fails after them, and replacing only the byte at index 1 with 9
  // gives the version named in the message.
  const std::vector<Case> cases = {
      {"another size", with([](auto& s) { s.width = 32; }), work,
       "saved for a 64 x 48 mask, this one is 32 x 48"},
      {"another seed", with([](auto& s) { s.seed = 12; }), work, "saved for another rust pattern"},
      {"another rust amount", with([](auto& s) { s.rust.amount = 0.5f; }), work,
       "saved for another rust pattern"},
      {"cut short", settings, work.substr(0, work.size() - 3), "the texels end early"},
      {"bytes after the texels", settings, work + "zz", "bytes after the last texel"},
      {"not work at all", settings, "hello, world", "not a mask's work"},
      {"another version", settings, std::string(work).replace(1, 1, "\x09"),
       "work of an unknown version 9"},
  };
  for (const Case& c : cases) {
    PaintableTexture target(log, c.settings);
    // The target gets work of its own first. A restore that cleared or half filled the mask before
    // refusing would be noticed, which it might not be on a fresh one.
    SandHalf(target);
    const auto before = Pixels(target);
    const int remaining = target.remaining();
    std::string why;
    EXPECT_FALSE(target.RestoreWork(c.data, &why)) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
    EXPECT_EQ(target.remaining(), remaining) << c.what;
    EXPECT_EQ(Pixels(target), before) << c.what;
  }
}

TEST_F(MaskWorkTest, AParkedMaskComesBackAsItWasInEitherStage) {
  // Two masks worked alike, one of them parked between every two stamps: they must stay texel
  // for texel, count for count and save for save the same.
  Brush sander = Brush::Sander(1.0f, 0.35f);
  Brush paint = Brush::Paint({40, 90, 30, 255}, 1.0f, 0.4f);
  Brush red = Brush::Paint({200, 20, 10, 255}, 1.0f, 0.5f);
  for (bool painting : {false, true}) {
    PaintableTexture kept(log, settings), parked(log, settings);
    if (painting) {
      kept.AdvanceStage();
      parked.AdvanceStage();
    }
    // In the painting round the strokes lay two coats, cross them with red, sand a small spot and
    // paint over the start again, so parking has to keep colours and partial coats as well as
    // coverage.
    const std::vector<std::pair<const Brush*, UvFootprint>> strokes = {
        {painting ? &paint : &sander, UvFootprint::Circle({0.3f, 0.5f}, 0.3f)},
        {painting ? &paint : &sander, UvFootprint::Circle({0.35f, 0.45f}, 0.25f)},
        {painting ? &red : &sander, UvFootprint::Circle({0.6f, 0.5f}, 0.2f)},
        {&sander, UvFootprint::Circle({0.5f, 0.5f}, 0.1f)},
        {painting ? &paint : &sander, UvFootprint::Circle({0.3f, 0.5f}, 0.3f)},
    };
    // A mask not worked out yet has nothing to park.
    parked.Park();
    EXPECT_FALSE(parked.parked());
    EXPECT_FALSE(parked.built());
    kept.Stamp(*strokes[0].first, strokes[0].second);
    parked.Stamp(*strokes[0].first, strokes[0].second);
    // Starts at 1 because stroke 0 has already been given to both masks, which built them and left
    // something to park.
    for (std::size_t i = 1; i < strokes.size(); ++i) {
      const std::string what =
          (painting ? "painting, stroke " : "sanding, stroke ") + std::to_string(i);
      // Parking moves the texels but changes none of them, so the revision must stay where it was.
      const std::uint64_t revision = parked.revision();
      parked.Park();
      EXPECT_TRUE(parked.parked()) << what;
      EXPECT_FALSE(parked.resident()) << what;
      EXPECT_TRUE(parked.built()) << what << ": its work is kept";
      EXPECT_EQ(parked.revision(), revision) << what;
      // Count and save are compared before the next stamp, while the mask is still parked, since
      // stamping brings the texels back.
      EXPECT_EQ(parked.remaining(), kept.remaining()) << what;
      EXPECT_EQ(parked.SaveWork(), kept.SaveWork()) << what;
      EXPECT_FALSE(parked.resident()) << what << ": saving needs no texels";
      const StampOutcome a = kept.Stamp(*strokes[i].first, strokes[i].second);
      const StampOutcome b = parked.Stamp(*strokes[i].first, strokes[i].second);
      EXPECT_EQ(b.texelsChanged, a.texelsChanged) << what;
      EXPECT_TRUE(parked.resident()) << what;
      EXPECT_EQ(parked.remaining(), kept.remaining()) << what;
      EXPECT_EQ(parked.RecountRemaining(), parked.remaining()) << what;
      EXPECT_EQ(Pixels(parked), Pixels(kept)) << what;
    }
    // If unparking went through a build, the parked mask would count one more for each of the four
    // times it came back.
    EXPECT_EQ(parked.buildCount(), kept.buildCount()) << "coming back is no fresh start";
    EXPECT_LT(kept.remaining(), kept.texelCount());
  }
}

TEST_F(MaskWorkTest, AParkedMaskReleasedOrResetStartsAfresh) {
  PaintableTexture fresh(log, settings);
  PaintableTexture released(log, settings), reset(log, settings);
  for (PaintableTexture* t : {&released, &reset}) {
    SandHalf(*t);
    t->Park();
  }
  // Taken while the mask is parked, to show that Release drops the work but not the count. Reset
  // below differs: it returns the count to that of a fresh mask.
  const int remaining = released.remaining();
  released.Release();
  // These checks come before Pixels, because reading the texels works the mask out again.
  EXPECT_FALSE(released.parked());
  EXPECT_FALSE(released.built());
  EXPECT_EQ(released.remaining(), remaining) << "a released mask keeps its counts";
  // Worked out again, it starts the stage over: none of the parked work comes back.
  EXPECT_EQ(Pixels(released), Pixels(fresh));
  reset.Reset();
  EXPECT_FALSE(reset.parked());
  EXPECT_EQ(reset.remaining(), fresh.remaining());
  EXPECT_EQ(Pixels(reset), Pixels(fresh));
}

TEST_F(MaskWorkTest, ABudgetKeepsTheMasksUsedLastAndParksTheRest) {
  engine::Engine engine;
  MaskBudget& budget = engine.Get<MaskBudget>();
  // Declared after the engine, so the masks, which hold a pointer to the budget, are destroyed
  // first.
  std::vector<std::unique_ptr<PaintableTexture>> masks;
  for (int i = 0; i < 4; ++i) {
    masks.push_back(std::make_unique<PaintableTexture>(log, settings));
    masks.back()->SetBudget(&budget);
  }
  auto stamp = [&](int i) {
    masks[i]->Stamp(Brush::Sander(1.0f, 0.35f),
                    UvFootprint::Circle({0.2f * i + 0.2f, 0.5f}, 0.15f));
  };
  // One letter per mask, in order: R has its texels, p is parked, and - has not been worked out.
  auto residents = [&] {
    std::string out;
    for (int i = 0; i < 4; ++i)
      out += masks[i]->resident() ? "R" : (masks[i]->parked() ? "p" : "-");
    return out;
  };
  // No limit: every mask worked keeps its texels.
  for (int i = 0; i < 3; ++i) stamp(i);
  // Mask 3 was never stamped; joining a budget does not build it.
  EXPECT_EQ(residents(), "RRR-");
  EXPECT_EQ(budget.parks(), 0u);
  // A limit parks down to it at once, the masks used longest ago first.
  budget.setLimit(2);
  EXPECT_EQ(residents(), "pRR-");
  stamp(1);  // used again: now the most recent
  stamp(3);  // one more: the least recently used one (2) goes
  EXPECT_EQ(residents(), "pRpR");
  stamp(0);  // back from parking, which parks the oldest (1)
  EXPECT_EQ(residents(), "RppR");
  EXPECT_EQ(budget.resident(), 2);
  // One park came from setting the limit, one from stamping mask 3 and one from stamping mask 0.
  EXPECT_EQ(budget.parks(), 3u);
  // A mask that goes away leaves the budget.
  masks[0].reset();
  // Only mask 3 is resident now, so mask 2 fits without parking anything. Were the destroyed mask
  // still counted, there would be three and mask 3 would have to go.
  stamp(2);
  EXPECT_EQ(budget.resident(), 2);
  EXPECT_TRUE(masks[3]->resident());
  EXPECT_FALSE(masks[1]->resident());
}

}  // namespace
}  // namespace platform::painting
