/*
 * Checks how ReportPostingFilter::Apply thins a record list by an account selection. Journal text
 * goes through Parse, which builds the same shared list type the reports use, then through Apply.
 * Accounts reduces a surviving record to its account names, so a test can compare the postings
 * that are left and their order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <variant>
#include <vector>

#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Ui/ViewModels/Reports/ReportPostingFilter.h"

namespace quintavel::testing {
namespace report_posting_filter_test {

using ::testing::ElementsAre;

std::shared_ptr<const RecordList> Parse(const QByteArray& text) {
  std::vector<Record> records;
  for (ParseResult& result : JournalParser::ParseAll(text, QStringLiteral("main.journal"))) {
    if (auto* record = std::get_if<RecordParseResult>(&result)) {
      // Fills in amounts the journal leaves blank, so the filter sees a figure on both sides of a
      // transfer.
      records.push_back(record->Record.WithInferredAmounts());
    }
  }
  return std::make_shared<const RecordList>(std::move(records));
}

QStringList Accounts(const Record& record) {
  QStringList names;
  for (const Posting& posting : *record.Postings) names.append(posting.Account.ToString());
  return names;
}

constexpr char kJournal[] =
    "2026-01-01 Transfer\n"
    "    Assets:Bank:Savings    $100.00\n"
    "    Assets:Bank:Checking\n"
    "\n"
    "2026-01-02 Grocer\n"
    "    Expenses:Food    $40.00\n"
    "    Assets:Bank:Checking\n"
    "\n"
    "2026-01-03 Only savings\n"
    "    Assets:Bank:Savings    $5.00\n"
    "    Income:Interest\n";

TEST(ReportPostingFilterTest, KeepsTheTickedAccountsPostingsAndWhatTheBarDoesNotOffer) {
  const auto records = Parse(kJournal);
  ReportAccountSelection checking;
  checking.All = false;
  // Selection names leave out the "Assets:" root that the postings carry.
  checking.Names = {QStringLiteral("Bank:Checking")};

  const auto kept = ReportPostingFilter::Apply(records, checking);

  // "Only savings" goes entirely: an unoffered leg such as Income:Interest does not keep a record
  // without a ticked posting.
  ASSERT_EQ(kept->size(), 2u);
  // The transfer keeps its ticked side only; the grocer keeps its expense.
  EXPECT_THAT(Accounts((*kept)[0]), ElementsAre("Assets:Bank:Checking"));
  // The blank Checking amount was inferred from the $100.00 leg before filtering removed that leg.
  EXPECT_EQ((*kept)[0].Postings->front().Amount->Amount, Decimal(-100));
  EXPECT_THAT(Accounts((*kept)[1]), ElementsAre("Expenses:Food", "Assets:Bank:Checking"));
  EXPECT_EQ((*kept)[1].Payee, "Grocer");
}

TEST(ReportPostingFilterTest, KeepingCounterLegsDropsOnlyTheOtherSideOfATransfer) {
  const auto records = Parse(
      "2026-01-01 Move shares\n"
      "    Assets:Broker:B    1 ABC\n"
      "    Assets:Broker:A    -1 ABC\n"
      "\n"
      "2026-01-02 Sell\n"
      "    Assets:Broker:A    -1 ABC @ $15.00\n"
      "    Assets:Bank:Checking    $15.00\n");
  ReportAccountSelection broker;
  broker.All = false;
  broker.Names = {QStringLiteral("Broker:A")};

  // Broker:B moves ABC like the ticked leg and is dropped; Checking moves dollars against ABC and
  // stays.
  const auto kept = ReportPostingFilter::Apply(
      records, broker, ReportPostingFilter::UntickedLegs::DropSameCommodity);

  ASSERT_EQ(kept->size(), 2u);
  EXPECT_THAT(Accounts((*kept)[0]), ElementsAre("Assets:Broker:A"));
  EXPECT_THAT(Accounts((*kept)[1]), ElementsAre("Assets:Broker:A", "Assets:Bank:Checking"));
  // Dropping every unticked leg leaves the sale without its cash.
  EXPECT_THAT(Accounts((*ReportPostingFilter::Apply(records, broker))[1]),
              ElementsAre("Assets:Broker:A"));
}

TEST(ReportPostingFilterTest, EveryAccountTickedPassesTheSameList) {
  const auto records = Parse(kJournal);
  // Comparing shared pointers proves that the very same list comes back, not an equal copy.
  EXPECT_EQ(ReportPostingFilter::Apply(records, ReportAccountSelection{}), records);
  ReportAccountSelection none;
  // All off with no names means nothing is ticked, so even the grocer's expense goes.
  none.All = false;
  EXPECT_EQ(ReportPostingFilter::Apply(records, none)->size(), 0u);
}

}  // namespace report_posting_filter_test
}  // namespace quintavel::testing
