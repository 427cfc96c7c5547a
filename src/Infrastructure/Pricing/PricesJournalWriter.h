#pragma once

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/IFileSystem.h"
#include "Common/AsyncLock.h"
#include "Common/CancellationToken.h"
#include "Common/Result.h"
#include "Domain/ValueObjects/Price.h"
#include "Infrastructure/Parsing/JournalParser.h"

namespace quintavel {

struct JournalSnapshot;

// What makes two price directives the same: date, commodity and quote (texts compared exactly);
// the rate is not part of it.
struct PriceKey {
  QDate Date;
  QString Commodity;
  QString Quote;
  bool operator==(const PriceKey&) const = default;
};

inline size_t qHash(const PriceKey& key, size_t seed = 0) noexcept {
  return qHashMulti(seed, key.Date, key.Commodity, key.Quote);
}

// Appends price directives ("P yyyy-MM-dd COMMODITY RATE QUOTE") to a prices file, skipping those
// whose key the file already holds. It never edits or removes a line. Appends to one writer are
// made one at a time (each reads and rewrites the whole file).
class PricesJournalWriter {
 public:
  explicit PricesJournalWriter(std::shared_ptr<IFileSystem> files);

  // Appends the prices whose keys are new to the file (and new within the call), in the order
  // given, creating the file when missing; answers how many were written. A price whose commodity
  // or quote cannot be written so that the journal reads it back fails the whole call with a
  // message naming it, and nothing is written.
  QCoro::Task<Result<int>> AppendAsync(QString path, std::vector<Price> prices,
                                       CancellationToken cancel = {});
  // The same, each rate written with the decimal mark in force for its quote where the file
  // ends, as the walk of `snapshot` reads the file (a file not there yet: the marks the walk
  // ends with), so "1.000,00 EUR" declared makes a rate of 0.92 EUR "0,92".
  QCoro::Task<Result<int>> AppendAsync(QString path, std::vector<Price> prices,
                                       std::shared_ptr<const JournalSnapshot> snapshot,
                                       CancellationToken cancel = {});

  // The directive line without its line feed; the rate with every digit it carries, with the
  // decimal mark `marks` gives its quote commodity.
  static QString Format(const Price& price, const JournalParser::DecimalMarks& marks = {});
  // The keys of the well-formed directive lines of a file's text.
  static QSet<PriceKey> ExistingKeys(const QString& text);
  // Why the commodity text cannot stand in a price directive (it would not read back: blank,
  // white space, digits or one of - + . @ * ; " { } =), or nothing when it can.
  static std::optional<QString> CommodityProblem(const QString& commodity);
  // The first reason a price cannot be written, or nothing.
  static std::optional<QString> PriceProblem(const Price& price);

 private:
  std::shared_ptr<IFileSystem> files_;
  AsyncLock lock_;
};

}  // namespace quintavel
