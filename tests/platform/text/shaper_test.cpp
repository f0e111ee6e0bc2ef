#include "platform/text/shaper.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>

#include "platform/text/utf8.h"

namespace text_test {

namespace {

// Expected strings are in visual order (left to right as drawn). Letter forms
// (isolated / final / initial / medial) follow from each letter's joining
// type: alef, dal, reh, waw, teh marbuta join only to the letter before them.
struct ShapeCase {
  const char* name;
  const char* input;
  bool tashkeel;
  bool hinduNumbers;
  const char* expected;
};

const ShapeCase kCases[] = {
    // meem-init reh-fin | hah-init beh-med alef-fin | beh-init kaf-fin, reversed.
    {"Greeting", "مرحبا بك", true, true,
     "\uFEDA\uFE91 \uFE8E\uFE92\uFEA3\uFEAE\uFEE3"},
    // heh-init lam-fin | teh-init ain-med lam-med meem-fin, then the question
    // mark, which ends up leftmost.
    {"Question", "هل تعلم؟", true, true,
     "\u061F\uFEE2\uFEE0\uFECC\uFE97 \uFEDE\uFEEB"},
    // Tip with a hamza lam-alef (isolated, as the alef before it does not
    // join on) and a full stop that moves to the left end.
    {"Tip", "اجمع الأسماك وتجنب الحواجز.", true, true,
     ".\uFEB0\uFE9F\uFE8D\uFEEE\uFEA4\uFEDF\uFE8D \uFE90\uFEE8\uFEA0\uFE97\uFEED "
     "\uFED9\uFE8E\uFEE4\uFEB3\uFEF7\uFE8D \uFECA\uFEE4\uFE9F\uFE8D"},
    // The number keeps its left-to-right order inside the reversed line.
    {"DigitsWestern", "لديك 250 سمكة", true, false,
     "\uFE94\uFEDC\uFEE4\uFEB3 250 \uFEDA\uFEF3\uFEAA\uFEDF"},
    {"DigitsHindu", "لديك 250 سمكة", true, true,
     "\uFE94\uFEDC\uFEE4\uFEB3 \u0662\u0665\u0660 \uFEDA\uFEF3\uFEAA\uFEDF"},
    // alef-iso, lam-init, seen-med, lam-alef final ligature (no U+FEFF
    // filler), meem isolated because alef does not join on.
    {"LamAlefInWord", "السلام", true, true, "\uFEE1\uFEFC\uFEB4\uFEDF\uFE8D"},
    {"LamAlefAlone", "لا", true, true, "\uFEFB"},
    // Lam-alef with hamza below, both alone and after an alef-hamza.
    {"LamAlefSentence", "لا إله إلا الله", true, true,
     "\uFEEA\uFEE0\uFEDF\uFE8D \uFEFB\uFE87 \uFEEA\uFEDF\uFE87 \uFEFB"},
    // Lam-alef with madda, then lam-init and yeh-hamza final.
    {"LamAlefMadda", "لآلئ", true, true, "\uFE8A\uFEDF\uFEF5"},
    // A mark between lam and alef must not break the ligature; the mark then
    // follows the ligature.
    {"LamAlefMarkOnLam", "\u0644\u064E\u0627", true, true, "\uFEFB\u064E"},
    {"LamAlefMarkOnLamDropped", "\u0644\u064E\u0627", false, true, "\uFEFB"},
    // Medial lam with a mark: the final ligature, joined to the seen before it.
    {"LamAlefMedialMarked", "\u0633\u064E\u0644\u064E\u0627\u0645\u064C", true, true,
     "\uFEE1\u064C\uFEFC\u064E\uFEB3\u064E"},
    // Marks on both letters: the lam's marks, then the alef's, after the ligature.
    {"LamAlefMarksOnBoth", "\u0644\u064E\u0623\u064E\u0646\u0651\u064E", true, true,
     "\uFEE5\u0651\u064E\uFEF7\u064E\u064E"},
    // A fully vowelled greeting, with its marks and without them.
    {"GreetingVowelled",
     "\u0627\u0644\u0633\u0651\u064E\u0644\u064E\u0627\u0645\u064F \u0639\u064E\u0644\u064E\u064A\u0652\u0643\u064F\u0645\u0652",
     true, true,
     "\uFEE2\u0652\uFEDC\u064F\uFEF4\u0652\uFEE0\u064E\uFECB\u064E "
     "\uFEE1\u064F\uFEFC\u064E\uFEB4\u0651\u064E\uFEDF\uFE8D"},
    {"GreetingVowelledDropped",
     "\u0627\u0644\u0633\u0651\u064E\u0644\u064E\u0627\u0645\u064F \u0639\u064E\u0644\u064E\u064A\u0652\u0643\u064F\u0645\u0652",
     false, true, "\uFEE2\uFEDC\uFEF4\uFEE0\uFECB \uFEE1\uFEFC\uFEB4\uFEDF\uFE8D"},
    // A line that starts in Latin is still a right-to-left line: the Latin
    // word ends up rightmost and the number leftmost.
    {"LatinFirst", "Vorkan فوركان 2026", true, true,
     "\u0662\u0660\u0662\u0666 \uFEE5\uFE8E\uFEDB\uFEAD\uFEEE\uFED3 Vorkan"},
    // Arabic-Indic digits in the text stay so with Western digits chosen.
    {"ArabicIndicDigitsStay", "لديك ٣ قوارب", true, false,
     "\uFE8F\uFEAD\uFE8D\uFEEE\uFED7 \u0663 \uFEDA\uFEF3\uFEAA\uFEDF"},
    // Marks stay after their letter in the visual string.
    {"DiacriticsKept", "مَرْحَبًا", true, true,
     "\uFE8E\uFE92\u064B\uFEA3\u064E\uFEAE\u0652\uFEE3\u064E"},
    // Dropping the marks leaves the plain word (marks never break joining).
    {"DiacriticsDropped", "مَرْحَبًا", false, true, "\uFE8E\uFE92\uFEA3\uFEAE\uFEE3"},
    // An English word in the middle stays readable left to right. Hamza never
    // joins, so it keeps its nominal code point (only letters with contextual
    // forms are replaced by presentation forms).
    {"EnglishWordInside", "اضغط Play للبدء", true, true,
     "\u0621\uFEAA\uFE92\uFEE0\uFEDF Play \uFEC2\uFED0\uFEBF\uFE8D"},
    // Brackets are mirrored so that they still enclose the word.
    {"Brackets", "(بك)", true, true, "(\uFEDA\uFE91)"},
    // Each line is reordered on its own and the lines keep their order; a line
    // without Arabic stays as it is.
    {"MultiLine", "مرحبا\r\nبك\nLevel 3!", true, true,
     "\uFE8E\uFE92\uFEA3\uFEAE\uFEE3\r\n\uFEDA\uFE91\nLevel 3!"},
    {"EnglishWithMarkUnchanged", "cafe\u064E 42", false, true, "cafe\u064E 42"},
    {"Empty", "", true, true, ""},
    {"InvalidInEnglish", "ab\xFF" "cd\xE0\x80", true, true, "ab\uFFFD" "cd\uFFFD\uFFFD"},
    {"InvalidInArabic", "بك\xC3", true, true, "\uFFFD\uFEDA\uFE91"},
};

class ShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, GivesTheVisualString) {
  const ShapeCase& c = GetParam();
  EXPECT_EQ(text::Shape(c.input, c.tashkeel, c.hinduNumbers), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Sentences, ShapeTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShapeDeterminism, SameBytesOnEveryCallAndThread) {
  for (const ShapeCase& c : kCases) {
    const std::string first = text::Shape(c.input, c.tashkeel, c.hinduNumbers);
    std::string onOtherThread;
    std::thread worker([&] { onOtherThread = text::Shape(c.input, c.tashkeel, c.hinduNumbers); });
    worker.join();
    EXPECT_EQ(text::Shape(c.input, c.tashkeel, c.hinduNumbers), first) << c.name;
    EXPECT_EQ(onOtherThread, first) << c.name;
  }
}

TEST(ShapeOptions, EnglishIgnoresEveryOption) {
  const std::string english = "Score: 2500 (best 300)!";
  for (bool tashkeel : {false, true}) {
    for (bool hindu : {false, true}) EXPECT_EQ(text::Shape(english, tashkeel, hindu), english);
  }
}

TEST(ShapeRobustness, AnyBytesGiveValidUtf8) {
  // Pieces of Arabic, Latin, marks, digits and broken sequences, glued at random.
  const std::string pieces[] = {"\u0644", "\u0627", "\u0645", "\u064E", "\u0623", " ", "7", "a",
                                "(", "\n", "\r", "\xD9", "\x80", "\xEF\xBB", "\xFF"};
  std::mt19937 random(12345);
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
  for (int round = 0; round < 500; ++round) {
    std::string input;
    for (int i = 0; i < 12; ++i) input += pieces[pick(random)];
    const std::string shaped = text::Shape(input, round % 2 == 0, round % 3 == 0);
    EXPECT_EQ(text::EncodeUtf8(text::DecodeUtf8(shaped)), shaped) << round;
  }
}

}  // namespace

}  // namespace text_test
