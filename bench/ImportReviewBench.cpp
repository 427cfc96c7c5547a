// The import review of one account: 5,000 bank rows against an account with 100,000 journal
// records (about ten years of a busy account), as the review screen runs it after every choice.
#include <benchmark/benchmark.h>

#include <QDate>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Domain/Entities/BankRecord.h"
#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/ImportReview/ImportReconciler.h"
#include "Domain/ImportReview/ImportReviewCalculator.h"
#include "Domain/ImportReview/ImportTagGenerator.h"

namespace quintavel {
namespace {

const QString kAccount = QStringLiteral("Assets:Bank:Checking");

class Random {
 public:
  int Below(int bound) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state_ >> 33) % static_cast<std::uint64_t>(bound));
  }

 private:
  std::uint64_t state_ = 7;
};

struct Review {
  std::vector<Record> journal;
  std::vector<BankRecord> bank;
};

// The journal's last records come back as bank rows: most a day or two later, a third of those
// already stamped with their import tag, some with another amount; a tenth of the bank rows are
// new. The bank rows carry running balances in booking order, so the posting chain is built too.
const Review& Data() {
  static const Review review = [] {
    constexpr int kRecords = 100'000;
    constexpr int kBankRows = 5'000;
    Random random;
    Review result;
    const QDate first(2015, 1, 1);
    const Commodity dollar(QStringLiteral("$"));
    result.journal.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
      Record record;
      record.Id = RecordId::NewV7();
      record.Date = first.addDays(i / 27);
      record.Status = ClearedStatus::Cleared;
      record.Payee = QStringLiteral("Payee %1").arg(random.Below(400));
      const Decimal amount = Decimal(random.Below(50'000) - 40'000) / Decimal(100);
      Posting bank;
      bank.Account = AccountPath(kAccount);
      bank.Amount = Money(amount, dollar);
      Posting category;
      category.Account = AccountPath(QStringLiteral("Expenses:Category%1").arg(random.Below(40)));
      category.Amount = Money(-amount, dollar);
      result.journal.push_back(record.WithPostings(std::vector<Posting>{bank, category}));
    }

    Decimal balance = Decimal(10'000);
    const int first_matched = kRecords - kBankRows * 9 / 10;
    int next_record = first_matched;
    for (int i = 0; i < kBankRows; ++i) {
      BankRecord row;
      row.BankId = QStringLiteral("TX%1").arg(i);
      row.Order = i;
      Decimal amount;
      const bool matched = random.Below(10) != 0 && next_record < kRecords;
      if (!matched) {
        row.Date = result.journal[next_record - 1].Date;
        row.Payee = QStringLiteral("New payee");
        amount = Decimal(-random.Below(10'000)) / Decimal(100);
      } else {
        Record& record = result.journal[next_record++];
        row.Date = record.Date.addDays(random.Below(3));
        row.Payee = record.Payee;
        amount = (*record.Postings)[0].Amount->Amount;
        if (random.Below(20) == 0) amount += Decimal(1);
      }
      if (amount.Sign() < 0) {
        row.Outflow = -amount;
      } else {
        row.Inflow = amount;
      }
      balance += amount;
      row.RunningBalance = balance;
      // A third of the matched records carry their row's tag, as an earlier import left them.
      if (matched && i % 3 == 0) {
        Record& record = result.journal[next_record - 1];
        std::vector<Posting> postings = record.Postings.ToVector();
        postings[0].SetImportTag(ImportTagGenerator::Generate(row));
        record = record.WithPostings(std::move(postings));
      }
      result.bank.push_back(row);
    }
    return result;
  }();
  return review;
}

void BM_ReconcileBankRowsAgainstLargeAccount(benchmark::State& state) {
  const Review& data = Data();
  const RecordList journal(data.journal);
  std::size_t paired = 0;
  for (auto _ : state) {
    ReviewResult result =
        ImportReconciler::Reconcile(data.bank, journal, kAccount, std::nullopt, std::nullopt, 3);
    paired = std::count_if(result.Rows.begin(), result.Rows.end(),
                           [](const ReviewRow& row) { return row.BankRecord && row.OurRecord; });
    benchmark::DoNotOptimize(result);
  }
  state.counters["paired"] = static_cast<double>(paired);
  state.counters["bank_rows"] = static_cast<double>(data.bank.size());
  state.counters["records"] = static_cast<double>(data.journal.size());
}
BENCHMARK(BM_ReconcileBankRowsAgainstLargeAccount)->Unit(benchmark::kMillisecond);

void BM_ReviewBalancesAndWeeks(benchmark::State& state) {
  const Review& data = Data();
  const RecordList journal(data.journal);
  const ReviewResult reviewed =
      ImportReconciler::Reconcile(data.bank, journal, kAccount, std::nullopt, std::nullopt, 3);
  for (auto _ : state) {
    const auto balances =
        ImportReviewCalculator::ComputeWithContext(reviewed.Rows, Decimal(10'000), {}, kAccount);
    auto groups =
        ImportReviewCalculator::GroupByPeriod(reviewed.Rows, balances, ReviewPeriod::Week);
    benchmark::DoNotOptimize(groups);
  }
  state.counters["rows"] = static_cast<double>(reviewed.Rows.size());
}
BENCHMARK(BM_ReviewBalancesAndWeeks)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quintavel
