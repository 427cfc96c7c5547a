#include "Domain/Services/CurrencyCatalog.h"

#include <QSet>

#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel {

CurrencyCatalog CurrencyCatalog::FromJournal(const RecordList& records,
                                             const QString& reporting_currency) {
  QStringList price_currencies;
  QStringList priced;
  QSet<QString> cost_held;
  for (const Record& record : records) {
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual()) continue;
      if (posting.Price()) {
        price_currencies.append(posting.Price()->Amount.Commodity.Symbol);
        if (posting.Amount) priced.append(posting.Amount->Commodity.Symbol);
      }
      if (posting.Cost()) {
        price_currencies.append(posting.Cost()->Amount.Commodity.Symbol);
        if (posting.Amount) cost_held.insert(posting.Amount->Commodity.Symbol);
      }
    }
  }

  QStringList currencies;
  QSet<QString> seen;
  const auto keep = [&](const QString& commodity) {
    if (commodity.isEmpty() || cost_held.contains(commodity) || seen.contains(commodity)) return;
    seen.insert(commodity);
    currencies.append(commodity);
  };
  for (const QString& commodity : price_currencies) keep(commodity);
  for (const QString& commodity : priced) keep(commodity);
  keep(reporting_currency);
  return CurrencyCatalog(std::move(currencies));
}

bool CurrencyCatalog::IsCurrency(const QString& commodity) const {
  if (CurrencyEquivalence::IsKnown(commodity)) return true;
  for (const QString& currency : currencies_) {
    if (CurrencyEquivalence::AreSame(currency, commodity)) return true;
  }
  return false;
}

}  // namespace quintavel
