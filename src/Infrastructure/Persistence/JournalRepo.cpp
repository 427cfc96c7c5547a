#include "Infrastructure/Persistence/JournalRepo.h"

#include <qcoro/qcorofuture.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "Common/Bus/Commands.h"
#include "Common/Bus/Events.h"
#include "Common/Exceptions.h"
#include "Common/MemoryTuning.h"
#include "Infrastructure/FileSystem/FileSync.h"
#include "Infrastructure/FileSystem/LineEnds.h"
#include "Infrastructure/Persistence/FileDigest.h"
#include "Infrastructure/Persistence/GuardedJournalFiles.h"

namespace quintavel {

namespace {

// About the fewest bytes a record takes in a journal: a dated line and two short postings.
constexpr std::size_t kFewestBytesPerRecord = 96;

// While a load fills the list of records, the pages a stretch ahead of the end are mapped in
// on another thread, so the thread handing on the records in order does not stop at each fresh
// page. Only reserved room is touched, at most one stretch beyond the last record.
void PrefaultRecords(const std::vector<Record>& records) {
  constexpr std::size_t kStretch = 1024;
  const std::size_t size = records.size();
  if (size % kStretch != 0 || records.capacity() < size + 2 * kStretch) return;
  PrefaultAsync(records.data() + size + kStretch, records.data() + size + 2 * kStretch);
}

// Records kept through an edit: `Count` records from `From` in the old list go to `To` in the
// new one.
struct KeptRun {
  std::size_t From = 0;
  std::size_t To = 0;
  std::size_t Count = 0;
};

QString FullPath(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The positions of each file's records in `records`, by the file's full path, in the order of
// the file's text.
JournalSnapshot::FilePositions PositionsByFile(const RecordList& records) {
  // The records of one file share their file name's text, or a few copies of it (one per part
  // of a long file read side by side): the texts met are looked up by address before any is
  // compared or made absolute.
  QHash<const QChar*, std::vector<std::size_t>*> by_text;
  QHash<QString, std::vector<std::size_t>*> by_spelling;
  std::map<QString, std::vector<std::size_t>> by_path;
  const QChar* last_text = nullptr;
  std::vector<std::size_t>* last = nullptr;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!records[i].Source) continue;
    const QString& file = records[i].Source->File;
    if (file.constData() != last_text) {
      auto known = by_text.constFind(file.constData());
      if (known == by_text.cend()) {
        auto spelled = by_spelling.constFind(file);
        if (spelled == by_spelling.cend()) {
          spelled = by_spelling.insert(file, &by_path[FullPath(file)]);
        }
        known = by_text.insert(file.constData(), *spelled);
      }
      last_text = file.constData();
      last = *known;
    }
    last->push_back(i);
  }
  JournalSnapshot::FilePositions positions;
  for (auto& [path, in_file] : by_path) {
    std::sort(in_file.begin(), in_file.end(), [&records](std::size_t a, std::size_t b) {
      return records[a].Source->StartOffset < records[b].Source->StartOffset;
    });
    positions.insert(path, std::make_shared<const std::vector<std::size_t>>(std::move(in_file)));
  }
  return positions;
}

// Records of one date stand in the order of their files in the walk (the entry file first, then
// each file as an include first reaches it), then by their place in the file. A load, a file
// read again and an edit's partial reading all give this one order, so the same journal never
// shows its records of one day in two orders.
class RecordOrder {
 public:
  explicit RecordOrder(const QStringList& files) {
    for (qsizetype i = 0; i < files.size(); ++i) {
      rank_by_path_.insert(FullPath(files[i]), static_cast<int>(i));
    }
  }

  // Whether `a` comes before `b`.
  bool Before(const Record& a, const Record& b) const {
    if (a.Date != b.Date) return a.Date < b.Date;
    return SameDateBefore(a, b);
  }

  bool SameDateBefore(const Record& a, const Record& b) const {
    if (!a.Source || !b.Source) return a.Source && !b.Source;
    const QString& file_a = a.Source->File;
    const QString& file_b = b.Source->File;
    if (file_a.constData() != file_b.constData() && file_a != file_b) {
      const int rank_a = RankOf(file_a);
      const int rank_b = RankOf(file_b);
      if (rank_a != rank_b) return rank_a < rank_b;
    }
    return a.Source->StartOffset < b.Source->StartOffset;
  }

 private:
  // The records of one file share their name's text: it is looked up by address first.
  int RankOf(const QString& file) const {
    const auto known = rank_by_text_.constFind(file.constData());
    if (known != rank_by_text_.cend()) return *known;
    const int rank = rank_by_path_.value(FullPath(file), std::numeric_limits<int>::max());
    rank_by_text_.insert(file.constData(), rank);
    return rank;
  }

  QHash<QString, int> rank_by_path_;
  mutable QHash<const QChar*, int> rank_by_text_;
};

QString FolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  return slash < 0 ? QString() : path.left(slash + 1);
}

// The journal holds records with their missing amount inferred.
constexpr JournalParser::Options kJournalReading{.InferAmounts = true};

Error NoJournalLoaded(const ErrorCode& code) {
  return Error{code, QStringLiteral("No journal loaded")};
}

QCoro::Task<> DropResult(QCoro::Task<Result<Unit>> task) { co_await std::move(task); }

// Gives every record an id no other record of the journal has. The parser counts look-alike
// records per file, so identical records in two files come with the same id; the later one (in
// `records`' order) takes the next occurrence of its content key instead. `taken` holds the ids
// already in use.
void MakeIdsUnique(std::vector<Record>& records, QSet<RecordId>& taken) {
  for (Record& record : records) {
    if (!taken.contains(record.Id)) {
      taken.insert(record.Id);
      continue;
    }
    const QString key = JournalParser::WrittenContentKey(record);
    for (int occurrence = 1;; ++occurrence) {
      const RecordId id = RecordId::FromContent(key, occurrence);
      if (!taken.contains(id)) {
        record.Id = id;
        taken.insert(id);
        break;
      }
    }
  }
}

void AddSkipped(JournalSnapshot& state, const SkippedParseResult& skipped) {
  int& count = state.SkippedLineCounts[skipped.File];
  if (count++ < JournalSnapshot::kSkippedLinesKeptPerFile) {
    state.SkippedLines.push_back(JournalSnapshot::SkippedLine{skipped.File, skipped.LineNumber,
                                                              skipped.Reason, skipped.Context});
  }
}

// The bytes the parser reads: after a UTF-8 byte-order mark. None for text in a wide encoding,
// whose offsets count another form of the text.
std::optional<QByteArrayView> ParsedBody(const QByteArray& bytes) {
  const std::optional<qsizetype> start = FileDigest::BodyStart(bytes);
  if (!start) return std::nullopt;
  return QByteArrayView(bytes).sliced(*start);
}

// Line breaks in `text` as the parser counts them: "\r\n", a lone "\r" or "\n".
int CountLineBreaks(QByteArrayView text) {
  int count = 0;
  const char* const data = text.data();
  const qsizetype size = text.size();
  for (qsizetype i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      ++count;
    } else if (data[i] == '\r' && (i + 1 == size || data[i + 1] != '\n')) {
      ++count;
    }
  }
  return count;
}

// The decimal marks that the commodity directives of body[0, end) declare, as the parser holds
// them when it reaches `end`; none when that cannot be told from the lines alone (a comment
// block there may hide a directive).
std::optional<JournalParser::DecimalMarks> MarksBefore(QByteArrayView body, qsizetype end,
                                                       const QString& file) {
  static constexpr char kCommodity[] = "commodity";
  JournalParser::DecimalMarks marks;
  // Most texts end their lines with "\n" alone or "\r\n": lines are then found by the fast
  // search for "\n".
  const bool carriage_returns = std::memchr(body.data(), '\r', end) != nullptr;
  for (qsizetype at = 0; at < end;) {
    qsizetype line_end = at;
    if (carriage_returns) {
      while (line_end < end && body[line_end] != '\n' && body[line_end] != '\r') ++line_end;
    } else {
      const void* found = std::memchr(body.data() + at, '\n', end - at);
      line_end = found ? static_cast<const char*>(found) - body.data() : end;
    }
    if (body[at] != 'c' && body[at] != 'C') {
      at = line_end + 1;
      continue;
    }
    const QByteArrayView line = body.sliced(at, line_end - at);
    if (line.trimmed() == "comment") return std::nullopt;
    bool directive = line.size() > 9;
    for (int i = 0; i < 9 && directive; ++i) directive = (line[i] | 0x20) == kCommodity[i];
    if (directive) {
      const auto take = [&marks](ParseResult&& result) {
        if (const auto* commodity = std::get_if<CommodityParseResult>(&result)) {
          if (commodity->DecimalMark) marks.insert(commodity->Commodity, *commodity->DecimalMark);
        }
        return true;
      };
      JournalParser::ParseRegion(body, JournalParser::Region{at, line_end, 0}, file, marks, take);
    }
    at = line_end + 1;
  }
  return marks;
}

// What a re-read of one records file leaves as it was, and the digest of the file's new bytes.
void CarryOverFileState(const JournalSnapshot& current, const QString& full_path,
                        std::shared_ptr<const FileDigest> digest, JournalSnapshot& next) {
  next.DeclaredAccounts = current.DeclaredAccounts;
  next.DecimalMarks = current.DecimalMarks;
  next.Prices = current.Prices;
  next.Rates = current.Rates;
  next.LoadedFiles = current.LoadedFiles;
  next.LoadProblems = current.LoadProblems;
  next.MainJournalPath = current.MainJournalPath;
  next.FileDigests = current.FileDigests;
  next.FileDigests.insert(full_path, std::move(digest));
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
  std::vector<Record> records;
  JournalFileWalker walker;
  // The file of the first record read, and whether records came from another file too. The
  // parser gives the records of one file ids no other record of that file has.
  std::optional<QString> first_records_file;
  const QChar* last_file_text = nullptr;
  bool records_from_several_files = false;
  // The digests of the files read, made on the thread pool while the files are parsed.
  std::vector<std::pair<QString, QFuture<FileDigest>>> digests;
};

JournalRepo::JournalRepo(std::shared_ptr<IFileSystem> files, JournalParser parser,
                         std::shared_ptr<IBus> bus)
    : parser_(std::move(parser)),
      bus_(std::move(bus)),
      snapshot_(std::make_shared<const JournalSnapshot>()) {
  files_ = Guard(std::move(files));
  load_registration_ = bus_->Register<LoadJournalCommand>(
      [this](LoadJournalCommand command) { return DropResult(LoadAsync(command.JournalPath)); });
  reload_registration_ = bus_->Register<ReloadJournalCommand>(
      [this](ReloadJournalCommand) { return DropResult(ReloadAsync()); });
}

JournalRepo::~JournalRepo() { Dispose(); }

void JournalRepo::Dispose() {
  load_registration_.Dispose();
  reload_registration_.Dispose();
}

QCoro::Task<JournalRepo::WriteTurn> JournalRepo::BeginWriteAsync(CancellationToken cancel) {
  AsyncLock::Releaser held = co_await write_lock_.LockAsync(std::move(cancel));
  const int before = writers_.fetch_add(1);
  if (before != 0) {
    writers_.fetch_sub(1);
    throw std::logic_error("Two writes of one journal overlap");
  }
  co_return WriteTurn(this, std::move(held));
}

void JournalRepo::WriteTurn::Release() noexcept {
  if (JournalRepo* journal = std::exchange(journal_, nullptr)) {
    journal->CompleteOperation();
    journal->writers_.fetch_sub(1);
    held_.Release();
  }
}

void JournalRepo::RequireWriteTurn(const char* what) const {
#ifndef NDEBUG
  if (writers_.load() == 0) {
    throw std::logic_error(std::string("Journal written outside a write turn: ") + what);
  }
#else
  (void)what;
#endif
}

std::shared_ptr<IFileSystem> JournalRepo::Guard(std::shared_ptr<IFileSystem> files) {
  if (const auto* guarded = dynamic_cast<const GuardedJournalFiles*>(files.get())) {
    if (guarded->Journal() == this) return files;
  }
  return std::make_shared<GuardedJournalFiles>(std::move(files), this);
}

std::optional<QString> JournalRepo::JournalFolder() const {
  const std::optional<QString> entry = EntryPath();
  if (!entry) return std::nullopt;
  const QString folder = QFileInfo(*entry).absolutePath();
  return folder;
}

Result<Unit> JournalRepo::CheckInsideFolder(const QString& path, const ErrorCode& code) const {
  if (writers_.load() == 0) return Unit{};
  const std::optional<QString> folder = JournalFolder();
  if (!folder) return Unit{};
  if (ResolvesInside(path, *folder)) return Unit{};
  return Error{code, QStringLiteral("Nothing was written: %1 lies outside the journal folder %2 "
                                    "(links followed). Journal files are only written inside "
                                    "their folder.")
                         .arg(path, *folder)};
}

Result<Unit> JournalRepo::PrepareWrite(const QString& path, const ErrorCode& code, bool whole_file,
                                       bool in_place) {
  if (writers_.load() == 0) return Unit{};
  const std::optional<QString> folder = JournalFolder();
  if (!folder) return Unit{};
  Result<Unit> inside = CheckInsideFolder(path, code);
  if (!inside.IsOk()) return inside;
#ifndef NDEBUG
  if (lone_write_ == LoneWrite::Done) {
    throw std::logic_error("An operation announced as one whole-file write wrote again");
  }
#endif
  const bool lone = lone_write_ == LoneWrite::Expected && whole_file;
  lone_write_ = lone ? LoneWrite::Done : LoneWrite::None;
  try {
    if (!intent_) {
      // A log left by an operation that a crash interrupted, not yet undone by a load: undo it now
      // and have the caller read the journal again before anything is written over it.
      if (!JournalIntent::Recover(*folder).isEmpty()) {
        lone_write_ = LoneWrite::None;
        return Error{ErrorCode::JournalRepo::ChangedOnDisk,
                     QStringLiteral("An unfinished change from an earlier session was undone, so "
                                    "nothing was written. The journal has been read again; please "
                                    "make the change once more.")};
      }
      intent_ = std::make_unique<JournalIntent>(*folder);
    }
    if (!lone) intent_->Protect(path, in_place);
  } catch (const std::exception& error) {
    return Error{
        code,
        QStringLiteral("Nothing was written to %1: %2").arg(path, QString::fromUtf8(error.what()))};
  }
  return Unit{};
}

void JournalRepo::ExpectOneWholeFileWrite() {
  RequireWriteTurn("ExpectOneWholeFileWrite");
  if (lone_write_ == LoneWrite::None && (!intent_ || intent_->IsEmpty())) {
    lone_write_ = LoneWrite::Expected;
  }
}

Result<Unit> JournalRepo::RollBackWrites() {
  RequireWriteTurn("RollBackWrites");
  if (!intent_) return Unit{};
  try {
    intent_->RollBack();
  } catch (const std::exception& error) {
    // The log stays: the next load (or the next write, before it writes) puts the files back.
    // This turn lets go of it, so ending the turn cannot remove it.
    intent_.reset();
    return Error{ErrorCode::JournalRepo::Reload,
                 QStringLiteral("The files changed so far could not all be put back (%1); they "
                                "will be when the journal is next opened.")
                     .arg(QString::fromUtf8(error.what()))};
  }
  intent_.reset();
  return Unit{};
}

QCoro::Task<Error> JournalRepo::UndoOperationAsync(Error failure) {
  if (std::exchange(lone_write_, LoneWrite::None) == LoneWrite::Done) {
    // The one file written stays as written: what the user sees must be the files.
    co_await ReloadAsync();
    co_return failure;
  }
  // Nothing written: the files and what was read of them still agree.
  if (!intent_ || intent_->IsEmpty()) co_return failure;
  const Result<Unit> rolled_back = RollBackWrites();
  // Not cancellable: what the user sees must be the files as they now are.
  co_await ReloadAsync();
  if (!rolled_back.IsOk()) {
    failure.Message += QStringLiteral(" ") + rolled_back.Error().Message;
  }
  co_return failure;
}

void JournalRepo::CompleteOperation() noexcept {
  lone_write_ = LoneWrite::None;
  if (!intent_) return;
  try {
    intent_->Finish();
  } catch (...) {
    // The log stays and the next load undoes the operation: the journal is then as it was
    // before it, which is whole too.
  }
  intent_.reset();
}

Result<Unit> JournalRepo::RecoverInterrupted(const QString& path) {
  // Inside a write turn the log is this process's own operation in progress.
  if (writers_.load() != 0) return Unit{};
  try {
    JournalIntent::Recover(QFileInfo(path).absolutePath());
  } catch (const std::exception& error) {
    return Error{ErrorCode::JournalRepo::Load,
                 QStringLiteral("A change that was interrupted could not be undone, so the "
                                "journal was not opened: %1")
                     .arg(QString::fromUtf8(error.what()))};
  }
  return Unit{};
}

std::shared_ptr<const JournalSnapshot> JournalRepo::Snapshot() const {
  std::lock_guard guard(snapshot_mutex_);
  return snapshot_;
}

void JournalRepo::SetSnapshot(std::shared_ptr<const JournalSnapshot> snapshot) {
  {
    std::lock_guard guard(snapshot_mutex_);
    snapshot_.swap(snapshot);
  }
  // `snapshot` now holds the old state. When nobody else reads it, a large one is freed on a
  // worker thread: taking apart a hundred thousand records would hold up the write that
  // replaced it.
  if (snapshot && snapshot.use_count() == 1 && snapshot->Records.size() > 10'000) {
    QThreadPool::globalInstance()->start([old = std::move(snapshot)]() mutable { old.reset(); });
  }
}

std::optional<QString> JournalRepo::EntryPath() const {
  std::lock_guard guard(snapshot_mutex_);
  return entry_path_;
}

std::shared_ptr<const RecordList> JournalRepo::Records() const {
  auto snapshot = Snapshot();
  return {snapshot, &snapshot->Records};
}

std::shared_ptr<const std::vector<Account>> JournalRepo::Accounts() const {
  auto snapshot = Snapshot();
  return {snapshot, &snapshot->Accounts};
}

std::shared_ptr<const std::vector<Account>> JournalRepo::DeclaredAccounts() const {
  auto snapshot = Snapshot();
  return {snapshot, &snapshot->DeclaredAccounts};
}

std::shared_ptr<const std::vector<Price>> JournalRepo::Prices() const {
  auto snapshot = Snapshot();
  return {snapshot, &snapshot->Prices};
}

QStringList JournalRepo::LoadedFiles() const { return Snapshot()->LoadedFiles; }

std::optional<QString> JournalRepo::MainJournalPath() const { return Snapshot()->MainJournalPath; }

std::optional<QString> JournalRepo::AppendTargetPath() const {
  return Snapshot()->AppendTargetPath;
}

std::optional<QString> JournalRepo::PricesJournalPath() const {
  return Snapshot()->PricesJournalPath();
}

YearTarget JournalRepo::FindYearTarget(int year) const { return Snapshot()->FindYearTarget(year); }

Option<Record> JournalRepo::FindById(const RecordId& id) const { return Snapshot()->FindById(id); }

Option<Record> JournalRepo::FindByContent(const QDate& date, const QString& payee,
                                          const std::optional<QString>& memo,
                                          const QStringList& accounts,
                                          const std::optional<Decimal>& amount,
                                          const std::optional<QString>& file) const {
  return Snapshot()->FindByContent(date, payee, memo, accounts, amount, file);
}

Option<Record> JournalRepo::FindByLocation(const SourceLocation& location) const {
  return Snapshot()->FindByLocation(location);
}

Option<Record> JournalRepo::FindStored(const Record& record) const {
  return Snapshot()->FindStored(record);
}

QCoro::Task<Result<Unit>> JournalRepo::LoadAsync(QString path, CancellationToken cancel) {
  co_return co_await LoadAndPublishAsync(std::move(path), cancel);
}

QCoro::Task<Result<Unit>> JournalRepo::ReloadAsync(CancellationToken cancel) {
  std::optional<QString> main = EntryPath();
  if (!main) co_return NoJournalLoaded(ErrorCode::JournalRepo::Reload);
  co_return co_await LoadAndPublishAsync(std::move(*main), cancel);
}

QCoro::Task<Result<Unit>> JournalRepo::LoadAndPublishAsync(QString path, CancellationToken cancel) {
  Result<Unit> result;
  {
    AsyncLock::Releaser held = co_await lock_.LockAsync(cancel);
    result = co_await LoadCoreAsync(std::move(path), cancel);
  }
  // Outside the lock: a handler may reload.
  co_await PublishLoadedAsync(result);
  co_return result;
}

QCoro::Task<> JournalRepo::PublishLoadedAsync(Result<Unit> result) {
  const JournalLoadedEvent loaded(std::move(result));
  co_await bus_->PublishCore(loaded);
}

QCoro::Task<Result<Unit>> JournalRepo::LoadCoreAsync(QString path, CancellationToken cancel) {
  {
    std::lock_guard guard(snapshot_mutex_);
    entry_path_ = path;
  }
  // A crash in the middle of an operation is undone before anything is read.
  if (Result<Unit> recovered = RecoverInterrupted(path); !recovered.IsOk()) co_return recovered;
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
    // Room for the file's records before they arrive, so the list is not moved (and held
    // twice) while it grows; room never written to takes no memory. A file with shorter
    // records than this makes the list grow as usual.
    const std::size_t wanted =
        records->size() + static_cast<std::size_t>(bytes.size()) / kFewestBytesPerRecord;
    if (wanted > records->capacity()) {
      records->reserve(std::max(wanted, records->capacity() * 2));
      AdviseLargePages(records->data(), records->capacity() * sizeof(Record));
    }
  });

  Result<Unit> walked = co_await LoadFileRecursiveAsync(path, loading, cancel);
  JournalSnapshot& state = loading->state;
  if (!walked.IsOk()) {
    co_await CollectDigestsAsync(loading);
    // What was read stays readable (unsorted, no accounts); the append target is the last good
    // one, and a reload retries the same entry file.
    state.AppendTargetPath = Snapshot()->AppendTargetPath;
    state.LoadedFiles = loading->walker.VisitedFiles();
    state.LoadProblems = loading->walker.Problems();
    state.Rates = std::make_shared<const HistoricalRates>(state.Prices);
    state.Records = RecordList(std::move(loading->records));
    SetSnapshot(std::make_shared<const JournalSnapshot>(std::move(state)));
    co_return walked;
  }
  co_await LoadSidecarPricesAsync(loading, cancel);
  if (loading->records_from_several_files) {
    QSet<RecordId> taken;
    MakeIdsUnique(loading->records, taken);
  }
  SortRecords(loading->records, loading->walker.VisitedFiles());
  state.Records = RecordList(std::move(loading->records));
  state.RecordsSorted = true;
  RebuildAccounts(state);
  state.AppendTargetPath = FindAppendTarget(state);
  state.LoadedFiles = loading->walker.VisitedFiles();
  state.LoadProblems = loading->walker.Problems();
  state.Rates = std::make_shared<const HistoricalRates>(state.Prices);
  co_await CollectDigestsAsync(loading);
  SetSnapshot(std::make_shared<const JournalSnapshot>(std::move(state)));
  co_return Unit{};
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
  std::vector<Record>* records = &loading->records;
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
      PrefaultRecords(*records);
      records->push_back(std::move(record->Record));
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

QCoro::Task<Result<Unit>> JournalRepo::ReparseFileAsync(QString path, CancellationToken cancel) {
  if (!EntryPath()) co_return NoJournalLoaded(ErrorCode::JournalRepo::Reload);
  Result<bool> exists = co_await files_->FileExistsAsync(path, cancel);
  if (!exists.IsOk()) co_return std::move(exists).Error();
  if (!exists.Value()) {
    co_return Error{ErrorCode::JournalRepo::Reload, QStringLiteral("File not found: ") + path};
  }

  Result<Unit> result;
  bool reloaded = false;
  {
    AsyncLock::Releaser held = co_await lock_.LockAsync(cancel);
    const bool needs_full_load = co_await ReparseSingleFileAsync(std::move(path), cancel);
    if (needs_full_load) {
      reloaded = true;
      result = co_await LoadCoreAsync(*EntryPath(), cancel);
    }
  }
  if (reloaded) co_await PublishLoadedAsync(result);
  co_return result;
}

QCoro::Task<Result<Unit>> JournalRepo::ReloadChangedAsync(QStringList paths,
                                                          CancellationToken cancel) {
  if (!EntryPath()) co_return NoJournalLoaded(ErrorCode::JournalRepo::Reload);
  Result<Unit> result;
  {
    AsyncLock::Releaser held = co_await lock_.LockAsync(cancel);
    for (QString& path : paths) {
      const bool needs_full_load = co_await ReparseSingleFileAsync(std::move(path), cancel);
      if (needs_full_load) {
        result = co_await LoadCoreAsync(*EntryPath(), cancel);
        break;
      }
    }
  }
  co_await PublishLoadedAsync(result);
  co_return result;
}

QCoro::Task<bool> JournalRepo::ReparseSingleFileAsync(QString path, CancellationToken cancel) {
  Result<bool> exists = co_await files_->FileExistsAsync(path, cancel);
  if (!exists.IsOk() || !exists.Value()) co_return true;
  Result<std::shared_ptr<QIODevice>> opened = co_await files_->OpenReadAsync(path, cancel);
  if (!opened.IsOk()) co_return true;
  QByteArray bytes;
  {
    const std::shared_ptr<QIODevice> stream = std::move(opened).Value();
    bytes = stream->readAll();
    stream->close();
  }

  const auto digest = std::make_shared<const FileDigest>(FileDigest::Of(bytes));
  if (TryReparseChangedPart(path, bytes, digest)) co_return false;

  std::vector<Record> fresh;
  JournalSnapshot skipped_here;
  bool needs_reload = false;
  JournalParser(kJournalReading).ParseFile(bytes, path, [&](ParseResult&& result) {
    cancel.ThrowIfCancellationRequested();
    if (auto* record = std::get_if<RecordParseResult>(&result)) {
      fresh.push_back(std::move(record->Record));
      return true;
    }
    if (std::holds_alternative<CommentParseResult>(result)) return true;
    if (const auto* skipped = std::get_if<SkippedParseResult>(&result)) {
      AddSkipped(skipped_here, *skipped);
      return true;
    }
    needs_reload = true;
    return false;
  });
  if (needs_reload) co_return true;
  // Directives the file held before go with their text: only a whole reload takes them out.
  {
    const std::shared_ptr<const JournalSnapshot> last = Snapshot();
    const auto before = last->FileDigests.constFind(FullPath(path));
    if (before != last->FileDigests.cend() && (*before)->HasDirectiveLines()) co_return true;
  }

  const std::shared_ptr<const JournalSnapshot> current = Snapshot();
  auto next = std::make_shared<JournalSnapshot>();
  CarryOverFileState(*current, FullPath(path), digest, *next);
  next->RecordsSorted = current->RecordsSorted;
  const QString wanted = FullPath(path);
  const RecordList& old = current->Records;
  std::vector<bool> from_file(old.size(), false);
  {
    const std::shared_ptr<const JournalSnapshot::FilePositions> by_file =
        current->RecordsOfFile
            ? current->RecordsOfFile
            : std::make_shared<const JournalSnapshot::FilePositions>(PositionsByFile(old));
    const auto listed = by_file->constFind(wanted);
    if (listed != by_file->cend()) {
      for (const std::size_t i : **listed) from_file[i] = true;
    }
  }
  {
    QSet<RecordId> taken;
    for (std::size_t i = 0; i < old.size(); ++i) {
      if (!from_file[i]) taken.insert(old[i].Id);
    }
    MakeIdsUnique(fresh, taken);
  }
  // The other files' records are in order already: merging the file's sorted records into
  // them gives what sorting everything would in one pass.
  const RecordOrder order(current->LoadedFiles);
  SortRecords(fresh, current->LoadedFiles);
  RecordList::Builder merged(old.size() + fresh.size());
  auto incoming = fresh.begin();
  for (std::size_t i = 0; i < old.size();) {
    if (from_file[i]) {
      ++i;
      continue;
    }
    while (incoming != fresh.end() && order.Before(*incoming, old[i])) {
      merged.Append(std::move(*incoming++));
    }
    // The other files' records up to the next one of this file or the next one read again go
    // over together.
    std::size_t end = i + 1;
    while (end < old.size() && !from_file[end] &&
           (incoming == fresh.end() || !order.Before(*incoming, old[end]))) {
      ++end;
    }
    merged.AppendFrom(old, i, end - i);
    i = end;
  }
  for (; incoming != fresh.end(); ++incoming) merged.Append(std::move(*incoming));
  next->Records = std::move(merged).Build();
  // The file's skipped lines are replaced by what this reading found.
  for (const JournalSnapshot::SkippedLine& line : current->SkippedLines) {
    if (FullPath(line.File) != wanted) next->SkippedLines.push_back(line);
  }
  for (auto count = current->SkippedLineCounts.cbegin(); count != current->SkippedLineCounts.cend();
       ++count) {
    if (FullPath(count.key()) != wanted) next->SkippedLineCounts.insert(count.key(), count.value());
  }
  next->SkippedLines.insert(next->SkippedLines.end(), skipped_here.SkippedLines.begin(),
                            skipped_here.SkippedLines.end());
  for (auto count = skipped_here.SkippedLineCounts.cbegin();
       count != skipped_here.SkippedLineCounts.cend(); ++count) {
    next->SkippedLineCounts.insert(count.key(), count.value());
  }
  RebuildAccounts(*next);
  next->AppendTargetPath = FindAppendTarget(*next);
  SetSnapshot(std::move(next));
  co_return false;
}

bool JournalRepo::TryReparseChangedPart(const QString& path, const QByteArray& bytes,
                                        const std::shared_ptr<const FileDigest>& digest) {
  std::shared_ptr<const JournalSnapshot> current = Snapshot();
  const QString full = FullPath(path);
  const auto known = current->FileDigests.constFind(full);
  if (known == current->FileDigests.cend()) return false;
  const FileDigest& before = **known;
  if (before.SameBytes(*digest)) return true;
  // Records are placed by halving on their dates.
  if (!current->RecordsSorted) return false;
  const std::optional<QByteArrayView> after = ParsedBody(bytes);
  if (!before.Body() || !after || *before.Body() != bytes.size() - after->size()) return false;
  // Lines the parser reported for this file are counted and listed by line: read it whole.
  for (auto count = current->SkippedLineCounts.cbegin(); count != current->SkippedLineCounts.cend();
       ++count) {
    if (count.value() > 0 && FullPath(count.key()) == full) return false;
  }

  // The bytes both texts share at their start and at their end (whole pieces of them).
  const auto [prefix, suffix] = FileDigest::SharedEnds(before, *digest);
  const qsizetype shift = after->size() - before.BodySize();

  // The file's records, in the order of the text.
  const RecordList& old = current->Records;
  std::shared_ptr<const JournalSnapshot::FilePositions> by_file = current->RecordsOfFile;
  if (!by_file) {
    by_file = std::make_shared<const JournalSnapshot::FilePositions>(PositionsByFile(old));
  }
  static const std::vector<std::size_t> kNone;
  const auto listed = by_file->constFind(full);
  const std::vector<std::size_t>& in_file = listed == by_file->cend() ? kNone : **listed;
  std::vector<bool> of_file(old.size(), false);
  for (const std::size_t i : in_file) of_file[i] = true;
  std::optional<QString> spelling;
  if (!in_file.empty()) spelling = old[in_file.front()].Source->File;
  const auto start_of = [&old](std::size_t i) { return old[i].Source->StartOffset; };

  // Read again from the header of the last record that starts in the shared start (the text
  // before it reads alike in both, its record's end included; the top of the file when there is
  // none) up to the header of the first record that lies wholly in the unchanged end.
  // The file's records are in the order of their text: both ends are found by halving.
  qsizetype from = 0;
  int lines_before = 0;
  std::size_t replaced_begin = 0;
  {
    const auto shared_start_end = std::partition_point(
        in_file.begin(), in_file.end(), [&](std::size_t i) { return start_of(i) <= prefix; });
    if (shared_start_end != in_file.begin()) {
      replaced_begin = static_cast<std::size_t>(shared_start_end - in_file.begin()) - 1;
      from = start_of(in_file[replaced_begin]);
      lines_before = old[in_file[replaced_begin]].Source->StartLine - 1;
    }
  }
  std::size_t replaced_end = in_file.size();
  qsizetype to_before = before.BodySize();
  {
    const qsizetype unchanged_from = before.BodySize() - suffix;
    const auto first_unchanged = std::partition_point(
        in_file.begin() + static_cast<std::ptrdiff_t>(replaced_begin), in_file.end(),
        [&](std::size_t i) { return !(start_of(i) >= unchanged_from && start_of(i) > from); });
    if (first_unchanged != in_file.end()) {
      replaced_end = static_cast<std::size_t>(first_unchanged - in_file.begin());
      to_before = start_of(*first_unchanged);
    }
  }
  const qsizetype to_after = to_before + shift;
  if (to_after < from || to_after > after->size()) return false;
  // The first unchanged header must still begin a line.
  if (to_after > 0 && to_after < after->size() && (*after)[to_after - 1] != '\n' &&
      (*after)[to_after - 1] != '\r') {
    return false;
  }

  const QString& file_name = spelling ? *spelling : path;
  // Decimal marks declared earlier in the file change how the amounts after them read.
  JournalParser::DecimalMarks marks;
  if (!current->DecimalMarks.isEmpty()) {
    std::optional<JournalParser::DecimalMarks> declared = MarksBefore(*after, from, file_name);
    if (!declared) return false;
    marks = std::move(*declared);
  }
  std::vector<Record> fresh;
  bool readable = true;
  const auto take = [&](ParseResult&& result) {
    if (auto* record = std::get_if<RecordParseResult>(&result)) {
      fresh.push_back(std::move(record->Record));
      return true;
    }
    if (std::holds_alternative<CommentParseResult>(result)) return true;
    readable = false;
    return false;
  };
  const bool closed =
      JournalParser::ParseRegion(*after, JournalParser::Region{from, to_after, lines_before},
                                 file_name, marks, take, kJournalReading);
  if (!closed || !readable) return false;
  // What the changed part held before must have been records and comments too: a directive
  // taken out changes more than the records.
  if (!before.OnlyRecordsBetween(from, to_before)) return false;

  // Look-alike records are numbered through the whole file, and ids are unique across files:
  // when a record read again or taken out has a look-alike elsewhere, the file is read whole.
  std::vector<bool> removed(old.size(), false);
  for (std::size_t k = replaced_begin; k < replaced_end; ++k) removed[in_file[k]] = true;
  std::vector<const Record*> touched;
  for (std::size_t k = replaced_begin; k < replaced_end; ++k) touched.push_back(&old[in_file[k]]);
  for (const Record& record : fresh) touched.push_back(&record);
  // A look-alike has the same date: only the file's records of that date are compared.
  for (const Record* record : touched) {
    const auto same_date =
        std::equal_range(old.begin(), old.end(), *record,
                         [](const Record& a, const Record& b) { return a.Date < b.Date; });
    for (auto other = same_date.first; other != same_date.second; ++other) {
      const auto i = static_cast<std::size_t>(other - old.begin());
      if (of_file[i] && !removed[i] && other->Payee == record->Payee) return false;
    }
  }
  // An id comes from the content key, which starts with the date: only records of the same
  // date can share it.
  for (const Record& record : fresh) {
    const auto same_date =
        std::equal_range(old.begin(), old.end(), record,
                         [](const Record& a, const Record& b) { return a.Date < b.Date; });
    for (auto other = same_date.first; other != same_date.second; ++other) {
      if (!of_file[static_cast<std::size_t>(other - old.begin())] && other->Id == record.Id) {
        return false;
      }
    }
  }

  std::vector<bool> moved(old.size(), false);
  for (std::size_t k = replaced_end; k < in_file.size(); ++k) moved[in_file[k]] = true;
  const auto offset_now = [&](std::size_t i) { return start_of(i) + (moved[i] ? shift : 0); };

  // Where each record read again goes: among the records of its date, beside its neighbours in
  // the file, else where its file stands among the files of that date's other records.
  std::optional<RecordOrder> order;
  std::vector<std::pair<std::size_t, const Record*>> placed;
  placed.reserve(fresh.size());
  for (const Record& record : fresh) {
    const auto by_date =
        std::equal_range(old.begin(), old.end(), record,
                         [](const Record& a, const Record& b) { return a.Date < b.Date; });
    const std::size_t lo = static_cast<std::size_t>(by_date.first - old.begin());
    const std::size_t hi = static_cast<std::size_t>(by_date.second - old.begin());
    std::size_t at = hi;
    std::optional<std::size_t> after_neighbour;
    std::optional<std::size_t> before_neighbour;
    for (std::size_t i = lo; i < hi; ++i) {
      if (!of_file[i] || removed[i]) continue;
      if (offset_now(i) < record.Source->StartOffset) {
        after_neighbour = i + 1;
      } else if (!before_neighbour) {
        before_neighbour = i;
      }
    }
    if (after_neighbour) {
      at = *after_neighbour;
    } else if (before_neighbour) {
      at = *before_neighbour;
    } else if (lo < hi) {
      if (!order) order.emplace(current->LoadedFiles);
      at = lo;
      while (at < hi && (removed[at] || order->SameDateBefore(old[at], record))) ++at;
    }
    placed.emplace_back(at, &record);
  }
  std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second->Source->StartOffset < b.second->Source->StartOffset;
  });

  // The accounts stay as they were when every account the changed records name is declared, or
  // is first named by a record the edit keeps, before any record read again: then no account
  // comes or goes and none is first named elsewhere.
  bool accounts_kept = true;
  {
    QSet<QString> declared;
    for (const Account& account : current->DeclaredAccounts) {
      declared.insert(account.Path.ToString().toLower());
    }
    const JournalSnapshot::FirstNamings& first_named = *current->FirstNamed;
    // `after`: the old position a record comes after (its own for a record taken out, the
    // place of a record read again).
    const auto keeps_accounts = [&](const Record& record, std::size_t position, bool taken_out) {
      for (const Posting& posting : *record.Postings) {
        if (posting.IsVirtual()) continue;
        const QString key = posting.Account.ToString().toLower();
        if (declared.contains(key)) continue;
        const auto first = first_named.constFind(key);
        if (first == first_named.cend()) return false;
        if (taken_out ? *first == position : position <= *first) return false;
      }
      return true;
    };
    for (std::size_t k = replaced_begin; accounts_kept && k < replaced_end; ++k) {
      accounts_kept = keeps_accounts(old[in_file[k]], in_file[k], true);
    }
    for (std::size_t q = 0; accounts_kept && q < placed.size(); ++q) {
      accounts_kept = keeps_accounts(*placed[q].second, placed[q].first, false);
    }
  }
  // The old text's lines up to a record's header are the ones before its first line.
  const int lines_before_end = replaced_end < in_file.size()
                                   ? old[in_file[replaced_end]].Source->StartLine - 1
                                   : before.LineBreaks();
  const int line_shift =
      CountLineBreaks(after->sliced(from, to_after - from)) - (lines_before_end - lines_before);
  // The new list: the records kept, in their order, with the ones read again in their places.
  // The kept ones stay in the pieces of the old list they lie in, shared with it: copying a
  // hundred thousand records (each adding to the reference counts of its texts and lists) was
  // most of an edit's time.
  auto next = std::make_shared<JournalSnapshot>();
  std::vector<KeptRun> runs;
  {
    // Only the records taken out and the places of the ones read again break the runs: the
    // walk goes from one of them to the next.
    std::vector<std::size_t> gone(in_file.begin() + static_cast<std::ptrdiff_t>(replaced_begin),
                                  in_file.begin() + static_cast<std::ptrdiff_t>(replaced_end));
    std::sort(gone.begin(), gone.end());
    std::size_t at = 0;
    auto incoming = placed.begin();
    auto out = gone.cbegin();
    std::size_t i = 0;
    const auto keep_until = [&](std::size_t end) {
      if (end <= i) return;
      const std::size_t count = end - i;
      if (!runs.empty() && runs.back().From + runs.back().Count == i &&
          runs.back().To + runs.back().Count == at) {
        runs.back().Count += count;
      } else {
        runs.push_back(KeptRun{i, at, count});
      }
      at += count;
      i = end;
    };
    for (;;) {
      std::size_t next_break = old.size();
      if (incoming != placed.end()) next_break = std::min(next_break, incoming->first);
      if (out != gone.cend()) next_break = std::min(next_break, *out);
      keep_until(next_break);
      while (incoming != placed.end() && incoming->first == i) {
        ++incoming;
        ++at;
      }
      if (i == old.size()) break;
      if (out != gone.cend() && *out == i) {
        ++out;
        ++i;
      } else {
        keep_until(i + 1);
      }
    }
  }
  {
    // A record read again goes before the kept record it was placed at: after the kept
    // records before that one and the records placed before it.
    std::vector<std::size_t> target(placed.size());
    std::size_t kept_before = 0;
    auto run = runs.cbegin();
    for (std::size_t p = 0; p < placed.size(); ++p) {
      const std::size_t at_old = placed[p].first;
      while (run != runs.cend() && run->From + run->Count <= at_old) {
        kept_before += run->Count;
        ++run;
      }
      target[p] =
          kept_before + p + (run != runs.cend() && run->From < at_old ? at_old - run->From : 0);
    }
    // The file's kept records after the part read again start at other offsets and lines now:
    // those are copied with their places changed, every other kept record is shared.
    std::vector<std::size_t> shifted;
    if (shift != 0 || line_shift != 0) {
      shifted.assign(in_file.begin() + static_cast<std::ptrdiff_t>(replaced_end), in_file.end());
      std::sort(shifted.begin(), shifted.end());
    }
    RecordList::Builder into(old.size() + fresh.size());
    std::size_t p = 0;
    const auto place_before = [&](std::size_t end) {
      while (p < placed.size() && target[p] < end) {
        into.Append(std::move(*const_cast<Record*>(placed[p++].second)));
      }
    };
    auto next_shifted = shifted.cbegin();
    for (const KeptRun& kept : runs) {
      place_before(kept.To);
      std::size_t from = kept.From;
      const std::size_t end = kept.From + kept.Count;
      while (next_shifted != shifted.cend() && *next_shifted < end) {
        const std::size_t moved_record = *next_shifted++;
        into.AppendFrom(old, from, moved_record - from);
        Record record = old[moved_record];
        SourceLocation& source = *record.Source;
        source.StartOffset += shift;
        source.StartLine += line_shift;
        into.Append(std::move(record));
        from = moved_record + 1;
      }
      into.AppendFrom(old, from, end - from);
    }
    place_before(std::numeric_limits<std::size_t>::max());
    next->Records = std::move(into).Build();

    // Where every file's records are now. Kept records move by their run; a file none of whose
    // records moved keeps its list.
    const auto now_at = [&runs](std::size_t i) {
      const auto run = std::upper_bound(runs.cbegin(), runs.cend(), i,
                                        [](std::size_t value, const KeptRun& kept) {
                                          return value < kept.From;
                                        }) -
                       1;
      return run->To + (i - run->From);
    };
    auto positions = std::make_shared<JournalSnapshot::FilePositions>();
    // When the edit kept the number of records before each kept one (a record changed in place),
    // no other file's record moved.
    const bool none_moved = std::all_of(runs.cbegin(), runs.cend(),
                                        [](const KeptRun& kept) { return kept.To == kept.From; });
    for (auto file = by_file->cbegin(); file != by_file->cend(); ++file) {
      if (file.key() == full) continue;
      if (none_moved) {
        positions->insert(file.key(), file.value());
        continue;
      }
      const std::vector<std::size_t>& before_edit = **file;
      std::shared_ptr<std::vector<std::size_t>> after_edit;
      for (std::size_t k = 0; k < before_edit.size(); ++k) {
        const std::size_t now = now_at(before_edit[k]);
        if (!after_edit && now != before_edit[k]) {
          after_edit = std::make_shared<std::vector<std::size_t>>(
              before_edit.begin(), before_edit.begin() + static_cast<std::ptrdiff_t>(k));
          after_edit->reserve(before_edit.size());
        }
        if (after_edit) after_edit->push_back(now);
      }
      positions->insert(file.key(), after_edit ? std::move(after_edit) : file.value());
    }
    // The edited file: the records before the part read again, that part's records in the order
    // of the text, then the records after it, whose text moved by `shift`.
    std::vector<std::size_t> edited;
    edited.reserve(in_file.size() + fresh.size() - (replaced_end - replaced_begin));
    for (std::size_t k = 0; k < replaced_begin; ++k) edited.push_back(now_at(in_file[k]));
    std::vector<std::size_t> fresh_at(fresh.size());
    for (std::size_t q = 0; q < placed.size(); ++q) {
      fresh_at[static_cast<std::size_t>(placed[q].second - fresh.data())] = target[q];
    }
    edited.insert(edited.end(), fresh_at.begin(), fresh_at.end());
    for (std::size_t k = replaced_end; k < in_file.size(); ++k) {
      edited.push_back(now_at(in_file[k]));
    }
    if (!edited.empty()) {
      positions->insert(full, std::make_shared<const std::vector<std::size_t>>(std::move(edited)));
    }
    next->RecordsOfFile = std::move(positions);
    // The records that first name the accounts are all kept when the accounts are.
    if (accounts_kept && none_moved) {
      next->FirstNamed = current->FirstNamed;
    } else if (accounts_kept) {
      auto first_named = std::make_shared<JournalSnapshot::FirstNamings>(*current->FirstNamed);
      for (auto first = first_named->begin(); first != first_named->end(); ++first) {
        first.value() = now_at(first.value());
      }
      next->FirstNamed = std::move(first_named);
    }
  }
#ifndef NDEBUG
  {
    const JournalSnapshot::FilePositions fresh_index = PositionsByFile(next->Records);
    bool same = fresh_index.size() == next->RecordsOfFile->size();
    for (auto file = fresh_index.cbegin(); same && file != fresh_index.cend(); ++file) {
      const auto kept = next->RecordsOfFile->constFind(file.key());
      same = kept != next->RecordsOfFile->cend() && **kept == **file;
    }
    if (!same) throw std::logic_error("The positions of the records by file went wrong");
  }
#endif

  CarryOverFileState(*current, full, digest, *next);
  next->SkippedLines = current->SkippedLines;
  next->SkippedLineCounts = current->SkippedLineCounts;
  next->RecordsSorted = true;
  if (accounts_kept) {
    next->Accounts = current->Accounts;
#ifndef NDEBUG
    JournalSnapshot rebuilt;
    rebuilt.Records = next->Records;
    rebuilt.DeclaredAccounts = next->DeclaredAccounts;
    RebuildAccounts(rebuilt);
    if (rebuilt.Accounts != next->Accounts || *rebuilt.FirstNamed != *next->FirstNamed) {
      throw std::logic_error("The accounts kept through an edit went wrong");
    }
#endif
  } else {
    RebuildAccounts(*next);
  }
  next->AppendTargetPath = FindAppendTarget(*next);
  current.reset();
  SetSnapshot(std::move(next));
  return true;
}

QCoro::Task<Result<Unit>> JournalRepo::EnsureYearFileAsync(int year, CancellationToken cancel) {
  const std::optional<QString> main = EntryPath();
  if (!main) co_return NoJournalLoaded(ErrorCode::JournalRepo::EnsureYearFile);
  const QString year_text = QString::number(year);
  const QString folder = FolderOf(*main) + QStringLiteral("includes");
  const QString year_file = folder + u'/' + year_text + QStringLiteral(".journal");

  Result<bool> exists = co_await files_->FileExistsAsync(year_file, cancel);
  if (!exists.IsOk()) co_return std::move(exists).Error();
  if (!exists.Value()) {
    Result<bool> has_folder = co_await files_->FolderExistsAsync(folder, cancel);
    if (!has_folder.IsOk()) co_return std::move(has_folder).Error();
    if (!has_folder.Value()) {
      Result<Unit> created = co_await files_->CreateFolderAsync(folder, cancel);
      if (!created.IsOk()) co_return created;
    }
    Result<Unit> written = co_await files_->WriteAllTextAsync(
        year_file, QStringLiteral("; Transactions for ") + year_text + QStringLiteral("\n\n"),
        cancel);
    if (!written.IsOk()) co_return written;
  } else {
    const QStringList loaded = LoadedFiles();
    const QString wanted = FullPath(year_file);
    if (std::any_of(loaded.cbegin(), loaded.cend(),
                    [&](const QString& file) { return FullPath(file) == wanted; })) {
      co_return co_await ReloadAsync(cancel);
    }
  }
  // The year file without its include line (an older version stopped between the two, or the
  // line was removed by hand) gets the line, so records of that year can be added again.
  const QString line = QStringLiteral("include includes/") + year_text + QStringLiteral(".journal");
  Result<QString> entry_text = co_await files_->ReadAllTextAsync(*main, cancel);
  if (!entry_text.IsOk()) co_return std::move(entry_text).Error();
  const bool listed = entry_text.Value().split(u'\n').contains(line) ||
                      entry_text.Value().split(u'\n').contains(line + u'\r');
  if (!listed) {
    const QString appended = u'\n' + line + u'\n';
    Result<Unit> included = co_await AppendInFileLineEndsAsync(*files_, *main, appended, cancel);
    if (!included.IsOk()) co_return included;
  }
  co_return co_await ReloadAsync(cancel);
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
        const std::size_t slot =
            (reinterpret_cast<std::uintptr_t>(segments) >> 4) % recent.size();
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
