#include "Application/Services/RegisterQuery.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quintavel::testing {
namespace {

using ::testing::ElementsAre;

Posting At(const QString& account, int amount) {
  return Posting{.Account = AccountPath(account), .Amount = Money(Decimal(amount), "$")};
}

Record Make(const QString& payee, QDate date, std::vector<Posting> postings, int id = 0) {
  Record record;
  record.Payee = payee;
  record.Date = date;
  RecordId::ByteArray bytes{};
  bytes[15] = static_cast<std::uint8_t>(id);
  record.Id = RecordId(bytes);
  return record.WithPostings(std::move(postings));
}

QStringList Payees(const RegisterQueryResult& result) {
  QStringList payees;
  for (std::uint32_t i : result.Filtered) payees.append((*result.Source)[i].Payee);
  return payees;
}

class RegisterQueryTest : public ::testing::Test {
 protected:
  std::shared_ptr<const std::vector<Record>> records_ = std::make_shared<const std::vector<Record>>(
      std::vector<Record>{
          Make("Opening", QDate(2024, 1, 1), {At("Assets:Checking", 100), At("Equity:Opening", -100)}, 1),
          // Two postings to the account: only the first counts towards its balance.
          Make("Shuffle", QDate(2024, 2, 1),
               {At("Assets:Checking", -10), At("Assets:Checking", 10), At("Expenses:Fees", 0)}, 2),
          Make("Late b", QDate(2024, 3, 1), {At("Assets:Checking", -5), At("Expenses:Food", 5)}, 4),
          Make("Late a", QDate(2024, 3, 1), {At("Assets:Checking", -1), At("Expenses:Food", 1)}, 3),
          Make("Budget allocation", QDate(2024, 3, 2),
               {At("Assets:Checking", -50), At("Expenses:Food", 50)}, 5),
          Make("Elsewhere", QDate(2024, 3, 3), {At("Assets:Savings", -7), At("Expenses:Food", 7)}, 6),
      });
};

TEST_F(RegisterQueryTest, NewestFirstWithGreaterIdsFirstWithinADay) {
  const RegisterQueryResult result = RegisterQuery::Run(records_, RegisterFilter{});
  EXPECT_THAT(Payees(result), ElementsAre("Elsewhere", "Late b", "Late a", "Shuffle", "Opening"));
  EXPECT_TRUE(result.Balances.isEmpty());
}

TEST_F(RegisterQueryTest, BalancesFollowTheWholeHistoryWhateverTheDateRange) {
  RegisterFilter filter;
  filter.SelectedAccounts = {"Checking"};
  filter.AccountsNarrowed = true;
  filter.Start = QDate(2024, 3, 1);
  filter.End = QDate(2024, 3, 1);
  const RegisterQueryResult result = RegisterQuery::Run(records_, filter);
  EXPECT_THAT(Payees(result), ElementsAre("Late b", "Late a"));
  const auto balance = [&](int id) {
    RecordId::ByteArray bytes{};
    bytes[15] = static_cast<std::uint8_t>(id);
    return result.Balances.value(RecordId(bytes));
  };
  EXPECT_EQ(balance(2), Decimal(90));
  EXPECT_EQ(balance(3), Decimal(89));
  EXPECT_EQ(balance(4), Decimal(84));
  EXPECT_FALSE(result.Balances.contains(records_->at(4).Id));
}

TEST_F(RegisterQueryTest, SearchFindsDatesAndFirstAmounts) {
  RegisterFilter filter;
  filter.SearchText = "2024-02";
  EXPECT_THAT(Payees(RegisterQuery::Run(records_, filter)), ElementsAre("Shuffle"));
  filter.SearchText = "7.00";
  EXPECT_THAT(Payees(RegisterQuery::Run(records_, filter)), ElementsAre("Elsewhere"));
}

TEST_F(RegisterQueryTest, SortsByAColumnKeepingNewestFirstAmongEquals) {
  RegisterQueryResult result = RegisterQuery::Run(records_, RegisterFilter{});
  RegisterQuery::SortByColumn(result, "Amount", true);
  EXPECT_THAT(Payees(result), ElementsAre("Shuffle", "Elsewhere", "Late b", "Late a", "Opening"));
  RegisterQuery::SortByColumn(result, "Date", true);
  EXPECT_THAT(Payees(result).first(1), ElementsAre("Opening"));
}

}  // namespace
}  // namespace quintavel::testing
