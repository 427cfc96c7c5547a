#include "Domain/Services/Pricing/HistoricalRates.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <utility>

#include "Domain/Services/Pricing/CommodityKey.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel {

namespace {

// One directive of a pair: its day, its place in the directive list and its rate.
struct Entry {
  std::int64_t day;
  int position;
  Decimal rate;
};

// An edge of one query day, with the place of its pair's first directive known that day.
struct DayEdge {
  int first_position;
  int to;
  Decimal rate;
};

}  // namespace

struct HistoricalRates::Index {
  // The directives of one (From key, To key) pair, ordered by (day, list position), so the last
  // entry on or before a day is the one that sets the rate.
  struct Pair {
    int from = 0;
    int to = 0;
    int reverse = -1;  // the pair (to, from), when it has directives
    std::vector<Entry> entries;
    // For each entry, the smallest list position among it and the entries before it: where the
    // pair first occurs among the directives known on that entry's day.
    std::vector<int> first_position;
  };

  std::vector<QString> keys;
  QHash<QString, int> key_ids;
  std::vector<Pair> pairs;
  QHash<std::pair<int, int>, int> pair_ids;
  std::vector<std::vector<int>> outgoing;  // per key, the pairs it is the From of
  std::vector<std::vector<int>> incoming;  // per key, the pairs it is the To of

  int KeyId(const QString& key) {
    if (const auto found = key_ids.constFind(key); found != key_ids.cend()) return *found;
    const int id = static_cast<int>(keys.size());
    key_ids.insert(key, id);
    keys.push_back(key);
    outgoing.emplace_back();
    incoming.emplace_back();
    return id;
  }

  // The entry that sets the pair's rate on `day`, or -1 when the pair has no directive yet.
  static int Current(const Pair& pair, std::int64_t day) {
    const auto after = std::upper_bound(pair.entries.begin(), pair.entries.end(), day,
                                        [](std::int64_t d, const Entry& e) { return d < e.day; });
    return static_cast<int>(after - pair.entries.begin()) - 1;
  }

  // The edge from `from` straight to `to` on `day`: the pair's own rate, else the inverse of the
  // reverse pair's nonzero rate.
  std::optional<Decimal> Direct(int from, int to, std::int64_t day) const {
    const auto forward = pair_ids.constFind({from, to});
    if (forward != pair_ids.cend()) {
      const Pair& pair = pairs[*forward];
      if (const int current = Current(pair, day); current >= 0) {
        return pair.entries[current].rate;
      }
    }
    const auto backward = pair_ids.constFind({to, from});
    if (backward != pair_ids.cend()) {
      const Pair& pair = pairs[*backward];
      if (const int current = Current(pair, day);
          current >= 0 && !pair.entries[current].rate.IsZero()) {
        return Decimal::One / pair.entries[current].rate;
      }
    }
    return std::nullopt;
  }

  // The edges leaving `key` on `day` in search order: forward edges, then inverse edges, each in
  // the order their pair first occurs among the directives known that day.
  std::vector<DayEdge> Edges(int key, std::int64_t day) const {
    std::vector<DayEdge> forward;
    for (const int id : outgoing[key]) {
      const Pair& pair = pairs[id];
      if (const int current = Current(pair, day); current >= 0) {
        forward.push_back({pair.first_position[current], pair.to, pair.entries[current].rate});
      }
    }
    std::vector<DayEdge> inverse;
    for (const int id : incoming[key]) {
      const Pair& pair = pairs[id];
      const int current = Current(pair, day);
      if (current < 0 || pair.entries[current].rate.IsZero()) continue;
      if (pair.reverse >= 0 && Current(pairs[pair.reverse], day) >= 0) continue;
      inverse.push_back({pair.first_position[current], pair.from, pair.entries[current].rate});
    }
    const auto by_first = [](const DayEdge& a, const DayEdge& b) {
      return a.first_position < b.first_position;
    };
    std::sort(forward.begin(), forward.end(), by_first);
    std::sort(inverse.begin(), inverse.end(), by_first);
    for (DayEdge& edge : inverse) edge.rate = Decimal::One / edge.rate;
    forward.insert(forward.end(), inverse.begin(), inverse.end());
    return forward;
  }
};

HistoricalRates::HistoricalRates() : HistoricalRates(std::vector<Price>{}) {}

HistoricalRates::HistoricalRates(const std::vector<Price>& prices) {
  auto index = std::make_shared<Index>();
  for (int position = 0; position < static_cast<int>(prices.size()); ++position) {
    const Price& price = prices[position];
    const QString from_key = CommodityKey(price.From);
    const QString to_key = CommodityKey(price.To);
    if (from_key == to_key) continue;
    const int from = index->KeyId(from_key);
    const int to = index->KeyId(to_key);
    int id = index->pair_ids.value({from, to}, -1);
    if (id < 0) {
      id = static_cast<int>(index->pairs.size());
      index->pair_ids.insert({from, to}, id);
      Index::Pair pair;
      pair.from = from;
      pair.to = to;
      index->pairs.push_back(std::move(pair));
      index->outgoing[from].push_back(id);
      index->incoming[to].push_back(id);
    }
    index->pairs[id].entries.push_back({price.Date.toJulianDay(), position, price.Rate});
  }
  for (Index::Pair& pair : index->pairs) {
    std::stable_sort(pair.entries.begin(), pair.entries.end(),
                     [](const Entry& a, const Entry& b) { return a.day < b.day; });
    pair.first_position.reserve(pair.entries.size());
    int first = pair.entries.front().position;
    for (const Entry& entry : pair.entries) {
      first = std::min(first, entry.position);
      pair.first_position.push_back(first);
    }
    pair.reverse = index->pair_ids.value({pair.to, pair.from}, -1);
  }
  index_ = std::move(index);
}

std::optional<Decimal> HistoricalRates::GetRate(const QString& from, const QString& to,
                                                const QDate& date) const {
  if (CurrencyEquivalence::AreSame(from, to)) return Decimal::One;
  const Index& index = *index_;
  const int start = index.key_ids.value(CommodityKey(from), -1);
  const int target = index.key_ids.value(CommodityKey(to), -1);
  if (start < 0 || target < 0) return std::nullopt;
  const std::int64_t day = date.toJulianDay();

  // Breadth first. Each commodity has at most one edge to the target, so testing for it before
  // walking the others finds the same path as testing every edge in turn.
  std::vector<bool> visited(index.keys.size(), false);
  std::deque<std::pair<int, Decimal>> queue{{start, Decimal::One}};
  visited[start] = true;
  while (!queue.empty()) {
    const auto [key, accumulated] = queue.front();
    queue.pop_front();
    if (const auto rate = index.Direct(key, target, day)) return accumulated * *rate;
    for (const DayEdge& edge : index.Edges(key, day)) {
      if (visited[edge.to]) continue;
      visited[edge.to] = true;
      queue.emplace_back(edge.to, accumulated * edge.rate);
    }
  }
  return std::nullopt;
}

QHash<QString, std::vector<RateEdge>> HistoricalRates::BuildEdges(const QDate& date) const {
  const Index& index = *index_;
  const std::int64_t day = date.toJulianDay();
  QHash<QString, std::vector<RateEdge>> edges;
  for (int key = 0; key < static_cast<int>(index.keys.size()); ++key) {
    std::vector<RateEdge> leaving;
    for (const DayEdge& edge : index.Edges(key, day)) {
      leaving.push_back({index.keys[key], index.keys[edge.to], edge.rate});
    }
    if (!leaving.empty()) edges.insert(index.keys[key], std::move(leaving));
  }
  return edges;
}

}  // namespace quintavel
