/*
 * Exercises the fuzzy search at two levels: scoring one item against query words, and searching a
 * whole list. The score table goes through a helper that normalizes the query, splits it and hands
 * the words to the scorer, in that order. The remaining tests pin down field selection, ranking,
 * blank queries, evaluation on reading and the string helpers. Expected scores are written as a
 * rule's value times a length weight, so a failing row shows which factor moved.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <ostream>
#include <vector>

#include "Application/Services/FuzzySearchService.h"

namespace quintavel {
namespace fuzzy_search_service_test {

using ::testing::DoubleNear;
using ::testing::ElementsAre;

struct Item {
  QString Payee;
  QString Memo;
  bool operator==(const Item&) const = default;
};

// A score depends on the readers passed in, not on the item as a whole: with kPayee alone, text in
// the memo cannot count.
const FuzzyField<Item> kPayee = [](const Item& item) { return item.Payee; };
const FuzzyField<Item> kMemo = [](const Item& item) { return item.Memo; };

// The scorer takes words, not a raw query, so the query is normalized first and then split. The
// memo stays empty and kPayee is the one reader, which ties the result to a single field.
double Score(const QString& field, const QString& query) {
  return FuzzySearchService::CalculateFuzzyScore(
      Item{field, {}}, FuzzySearchService::SplitWords(FuzzySearchService::NormalizeString(query)),
      {kPayee});
}

std::vector<QString> Payees(const std::vector<Item>& items) {
  std::vector<QString> payees;
  for (const Item& item : items) payees.push_back(item.Payee);
  return payees;
}

struct ScoreCase {
  const char* field;
  const char* query;
  double expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScoreCase; without it a failing parameter would be shown as raw bytes.
void PrintTo(const ScoreCase& c, std::ostream* out) {
  *out << '"' << c.query << "\" in \"" << c.field << '"';
}

class FuzzyScoreTable : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(FuzzyScoreTable, ScoresTheWordByTheFirstRuleThatAppliesTimesTheFieldWeight) {
  const ScoreCase& c = GetParam();
  EXPECT_THAT(Score(QString::fromUtf8(c.field), QString::fromUtf8(c.query)),
              DoubleNear(c.expected, 1e-9))
      << c.field << " / " << c.query;
}

// The weight in these rows is 50 divided by the field's length, held between 1 and 5: 6 characters
// would give 8.3 and count as 5, 11 give 4.55, 25 give 2, and more than 50 count as 1. For
// "cofee", one edit over six letters leaves 5/6, so the score is 5/6 × 40 × 5 = 166.7.
INSTANTIATE_TEST_SUITE_P(
    Rules, FuzzyScoreTable,
    ::testing::Values(
        ScoreCase{"Coffee", "coffee", 100 * 5},                // whole field, any case
        ScoreCase{"coffee shop", "coffee", 80 * 50.0 / 11},    // a field word, 11 characters
        ScoreCase{"coffee", "cof", 70 * 5},                    // prefix
        ScoreCase{"coffee", "fee", 60 * 5},                    // substring
        ScoreCase{"coffee", "cofee", (1 - 1.0 / 6) * 40 * 5},  // misspelling, distance 1
        ScoreCase{"coffee", "cfe", 0},                         // similarity 0.5
        ScoreCase{"abcdefghij", "abcdefgxyz", 0},              // exactly 0.7 is not enough
        ScoreCase{"abcdefghij", "abcdefghxy", 0.8 * 40 * 5},   // 0.8 is
        ScoreCase{"COFFEE Shop", "sHOP", 80 * 50.0 / 11},      // case never matters
        ScoreCase{"a payee whose name is long enough", "payee", 80 * 50.0 / 33},
        ScoreCase{"xxxxxxxxxxxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxxxxxxxxxxx", 100 * 2},  // 25 chars
        ScoreCase{"a memo that runs on for well over fifty characters, see", "memo", 80 * 1},
        ScoreCase{"coffee", "coffee xyz", 0},  // every word must score somewhere
        ScoreCase{"coffee shop", "coffee shop", 2 * 80 * 50.0 / 11},  // each word on its own
        ScoreCase{"   ", "coffee", 0}));

TEST(FuzzySearchServiceTest, EachWordTakesItsBestFieldAndBlankFieldsAreIgnored) {
  // A null reader and one that returns a null string sit among the usable ones; both must be
  // passed over without a call failing or the total changing.
  const std::vector<FuzzyField<Item>> fields{kMemo, nullptr, kPayee,
                                             [](const Item&) { return QString(); }};
  const QStringList words{QStringLiteral("coffee"), QStringLiteral("morning")};
  // "coffee" is the whole payee (500), "morning" a word of the trimmed 20-character memo (80 ×
  // 50/20).
  const Item item{QStringLiteral("Coffee"), QStringLiteral("  the morning espresso ")};
  // The best fields add up across words: 500 from the payee and 80 × 2.5 = 200 from the memo make
  // 700.
  EXPECT_THAT(FuzzySearchService::CalculateFuzzyScore(item, words, fields),
              DoubleNear(500 + 80 * 50.0 / 20, 1e-9));
  EXPECT_EQ(
      FuzzySearchService::CalculateFuzzyScore(Item{QStringLiteral(" "), QString()}, words, fields),
      0);
}

TEST(FuzzySearchServiceTest, RanksBestFirstAndKeepsInputOrderForEqualScores) {
  // Traced scores: "coffee" 100 × 5 = 500, the three shops 80 × 50/13 = 307.7 each, "Cofee" 166.7.
  // The shops tie exactly, so their order shows whether the sort is stable.
  const std::vector<Item> items{
      {QStringLiteral("Coffee Shop A"), {}},  // word match, 13 chars
      {QStringLiteral("Tea"), {}},            // dropped
      {QStringLiteral("coffee"), {}},         // whole field: best
      {QStringLiteral("Coffee Shop B"), {}},  // same score as A, after it
      {QStringLiteral("Coffee Shop C"), {}}, {QStringLiteral("Cofee"), {}},  // misspelling: last
  };
  const auto results = FuzzySearchService::Search(items, QStringLiteral("  COFFEE "), {kPayee});
  EXPECT_THAT(Payees(results.ToVector()),
              ElementsAre("coffee", "Coffee Shop A", "Coffee Shop B", "Coffee Shop C", "Cofee"));
}

TEST(FuzzySearchServiceTest, ABlankQueryReturnsTheItemsThemselvesInTheirOrder) {
  const auto items = std::make_shared<const std::vector<Item>>(std::vector<Item>{
      {QStringLiteral("b"), {}}, {QString(), QString()}, {QStringLiteral("a"), {}}});
  for (const QString& query : {QString(), QStringLiteral(""), QStringLiteral(" \t ")}) {
    const auto results = FuzzySearchService::Search(items, query, {kPayee});
    // Compares pointers, not contents: a blank query must hand back the very vector it was given.
    // The item with a null payee therefore stays in the list too.
    EXPECT_EQ(results.Source(), items);
    EXPECT_EQ(results.ToVector(), *items);
  }
}

TEST(FuzzySearchServiceTest, ScoresWhenReadAndAgainOnEveryRead) {
  int calls = 0;
  // The counter is captured by reference, so it has to outlive the results, which call this reader
  // again whenever they are read.
  const FuzzyField<Item> counted = [&calls](const Item& item) {
    ++calls;
    return item.Payee;
  };
  const auto results = FuzzySearchService::Search(
      std::vector<Item>{{QStringLiteral("coffee"), {}}, {QStringLiteral("tea"), {}}},
      QStringLiteral("coffee"), {counted});
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(results.ToVector().size(), 1u);
  // One reader call for each of the two items, including "tea", which is then dropped. A cached
  // result would leave the count at 2 after the second read instead of 4.
  EXPECT_EQ(calls, 2);
  results.ToVector();
  EXPECT_EQ(calls, 4);
}

TEST(FuzzySearchServiceTest, SplitsWordsAtSpacesOnly) {
  EXPECT_EQ(FuzzySearchService::SplitWords(QStringLiteral("  coffee  shop ")),
            (QStringList{QStringLiteral("coffee"), QStringLiteral("shop")}));
  EXPECT_EQ(FuzzySearchService::SplitWords(QStringLiteral("coffee\tshop")),
            QStringList{QStringLiteral("coffee\tshop")});
  // The tab stays inside the word, so "coffee\tshop" is not found in "coffee shop".
  EXPECT_EQ(Score(QStringLiteral("coffee shop"), QStringLiteral("coffee\tshop")), 0);
  // Runs of spaces yield no empty words; an empty word would be one more term in the score.
  EXPECT_EQ(Score(QStringLiteral("coffee shop"), QStringLiteral("  coffee   shop  ")),
            Score(QStringLiteral("coffee shop"), QStringLiteral("coffee shop")));
}

TEST(FuzzySearchServiceTest, NormalizesByTrimmingAndLowerCasing) {
  EXPECT_EQ(FuzzySearchService::NormalizeString(QString()), QStringLiteral(""));
  // Qt treats a null and an empty string as equal, so the comparison above cannot tell them apart
  // and the null check is needed.
  EXPECT_FALSE(FuzzySearchService::NormalizeString(QString()).isNull());
  EXPECT_EQ(FuzzySearchService::NormalizeString(QStringLiteral(" \tCafé ÉTÉ\n")),
            QStringLiteral("café été"));
}

TEST(FuzzySearchServiceTest, LevenshteinSimilarityUsesTheLongerOriginalLength) {
  EXPECT_EQ(FuzzySearchService::CalculateLevenshteinScore(QString(), QStringLiteral("a")), 0);
  EXPECT_EQ(
      FuzzySearchService::CalculateLevenshteinScore(QStringLiteral("ABC"), QStringLiteral("abc")),
      1);
  // Three edits (k to s, e to i, an added g) over the longer length, 7, give 1 - 3/7 = 0.571.
  EXPECT_DOUBLE_EQ(FuzzySearchService::CalculateLevenshteinScore(QStringLiteral("kitten"),
                                                                 QStringLiteral("sitting")),
                   1 - 3.0 / 7);
  // A character outside the basic plane is two UTF-16 units: two substitutions.
  EXPECT_DOUBLE_EQ(FuzzySearchService::CalculateLevenshteinScore(QStringLiteral("ab\U0001F600"),
                                                                 QStringLiteral("abcd")),
                   1 - 2.0 / 4);
}

}  // namespace fuzzy_search_service_test
}  // namespace quintavel
