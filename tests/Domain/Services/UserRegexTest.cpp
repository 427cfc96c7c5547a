#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Domain/Services/UserRegex.h"

namespace quintavel {
namespace {

TEST(UserRegexTest, MatchesAnywhereInTheInput) {
  struct Case {
    QString input;
    QString pattern;
    bool ignore_case;
    bool expected;
  };
  const Case cases[] = {
      {"Uber Trip", "^(uber|lyft)", true, true},
      {"Uber Trip", "^(uber|lyft)", false, false},
      {"My Uber Trip", "^(uber|lyft)", true, false},
      {"My Uber Trip", "uber", true, true},
      {"COFFEE SHOP", "shop$", true, true},
      {"Coffee Shop", "", false, true},
      {"", "", false, true},
      {"", "x", false, false},
      {"Card 1234", R"(\d{4})", false, true},
      // Letters and digits beyond ASCII count as such, and case folds beyond ASCII.
      {QString::fromUtf16(u"Caf\u00e9"), R"(^\w+$)", false, true},
      {QString::fromUtf16(u"\u00c9PICERIE"), QString::fromUtf16(u"\u00e9picerie"), true, true},
      {QString::fromUtf16(u"\u00c9PICERIE"), QString::fromUtf16(u"\u00e9picerie"), false, false},
      {QString::fromUtf16(u"\u0e51\u0e52"), R"(^\d+$)", false, true},
      // "." stops at a line break; "$" also matches before a final one.
      {"a\nb", "a.b", false, false},
      {"line\n", "line$", false, true},
      {"one\ntwo", "^two", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.input + " ~ " + c.pattern).toStdString());
    EXPECT_EQ(UserRegex::IsMatch(c.input, c.pattern, c.ignore_case), c.expected);
  }
}

TEST(UserRegexTest, InvalidPatternsMatchNothingWithoutThrowing) {
  for (const QString& pattern : {QString("("), QString("[a-"), QString("*"), QString("a{2,1}"),
                                 QString(R"(\)"), QString("(?<n>a)(?<n>b)")}) {
    SCOPED_TRACE(pattern.toStdString());
    EXPECT_FALSE(UserRegex::IsMatch(u"(anything", pattern, false));
    // The failure is cached; asking again gives the same answer.
    EXPECT_FALSE(UserRegex::IsMatch(u"(anything", pattern, true));
  }
}

TEST(UserRegexTest, CatastrophicBacktrackingGivesUpAsNoMatch) {
  const QString input = QString(40, u'a') + u'b';
  EXPECT_FALSE(UserRegex::IsMatch(input, u"^(a+)+$", false));
  EXPECT_FALSE(UserRegex::IsMatch(QString(30, u'a') + u'!', u"^(a|aa|a?)*$", true));
  // The limits do not get in the way of an ordinary pattern over a long text.
  EXPECT_TRUE(UserRegex::IsMatch(QString(5000, u'x') + "needle", u"ne+dle$", false));
  EXPECT_TRUE(UserRegex::IsMatch(QString(40, u'a'), u"^(a+)+$", false));
}

// The backtracking bound covers the whole match, not each start position on its own (which let
// one pattern over a long payee run for seconds; bench/UserRegexBench.cpp shows the time). Within
// it, a pattern that needs many steps at one place of a long text still matches.
TEST(UserRegexTest, TheBoundCoversTheWholeMatchYetLeavesOrdinaryPatternsAlone) {
  const QString long_payee = QString(2000, u'a') + u'!';
  EXPECT_FALSE(UserRegex::IsMatch(long_payee, u"(a|aa)+$", false));
  EXPECT_FALSE(UserRegex::IsMatch(long_payee, u"(a+)+b", false));
  // Thousands of backtracking steps at one start position, more than an even share per
  // position of the text.
  EXPECT_TRUE(
      UserRegex::IsMatch(QString(3000, u'x') + QStringLiteral("needle") + QString(3000, u'y'),
                         u"x(.*)needle(.*)y", false));
  EXPECT_TRUE(UserRegex::IsMatch(long_payee, u"a{5}!", false));
  EXPECT_FALSE(UserRegex::IsMatch(long_payee, u"a{5}b", false));
}

TEST(UserRegexTest, StaysCorrectWhenMorePatternsAreUsedThanTheCacheHolds) {
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < UserRegex::kCacheCapacity * 2; ++i) {
      const QString pattern = QStringLiteral("^item%1$").arg(i);
      ASSERT_TRUE(UserRegex::IsMatch(QStringLiteral("item%1").arg(i), pattern, false)) << i;
      ASSERT_FALSE(UserRegex::IsMatch(QStringLiteral("item%1").arg(i + 1), pattern, false)) << i;
    }
  }
  // The same pattern with and without ignore-case are separate entries.
  EXPECT_TRUE(UserRegex::IsMatch(u"ITEM1", u"^item1$", true));
  EXPECT_FALSE(UserRegex::IsMatch(u"ITEM1", u"^item1$", false));
}

TEST(UserRegexTest, ThreadsShareTheCacheWhilePatternsAreEvicted) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 300; ++i) {
        const int n = (i * 7 + t) % (UserRegex::kCacheCapacity * 3);
        const QString pattern = QStringLiteral("^p%1x").arg(n);
        if (!UserRegex::IsMatch(QStringLiteral("p%1xyz").arg(n), pattern, (i % 2) != 0)) ++wrong;
        if (UserRegex::IsMatch(QStringLiteral("q%1xyz").arg(n), pattern, false)) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
// A budget is charged for every match made under its scope; once spent, every further match on
// that thread gives false at once, and matches outside any scope are not limited.
TEST(UserRegexTest, ASpentCostBudgetStopsFurtherMatchesOnlyWhileItsScopeLasts) {
  UserRegex::CostBudget spent(std::chrono::nanoseconds(0));
  UserRegex::CostBudget ample(std::chrono::hours(1));
  {
    const UserRegex::CostScope outer(ample);
    {
      const UserRegex::CostScope inner(spent);
      EXPECT_TRUE(UserRegex::IsMatch(u"coffee", u"^cof", false));
      EXPECT_TRUE(spent.Exhausted());
      EXPECT_FALSE(UserRegex::IsMatch(u"coffee", u"^cof", false));
    }
    EXPECT_TRUE(UserRegex::IsMatch(u"coffee", u"^cof", false));
    EXPECT_FALSE(ample.Exhausted());
  }
  EXPECT_TRUE(UserRegex::IsMatch(u"coffee", u"^cof", false));
}

}  // namespace quintavel
