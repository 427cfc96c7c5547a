#include "Infrastructure/Persistence/JournalRepo.h"

#include <qcoro/qcorofuture.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QSet>
#include <QThread>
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
#include "Common/OffThread.h"
#include "Common/SynchronizationContext.h"
#include "Common/TaskCompletionSource.h"
#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/FileSystem/FileSync.h"
#include "Infrastructure/FileSystem/LineEnds.h"
#include "Infrastructure/Parsing/JournalFileWalker.h"
#include "Infrastructure/Parsing/JournalParser.h"
#include "Infrastructure/Parsing/ParseResult.h"
#include "Infrastructure/Persistence/FileDigest.h"
#include "Infrastructure/Persistence/GuardedJournalFiles.h"
#include "Infrastructure/Persistence/JournalRecordOrder.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Infrastructure/Persistence/LoadedRecords.h"
#include "Infrastructure/Persistence/PartialReparse.h"

namespace quintavel {

using journal_order::AddSkipped;
using journal_order::CarryOverFileState;
using journal_order::FullPath;
using journal_order::PositionsByFile;
using journal_order::RecordOrder;

namespace {

// About the fewest bytes a record takes in a journal: a dated line and two short postings.
constexpr std::size_t kFewestBytesPerRecord = 96;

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

struct JournalRepo::WrittenFile {
  QString FullPath;
  QByteArray Bytes;
  FileStamp Stamp;
  // The bytes this turn read of the file before writing it, when it did.
  std::optional<QByteArray> Before;
};

JournalRepo::JournalRepo(std::shared_ptr<IFileSystem> files, std::shared_ptr<IBus> bus)
    : bus_(std::move(bus)), snapshot_(std::make_shared<const JournalSnapshot>()) {
  files_ = Guard(std::move(files));
  load_registration_ = bus_->Register<LoadJournalCommand>(
      [this](LoadJournalCommand command) { return DropResult(LoadAsync(command.JournalPath)); });
  reload_registration_ = bus_->Register<ReloadJournalCommand>(
      [this](ReloadJournalCommand) { return DropResult(ReloadAsync()); });
}

JournalRepo::~JournalRepo() { Dispose(); }

void JournalRepo::Dispose() {
  DropEarlyLoad();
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

void JournalWriteTurn::Release() noexcept {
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

void JournalRepo::TakeEntryMode(const QString& path) const {
  const std::optional<QString> entry = MainJournalPath();
  if (!entry || FullPath(*entry) == FullPath(path)) return;
  const QFileDevice::Permissions mode = QFile::permissions(*entry);
  if (mode != QFileDevice::Permissions()) QFile::setPermissions(path, mode);
}

std::optional<Error> JournalRepo::WriteRefusal(const ErrorCode& code) const {
  const std::optional<QString> folder = JournalFolder();
  // While a sync's merge waits for the user's choices the journal's files are the merge's: an
  // edit written now would be merged over or thrown away when the merge ends.
  if (folder &&
      QFileInfo::exists(QDir(*folder).filePath(QStringLiteral(".git/quintavel-sync-merge")))) {
    return Error{code,
                 QStringLiteral("Nothing was saved: a sync is waiting for your choices on the Sync "
                                "screen. Apply or cancel them there, then make the change again.")};
  }
  std::lock_guard guard(refusal_mutex_);
  if (refusal_) return Error{code, *refusal_};
  return std::nullopt;
}

void JournalRepo::RefuseWrites(std::optional<QString> reason) {
  std::lock_guard guard(refusal_mutex_);
  refusal_ = std::move(reason);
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
  // A file the load did not read holds records the journal does not know of: a write from what
  // the journal holds would lose them.
  if (Snapshot()->LeftOutFiles.contains(FullPath(path))) {
    return Error{code, QStringLiteral("The file %1 was not read when the journal was loaded (see "
                                      "the load's problems), so nothing is written to it.")
                           .arg(path)};
  }
#ifndef NDEBUG
  if (lone_write_ == LoneWrite::Done) {
    throw std::logic_error("An operation announced as one whole-file write wrote again");
  }
#endif
  if (std::optional<Error> refused = WriteRefusal(code)) return *refused;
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

void JournalRepo::NoteWritten(const QString& path, QByteArray bytes) {
  if (writers_.load() == 0) return;
  // Taken after the write: a later change by anyone gives the file another stamp.
  const std::optional<FileStamp> stamp = StampOf(path);
  const QString full = FullPath(path);
  std::unique_ptr<WrittenFile> replaced;
  std::optional<std::pair<QString, QByteArray>> read;
  std::lock_guard guard(written_mutex_);
  read = std::exchange(read_, std::nullopt);
  replaced = std::move(written_);
  if (!stamp || stamp->Size != bytes.size()) return;
  written_ = std::make_unique<WrittenFile>(WrittenFile{full, std::move(bytes), *stamp, {}});
  if (read && read->first == full) written_->Before = std::move(read->second);
}

void JournalRepo::NoteRead(const QString& path, QByteArray bytes) {
  if (writers_.load() == 0) return;
  const QString full = FullPath(path);
  std::optional<std::pair<QString, QByteArray>> replaced;
  std::lock_guard guard(written_mutex_);
  replaced = std::exchange(read_, std::make_pair(full, std::move(bytes)));
}

void JournalRepo::ForgetWritten() noexcept {
  // Let go of outside the lock.
  std::unique_ptr<WrittenFile> forgotten;
  std::optional<std::pair<QString, QByteArray>> read;
  std::lock_guard guard(written_mutex_);
  forgotten = std::move(written_);
  read = std::exchange(read_, std::nullopt);
}

std::unique_ptr<JournalRepo::WrittenFile> JournalRepo::TakeWritten(const QString& path) {
  std::unique_ptr<WrittenFile> taken;
  {
    std::lock_guard guard(written_mutex_);
    if (!written_ || written_->FullPath != FullPath(path)) return nullptr;
    taken = std::move(written_);
  }
  if (StampOf(path) != std::optional<FileStamp>(taken->Stamp)) return nullptr;
  return taken;
}

void JournalRepo::ExpectOneWholeFileWrite() {
  RequireWriteTurn("ExpectOneWholeFileWrite");
  if (lone_write_ == LoneWrite::None && (!intent_ || intent_->IsEmpty())) {
    lone_write_ = LoneWrite::Expected;
  }
}

Result<Unit> JournalRepo::RollBackWrites() {
  RequireWriteTurn("RollBackWrites");
  ForgetWritten();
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
  ForgetWritten();
  if (!intent_) return;
  try {
    intent_->Finish();
  } catch (...) {
    // The log stays and the next load undoes the operation: the journal is then as it was
    // before it, which is whole too.
  }
  intent_.reset();
}

namespace {

// Undoes an operation a crash interrupted in the journal whose entry file is `path`; `notes` gets
// what the user is to decide about a file changed since.
Result<Unit> RecoverInterruptedOperation(const QString& path, QStringList& notes) {
  try {
    JournalIntent::Recover(QFileInfo(path).absolutePath(), &notes);
  } catch (const std::exception& error) {
    return Error{ErrorCode::JournalRepo::Load,
                 QStringLiteral("A change that was interrupted could not be undone, so the "
                                "journal was not opened: %1")
                     .arg(QString::fromUtf8(error.what()))};
  }
  return Unit{};
}

}  // namespace

Result<Unit> JournalRepo::RecoverInterrupted(const QString& path) {
  // Inside a write turn the log is this process's own operation in progress.
  if (writers_.load() != 0) return Unit{};
  QStringList notes;
  return RecoverInterruptedOperation(path, notes);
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
  // What the change let go of (the old snapshot's own parts, the screens' lists and indexes made
  // again for the new one, each freed into the heap of the thread that made it) goes back to the
  // system once the program is quiet: kept for reuse, it added up edit after edit, each thread's
  // heap holding its own share.
  GiveBackFreedMemorySoon();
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

QStringList JournalRepo::LoadProblems() const { return Snapshot()->LoadProblems; }

QString JournalRepo::UnreadLinesNotice(const QString& folder) const {
  return Snapshot()->UnreadLinesNotice(folder);
}

QCoro::Task<Result<QStringList>> JournalRepo::RunInWriteTurnAsync(TurnWork work,
                                                                  CancellationToken cancel) {
  WriteTurn turn = co_await BeginWriteAsync(std::move(cancel));
  QCoro::Task<Result<QStringList>> working = work();
  Result<QStringList> done = co_await std::move(working);
  turn.Release();
  co_return done;
}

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

namespace {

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
  std::optional<BuiltLoad> built = co_await TakeEarlyLoadAsync(path);
  if (!built) {
    BuiltLoad read = co_await BuildLoadAsync(std::move(path), cancel);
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

// What the load begun early read, and of which entry file.
struct JournalRepo::EarlyRead {
  QString Path;
  Result<Unit> Outcome;
  std::shared_ptr<const JournalSnapshot> State;
};

struct JournalRepo::EarlyLoad {
  TaskCompletionSource<std::optional<EarlyRead>> Done;
  // Set before Done completes when a journal was read.
  std::shared_ptr<std::atomic<bool>> ReadAJournal = std::make_shared<std::atomic<bool>>(false);
  CancellationTokenSource Cancel;
  std::unique_ptr<QThread> Thread;

  EarlyLoad() = default;
  EarlyLoad(const EarlyLoad&) = delete;
  EarlyLoad& operator=(const EarlyLoad&) = delete;
  // A reading still under way is cancelled, and its thread ended before the journal goes.
  ~EarlyLoad() {
    Cancel.Cancel();
    if (Thread) Thread->wait();
  }
};

namespace {

QCoro::Task<> QuitWhenDoneAsync(QCoro::Task<> work, QEventLoop* loop) {
  co_await std::move(work);
  // Queued: the loop may not be running yet.
  QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
}

}  // namespace

void JournalRepo::BeginEarlyLoad(EarlyEntryFile entry_file) {
  DropEarlyLoad();
  auto early = std::make_shared<EarlyLoad>();
  TaskCompletionSource<std::optional<EarlyRead>> done = early->Done;
  std::shared_ptr<std::atomic<bool>> read_a_journal = early->ReadAJournal;
  const CancellationToken cancel = early->Cancel.Token();
  early->Thread.reset(
      QThread::create([this, entry_file = std::move(entry_file), done, read_a_journal, cancel] {
        // The reading's waits resume on this thread's own loop, which runs until it has ended.
        ScopedQtSynchronizationContext context;
        QEventLoop loop;
        QCoro::Task<> reading = RunEarlyLoadAsync(this, entry_file, done, read_a_journal, cancel);
        QCoro::Task<> quitting = QuitWhenDoneAsync(std::move(reading), &loop);
        loop.exec();
      }));
  early->Thread->setObjectName(QStringLiteral("quintavel-early-load"));
  early->Thread->start();
  early_ = std::move(early);
}

QCoro::Task<> JournalRepo::RunEarlyLoadAsync(JournalRepo* journal, EarlyEntryFile entry_file,
                                             TaskCompletionSource<std::optional<EarlyRead>> done,
                                             std::shared_ptr<std::atomic<bool>> read_a_journal,
                                             CancellationToken cancel) {
  try {
    QCoro::Task<std::optional<QString>> choosing = entry_file();
    const std::optional<QString> path = co_await std::move(choosing);
    if (!path) {
      done.TrySetResult(std::nullopt);
      co_return;
    }
    BuiltLoad built = co_await journal->BuildLoadAsync(*path, cancel);
    read_a_journal->store(true);
    done.TrySetResult(EarlyRead{*path, std::move(built.Outcome), std::move(built.State)});
  } catch (...) {
    // Whatever stopped the early reading, the load that wants the journal reads it afresh and
    // reports what it finds.
    done.TrySetResult(std::nullopt);
  }
}

QCoro::Task<std::optional<JournalRepo::BuiltLoad>> JournalRepo::TakeEarlyLoadAsync(QString path) {
  const std::shared_ptr<EarlyLoad> early = std::exchange(early_, nullptr);
  if (!early) co_return std::nullopt;
  QCoro::Task<std::optional<EarlyRead>> reading = early->Done.Task();
  std::optional<EarlyRead> read = co_await std::move(reading);
  // A failed reading is not taken: the load reads again, so that what it says is what it finds.
  if (!read || read->Path != path || !read->Outcome.IsOk()) co_return std::nullopt;
  co_return BuiltLoad{std::move(read->Outcome), std::move(read->State)};
}

void JournalRepo::DropEarlyLoad() { early_.reset(); }

JournalRepo::EarlyStage JournalRepo::EarlyLoadStage() const {
  if (!early_) return EarlyStage::None;
  if (!early_->Done.IsCompleted()) return EarlyStage::Reading;
  return early_->ReadAJournal->load() ? EarlyStage::Read : EarlyStage::ReadNothing;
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
  // Only the files the include walk reaches are part of the journal: any other (a file no
  // include names, or no longer names) is found out by reading the whole journal.
  {
    const QString full = FullPath(path);
    const std::shared_ptr<const JournalSnapshot> last = Snapshot();
    if (!last->LoadedFiles.contains(full)) co_return true;
  }
  // The file as this turn's write left it, when that write was the last change to it.
  const std::unique_ptr<WrittenFile> written = TakeWritten(path);
  QByteArray bytes;
  if (written) {
    bytes = written->Bytes;
  } else {
    Result<bool> exists = co_await files_->FileExistsAsync(path, cancel);
    if (!exists.IsOk() || !exists.Value()) co_return true;
    Result<std::shared_ptr<QIODevice>> opened = co_await files_->OpenReadAsync(path, cancel);
    if (!opened.IsOk()) co_return true;
    const std::shared_ptr<QIODevice> stream = std::move(opened).Value();
    bytes = stream->readAll();
    stream->close();
  }

  // Marks that change after an include line are known only to a walk of the whole journal, and
  // so are the ids of look-alikes in several files.
  if (Snapshot()->MarksChangeInside(path) || Snapshot()->IdsMadeUnique) co_return true;
  const auto digest = std::make_shared<const FileDigest>(DigestOf(bytes, written.get(), path));
  if (TryReparseChangedPart(path, bytes, digest)) co_return false;

  std::vector<Record> fresh;
  JournalSnapshot skipped_here;
  bool needs_reload = false;
  const JournalParser::DecimalMarks start_marks = Snapshot()->StartMarks(path);
  JournalParser(kJournalReading)
      .ParseFile(
          bytes, path,
          [&](ParseResult&& result) {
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
          },
          start_marks);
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
  // The file's records usually share no id with the other files' records: that is made sure of
  // without a set of every id.
  const std::size_t kept = old.size();
  const bool distinct = IdsAreDistinct(kept + fresh.size(),
                                       [&](std::size_t begin, std::size_t end, const auto& visit) {
                                         for (std::size_t i = begin; i < end; ++i) {
                                           if (i >= kept) {
                                             visit(fresh[i - kept].Id);
                                           } else if (!from_file[i]) {
                                             visit(old[i].Id);
                                           }
                                         }
                                       });
  // A look-alike of a record in another file: which of the two keeps its id depends on the
  // files' places in the walk, as a whole reading gives them.
  if (!distinct) co_return true;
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

FileDigest JournalRepo::DigestOf(const QByteArray& bytes, const WrittenFile* written,
                                 const QString& path) const {
  if (written && written->Before) {
    const std::shared_ptr<const JournalSnapshot> current = Snapshot();
    const auto known = current->FileDigests.constFind(FullPath(path));
    // Only what the write changed needs reading (when the bytes read before it are those the
    // snapshot last read there).
    if (known != current->FileDigests.cend()) {
      FileDigest digest = FileDigest::Spliced(**known, *written->Before, bytes);
#ifndef NDEBUG
      if (!(digest == FileDigest::Of(bytes))) {
        throw std::logic_error("The digest of an edited file went wrong");
      }
#endif
      return digest;
    }
  }
  return FileDigest::Of(bytes);
}

bool JournalRepo::TryReparseChangedPart(const QString& path, const QByteArray& bytes,
                                        const std::shared_ptr<const FileDigest>& digest) {
  std::shared_ptr<const JournalSnapshot> current = Snapshot();
  std::optional<PartialReparse::Outcome> outcome =
      PartialReparse::Run(*current, path, bytes, digest, kJournalReading);
  if (!outcome) return false;
  if (!outcome->Next) return true;
  JournalSnapshot& next = *outcome->Next;
  // An id read again that another file's record holds too: read whole (and then, if need be,
  // the whole journal).
  const QString full = FullPath(path);
  for (const auto& [date, id] : outcome->NewIds) {
    const auto [from, to] = next.RecordsOn(date);
    for (auto it = from; it != to; ++it) {
      if (it->Id == id && it->Source && FullPath(it->Source->File) != full) return false;
    }
  }
  if (outcome->AccountsKept) {
#ifndef NDEBUG
    JournalSnapshot rebuilt;
    rebuilt.Records = next.Records;
    rebuilt.DeclaredAccounts = next.DeclaredAccounts;
    RebuildAccounts(rebuilt);
    if (rebuilt.Accounts != next.Accounts || *rebuilt.FirstNamed != *next.FirstNamed) {
      throw std::logic_error("The accounts kept through an edit went wrong");
    }
#endif
  } else {
    RebuildAccounts(next);
  }
  next.AppendTargetPath = FindAppendTarget(next);
  current.reset();
  SetSnapshot(std::move(outcome->Next));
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
    // The new file is as private as the entry file (a journal kept 0600 gets no 0644 year
    // file); it holds no record yet.
    const QFileDevice::Permissions entry_mode = QFile::permissions(*main);
    if (entry_mode != QFileDevice::Permissions()) QFile::setPermissions(year_file, entry_mode);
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
