// A repeated YNAB import of a large budget: reading a YNAB4 budget file of 50,000 transactions
// into records, and the diff of 50,000 imported records against a journal of 100,000.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDate>
#include <QString>
#include <memory>
#include <vector>

#include "Application/Contracts/Roles/YnabImportResults.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Import/Ynab/YnabDiffService.h"
#include "Infrastructure/Import/Ynab/YnabText.h"
#include "Infrastructure/Import/Ynab4/Ynab4Importer.h"
#include "Infrastructure/Import/Ynab4/Ynab4JsonContext.h"

namespace quintavel {
namespace {

// Times the two halves of a repeated import separately: budget JSON read and converted into
// records, and ready-made records compared with a journal. The first benchmark works from text
// built here; the second skips JSON and builds its records directly, so parsing cost stays out of
// the diff's figure. Both prepare their input before the timed loop and spread it over 20
// transactions a day from 2015-01-01.
QByteArray BudgetFile(int transactions) {
  QByteArray json = R"({"accounts": [{"entityId": "A1", "accountName": "Checking",
    "onBudget": true}], "payees": [{"entityId": "P1", "name": "Grocer"}],
    "masterCategories": [{"name": "Food", "subCategories": [{"entityId": "C1",
    "name": "Groceries"}]}], "transactions": [)";
  for (int i = 0; i < transactions; ++i) {
    // The comma goes before each object but the first, since JSON allows none after the last.
    if (i > 0) json += ',';
    const QDate date = QDate(2015, 1, 1).addDays(i / 20);
    // The minus sign belongs to the text, so i = 1000 gives -3.25 on 2015-02-20, and a remainder
    // of 0 still gives -0.25.
    json += R"({"entityId": "T)" + QByteArray::number(i) + R"(", "accountId": "A1",
      "payeeId": "P1", "categoryId": "C1", "amount": -)" +
            QByteArray::number(i % 997) + ".25, \"date\": \"" +
            date.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() +
            R"(", "cleared": "Cleared", "memo": "weekly shop", "flag": "Red"})";
  }
  return json + R"(], "monthlyBudgets": []})";
}

void BM_Ynab4ReadAndConvert(benchmark::State& state) {
  const QByteArray file = BudgetFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const std::optional<Ynab4Budget> budget = Ynab4JsonContext::ReadBudget(file);
    benchmark::DoNotOptimize(Ynab4Importer::ConvertBudget(*budget, QStringLiteral("$")));
  }
  state.SetBytesProcessed(state.iterations() * file.size());
}
BENCHMARK(BM_Ynab4ReadAndConvert)->Arg(50'000)->Unit(benchmark::kMillisecond);

// The record depends on i alone, so two calls with the same i describe the same transaction. The
// two postings cancel out: i = 1000 gives Payee 100, -3.25 and 3.25. Within one day the 20 payees
// and amounts all differ.
Record Transaction(int i) {
  const Decimal amount = -Decimal(i % 997) - Decimal::Parse(u"0.25");
  return ynab::MakeRecord(
      QDate(2015, 1, 1).addDays(i / 20), ClearedStatus::Cleared,
      QStringLiteral("Payee %1").arg(i % 300), QString(),
      {ynab::RealPosting(QStringLiteral("Assets:Checking"), amount, "$"),
       ynab::RealPosting(QStringLiteral("Expenses:Food:Groceries"), -amount, "$")});
}

void BM_YnabDiff(benchmark::State& state) {
  std::vector<Record> journal;
  for (int i = 0; i < 100'000; ++i) journal.push_back(Transaction(i));
  std::vector<Record> imported;
  // These are the later half of the journal's own transactions, so each imported record has an
  // equal one there.
  for (int i = 50'000; i < 100'000 + 0; ++i) imported.push_back(Transaction(i));
  const YnabImportResult import(imported, {}, {});
  const YnabDiffService service(nullptr);
  const RecordList journal_records(std::move(journal));
  for (auto _ : state) {
    benchmark::DoNotOptimize(service.ComputeDiff(import, journal_records, {}, {}));
  }
}
BENCHMARK(BM_YnabDiff)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quintavel
