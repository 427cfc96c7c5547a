#include "Domain/Services/CashFlowIncome.h"

#include <QHash>
#include <utility>

#include "Domain/Entities/RecordList.h"

namespace quintavel {

namespace {

const QString kStartingBalance = QStringLiteral("Starting Balance");

}  // namespace

bool CashFlowIncome::IsIncomePosting(const Posting& posting) {
  return !posting.IsVirtual() && posting.Amount.has_value() &&
         posting.Account.InferType() == AccountType::Income();
}

std::vector<CategorySpending> CashFlowIncome::ByPayee(const RecordList& records, const QDate& start,
                                                      const QDate& end,
                                                      const Option<QString>& currency,
                                                      const IRateSource* rates) {
  struct PayeeIncome {
    QString Label;
    Decimal Amount;
    UnitTracker Units;
  };
  std::vector<PayeeIncome> incomes;
  for (const Record& record : records) {
    if (record.Date < start || record.Date > end) continue;
    if (record.Payee == kStartingBalance) continue;
    PayeeIncome item{PayeeLabel(record.Payee), Decimal(), UnitTracker()};
    for (const Posting& posting : *record.Postings) {
      if (!IsIncomePosting(posting)) continue;
      const ExpenseFlow flow = SpendingCalculator::FlowOf(record, posting, currency, rates);
      // Income postings are negative; a loss booked to income (positive) lowers it.
      item.Amount -= flow.Value;
      item.Units.Add(flow.Unit);
    }
    if (!item.Amount.IsZero()) incomes.push_back(std::move(item));
  }
  std::vector<CategorySpending> ranked = SpendingCalculator::RankBySpending(
      incomes, [](const PayeeIncome& item) { return item.Label; },
      [](const PayeeIncome& item) { return item.Amount; },
      [](const PayeeIncome&) { return QString(); });
  // Units are tracked per record, so each payee's mark is set from them after ranking.
  QHash<QString, UnitTracker> units;
  for (const PayeeIncome& item : incomes) units[item.Label].Add(item.Units);
  for (CategorySpending& income : ranked) {
    income.Unconverted = units.value(income.CategoryName).IsMixed();
  }
  return ranked;
}

}  // namespace quintavel
