// Cost of analysing a conflicting year file: both devices appended records at the end and edited
// one record each in the middle, so every block is aligned against the common ancestor.
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include "Infrastructure/Sync/ConflictAnalysisService.h"
#include "JournalGenerator.h"

namespace quintavel {
namespace {

QString Generated(int records) {
  const std::string text = bench::JournalGenerator(11).Generate(records);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Edited(QString text, int block, const QString& appended) {
  QStringList blocks = ConflictAnalysisService::SplitIntoBlocks(text);
  blocks[block] += QStringLiteral("\n    ; edited");
  blocks.append(appended);
  return blocks.join(QStringLiteral("\n\n")) + u'\n';
}

void BM_AnalyzeConflictingYearFile(benchmark::State& state) {
  const QString ancestor = Generated(static_cast<int>(state.range(0)));
  const int blocks = static_cast<int>(ConflictAnalysisService::SplitIntoBlocks(ancestor).size());
  const ConflictFileContent content{
      ancestor,
      Edited(ancestor, blocks / 3,
             QStringLiteral("2099-01-01 Local\n    Expenses:Food    $1.00\n    Assets:Cash")),
      Edited(ancestor, 2 * blocks / 3,
             QStringLiteral("2099-01-01 Remote\n    Expenses:Food    $2.00\n    Assets:Cash"))};
  const ConflictAnalysisService service;
  std::size_t hunks = 0;
  for (auto _ : state) {
    const FileConflictAnalysis analysis =
        service.AnalyzeJournal(QStringLiteral("includes/2024.journal"), content);
    hunks = analysis.Hunks->size();
    benchmark::DoNotOptimize(hunks);
  }
  state.counters["blocks"] = blocks;
  state.counters["hunks"] = static_cast<double>(hunks);
}
BENCHMARK(BM_AnalyzeConflictingYearFile)->Arg(1'000)->Arg(5'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quintavel
