#include "Domain/Services/BudgetCalculator.h"

#include <algorithm>

#include "Domain/Services/CostBasisMethod.h"
#include "Domain/Services/CurrencyCatalog.h"
#include "Domain/Services/GainLossCalculator.h"
#include "Domain/ValueObjects/AccountType.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel {

bool BudgetCalculator::IsOnBudget(const AccountPath& path) {
  const AccountType::Kind kind = path.InferType().GetKind();
  return kind == AccountType::Kind::Asset || kind == AccountType::Kind::Liability;
}

Decimal BudgetCalculator::SumHeldReportingCash(const std::vector<Record>& records,
                                               const QString& reporting_currency,
                                               const QDate& as_of) {
  Decimal sum;
  for (const Record& record : records) {
    if (record.Date > as_of) continue;
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual() || !posting.Amount || !IsOnBudget(posting.Account)) continue;
      if (!CurrencyEquivalence::AreSame(posting.Amount->Commodity.Symbol, reporting_currency)) {
        continue;
      }
      sum += posting.Amount->Amount;
    }
  }
  return sum;
}

std::vector<CurrencyExposure> BudgetCalculator::CalculateCurrencyExposures(
    const std::vector<Record>& records, const QString& reporting_currency,
    const IRateSource& market_rates, const QDate& as_of) {
  // Exposure is about what is held, so the journal's own cost-basis method does not matter here.
  const GainLossReport lots = GainLossCalculator::Calculate(
      records, reporting_currency, market_rates, CostBasisMethod::AverageCost(), QDate(1, 1, 1),
      as_of, &BudgetCalculator::IsOnBudget);
  const CurrencyCatalog catalog = CurrencyCatalog::FromJournal(records, reporting_currency);

  std::vector<CurrencyExposure> rows;
  const Decimal cash = SumHeldReportingCash(records, reporting_currency, as_of);
  if (!cash.IsZero()) {
    const Money held(cash, reporting_currency);
    rows.push_back({reporting_currency, held, held, std::nullopt, std::nullopt, false, true});
  }
  for (const CommodityGainLoss& row : *lots.Rows) {
    if (row.HeldQuantity.IsZero()) continue;
    const Valuation::Flat flat = Valuation::Flatten(row.Unrealized);
    rows.push_back({row.Commodity, Money(row.HeldQuantity, row.Commodity), flat.Basis,
                    flat.MarketValue, flat.GainLoss, flat.Unpriced,
                    catalog.IsCurrency(row.Commodity)});
  }

  const auto is_reporting = [&](const CurrencyExposure& row) {
    return CurrencyEquivalence::AreSame(row.Commodity, reporting_currency);
  };
  if (std::all_of(rows.begin(), rows.end(), is_reporting)) return {};
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const CurrencyExposure& a, const CurrencyExposure& b) {
                     const bool a_first = is_reporting(a);
                     const bool b_first = is_reporting(b);
                     if (a_first != b_first) return a_first;
                     return QString::compare(a.Commodity, b.Commodity, Qt::CaseSensitive) < 0;
                   });
  return rows;
}

}  // namespace quintavel
