#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Domain/Entities/RecordList.h"
#include "Domain/ImportReview/AccountReviewData.h"
#include "Domain/ImportReview/ImportReconciler.h"
#include "Domain/ImportReview/ImportTagGenerator.h"
#include "Domain/ImportReview/ReviewFixtures.h"

namespace quintavel {
namespace account_review_data_test {

using namespace review_fixtures;

QStringList Dates(const RecordList& records) {
  QStringList dates;
  for (const Record& record : records) dates.append(record.Date.toString(Qt::ISODate));
  return dates;
}

TEST(AccountReviewDataTest, BuildKeepsTheRecordsOfTheWidenedWindowAndBalancesBeforeTheStart) {
  const std::vector<Record> records{
      Journal(Day(2024, 2, 20), "100.00"), Journal(Day(2024, 2, 26), "-1.00"),
      Journal(Day(2024, 2, 27), "-2.00"),  Journal(Day(2024, 3, 1), "-4.00"),
      Journal(Day(2024, 3, 31), "-8.00"),  Journal(Day(2024, 4, 3), "-16.00"),
      Journal(Day(2024, 4, 4), "-32.00")};
  const AccountReviewData data = AccountReviewData::Build(
      kChecking, {Bank(Day(2024, 3, 2), "-4.00")}, records, Day(2024, 3, 1), Day(2024, 3, 31), 3);

  // Widened by three days each side: Feb 27 to Apr 3, both ends inclusive.
  EXPECT_EQ(Dates(*data.OurRecords),
            QStringList({"2024-02-27", "2024-03-01", "2024-03-31", "2024-04-03"}));
  // Before Mar 1 (not widened), over every record.
  EXPECT_EQ(data.StartingBalance, D("97.00"));
  EXPECT_EQ(data.AllOurRecords->size(), records.size());
  EXPECT_EQ(data.FilterStartDate, Day(2024, 3, 1));
  EXPECT_EQ(data.FilterEndDate, Day(2024, 3, 31));
  EXPECT_EQ(data.FuzzyMatchDays, 3);
  EXPECT_FALSE(data.PreReconciledRows.has_value());
  EXPECT_EQ(data.BankRecords->size(), 1u);
}

TEST(AccountReviewDataTest, BuildOffersARecordStampedWithARowsTagWhateverItsDate) {
  const BankRecord row = Bank(Day(2024, 3, 10), "-25.00", QStringLiteral("FIT1"));
  const QString tag = ImportTagGenerator::Generate(row);
  // The user re-dated an imported record far outside the range; another account's tag and an
  // untagged record of the same age stay out.
  const Record moved = Journal(Day(2023, 12, 1), "-25.00", kChecking, tag);
  const Record other_account =
      Journal(Day(2023, 12, 1), "-25.00", QStringLiteral("Assets:Savings"), tag);
  const Record untagged = Journal(Day(2023, 12, 2), "-25.00");
  const AccountReviewData data = AccountReviewData::Build(
      kChecking, {row}, {moved, other_account, untagged}, Day(2024, 3, 1), Day(2024, 3, 31), 3);

  ASSERT_EQ(data.OurRecords->size(), 1u);
  EXPECT_EQ((*data.OurRecords)[0].Id, moved.Id);

  // So the row pairs with it instead of being imported again.
  const ReviewResult result = ImportReconciler::Reconcile(
      *data.BankRecords, *data.OurRecords, kChecking, data.FilterStartDate, data.FilterEndDate, 3);
  ASSERT_EQ(result.Rows.size(), 1u);
  EXPECT_EQ(result.Rows[0].Classification, RecordMergeType::Matched);
}

// A record inside the range paired by its tag with a bank row dated before the range brings that
// row into the review, and the balance the rows start from moves back to the row's day; without
// one the balance stays at the range's start.
TEST(AccountReviewDataTest, ReconcilingStartsTheBalanceAtTheEarliestPairedBankRow) {
  const BankRecord early = Bank(Day(2024, 2, 25), "-25.00", QStringLiteral("FIT1"));
  const BankRecord inside = Bank(Day(2024, 3, 5), "-4.00", QStringLiteral("FIT2"));
  const std::vector<Record> records{
      Journal(Day(2024, 2, 10), "100.00"), Journal(Day(2024, 2, 26), "-10.00"),
      Journal(Day(2024, 3, 2), "-25.00", kChecking, ImportTagGenerator::Generate(early)),
      Journal(Day(2024, 3, 5), "-4.00")};
  const AccountReviewData data = AccountReviewData::Build(kChecking, {early, inside}, records,
                                                          Day(2024, 3, 1), Day(2024, 3, 31), 3);
  ASSERT_EQ(data.StartingBalance, D("90.00"));

  const ReconciledAccount reconciled = data.Reconcile(3);
  EXPECT_FALSE(reconciled.Error);
  ASSERT_TRUE(reconciled.Rows);
  ASSERT_EQ(reconciled.Rows->size(), 2u);
  EXPECT_EQ((*reconciled.Rows)[0].BankRecord->Date, Day(2024, 2, 25));
  EXPECT_EQ(reconciled.StartingBalance, D("100.00"));

  const AccountReviewData later =
      AccountReviewData::Build(kChecking, {inside}, records, Day(2024, 3, 1), Day(2024, 3, 31), 3);
  EXPECT_EQ(later.Reconcile(3).StartingBalance, D("90.00"));
}

TEST(AccountReviewDataTest, BuildTakesTheStartingBalanceAtTheStartElseTheEarliestBankDate) {
  const std::vector<Record> records{Journal(Day(2024, 1, 1), "50.00"),
                                    Journal(Day(2024, 2, 1), "20.00"),
                                    Journal(Day(2024, 3, 1), "7.00")};
  struct Case {
    std::optional<QDate> start;
    std::vector<BankRecord> bank;
    const char* expected;
  };
  const Case cases[] = {
      // The start date wins over earlier bank rows.
      {Day(2024, 2, 1), {Bank(Day(2024, 1, 15), "-1.00")}, "50.00"},
      // Without a start: the earliest bank row, whatever their order.
      {std::nullopt, {Bank(Day(2024, 3, 5), "-1.00"), Bank(Day(2024, 2, 10), "-1.00")}, "70.00"},
      // Neither: 0001-01-01, so nothing lies before it.
      {std::nullopt, {}, "0"},
  };
  for (const Case& c : cases) {
    const AccountReviewData data =
        AccountReviewData::Build(kChecking, c.bank, records, c.start, std::nullopt, 3);
    EXPECT_EQ(data.StartingBalance, D(c.expected)) << c.expected;
  }
}

TEST(AccountReviewDataTest, BuildWithAnOpenRangeSharesTheListAndEqualityGoesByListIdentity) {
  auto bank = std::make_shared<const std::vector<BankRecord>>(
      std::vector<BankRecord>{Bank(Day(2024, 3, 2), "-4.00")});
  auto records = std::make_shared<const RecordList>(
      std::vector<Record>{Journal(Day(2020, 1, 1), "1.00"), Journal(Day(2030, 1, 1), "2.00")});
  const AccountReviewData data =
      AccountReviewData::Build(kChecking, bank, records, std::nullopt, std::nullopt, 3);
  EXPECT_EQ(data.OurRecords, records);
  EXPECT_EQ(data.AllOurRecords, records);

  EXPECT_EQ(data,
            AccountReviewData::Build(kChecking, bank, records, std::nullopt, std::nullopt, 3));
  AccountReviewData copied_lists = data;
  copied_lists.BankRecords = std::make_shared<const std::vector<BankRecord>>(*bank);
  EXPECT_NE(data, copied_lists);
  AccountReviewData other_scale = data;
  other_scale.StartingBalance = D("1.0000");
  EXPECT_EQ(data.StartingBalance, D("1"));
  EXPECT_EQ(data, other_scale);
}

}  // namespace account_review_data_test
}  // namespace quintavel
