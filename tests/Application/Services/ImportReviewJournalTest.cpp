/*
 * Builds small in-memory record lists and checks what ImportReviewJournal answers from them: the
 * records near a day, the commodity of an account under review, an example of how a commodity is
 * written, and the options that bundle these lookups. A journal takes a shared record list and the
 * names of the accounts under review, and a null list counts as an empty one. Writing is a static
 * asynchronous call, so WaitFor turns its outcome into a value or an exception.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Application/Services/ImportReviewJournal.h"
#include "Common/Exceptions.h"
#include "Domain/Entities/RecordList.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::WaitFor;

const QString kChecking = QStringLiteral("Assets:Checking");
const QDate kMid(2024, 3, 10);

// Both postings share one commodity and cancel out at -5 and 5, so a test varies just the day, the
// payee and the commodity. The bank side sits on kChecking, the account the journals below review.
Record On(const QDate& date, const QString& payee, const QString& commodity = "$") {
  Record record;
  record.Id = RecordId::NewV7();
  record.Date = date;
  record.Payee = payee;
  Posting bank{.Account = AccountPath(kChecking)};
  bank.Amount = Money(Decimal::Parse(u"-5"), Commodity(commodity));
  Posting food{.Account = AccountPath(QStringLiteral("Expenses:Food"))};
  food.Amount = Money(Decimal::Parse(u"5"), Commodity(commodity));
  return record.WithPostings(std::vector<Posting>{bank, food});
}

QStringList Payees(const std::vector<Record>& records) {
  QStringList payees;
  for (const Record& record : records) payees.append(record.Payee);
  return payees;
}

TEST(ImportReviewJournalTest, NearbyRecordsAreThoseWithinThreeDaysByDay) {
  // Written out of date order: the answer goes by day, then by journal order within a day.
  auto records = std::make_shared<const RecordList>(std::vector<Record>{
      On(kMid.addDays(4), "late"), On(kMid.addDays(3), "+3"), On(kMid, "mid-a"),
      On(kMid.addDays(-3), "-3"), On(kMid.addDays(-4), "early"), On(kMid, "mid-b")});
  ImportReviewJournal journal(records, {kChecking});
  // The window includes its ends: 7 and 13 March are in, 6 and 14 March are out. The two records
  // of 10 March keep their list order.
  EXPECT_EQ(Payees(journal.Nearby(kMid)), (QStringList{"-3", "mid-a", "mid-b", "+3"}));
  // Asking for 3 March moves the end of the window to 6 March, which catches the record four days
  // before kMid and no other.
  EXPECT_EQ(Payees(journal.Nearby(kMid.addDays(-7))), (QStringList{"early"}));
  EXPECT_TRUE(journal.Nearby(kMid.addDays(30)).empty());

  ImportReviewJournal empty(nullptr, {kChecking});
  EXPECT_TRUE(empty.Nearby(kMid).empty());
}

TEST(ImportReviewJournalTest, AccountCommodityAndStyleAnswerFromTheJournal) {
  auto records = std::make_shared<const RecordList>(
      std::vector<Record>{On(kMid, "a", "EUR"), On(kMid, "b", "EUR"), On(kMid, "c", "USD")});
  ImportReviewJournal journal(records, {kChecking, QStringLiteral("Assets:Savings")});
  // EUR is both the first and the more frequent commodity on the account, two records to one.
  EXPECT_EQ(journal.AccountCommodity(kChecking), "EUR");
  EXPECT_EQ(journal.AccountCommodity(kChecking.toUpper()), "EUR") << "any case of the name";
  // An account under review without a posting gives the same empty answer as one outside the
  // review.
  EXPECT_EQ(journal.AccountCommodity(QStringLiteral("Assets:Savings")), std::nullopt);
  EXPECT_EQ(journal.AccountCommodity(QStringLiteral("Assets:Other")), std::nullopt)
      << "an account outside the review";

  const ImportReviewChangeBuilder::Options options =
      journal.OptionsFor(QStringLiteral("€"), nullptr, true);
  EXPECT_EQ(options.Symbol, "€");
  EXPECT_TRUE(options.MatchTransfers);
  EXPECT_EQ(options.AccountCommodity(kChecking), "EUR");
  EXPECT_EQ(Payees(options.Nearby(kMid)), (QStringList{"a", "b", "c"}));
  EXPECT_EQ(options.StyleOf(QStringLiteral("USD")),
            ImportReviewChangeBuilder::StyleExample(*records, QStringLiteral("USD")));

  ImportReviewJournal empty(nullptr, {kChecking});
  EXPECT_EQ(empty.AccountCommodity(kChecking), std::nullopt);
  EXPECT_EQ(empty.StyleOf(QStringLiteral("USD")), std::nullopt);
}

TEST(ImportReviewJournalTest, NothingToWriteNeedsNoJournalAndSomethingDoes) {
  EXPECT_EQ(WaitFor(ImportReviewJournal::WriteAsync(nullptr, {}, {})), std::nullopt);

  ImportReviewBase base;
  base.Additions.push_back(On(kMid, "opening"));
  // One kind of input is enough to need a journal: here an addition in the base with no planned
  // changes, below a planned deletion with an empty base.
  EXPECT_THROW(WaitFor(ImportReviewJournal::WriteAsync(nullptr, {}, std::move(base))),
               InvalidStateError);
  ImportReviewChanges planned;
  planned.Deletions.push_back(On(kMid, "gone"));
  EXPECT_THROW(WaitFor(ImportReviewJournal::WriteAsync(nullptr, std::move(planned), {})),
               InvalidStateError);
}

}  // namespace
}  // namespace quintavel
