#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Entities/Posting.h"
#include "Domain/Entities/Record.h"
#include "Domain/Services/Lot.h"
#include "Domain/Services/Pricing/IRateSource.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/CostBasis.h"
#include "Domain/ValueObjects/Money.h"
#include "Domain/ValueObjects/MoneyTestSupport.h"
#include "Domain/ValueObjects/PostingPrice.h"

namespace quintavel {

inline void PrintTo(const Lot& lot, std::ostream* out) {
  *out << "Lot{" << lot.Quantity.ToString().toStdString() << ' ' << lot.Commodity.toStdString()
       << " @ ";
  PrintTo(lot.UnitCost, out);
  *out << ", " << (lot.Acquired ? lot.Acquired->toString(Qt::ISODate).toStdString() : "none")
       << '}';
}

inline void PrintTo(const LotConsumption& part, std::ostream* out) {
  *out << "LotConsumption{" << part.Quantity.ToString().toStdString() << " @ ";
  PrintTo(part.UnitCost, out);
  *out << ", " << (part.Acquired ? part.Acquired->toString(Qt::ISODate).toStdString() : "none")
       << '}';
}

namespace gains_testing {

using testing_money::D;
inline Money M(const char* amount, const char* commodity) { return Money(D(amount), commodity); }
inline QDate Day(int month, int day) { return QDate(2024, month, day); }

inline Posting P(const char* account, const char* amount, const char* commodity) {
  Posting posting;
  posting.Account = AccountPath(QString::fromUtf8(account));
  posting.Amount = M(amount, commodity);
  return posting;
}

// "{unit cost}" or, with `total`, "{{total cost}}".
inline Posting WithCost(Posting posting, const char* amount, const char* commodity,
                        bool total = false) {
  posting.SetCost(CostBasis{M(amount, commodity), total, std::nullopt});
  return posting;
}

// "@ unit price" or, with `total`, "@@ total price".
inline Posting WithPrice(Posting posting, const char* amount, const char* commodity,
                         bool total = false) {
  posting.SetPrice(PostingPrice{M(amount, commodity), total});
  return posting;
}

inline Record R(const QDate& date, std::vector<Posting> postings) {
  return Record{}.WithId(RecordId::NewV7()).WithDate(date).WithPostings(std::move(postings));
}

// Market rates that hold from a given day on; the latest one on or before the asked day wins.
class FakeRates final : public IRateSource {
 public:
  FakeRates& Add(const char* from, const char* to, const char* rate,
                 const QDate& since = QDate(1900, 1, 1)) {
    entries_.push_back({QString::fromUtf8(from), QString::fromUtf8(to), D(rate), since});
    return *this;
  }

  std::optional<Decimal> GetRate(const QString& from, const QString& to,
                                 const QDate& date) const override {
    std::optional<Decimal> rate;
    QDate best;
    for (const auto& entry : entries_) {
      if (entry.from == from && entry.to == to && entry.since <= date &&
          (!best.isValid() || entry.since >= best)) {
        rate = entry.rate;
        best = entry.since;
      }
    }
    return rate;
  }

 private:
  struct Entry {
    QString from;
    QString to;
    Decimal rate;
    QDate since;
  };
  std::vector<Entry> entries_;
};

}  // namespace gains_testing
}  // namespace quintavel
