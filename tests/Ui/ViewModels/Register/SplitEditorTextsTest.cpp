/*
 * Checks the figures and wording of the split editor: the kind of balance, whether lines offset
 * each other, whether they share one commodity, and the text for what remains. The functions are
 * static and take plain line figures, so no editor or journal is set up.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Ui/ViewModels/Register/SplitEditorTexts.h"

namespace quintavel {
namespace split_editor_texts_test {

SplitLineFigures Line(const char* account, const char* amount, const char* currency) {
  return {QString::fromLatin1(account), Decimal::Parse(QString::fromLatin1(amount)),
          QString::fromUtf8(currency)};
}

// Handed to BalanceKind as its test for a currency; a commodity it rejects, such as AAPL, counts
// there as a security.
bool IsFiat(const QString& commodity) { return commodity == "$" || commodity == "EUR"; }

TEST(SplitEditorTextsTest, TheKindOfBalanceFollowsTheCommoditiesOfTheFilledLines) {
  struct Case {
    const char* name;
    std::vector<SplitLineFigures> lines;
    const char* expected;
  };
  // With one currency and one security the sign of the security decides, not the line order: 2
  // AAPL against -50 $ is a Buy, -2 AAPL against 50 $ a Sell. Two of a sort, or three commodities,
  // make an Exchange.
  const std::vector<Case> cases = {
      {"no lines", {}, "Transfer"},
      {"one currency", {Line("Checking", "-5", "$"), Line("Savings", "5", "$")}, "Transfer"},
      {"an empty line does not count",
       {Line("Checking", "-5", "$"), Line("", "0", "EUR")},
       "Transfer"},
      {"two currencies", {Line("Checking", "-5", "$"), Line("Euro", "4", "EUR")}, "Exchange"},
      {"a security bought", {Line("Checking", "-50", "$"), Line("Broker", "2", "AAPL")}, "Buy"},
      {"a security sold", {Line("Broker", "-2", "AAPL"), Line("Checking", "50", "$")}, "Sell"},
      {"two securities", {Line("Broker", "-2", "AAPL"), Line("Broker", "3", "MSFT")}, "Exchange"},
      {"three commodities",
       {Line("Checking", "-50", "$"), Line("Broker", "2", "AAPL"), Line("Euro", "1", "EUR")},
       "Exchange"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitEditorTexts::BalanceKind(c.lines, IsFiat), c.expected) << c.name;
  }
}

TEST(SplitEditorTextsTest, OffsetsCommoditiesAndWhatRemains) {
  EXPECT_TRUE(SplitEditorTexts::HasOffsettingLines({Line("A", "-1", "$"), Line("B", "1", "$")}));
  EXPECT_FALSE(SplitEditorTexts::HasOffsettingLines({Line("A", "1", "$"), Line("B", "1", "$")}));
  // Zero is not a positive side, so -1 and 0 do not offset.
  EXPECT_FALSE(SplitEditorTexts::HasOffsettingLines({Line("A", "-1", "$"), Line("B", "0", "$")}));

  EXPECT_TRUE(SplitEditorTexts::IsSingleCommodity({}));
  EXPECT_TRUE(SplitEditorTexts::IsSingleCommodity({Line("A", "1", "$"), Line("B", "1", "$")}));
  EXPECT_FALSE(SplitEditorTexts::IsSingleCommodity({Line("A", "1", "$"), Line("B", "1", "EUR")}));

  EXPECT_EQ(SplitEditorTexts::Remaining(Decimal::Parse(u"-1234.5"), false), "Remaining: -1,234.50");
  // The second argument replaces the figure with a hint about the signs.
  EXPECT_EQ(SplitEditorTexts::Remaining(Decimal::Zero, true),
            "One amount must be negative, the other positive");
}

}  // namespace split_editor_texts_test
}  // namespace quintavel
