#pragma once

#include <QDate>
#include <QHash>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Domain/Entities/RecordFwd.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/MixedAmount.h"

namespace quintavel {

// The real postings with an amount of a record list, summed per day, account and commodity, in
// date order. A balance on any day is the sum of the days up to it, so the reports that ask for
// balances on several days read a few thousand day totals instead of every record. Immutable once
// made; any thread.
class DailyBalances {
 public:
  // Per account, per commodity. An account or commodity that a counted posting touched has an
  // entry even when its total is zero.
  using Balances = QHash<AccountPath, MixedAmount::Map>;
  // The same, in the order a pass over the list meets each account's first counted posting.
  using OrderedBalances = std::vector<std::pair<AccountPath, MixedAmount::Map>>;

  DailyBalances() = default;
  explicit DailyBalances(const RecordList& records);

  // Those of `records`, made once per list: every report over the same list shares them (the last
  // list asked for is kept). Callers over the same list wait for the one making them.
  static std::shared_ptr<const DailyBalances> Of(const std::shared_ptr<const RecordList>& records);

  // The balances of the records dated on or before `day`.
  Balances On(const QDate& day) const;
  OrderedBalances InOrderMet(const QDate& day) const;

  // The balances on each of `days` (ascending), carried forward from one day to the next.
  std::vector<Balances> OnEach(const std::vector<QDate>& days) const;

 private:
  struct Total {
    std::int64_t day;
    int account;
    int commodity;
    // The list position of the first record of the day that has this account and commodity.
    std::size_t first;
    Decimal amount;
  };
  struct Running;

  std::vector<Total> totals_;  // by day, then by first
  std::vector<AccountPath> accounts_;
  std::vector<Commodity> commodities_;
};

}  // namespace quintavel
