#include "Domain/Services/CurrencyCatalog.h"

#include <QSet>
#include <algorithm>

#include "Domain/Entities/RecordList.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel {

namespace {

// Distinct texts in order of first occurrence. A journal names a handful of commodities over and
// over, so a look through the few kept beats hashing each one; past a few, a set answers.
class FirstOccurrences {
 public:
  void Add(const QString& text) {
    if (!texts_.isEmpty() && texts_.constLast() == text) return;
    if (Contains(text)) return;
    texts_.append(text);
    if (texts_.size() > kLookThrough) {
      if (set_.isEmpty()) set_ = QSet<QString>(texts_.cbegin(), texts_.cend());
      set_.insert(text);
    }
  }
  bool Contains(const QString& text) const {
    if (texts_.size() > kLookThrough) return set_.contains(text);
    return std::find(texts_.cbegin(), texts_.cend(), text) != texts_.cend();
  }
  const QStringList& Texts() const { return texts_; }

 private:
  static constexpr qsizetype kLookThrough = 16;
  QStringList texts_;
  QSet<QString> set_;
};

}  // namespace

CurrencyCatalog CurrencyCatalog::FromJournal(const RecordList& records,
                                             const QString& reporting_currency) {
  FirstOccurrences price_currencies;
  FirstOccurrences priced;
  FirstOccurrences cost_held;
  for (const Record& record : records) {
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual()) continue;
      if (posting.Price()) {
        price_currencies.Add(posting.Price()->Amount.Commodity.Symbol);
        if (posting.Amount) priced.Add(posting.Amount->Commodity.Symbol);
      }
      if (posting.Cost()) {
        price_currencies.Add(posting.Cost()->Amount.Commodity.Symbol);
        if (posting.Amount) cost_held.Add(posting.Amount->Commodity.Symbol);
      }
    }
  }

  QStringList currencies;
  QSet<QString> seen;
  const auto keep = [&](const QString& commodity) {
    if (commodity.isEmpty() || cost_held.Contains(commodity) || seen.contains(commodity)) return;
    seen.insert(commodity);
    currencies.append(commodity);
  };
  for (const QString& commodity : price_currencies.Texts()) keep(commodity);
  for (const QString& commodity : priced.Texts()) keep(commodity);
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
