#include "Domain/Services/DailyBalances.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "Domain/Entities/RecordList.h"

namespace quintavel {

namespace {

struct DayKey {
  std::int64_t day;
  int account;
  int commodity;
  friend bool operator==(const DayKey&, const DayKey&) = default;
};

std::size_t qHash(const DayKey& key, std::size_t seed = 0) noexcept {
  return ::qHashMulti(seed, key.day, key.account, key.commodity);
}

// The totals of the last record list asked for.
class LastBalances {
 public:
  std::shared_ptr<const DailyBalances> Of(const std::shared_ptr<const RecordList>& records) {
    // Held while making them, so a second report over the same list waits rather than walks
    // every record again.
    const std::lock_guard<std::mutex> lock(mutex_);
    // A list that is gone never matches, even when a new one takes its address.
    if (made_ && records_.lock() == records) return made_;
    made_ = std::make_shared<const DailyBalances>(*records);
    records_ = records;
    return made_;
  }

 private:
  std::mutex mutex_;
  std::weak_ptr<const RecordList> records_;
  std::shared_ptr<const DailyBalances> made_;
};

}  // namespace

// Totals per account and commodity as a walk over the days reaches them.
struct DailyBalances::Running {
  explicit Running(const DailyBalances& from) : of(from) {}

  const DailyBalances& of;
  std::size_t next = 0;
  // Per account, its commodities' totals (absent: no posting yet).
  std::vector<std::vector<std::optional<Decimal>>> sums;
  // Per account, the list position of its first counted posting so far (absent: none yet).
  std::vector<std::optional<std::size_t>> first;

  void TakeUpTo(const QDate& day) {
    const std::int64_t last = day.toJulianDay();
    if (sums.empty()) {
      sums.assign(of.accounts_.size(), std::vector<std::optional<Decimal>>(of.commodities_.size()));
      first.assign(of.accounts_.size(), std::nullopt);
    }
    // Julian days order as the dates do, an invalid one (the least) included.
    while (next < of.totals_.size() && of.totals_[next].day <= last) {
      const Total& total = of.totals_[next];
      std::optional<Decimal>& sum = sums[total.account][total.commodity];
      if (sum) {
        *sum += total.amount;
      } else {
        sum = total.amount;
      }
      std::optional<std::size_t>& seen = first[total.account];
      if (!seen || total.first < *seen) seen = total.first;
      ++next;
    }
  }

  MixedAmount::Map Amounts(std::size_t account) const {
    MixedAmount::Map amounts;
    for (std::size_t commodity = 0; commodity < sums[account].size(); ++commodity) {
      if (sums[account][commodity])
        amounts.insert(of.commodities_[commodity], *sums[account][commodity]);
    }
    return amounts;
  }

  Balances Now() const {
    Balances balances;
    for (std::size_t account = 0; account < first.size(); ++account) {
      if (first[account]) balances.insert(of.accounts_[account], Amounts(account));
    }
    return balances;
  }
};

DailyBalances::DailyBalances(const RecordList& records) {
  QHash<AccountPath, int> account_ids;
  QHash<DayKey, std::size_t> where;
  for (std::size_t position = 0; position < records.size(); ++position) {
    const Record& record = records[position];
    const std::int64_t day = record.Date.toJulianDay();
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual() || !posting.Amount) continue;
      auto account = account_ids.constFind(posting.Account);
      if (account == account_ids.cend()) {
        account = account_ids.insert(posting.Account, static_cast<int>(accounts_.size()));
        accounts_.push_back(posting.Account);
      }
      const Commodity& symbol = posting.Amount->Commodity;
      auto commodity = std::find(commodities_.begin(), commodities_.end(), symbol);
      if (commodity == commodities_.end()) {
        commodities_.push_back(symbol);
        commodity = commodities_.end() - 1;
      }
      const DayKey key{day, *account, static_cast<int>(commodity - commodities_.begin())};
      const auto found = where.constFind(key);
      if (found == where.cend()) {
        where.insert(key, totals_.size());
        totals_.push_back({day, key.account, key.commodity, position, posting.Amount->Amount});
      } else {
        totals_[*found].amount += posting.Amount->Amount;
      }
    }
  }
  // Made in list order, so within a day they stay in the order first met.
  std::stable_sort(totals_.begin(), totals_.end(),
                   [](const Total& a, const Total& b) { return a.day < b.day; });
}

std::shared_ptr<const DailyBalances> DailyBalances::Of(
    const std::shared_ptr<const RecordList>& records) {
  static LastBalances last;
  if (!records) return std::make_shared<const DailyBalances>();
  return last.Of(records);
}

DailyBalances::Balances DailyBalances::On(const QDate& day) const {
  Running running(*this);
  running.TakeUpTo(day);
  return running.Now();
}

DailyBalances::OrderedBalances DailyBalances::InOrderMet(const QDate& day) const {
  Running running(*this);
  running.TakeUpTo(day);
  std::vector<std::size_t> met;
  for (std::size_t account = 0; account < running.first.size(); ++account) {
    if (running.first[account]) met.push_back(account);
  }
  std::sort(met.begin(), met.end(), [&running](std::size_t a, std::size_t b) {
    return *running.first[a] < *running.first[b];
  });
  OrderedBalances balances;
  balances.reserve(met.size());
  for (const std::size_t account : met) {
    balances.emplace_back(accounts_[account], running.Amounts(account));
  }
  return balances;
}

std::vector<DailyBalances::Balances> DailyBalances::OnEach(const std::vector<QDate>& days) const {
  Running running(*this);
  std::vector<Balances> balances;
  balances.reserve(days.size());
  for (const QDate& day : days) {
    running.TakeUpTo(day);
    balances.push_back(running.Now());
  }
  return balances;
}

}  // namespace quintavel
