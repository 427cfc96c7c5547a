// The loaded journal at full size: loading a 100k-transaction journal kept in year files
// (includes/<yyyy>.journal, accounts.journal, prices.journal beside the entry file), and the cost
// of one record edit in it (rewrite of its block, re-parse of its year file, new snapshot).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <ctime>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Common/Bus/LocalBus.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Parsing/JournalFileWalker.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "JournalGenerator.h"
#include "RunToEnd.h"

namespace quintavel {
namespace {

constexpr int kTransactions = 100'000;

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) std::terminate();
}

// The generated journal cut into a folder as users keep one: declarations in accounts.journal,
// prices in prices.journal (not included: read as the sidecar), each year's transactions in
// includes/<yyyy>.journal, and an entry file with the commodity directives and the includes.
class YearFolder {
 public:
  explicit YearFolder(int transactions = kTransactions) {
    const std::string generated = bench::JournalGenerator(11).Generate(transactions);
    const QByteArray text(generated.data(), static_cast<qsizetype>(generated.size()));
    QByteArray entry, accounts, prices;
    QMap<int, QByteArray> years;
    // Blank lines separate the generator's blocks.
    qsizetype start = 0;
    while (start < text.size()) {
      qsizetype end = text.indexOf("\n\n", start);
      end = end < 0 ? text.size() : end + 2;
      const QByteArray block = text.mid(start, end - start);
      start = end;
      if (block.startsWith("account ")) {
        accounts += block;
      } else if (block.startsWith("P ")) {
        prices += block;
      } else if (!block.isEmpty() && block.front() >= '0' && block.front() <= '9') {
        years[block.left(4).toInt()] += block;
      } else {
        entry += block;
      }
    }
    entry += "include accounts.journal\n";
    for (auto year = years.cbegin(); year != years.cend(); ++year) {
      const QByteArray name = "includes/" + QByteArray::number(year.key()) + ".journal";
      entry += "include " + name + '\n';
      WriteBytes(dir_.filePath(QString::fromLatin1(name)), year.value());
    }
    WriteBytes(dir_.filePath("accounts.journal"), accounts);
    WriteBytes(dir_.filePath("prices.journal"), prices);
    WriteBytes(Entry(), entry);
  }

  QString Entry() const { return dir_.filePath("main.journal"); }

 private:
  QTemporaryDir dir_;
};

const YearFolder& Folder() {
  static const YearFolder folder;
  return folder;
}

// A million transactions in ten year files of about 100k each.
const YearFolder& MillionFolder() {
  static const YearFolder folder(1'000'000);
  return folder;
}

// The folder of `transactions` generated records, made once per size.
const YearFolder& FolderOf(int transactions) {
  if (transactions == kTransactions) return Folder();
  if (transactions == 1'000'000) return MillionFolder();
  static std::map<int, std::unique_ptr<YearFolder>> folders;
  std::unique_ptr<YearFolder>& folder = folders[transactions];
  if (!folder) folder = std::make_unique<YearFolder>(transactions);
  return *folder;
}

// The generated journal in one file.
class SingleFile {
 public:
  explicit SingleFile(int transactions) {
    const std::string generated = bench::JournalGenerator(11).Generate(transactions);
    WriteBytes(Entry(), QByteArray(generated.data(), static_cast<qsizetype>(generated.size())));
  }
  QString Entry() const { return dir_.filePath("main.journal"); }

 private:
  QTemporaryDir dir_;
};

class DollarFormatter final : public ICurrencyFormatter {
 public:
  CurrencyConfig Config() const override { return config_; }
  void SetConfig(CurrencyConfig config) override { config_ = std::move(config); }
  QString Wrap(QStringView text) const override { return u'$' + text.toString(); }
  QString FormatDisplay(Decimal amount) const override { return Wrap(amount.ToString()); }
  QString FormatSigned(Decimal amount) const override { return Wrap(amount.ToString()); }
  QString FormatNoDecimals(Decimal amount) const override { return Wrap(amount.ToString()); }

 private:
  CurrencyConfig config_{QStringLiteral("$"), SymbolPosition::Before};
};

// The processor time of every thread of the process so far, in milliseconds.
double ProcessCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Loads of the journal whose entry file is `entry`; `process_cpu_ms` is the processor time of all
// threads per load (the loads read on the pool), so that a folder and one file of the same
// records compare at equal work.
void TimeLoad(benchmark::State& state, const QString& entry) {
  auto files = std::make_shared<DesktopFileSystem>();
  std::size_t records = 0;
  double cpu_ms = 0;
  for (auto _ : state) {
    // A bus takes each command's receiver once, so each fresh journal gets its own.
    JournalRepo journal(files, std::make_shared<LocalBus>());
    const double before = ProcessCpuMs();
    if (!RunToEnd(journal.LoadAsync(entry)).IsOk()) state.SkipWithError("load failed");
    cpu_ms += ProcessCpuMs() - before;
    state.PauseTiming();
    records = journal.Records()->size();
    journal.Dispose();
    // What the load left on the pool (the old snapshot's release) is not the next load's.
    QThreadPool::globalInstance()->waitForDone();
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(records);
  state.counters["process_cpu_ms"] =
      state.iterations() > 0 ? cpu_ms / static_cast<double>(state.iterations()) : 0;
}

void BM_LoadYearFolder100k(benchmark::State& state) { TimeLoad(state, Folder().Entry()); }
BENCHMARK(BM_LoadYearFolder100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same records as one file, run beside the folder: a folder should load in one file's time.
void BM_LoadSingleFile100k(benchmark::State& state) {
  static const SingleFile file(kTransactions);
  TimeLoad(state, file.Entry());
}
BENCHMARK(BM_LoadSingleFile100k)->Unit(benchmark::kMillisecond)->Iterations(5);

// The walk alone: the files read and parsed, every record handed to a visitor that keeps it, as
// the loaded journal's does. A folder of year files should take what one file of the same
// records takes.
void TimeWalk(benchmark::State& state, const QString& entry) {
  auto files = std::make_shared<DesktopFileSystem>();
  std::vector<Record> records;
  for (auto _ : state) {
    JournalFileWalker walker(files, JournalParser(JournalParseOptions{.InferAmounts = true}),
                             JournalRepo::kMaxIncludeDepth);
    const auto keep = [&records](ParseResult& result) -> Result<Unit> {
      if (auto* record = std::get_if<RecordParseResult>(&result)) {
        records.push_back(std::move(record->Record));
      }
      return Unit{};
    };
    if (!RunToEnd(walker.WalkAsync(entry, keep)).IsOk()) state.SkipWithError("walk failed");
    state.PauseTiming();
    state.counters["records"] = static_cast<double>(records.size());
    records.clear();
    state.ResumeTiming();
  }
}

void BM_WalkYearFolder100k(benchmark::State& state) { TimeWalk(state, Folder().Entry()); }
BENCHMARK(BM_WalkYearFolder100k)->Unit(benchmark::kMillisecond);

void BM_WalkSingleFile100k(benchmark::State& state) {
  static const SingleFile file(kTransactions);
  TimeWalk(state, file.Entry());
}
BENCHMARK(BM_WalkSingleFile100k)->Unit(benchmark::kMillisecond);

void BM_WalkYearFolder1M(benchmark::State& state) { TimeWalk(state, MillionFolder().Entry()); }
BENCHMARK(BM_WalkYearFolder1M)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WalkSingleFile1M(benchmark::State& state) {
  const SingleFile file(1'000'000);
  TimeWalk(state, file.Entry());
}
BENCHMARK(BM_WalkSingleFile1M)->Unit(benchmark::kMillisecond)->Iterations(5);

// The loaded journal's share of an edit: re-reading one year file whose bytes did not change.
void BM_ReparseOneYearFile100k(benchmark::State& state) {
  const YearFolder& folder = Folder();
  JournalRepo journal(std::make_shared<DesktopFileSystem>(), std::make_shared<LocalBus>());
  if (!RunToEnd(journal.LoadAsync(folder.Entry())).IsOk()) {
    state.SkipWithError("load failed");
    return;
  }
  const QString year_file = journal.Records()->at(journal.Records()->size() / 2).Source->File;
  for (auto _ : state) {
    if (!RunToEnd(journal.ReparseFileAsync(year_file)).IsOk()) state.SkipWithError("failed");
  }
  journal.Dispose();
}
BENCHMARK(BM_ReparseOneYearFile100k)->Unit(benchmark::kMillisecond);

// The first record from `from` on that has a look-alike in its file: another record of the same
// date and payee. The generated journals hold several records a day, often of one payee; an
// edit of such a record is the case the partial re-read of a file once gave up on.
std::size_t LookAlikeFrom(const RecordList& records, std::size_t from) {
  for (std::size_t i = from; i + 1 < records.size(); ++i) {
    for (std::size_t j = i + 1; j < records.size() && records[j].Date == records[i].Date; ++j) {
      if (records[j].Payee == records[i].Payee && records[j].Source && records[i].Source &&
          records[j].Source->File == records[i].Source->File) {
        return i;
      }
    }
  }
  return from;
}

// Loads the journal whose entry file is `entry`, then times one edit per iteration through the
// record repository: a memo change of a record in the middle of the journal, written in place.
// With `one_at_a_time`, the work an edit leaves to the thread pool (letting go of the snapshot
// it replaced) ends, untimed, before the next edit starts, as between the edits a person makes;
// without it the edits follow each other as in a batch.
void TimeEditsOfTheMiddleRecord(benchmark::State& state, const QString& entry,
                                bool one_at_a_time = false) {
  auto files = std::make_shared<DesktopFileSystem>();
  auto bus = std::make_shared<LocalBus>();
  auto journal = std::make_shared<JournalRepo>(files, bus);
  if (!RunToEnd(journal->LoadAsync(entry)).IsOk()) {
    state.SkipWithError("load failed");
    return;
  }
  RecordRepo records(journal, files,
                     std::make_shared<const JournalSerializer>(std::make_shared<DollarFormatter>()),
                     bus);
  const std::size_t middle = LookAlikeFrom(*journal->Records(), journal->Records()->size() / 2);
  int edit = 0;
  const auto edit_once = [&]() -> bool {
    const Record stored = journal->Records()->at(middle);
    const Record updated = stored.WithMemo(QStringLiteral("edit %1").arg(++edit));
    const Result<Record> written = RunToEnd(records.UpdateAsync(updated, stored));
    if (!written.IsOk()) state.SkipWithError(qUtf8Printable(written.Error().Message));
    return written.IsOk();
  };
  // The first edit after opening has its own benchmarks (below): these time the later ones.
  if (!edit_once()) return;
  QThreadPool::globalInstance()->waitForDone();
  for (auto _ : state) {
    if (!edit_once()) break;
    if (one_at_a_time) {
      state.PauseTiming();
      QThreadPool::globalInstance()->waitForDone();
      state.ResumeTiming();
    }
  }
  journal->Dispose();
}

// An edit in the folder of year files: the changed part of its year file is read again.
void BM_EditOneRecordInYearFolder100k(benchmark::State& state) {
  TimeEditsOfTheMiddleRecord(state, Folder().Entry());
}
BENCHMARK(BM_EditOneRecordInYearFolder100k)->Unit(benchmark::kMillisecond);

// The same edit, each one alone.
void BM_EditOneRecordAloneInYearFolder100k(benchmark::State& state) {
  TimeEditsOfTheMiddleRecord(state, Folder().Entry(), true);
}
BENCHMARK(BM_EditOneRecordAloneInYearFolder100k)->Unit(benchmark::kMillisecond);

// The same edits over ten thousand records.
void BM_EditOneRecordInYearFolder10k(benchmark::State& state) {
  TimeEditsOfTheMiddleRecord(state, FolderOf(10'000).Entry());
}
BENCHMARK(BM_EditOneRecordInYearFolder10k)->Unit(benchmark::kMillisecond);

void BM_EditOneRecordInSingleFile10k(benchmark::State& state) {
  const SingleFile file(10'000);
  TimeEditsOfTheMiddleRecord(state, file.Entry());
}
BENCHMARK(BM_EditOneRecordInSingleFile10k)->Unit(benchmark::kMillisecond);

// The same edit in a journal kept in one 15 MB file with its directives: only the changed
// record is read again, so what grows with the file is its writing.
void BM_EditOneRecordInSingleFile100k(benchmark::State& state) {
  QTemporaryDir dir;
  const QString entry = dir.filePath("main.journal");
  const std::string generated = bench::JournalGenerator(11).Generate(kTransactions);
  WriteBytes(entry, QByteArray(generated.data(), static_cast<qsizetype>(generated.size())));
  TimeEditsOfTheMiddleRecord(state, entry);
}
BENCHMARK(BM_EditOneRecordInSingleFile100k)->Unit(benchmark::kMillisecond);

// An edit in a folder of a million records, 100k a year.
void BM_EditOneRecordInYearFolder1M(benchmark::State& state) {
  TimeEditsOfTheMiddleRecord(state, MillionFolder().Entry());
}
BENCHMARK(BM_EditOneRecordInYearFolder1M)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same edit in one file of a million records (about 150 MB).
void BM_EditOneRecordInSingleFile1M(benchmark::State& state) {
  const SingleFile file(1'000'000);
  TimeEditsOfTheMiddleRecord(state, file.Entry());
}
BENCHMARK(BM_EditOneRecordInSingleFile1M)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first edit after the journal whose entry file is `entry` is opened: each iteration opens
// it again (not timed) and times one edit, which should cost what the later ones do.
void TimeFirstEdits(benchmark::State& state, const QString& entry) {
  auto files = std::make_shared<DesktopFileSystem>();
  // The journal opened for an iteration goes at the start of the next one (not timed): letting
  // go of 100k records is no part of an edit.
  std::shared_ptr<JournalRepo> journal;
  std::unique_ptr<RecordRepo> records;
  int edit = 0;
  for (auto _ : state) {
    state.PauseTiming();
    records.reset();
    journal.reset();
    auto bus = std::make_shared<LocalBus>();
    journal = std::make_shared<JournalRepo>(files, bus);
    if (!RunToEnd(journal->LoadAsync(entry)).IsOk()) {
      state.SkipWithError("load failed");
      break;
    }
    records = std::make_unique<RecordRepo>(
        journal, files,
        std::make_shared<const JournalSerializer>(std::make_shared<DollarFormatter>()), bus);
    const std::size_t middle = LookAlikeFrom(*journal->Records(), journal->Records()->size() / 2);
    const Record stored = journal->Records()->at(middle);
    const Record updated = stored.WithMemo(QStringLiteral("first %1").arg(++edit));
    QThreadPool::globalInstance()->waitForDone();
    state.ResumeTiming();
    const Result<Record> written = RunToEnd(records->UpdateAsync(updated, stored));
    state.PauseTiming();
    if (!written.IsOk()) {
      state.SkipWithError(qUtf8Printable(written.Error().Message));
      break;
    }
    journal->Dispose();
    state.ResumeTiming();
  }
  records.reset();
  journal.reset();
}

void BM_FirstEditInSingleFile100k(benchmark::State& state) {
  const SingleFile file(kTransactions);
  TimeFirstEdits(state, file.Entry());
}
BENCHMARK(BM_FirstEditInSingleFile100k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FirstEditInSingleFile1M(benchmark::State& state) {
  const SingleFile file(1'000'000);
  TimeFirstEdits(state, file.Entry());
}
BENCHMARK(BM_FirstEditInSingleFile1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// The first edit in a folder of year files of the argument's records.
void BM_FirstEditInYearFolder(benchmark::State& state) {
  TimeFirstEdits(state, FolderOf(static_cast<int>(state.range(0))).Entry());
}
BENCHMARK(BM_FirstEditInYearFolder)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000);

// The resident memory (from /proc/self/statm) in MB; 0 where there is none.
double ResidentMb() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  if (fields.size() < 2) return 0;
  return static_cast<double>(fields[1].toLongLong()) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}

// The memory a loaded journal keeps as it is edited: resident memory after the first edit of the
// middle record and after twenty, each measured once the thread pool is idle and the program has
// been quiet for three seconds (as between a person's edits). `held_ratio` is the second over
// the first. Run it alone (--benchmark_filter): what other benchmarks left counts too.
void BM_MemoryHeldAfterEdits(benchmark::State& state) {
  const QString entry = FolderOf(static_cast<int>(state.range(0))).Entry();
  for (auto _ : state) {
    auto files = std::make_shared<DesktopFileSystem>();
    auto bus = std::make_shared<LocalBus>();
    auto journal = std::make_shared<JournalRepo>(files, bus);
    if (!RunToEnd(journal->LoadAsync(entry)).IsOk()) {
      state.SkipWithError("load failed");
      return;
    }
    RecordRepo records(
        journal, files,
        std::make_shared<const JournalSerializer>(std::make_shared<DollarFormatter>()), bus);
    const std::size_t middle = LookAlikeFrom(*journal->Records(), journal->Records()->size() / 2);
    const auto settle = [] {
      QThreadPool::globalInstance()->waitForDone();
      QThread::sleep(3);
    };
    double after_first = 0;
    for (int edit = 1; edit <= 20; ++edit) {
      const Record stored = journal->Records()->at(middle);
      const Record updated = stored.WithMemo(QStringLiteral("held %1").arg(edit));
      const Result<Record> written = RunToEnd(records.UpdateAsync(updated, stored));
      if (!written.IsOk()) {
        state.SkipWithError(qUtf8Printable(written.Error().Message));
        return;
      }
      QThreadPool::globalInstance()->waitForDone();
      if (edit == 1) {
        settle();
        after_first = ResidentMb();
      }
    }
    settle();
    const double after_twenty = ResidentMb();
    state.counters["rss_first_mb"] = after_first;
    state.counters["rss_twenty_mb"] = after_twenty;
    state.counters["held_ratio"] = after_first > 0 ? after_twenty / after_first : 0;
    journal->Dispose();
  }
}
BENCHMARK(BM_MemoryHeldAfterEdits)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Arg(100'000)
    ->Arg(1'000'000);

}  // namespace
}  // namespace quintavel
