#include <gtest/gtest.h>

#include <functional>

#include "Domain/Entities/BankRecord.h"

namespace quintavel {
namespace {

BankRecord Row() {
  return BankRecord{
      "tx-1",       QDate(2024, 3, 5),      "Grocer", "card 1234", Decimal::Parse(u"12.50"),
      std::nullopt, Decimal::Parse(u"100"), false,    "Food",      3,
      "USD"};
}

TEST(BankRecordTest, AmountsCompareNumericallyAndEveryMemberCounts) {
  BankRecord rescaled = Row();
  rescaled.Outflow = Decimal::Parse(u"12.5000");
  rescaled.RunningBalance = Decimal::Parse(u"100.00");
  EXPECT_EQ(rescaled, Row());

  const std::function<void(BankRecord&)> changes[] = {
      [](BankRecord& r) { r.BankId = "tx-2"; },
      [](BankRecord& r) { r.Date = QDate(2024, 3, 6); },
      [](BankRecord& r) { r.Payee = "grocer"; },
      [](BankRecord& r) { r.Memo = ""; },
      [](BankRecord& r) { r.Outflow = std::nullopt; },
      [](BankRecord& r) { r.Inflow = Decimal::Zero; },
      [](BankRecord& r) { r.RunningBalance = Decimal::Parse(u"100.01"); },
      [](BankRecord& r) { r.IsPending = std::nullopt; },
      [](BankRecord& r) { r.Category = "Dining"; },
      [](BankRecord& r) { r.Order = 4; },
      [](BankRecord& r) { r.SourceCurrency = "EUR"; },
  };
  for (const auto& change : changes) {
    BankRecord changed = Row();
    change(changed);
    EXPECT_NE(changed, Row());
  }
}

}  // namespace
}  // namespace quintavel
