// Applying a reviewed import to a journal of 100,000 records in one file: 1,000 matched rows
// whose records get their import tag and 200 new bank rows, written as one operation (one
// rewrite of the file, one append), then the journal read again. The file is put back, untimed,
// before each run.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/ImportReview/AccountReviewData.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "RunToEnd.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel {
namespace {

constexpr int kRecords = 100'000;
constexpr int kMatched = 1'000;
constexpr int kNew = 200;
// Must stay the account of the first posting that JournalText writes, since BankRowFor takes its
// amount from there.
const QString kAccount = QStringLiteral("Assets:Checking");

// Dates rise by one day every 27 records, so file order is date order: the last record, 99,999,
// falls 3,703 days after the first. Amounts run from $-1.25 to $-500.25 and are negative
// throughout; the second posting leaves its amount out.
QByteArray JournalText() {
  QByteArray text = "account Assets:Checking\naccount Expenses:Food\n";
  const QDate first(2015, 1, 1);
  for (int i = 0; i < kRecords; ++i) {
    text += "\n" + first.addDays(i / 27).toString(Qt::ISODate).toUtf8() + " Payee " +
            QByteArray::number(i % 400) + "\n    Assets:Checking    $-" +
            QByteArray::number(1 + i % 500) + ".25\n    Expenses:Food\n";
  }
  return text;
}

// The file closes when the function returns, so a load that follows reads the complete bytes.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  file.write(bytes);
}

// Needs a record whose first posting has an amount, as those of JournalText do. The sign is
// turned: a posting of $-1.25 becomes an outflow of 1.25.
BankRecord BankRowFor(const Record& record, int id) {
  BankRecord row;
  row.BankId = QStringLiteral("TX%1").arg(id);
  row.Date = record.Date;
  row.Payee = record.Payee;
  row.Outflow = -(*record.Postings)[0].Amount->Amount;
  return row;
}

void BM_ImportApply1000Matched200New100k(benchmark::State& state) {
  QTemporaryDir dir;
  const QString entry = dir.filePath(QStringLiteral("main.journal"));
  const QByteArray text = JournalText();
  WriteBytes(entry, text);
  auto files = std::make_shared<DesktopFileSystem>();
  auto bus = std::make_shared<LocalBus>();
  auto journal = std::make_shared<JournalRepo>(files, bus);
  auto formatter = std::make_shared<CurrencyFormatter>();
  auto records = std::make_shared<RecordRepo>(
      journal, files, std::make_shared<const JournalSerializer>(formatter), bus);
  int written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The previous pass tagged and appended to this file; without the rewrite, its changes would
    // pile up in the next pass.
    WriteBytes(entry, text);
    if (!RunToEnd(journal->LoadAsync(entry)).IsOk()) {
      state.SkipWithError("load failed");
      break;
    }
    // The last 1,000 records matched, and 200 new rows after them.
    const std::shared_ptr<const RecordList> loaded = journal->Records();
    std::vector<ReviewRow> rows;
    for (int i = 0; i < kMatched; ++i) {
      // Covers indexes 99,000 to 99,999. The first of them has the amount $-1.25, because 99,000 %
      // 500 is 0.
      const Record& record = loaded->at(loaded->size() - kMatched + static_cast<std::size_t>(i));
      ReviewRow row;
      row.Classification = RecordMergeType::Matched;
      row.BankRecord = std::make_shared<const BankRecord>(BankRowFor(record, i));
      row.OurRecord = record;
      row.AccountPath = kAccount;
      rows.push_back(std::move(row));
    }
    for (int i = 0; i < kNew; ++i) {
      // Ids continue at TX1000, clear of the matched rows' TX0 to TX999. Date and outflow (500.25)
      // come from the last record, so only id and payee tell the new rows apart.
      BankRecord bank = BankRowFor(loaded->at(loaded->size() - 1), kMatched + i);
      bank.Payee = QStringLiteral("New %1").arg(i);
      ReviewRow row;
      row.Classification = RecordMergeType::BankOnly;
      row.BankRecord = std::make_shared<const BankRecord>(bank);
      row.AccountPath = kAccount;
      rows.push_back(std::move(row));
    }
    AccountReviewData data;
    data.AccountPath = kAccount;
    data.FuzzyMatchDays = 3;
    data.PreReconciledRows = std::make_shared<const std::vector<ReviewRow>>(std::move(rows));
    ImportReviewViewModel review(
        {data}, ImportReviewServices{records, nullptr, bus, formatter, nullptr, nullptr, nullptr});
    review.SetBackgroundThreshold(1'000'000);
    state.ResumeTiming();

    const bool applied = RunToEnd(review.ApplyAsync());

    // Checking the outcome stays out of the measured time.
    state.PauseTiming();
    if (!applied) {
      state.SkipWithError(qUtf8Printable(review.ErrorMessage()));
      break;
    }
    ++written;
    // The next pass opens with PauseTiming, which needs a running timer.
    state.ResumeTiming();
  }
  state.counters["runs"] = written;
  // Failures leave the loop with break rather than return, so this runs after them too.
  journal->Dispose();
}
// The count is fixed because each pass also reloads 100,000 records untimed, a cost the library's
// own choice of iterations would not see.
BENCHMARK(BM_ImportApply1000Matched200New100k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quintavel
