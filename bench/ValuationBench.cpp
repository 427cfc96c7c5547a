// Valuing a large journal into one reporting currency: every posting of 100k records over five
// years, with a daily rate for each of three foreign currencies (EUR and GBP priced in USD, USD
// priced in CHF, so CHF needs the inverse and, reporting in EUR, GBP and CHF need a chain).
#include <benchmark/benchmark.h>

#include <QDate>
#include <QString>
#include <cstdint>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Entities/Record.h"
#include "Domain/Services/Pricing/FlowValuation.h"
#include "Domain/Services/Pricing/HistoricalRates.h"

namespace quintavel {
namespace {

constexpr int kRecords = 100'000;
constexpr int kDays = 5 * 365 + 1;
const QDate kFirstDay(2020, 1, 1);

std::uint64_t Next(std::uint64_t& state) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return state >> 33;
}

Decimal Cents(std::uint64_t state, int low, int high) {
  return Decimal(low + static_cast<int>(state % (high - low))) / Decimal(100);
}

std::vector<Price> DailyRates() {
  std::vector<Price> prices;
  std::uint64_t state = 7;
  for (int day = 0; day < kDays; ++day) {
    const QDate date = kFirstDay.addDays(day);
    prices.push_back({date, "EUR", "USD", Cents(Next(state), 100, 125)});
    prices.push_back({date, "GBP", "USD", Cents(Next(state), 120, 140)});
    prices.push_back({date, "USD", "CHF", Cents(Next(state), 85, 100)});
  }
  return prices;
}

Posting Make(const char* account, Decimal amount, const char* commodity) {
  Posting posting;
  posting.Account = AccountPath(QString::fromLatin1(account));
  posting.Amount = Money(amount, commodity);
  return posting;
}

// Two to three postings each: spending in one of four currencies (some written with "$" or "€"),
// a balancing posting left without an amount now and then, and an exchange priced with "@".
std::vector<Record> Journal() {
  static const char* const kCommodities[] = {"USD", "$", "EUR", "€", "GBP", "CHF"};
  std::vector<Record> records;
  records.reserve(kRecords);
  std::uint64_t state = 11;
  for (int i = 0; i < kRecords; ++i) {
    Record record;
    record.Date = kFirstDay.addDays(static_cast<qint64>(i) * kDays / kRecords);
    const char* commodity = kCommodities[Next(state) % 6];
    const Decimal amount = Cents(Next(state), 100, 50000);
    std::vector<Posting> postings{Make("Expenses:Spending", amount, commodity)};
    switch (Next(state) % 4) {
      case 0: {
        Posting bare;
        bare.Account = AccountPath(QStringLiteral("Assets:Checking"));
        postings.push_back(bare);
        break;
      }
      case 1: {
        Posting exchange = Make("Assets:Foreign", amount, "EUR");
        exchange.SetPrice(PostingPrice{Money(Decimal::Parse(u"1.1"), "USD"), false});
        postings.push_back(exchange);
        postings.push_back(Make("Assets:Checking", -(amount * Decimal::Parse(u"1.1")), "USD"));
        postings.front() = Make("Expenses:Fees", Decimal::Parse(u"0.5"), "USD");
        postings.push_back(Make("Assets:Checking", Decimal::Parse(u"-0.5"), "USD"));
        break;
      }
      default:
        postings.push_back(Make("Assets:Checking", -amount, commodity));
    }
    records.push_back(record.WithPostings(std::move(postings)));
  }
  return records;
}

void BM_RateGraphBuild(benchmark::State& state) {
  const std::vector<Price> prices = DailyRates();
  for (auto _ : state) {
    HistoricalRates rates(prices);
    benchmark::DoNotOptimize(rates);
  }
  state.counters["directives"] = static_cast<double>(prices.size());
}
BENCHMARK(BM_RateGraphBuild)->Unit(benchmark::kMillisecond);

// One iteration values every posting of the journal.
void BM_ValueEveryPosting(benchmark::State& state, const char* currency) {
  const std::vector<Record> records = Journal();
  const HistoricalRates rates(DailyRates());
  const QString reporting = QString::fromLatin1(currency);
  std::int64_t postings = 0;
  std::int64_t unpriced = 0;
  for (auto _ : state) {
    Decimal total;
    postings = 0;
    unpriced = 0;
    for (const Record& record : records) {
      for (const Posting& posting : *record.Postings) {
        const ConversionResult value =
            FlowValuation::CalculateValue(record, posting, reporting, &rates);
        total += value.Value.Amount;
        unpriced += value.Unpriced.size();
        ++postings;
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["postings"] = static_cast<double>(postings);
  state.counters["unpriced"] = static_cast<double>(unpriced);
  state.counters["per_posting"] = benchmark::Counter(
      static_cast<double>(postings),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_ValueEveryPosting, USD, "USD")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ValueEveryPosting, EUR, "EUR")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quintavel
