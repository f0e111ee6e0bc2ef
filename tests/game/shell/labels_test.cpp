/*
 * Checks the conversion between numbers and column letters, and two components that write shaped
 * text into a label. Expected Arabic text comes from text::Shape itself, so the tests prove that
 * the right options reach it and that its result lands in the label, not that the shaping is
 * correct. Both components follow changes to their fields with the next frame, which is why the
 * tests change a field, step and compare. The savedata tests put a fake document store into the
 * world's services and look at what was written.
 */
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "game/shell/FIX_Text.h"
#include "game/shell/FixGUITextCS.h"
#include "platform/text/shaper.h"
#include "tests/support/fakes/fake_document_store.h"
#include "tests/support/log_recorder.h"
#include "tests/support/shell_fixture.h"

using test_support::ShellTest;

namespace {

// Letters and digits together, so that both the shaping and the digit option change the result.
const std::string kArabicWithDigits = "\u0627\u0644\u0633\u0645\u0643 12";  // "the fish 12"

}  // namespace

// ---- spreadsheet columns ----

TEST(ColumnLabels, NumbersAndLabelsConvertBothWays) {
  struct Case {
    int number;
    std::string label;
  };
  // The letters count from A = 1 to Z = 26 with no zero, so AA is 1 * 26 + 1 = 27, ZZ is 26 * 26 +
  // 26 = 702 and AAA is 703. Most rows sit on either side of a carry or a change of length, where
  // an off-by-one would show.
  const std::vector<Case> cases = {{1, "A"},   {2, "B"},    {26, "Z"},    {27, "AA"},    {28, "AB"},
                                   {52, "AZ"}, {53, "BA"},  {702, "ZZ"},  {703, "AAA"}, {18278, "ZZZ"},
                                   {18279, "AAAA"}};
  for (const auto& c : cases) {
    EXPECT_EQ(FixGUITextCS::IntToLetters(c.number), c.label) << c.number;
    EXPECT_EQ(FixGUITextCS::NumberFromString(c.label), c.number) << c.label;
  }
}

TEST(ColumnLabels, LowerCaseCountsLikeUpperCase) {
  // Case is ignored, so "ab" is 1 * 26 + 2 = 28; an empty label gives 0.
  EXPECT_EQ(FixGUITextCS::NumberFromString("ab"), 28);
  EXPECT_EQ(FixGUITextCS::NumberFromString("aB"), 28);
  EXPECT_EQ(FixGUITextCS::NumberFromString(""), 0);
}

TEST(ColumnLabels, NoLabelBelowOne) {
  // INT_MIN is in the list because it has no positive counterpart in an int, so code that negates
  // its input would overflow.
  for (int value : {0, -1, -27, INT_MIN}) EXPECT_EQ(FixGUITextCS::IntToLetters(value), "") << value;
  // The largest number still makes a label that reads back.
  EXPECT_EQ(FixGUITextCS::NumberFromString(FixGUITextCS::IntToLetters(INT_MAX)), INT_MAX);
}

TEST(ColumnLabels, OtherCharactersCountTheirCode) {
  // '1' has the code 49, so it counts as 49 - 64 = -15, and "A1" as 26 - 15 = 11. Such characters
  // are not rejected.
  EXPECT_EQ(FixGUITextCS::NumberFromString("1"), '1' - 64);
  EXPECT_EQ(FixGUITextCS::NumberFromString("A1"), 26 + ('1' - 64));
  // A very long label wraps around instead of overflowing.
  (void)FixGUITextCS::NumberFromString(std::string(100, 'Z'));
}

// ---- FixGUITextCS on a label ----

TEST_F(ShellTest, FixGUITextShapesItsTextIntoTheLabelEveryFrame) {
  engine::Obj tip = world.CreateObject("Words");
  auto label = tip.AddComponent<engine::Label>();
  auto fix = tip.AddComponent<FixGUITextCS>([](FixGUITextCS& f) { f.text = kArabicWithDigits; });
  Frame();
  EXPECT_EQ(fix->final_text, text::Shape(kArabicWithDigits, true, true));
  EXPECT_NE(fix->final_text, kArabicWithDigits);
  EXPECT_EQ(label->text, fix->final_text);
  // New text and options: the next frame follows.
  fix->text = "Did you know? 12";
  Frame();
  // Text without Arabic letters passes through unchanged, digits included, although hinduNumbers
  // is still on.
  EXPECT_EQ(label->text, "Did you know? 12");
  fix->text = kArabicWithDigits;
  fix->hinduNumbers = false;
  Frame();
  EXPECT_EQ(label->text, text::Shape(kArabicWithDigits, true, false));
  // Guards the check above: if both digit options gave the same text, that check would pass
  // without proving that hinduNumbers was followed.
  EXPECT_NE(label->text, text::Shape(kArabicWithDigits, true, true));
}

TEST_F(ShellTest, FixGUITextWorksWithoutALabel) {
  auto fix = world.CreateObject("heading").AddComponent<FixGUITextCS>([](FixGUITextCS& f) { f.text = "Hi"; });
  Frame();
  // The shaped text is still worked out when there is no label to write it to, and the missing
  // label is not logged as an error.
  EXPECT_EQ(fix->final_text, "Hi");
  EXPECT_EQ(test_support::Logged(world).CountLevel(engine::LogLevel::Error), 0u);
}

TEST_F(ShellTest, FixGUITextPreviewsTheProductAndTheColumn) {
  auto fix = world.CreateObject("dev").AddComponent<FixGUITextCS>();
  fix->product_info = Product{"401", 120, 3};
  // The frame turns "ab" into 28 and then turns 28 back into letters, which is why `temp` ends up
  // in upper case.
  fix->inputs = "ab";
  Frame();
  EXPECT_EQ(fix->json, R"({"ID":"401","Fish":120,"Dimound":3})");
  EXPECT_EQ(fix->Result, 28);
  EXPECT_EQ(fix->temp, "AB");
}

// ---- savedata ----

class SaveShortId : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The store is provided before the component is created, and a frame runs before any test body
    // calls savedata.
    world.GetServices().Provide<cloud::DocumentStore>(store);
    fix = world.CreateObject("dev").AddComponent<FixGUITextCS>([](FixGUITextCS& f) {
      f.UpdateuID.OrignalID = "u-42";
      f.SaveShortID = "1234567890";
    });
    Frame();
  }
  std::shared_ptr<test_support::FakeDocumentStore> store = std::make_shared<test_support::FakeDocumentStore>();
  engine::Ref<FixGUITextCS> fix;
};

TEST_F(SaveShortId, WritesTheRecordAndLogsOnTheMainThread) {
  // An older record under the same key shows that savedata replaces what is there. The write
  // reaches the fake store at once, but the message waits for the next frame.
  store->Put("UIDs/1234567890", R"({"OrignalID":"old"})");
  fix->savedata();
  EXPECT_EQ(store->Get("UIDs/1234567890"), R"({"OrignalID":"u-42"})");
  EXPECT_EQ(store->Writes(), 1);
  EXPECT_FALSE(test_support::Logged(world).Contains("ITS DONE!"));  // reported with the next frame
  Frame();
  EXPECT_EQ(test_support::Logged(world).Count("ITS DONE!"), 1u);
  EXPECT_EQ(test_support::Logged(world).CountLevel(engine::LogLevel::Warning), 1u);
}

TEST_F(SaveShortId, AFailedWriteReportsNothing) {
  // The write is made to fail, so neither a record nor the message may appear; the 0.1 s leaves
  // time for a late report to show up.
  store->FailWrites("UIDs/", 1);
  fix->savedata();
  world.Run(0.1);
  EXPECT_FALSE(test_support::Logged(world).Contains("ITS DONE!"));
  EXPECT_FALSE(store->Get("UIDs/1234567890"));
}

TEST_F(SaveShortId, AShortIdThatIsNotTenDigitsIsRefused) {
  // Empty, too short, too long, ten characters with a slash, and ten letters: length alone is not
  // enough. Each refusal logs one error, which makes the 5 below, and nothing reaches the store.
  for (const char* bad : {"", "123", "12345678901", "12345/7890", "abcdefghij"}) {
    fix->SaveShortID = bad;
    fix->savedata();
  }
  world.Run(0.1);
  EXPECT_EQ(store->Writes(), 0);
  EXPECT_FALSE(test_support::Logged(world).Contains("ITS DONE!"));
  EXPECT_EQ(test_support::Logged(world).CountLevel(engine::LogLevel::Error), 5u);
}

// ---- FIX_Text ----

TEST_F(ShellTest, FixTextFollowsItsSourceLabelWithinOneFrame) {
  auto source = world.CreateObject("source").AddComponent<engine::Label>([](engine::Label& l) { l.text = "Score 12"; });
  engine::Obj shown = world.CreateObject("shown");
  auto label = shown.AddComponent<engine::Label>();
  shown.AddComponent<FIX_Text>([&](FIX_Text& f) { f.old_text = source; });
  Frame();
  EXPECT_EQ(label->text, "Score 12");
  // The label is written from the source each time the source changes, so the new text shows up
  // shaped after one frame with no call to the component.
  source->text = kArabicWithDigits;
  Frame();
  EXPECT_EQ(label->text, text::Shape(kArabicWithDigits, true, true));
  EXPECT_NE(label->text, kArabicWithDigits);
}

TEST_F(ShellTest, FixTextFollowsItsOptionsAndRestoresItsLabel) {
  auto source = world.CreateObject("source").AddComponent<engine::Label>(
      [](engine::Label& l) { l.text = kArabicWithDigits; });
  engine::Obj shown = world.CreateObject("shown");
  auto label = shown.AddComponent<engine::Label>();
  // The source text stays the same for the whole test. A component that only watched that text for
  // changes would miss both the new digit option and the overwritten label.
  auto fix = shown.AddComponent<FIX_Text>([&](FIX_Text& f) { f.old_text = source; });
  Frame();
  EXPECT_EQ(label->text, text::Shape(kArabicWithDigits, true, true));
  // The same source text under other options: the next frame follows them.
  fix->hinduNumbers = false;
  Frame();
  EXPECT_EQ(label->text, text::Shape(kArabicWithDigits, true, false));
  EXPECT_NE(label->text, text::Shape(kArabicWithDigits, true, true));
  fix->hinduNumbers = true;
  Frame();
  EXPECT_EQ(label->text, text::Shape(kArabicWithDigits, true, true));
  // Its label written over while the source stays: the next frame writes it back.
  label->text = "stale";
  Frame();
  EXPECT_EQ(label->text, text::Shape(kArabicWithDigits, true, true));
}
