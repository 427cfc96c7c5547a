// The import review screen over one account: 2,000 bank rows against a journal of 100,000 records
// of that account. Opening the review (building its data, reconciling, the first balances and
// periods), toggling one row's choice, and Accept All, each until the review is idle again (large
// accounts are worked out on the thread pool).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QString>
#include <QThread>
#include <cstdint>
#include <memory>
#include <vector>

#include "Domain/Entities/BankRecord.h"
#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/ImportReview/AccountReviewData.h"
#include "Domain/ImportReview/ImportTagGenerator.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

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
  std::uint64_t state_ = 11;
};

struct Input {
  std::shared_ptr<const RecordList> journal;
  std::shared_ptr<const std::vector<BankRecord>> bank;
  QDate start;
  QDate end;
};

// Ten years of 27 records a day; the bank's file covers the last 2,000 of them: most a day or two
// later, a third already stamped with their tag, one in twenty with another amount, and a tenth of
// the bank rows new. The rows carry running balances in booking order.
const Input& Data() {
  static const Input input = [] {
    constexpr int kRecords = 100'000;
    constexpr int kBankRows = 2'000;
    Random random;
    const QDate first(2015, 1, 1);
    const Commodity dollar(QStringLiteral("$"));
    std::vector<Record> journal;
    journal.reserve(kRecords);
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
      journal.push_back(record.WithPostings(std::vector<Posting>{bank, category}));
    }

    std::vector<BankRecord> bank;
    Decimal balance = Decimal(10'000);
    int next_record = kRecords - kBankRows * 9 / 10;
    for (int i = 0; i < kBankRows; ++i) {
      BankRecord row;
      row.BankId = QStringLiteral("TX%1").arg(i);
      row.Order = i;
      Decimal amount;
      const bool matched = random.Below(10) != 0 && next_record < kRecords;
      if (!matched) {
        row.Date = journal[static_cast<std::size_t>(next_record - 1)].Date;
        row.Payee = QStringLiteral("New payee");
        amount = Decimal(-random.Below(10'000)) / Decimal(100);
      } else {
        Record& record = journal[static_cast<std::size_t>(next_record++)];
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
      if (matched && i % 3 == 0) {
        Record& record = journal[static_cast<std::size_t>(next_record - 1)];
        std::vector<Posting> postings = record.Postings.ToVector();
        postings[0].SetImportTag(ImportTagGenerator::Generate(row));
        record = record.WithPostings(std::move(postings));
      }
      bank.push_back(row);
    }
    Input result;
    result.start = bank.front().Date;
    result.end = bank.back().Date;
    result.journal = std::make_shared<const RecordList>(std::move(journal));
    result.bank = std::make_shared<const std::vector<BankRecord>>(std::move(bank));
    return result;
  }();
  return input;
}

void WaitUntilIdle(const ImportReviewViewModel& review) {
  while (review.IsBusy()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::yieldCurrentThread();
  }
}

std::unique_ptr<ImportReviewViewModel> Open() {
  const Input& input = Data();
  std::vector<AccountReviewData> accounts{
      AccountReviewData::Build(kAccount, input.bank, input.journal, input.start, input.end, 3)};
  auto review =
      std::make_unique<ImportReviewViewModel>(std::move(accounts), ImportReviewServices{});
  WaitUntilIdle(*review);
  return review;
}

void BM_ImportReviewOpen(benchmark::State& state) {
  Data();
  int rows = 0;
  for (auto _ : state) {
    std::unique_ptr<ImportReviewViewModel> review = Open();
    rows = review->Rows().rowCount();
    state.PauseTiming();
    review.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["rows"] = rows;
}
BENCHMARK(BM_ImportReviewOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportReviewToggleOneRow(benchmark::State& state) {
  std::unique_ptr<ImportReviewViewModel> review = Open();
  // A row early in the account, so every later balance moves.
  ImportReviewRowViewModel* row = nullptr;
  for (ImportReviewRowViewModel* candidate : review->Rows().Typed()) {
    if (!candidate->IsMatched()) {
      row = candidate;
      break;
    }
  }
  for (auto _ : state) {
    review->SetResolve(row);
    WaitUntilIdle(*review);
  }
  state.counters["rows"] = review->Rows().rowCount();
  state.counters["periods"] = review->Groups().rowCount();
}
BENCHMARK(BM_ImportReviewToggleOneRow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportReviewAcceptAll(benchmark::State& state) {
  std::unique_ptr<ImportReviewViewModel> review = Open();
  bool accept = false;
  for (auto _ : state) {
    review->SetIsAllAccepted(accept);
    WaitUntilIdle(*review);
    accept = !accept;
  }
  state.counters["undecided"] =
      review->NewCount() + review->ConflictCount() + review->StatusChangedCount();
}
BENCHMARK(BM_ImportReviewAcceptAll)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace quintavel
