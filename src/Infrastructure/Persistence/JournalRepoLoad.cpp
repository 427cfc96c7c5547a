#include <QFuture>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <variant>

#include "Common/Bus/Events.h"
#include "Common/MemoryTuning.h"
#include "Common/OffThread.h"
#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Parsing/JournalFileWalker.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Infrastructure/Persistence/FileDigest.h"
#include "Infrastructure/Persistence/JournalRecordOrder.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/JournalRepoInternal.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Infrastructure/Persistence/LoadedRecords.h"

// Reading the whole journal: the include walk, the prices beside it, and the state made of what
// was read, published as the new snapshot.

namespace quintavel {

using journal_order::AddSkipped;
using journal_order::PositionsByFile;
using journal_order::RecordOrder;

namespace {

// About the fewest bytes a record takes in a journal: a dated line and two short postings.
constexpr std::size_t kFewestBytesPerRecord = 96;

// The files the walk took up and those it left out (whose records the journal does not hold).
void TakeFilesRead(const JournalFileWalker& walker, JournalSnapshot& state) {
  state.LeftOutFiles = walker.LeftOutFiles();
  state.LoadedFiles.clear();
  for (const QString& file : walker.VisitedFiles()) {
    if (!state.LeftOutFiles.contains(file)) state.LoadedFiles.append(file);
  }
  state.LoadProblems = walker.Problems();
}

}  // namespace

struct JournalRepo::Loading {
  Loading(std::shared_ptr<IFileSystem> files, JournalParser parser)
      : walker(std::move(files), std::move(parser), kMaxIncludeDepth) {
    // A file deleted or broken behind the program's back hides its own records only.
    walker.SetLeaveOutUnreadableIncludes(true);
  }

  JournalSnapshot state;
  // The records read, in reading order; they go into the state's list once all are read.
  LoadedRecords records;
  JournalFileWalker walker;
  // The file of the first record read, and whether records came from another file too. The
  // parser gives the records of one file ids no other record of that file has.
  std::optional<QString> first_records_file;
  const QChar* last_file_text = nullptr;
  bool records_from_several_files = false;
  // The digests of the files read, made on the thread pool while the files are parsed.
  std::vector<std::pair<QString, QFuture<FileDigest>>> digests;
};

QCoro::Task<Result<Unit>> JournalRepo::LoadAsync(QString path, CancellationToken cancel) {
  co_return co_await LoadAndPublishAsync(std::move(path), cancel);
}

QCoro::Task<Result<Unit>> JournalRepo::ReloadAsync(CancellationToken cancel) {
  std::optional<QString> main = EntryPath();
  if (!main) co_return NoJournalLoaded(ErrorCode::JournalRepo::Reload);
  co_return co_await LoadAndPublishAsync(std::move(*main), cancel);
}

QCoro::Task<Result<Unit>> JournalRepo::LoadAndPublishAsync(QString path, CancellationToken cancel) {
  const std::shared_ptr<JournalLifetime> lifetime = lifetime_;
  Result<Unit> result;
  {
    AsyncLock::Releaser held = co_await lifetime->Lock.LockAsync(cancel);
    lifetime->ThrowIfEnded();
    result = co_await LoadCoreAsync(std::move(path), cancel);
    lifetime->ThrowIfEnded();
  }
  // Outside the lock: a handler may reload.
  co_await PublishLoadedAsync(result);
  co_return result;
}

QCoro::Task<> JournalRepo::PublishLoadedAsync(Result<Unit> result) {
  const JournalLoadedEvent loaded(std::move(result));
  co_await bus_->PublishCore(loaded);
  // What the load and the handlers' first passes let go of (the files' text, the parsing
  // threads' lists, the snapshot replaced) goes back to the system once they are done.
  GiveBackFreedMemorySoon();
}

QCoro::Task<Result<Unit>> JournalRepo::LoadCoreAsync(QString path, CancellationToken cancel) {
  {
    std::lock_guard guard(snapshot_mutex_);
    entry_path_ = path;
  }
  ForgetWritten();
  // The journal may end while its reading runs on another thread.
  const std::shared_ptr<JournalLifetime> lifetime = lifetime_;
  std::optional<BuiltLoad> built = co_await TakeEarlyLoadAsync(path);
  lifetime->ThrowIfEnded();
  if (!built) {
    BuiltLoad read = co_await BuildLoadOnOwnThreadAsync(std::move(path), cancel);
    lifetime->ThrowIfEnded();
    built.emplace(std::move(read));
  }
  if (built->State) SetSnapshot(std::move(built->State));
  co_return std::move(built->Outcome);
}

QCoro::Task<JournalRepo::BuiltLoad> JournalRepo::BuildLoadAsync(QString path,
                                                                CancellationToken cancel) {
  // A crash in the middle of an operation is undone before anything is read.
  // Inside a write turn the log is this process's own operation in progress.
  QStringList recovery_notes;
  if (writers_.load() == 0) {
    Result<Unit> recovered = RecoverInterruptedOperation(path, recovery_notes);
    if (!recovered.IsOk()) co_return BuiltLoad{std::move(recovered), nullptr};
  }
  auto loading = std::make_shared<Loading>(files_, JournalParser(kJournalReading));
  loading->state.MainJournalPath = path;
  loading->walker.SetFileObserver([records = &loading->records, digests = &loading->digests](
                                      const QString& file, const QByteArray& bytes) {
    // The copy is dropped as soon as it is hashed: the parser gives back the text it has read
    // only once it holds the text alone.
    auto copy = std::make_shared<QByteArray>(bytes);
    digests->emplace_back(file, QtConcurrent::run([copy] {
                            FileDigest digest = FileDigest::Of(*copy);
                            *copy = QByteArray();
                            return digest;
                          }));
    // Room for the file's records before they arrive.
    records->Expect(static_cast<std::size_t>(bytes.size()) / kFewestBytesPerRecord);
  });

  Result<Unit> walked = co_await LoadFileRecursiveAsync(path, loading, cancel);
  JournalSnapshot& state = loading->state;
  if (!walked.IsOk()) {
    co_await CollectDigestsAsync(loading);
    // What was read stays readable (unsorted, no accounts); the append target is the last good
    // one, and a reload retries the same entry file.
    state.AppendTargetPath = Snapshot()->AppendTargetPath;
    TakeFilesRead(loading->walker, state);
    state.MarksFromOutside = loading->walker.MarksFromOutside();
    state.Rates = std::make_shared<const HistoricalRates>(state.Prices);
    state.Records = loading->records.TakeUnsorted();
    co_return BuiltLoad{std::move(walked),
                        std::make_shared<const JournalSnapshot>(std::move(state))};
  }
  co_await LoadSidecarPricesAsync(loading, cancel);
  if (loading->records_from_several_files) state.IdsMadeUnique = loading->records.MakeIdsUnique();
  state.Records = loading->records.TakeSorted(loading->walker.VisitedFiles());
  state.RecordsSorted = true;
  // Where each file's records stand, which every edit reads, is made on the pool beside the rest
  // of the load: left to the first edit, it made that edit cost a third more than the later ones.
  QCoro::Task<std::shared_ptr<const JournalSnapshot::FilePositions>> positions =
      RunOnPoolAsync([loading] {
        return std::make_shared<const JournalSnapshot::FilePositions>(
            PositionsByFile(loading->state.Records));
      });
  RebuildAccounts(state);
  state.AppendTargetPath = FindAppendTarget(state);
  TakeFilesRead(loading->walker, state);
  state.LoadProblems += recovery_notes;
  state.MarksFromOutside = loading->walker.MarksFromOutside();
  state.Rates = std::make_shared<const HistoricalRates>(state.Prices);
  co_await CollectDigestsAsync(loading);
  std::shared_ptr<const JournalSnapshot::FilePositions> by_file = co_await std::move(positions);
  state.RecordsOfFile = std::move(by_file);
  co_return BuiltLoad{Unit{}, std::make_shared<const JournalSnapshot>(std::move(state))};
}

QCoro::Task<> JournalRepo::CollectDigestsAsync(std::shared_ptr<Loading> loading) {
  for (auto& [file, pending] : loading->digests) {
    QFuture<FileDigest> future = pending;
    FileDigest digest = co_await future;
    loading->state.FileDigests.insert(file, std::make_shared<const FileDigest>(std::move(digest)));
  }
  loading->digests.clear();
}

QCoro::Task<Result<Unit>> JournalRepo::LoadFileRecursiveAsync(QString path,
                                                              std::shared_ptr<Loading> loading,
                                                              CancellationToken cancel) {
  JournalSnapshot* state = &loading->state;
  Loading* const files = loading.get();
  LoadedRecords* records = &loading->records;
  JournalFileWalker::Visitor visitor = [state, files,
                                        records](ParseResult& result) -> Result<Unit> {
    if (auto* record = std::get_if<RecordParseResult>(&result)) {
      // Records of one file share their file name's text, or a few copies of it.
      if (record->Record.Source && !files->records_from_several_files) {
        const QString& file = record->Record.Source->File;
        if (!files->first_records_file) {
          files->first_records_file = file;
          files->last_file_text = file.constData();
        } else if (file.constData() != files->last_file_text) {
          if (file != *files->first_records_file) files->records_from_several_files = true;
          files->last_file_text = file.constData();
        }
      }
      records->Add(std::move(record->Record));
    } else if (auto* account = std::get_if<AccountParseResult>(&result)) {
      state->DeclaredAccounts.push_back(std::move(account->Account));
    } else if (auto* price = std::get_if<PriceParseResult>(&result)) {
      state->Prices.push_back(std::move(price->Price));
    } else if (const auto* commodity = std::get_if<CommodityParseResult>(&result)) {
      if (commodity->DecimalMark) {
        state->DecimalMarks.insert(commodity->Commodity, *commodity->DecimalMark);
      }
    } else if (const auto* skipped = std::get_if<SkippedParseResult>(&result)) {
      AddSkipped(*state, *skipped);
    }
    return Unit{};
  };
  co_return co_await loading->walker.WalkAsync(std::move(path), std::move(visitor), cancel);
}

QCoro::Task<> JournalRepo::LoadSidecarPricesAsync(std::shared_ptr<Loading> loading,
                                                  CancellationToken cancel) {
  const std::optional<QString> prices = loading->state.PricesJournalPath();
  if (!prices) co_return;
  Result<bool> exists = co_await files_->FileExistsAsync(*prices, cancel);
  if (!exists.IsOk() || !exists.Value()) co_return;
  // The walker skips a prices.journal that the tree already included; a failure here is
  // ignored and whatever was read before it stays.
  co_await LoadFileRecursiveAsync(*prices, loading, cancel);
}

void JournalRepo::SortRecords(std::vector<Record>& records, const QStringList& files) {
  const RecordOrder order(files);
  const auto before = [&order](const Record& a, const Record& b) { return order.Before(a, b); };
  // Journals kept in year files, or written in date order, arrive sorted: a look saves moving
  // every record.
  if (std::is_sorted(records.begin(), records.end(), before)) return;
  std::stable_sort(records.begin(), records.end(), before);
}

void JournalRepo::RebuildAccounts(JournalSnapshot& snapshot) {
  snapshot.Accounts = snapshot.DeclaredAccounts;
  SynthesizeAccountsFromPostings(snapshot);
}

void JournalRepo::SynthesizeAccountsFromPostings(JournalSnapshot& snapshot) {
  QSet<QString> known;
  for (const Account& account : snapshot.Accounts) known.insert(account.Path.ToString().toLower());
  // The real accounts postings name, in the order they are first named: a stretch of records
  // at a time, the stretches side by side on the thread pool when there are many.
  const RecordList& records = snapshot.Records;
  constexpr std::size_t kStretch = 16'384;
  std::vector<std::pair<std::size_t, std::size_t>> stretches;
  for (std::size_t from = 0; from < records.size(); from += kStretch) {
    stretches.emplace_back(from, std::min(records.size(), from + kStretch));
  }
  const auto first_named = [&records](const std::pair<std::size_t, std::size_t>& stretch) {
    // Each path with the position of the first record naming it.
    std::vector<std::pair<AccountPath, std::size_t>> named;
    // Postings name a few accounts many times over: a path seen before, spelled exactly alike,
    // is passed over at once.
    QSet<AccountPath> seen;
    // Copies of one path share their segment list: a small table of the lists met last, by
    // address, answers for most postings before the set is asked.
    std::array<const QStringList*, 64> recent{};
    for (std::size_t i = stretch.first; i < stretch.second; ++i) {
      for (const Posting& posting : *records[i].Postings) {
        const QStringList* segments = &posting.Account.Segments();
        const std::size_t slot = (reinterpret_cast<std::uintptr_t>(segments) >> 4) % recent.size();
        if (recent[slot] == segments) continue;
        recent[slot] = segments;
        if (posting.IsVirtual() || seen.contains(posting.Account)) continue;
        seen.insert(posting.Account);
        named.emplace_back(posting.Account, i);
      }
    }
    return named;
  };
  using Named = std::vector<std::pair<AccountPath, std::size_t>>;
  std::vector<Named> named;
  if (stretches.size() < 2) {
    for (const auto& stretch : stretches) named.push_back(first_named(stretch));
  } else {
    named = QtConcurrent::blockingMapped<std::vector<Named>>(stretches, first_named);
  }
  QSet<AccountPath> seen;
  auto first_positions = std::make_shared<JournalSnapshot::FirstNamings>();
  for (const Named& paths : named) {
    for (const auto& [path, position] : paths) {
      if (seen.contains(path)) continue;
      seen.insert(path);
      QString key = path.ToString().toLower();
      if (known.contains(key)) continue;
      known.insert(key);
      first_positions->insert(std::move(key), position);
      snapshot.Accounts.push_back(Account{path, std::nullopt, std::nullopt, true});
    }
  }
  snapshot.FirstNamed = std::move(first_positions);
}

std::optional<QString> JournalRepo::FindAppendTarget(const JournalSnapshot& snapshot) {
  const Record* latest = nullptr;
  if (snapshot.RecordsSorted) {
    // The first record of the last date that has a file: found from the end.
    const RecordList& records = snapshot.Records;
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
      if (latest != nullptr && it->Date < latest->Date) break;
      if (it->Source) latest = &*it;
    }
    if (latest != nullptr) return latest->Source->File;
    return snapshot.MainJournalPath;
  }
  for (const Record& record : snapshot.Records) {
    if (!record.Source) continue;
    if (latest == nullptr || record.Date > latest->Date) latest = &record;
  }
  if (latest != nullptr) return latest->Source->File;
  return snapshot.MainJournalPath;
}

}  // namespace quintavel
