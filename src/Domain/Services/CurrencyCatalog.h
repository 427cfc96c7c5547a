#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "Domain/Entities/RecordFwd.h"

namespace quintavel {

// Which commodities the journal uses as money rather than as holdings bought at a cost. Both sides
// of an "@"/"@@" exchange and the currency of a cost are currencies; what is bought at a cost in
// braces is not. Immutable once built; valid for as long as the records it was built from.
class CurrencyCatalog {
 public:
  // From every real posting of every record (no date filter); the reporting currency is added
  // last unless it is empty or held at a cost.
  static CurrencyCatalog FromJournal(const RecordList& records, const QString& reporting_currency);

  // A currency of the equivalence table, or the same currency as one the journal uses as one.
  bool IsCurrency(const QString& commodity) const;

  // The journal's currencies without repeats, in order of first occurrence.
  const QStringList& Currencies() const noexcept { return currencies_; }

 private:
  explicit CurrencyCatalog(QStringList currencies) : currencies_(std::move(currencies)) {}

  QStringList currencies_;
};

}  // namespace quintavel
