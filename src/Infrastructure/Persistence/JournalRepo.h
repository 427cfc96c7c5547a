#pragma once

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "Application/Contracts/IFileSystem.h"
#include "Application/Contracts/IJournalRepo.h"
#include "Application/ValueObjects/YearTarget.h"
#include "Common/AsyncLock.h"
#include "Common/Bus/IBus.h"
#include "Common/Bus/Subscriber.h"
#include "Common/CancellationToken.h"
#include "Common/Decimal.h"
#include "Common/Option.h"
#include "Common/Result.h"
#include "Common/TaskCompletionSource.h"
#include "Common/Unit.h"
#include "Domain/Entities/Account.h"
#include "Domain/ValueObjects/Price.h"
#include "Domain/ValueObjects/RecordId.h"
#include "Domain/ValueObjects/SourceLocation.h"
#include "Infrastructure/Persistence/JournalIntent.h"
#include "Infrastructure/Persistence/JournalWriteTurn.h"

namespace quintavel {

struct Record;
class RecordList;
class FileDigest;
struct JournalSnapshot;
struct JournalLifetime;

// The journal held in memory: the records, declared accounts and prices of the entry file, of
// every file it includes and of "prices.journal" beside it. Loads and re-parses run one at a
// time under one asynchronous lock and publish a new immutable snapshot when they finish; readers
// take the current snapshot (Snapshot() or the list accessors) and keep it while they read, so a
// reload on another thread never changes what they are looking at. JournalLoadedEvent goes out
// after the lock is released, so its handlers may reload.
//
// Every write to the journal's files (records, accounts and categories, bulk writes, budget
// allocations, prices, rule runs) runs inside a write turn (BeginWriteAsync): turns are granted
// one at a time in the order they were asked for, so each write starts from the files and the
// snapshot the previous one left. A write that needs another writer's operation inside its own
// turn calls the form of it that takes the turn it holds; asking for a second turn while holding
// one would wait forever.
//
// A write turn is also one all-or-nothing operation: the writers' file system (Guard) records
// every file in an undo log before its first change (see JournalIntent), the log is removed when
// the turn ends, and a writer whose operation fails part-way calls RollBackWrites. An operation
// that is one whole file put in place of the old one is all-or-nothing by itself and says so
// first (ExpectOneWholeFileWrite): it writes no log. A load finds a
// log left by a crash and undoes that operation before it reads anything. Writes inside a turn
// stay inside the journal's folder, links resolved.
class JournalRepo final : public IJournalRepo {
 public:
  static constexpr int kMaxIncludeDepth = 7;

  // The right to write the journal's files (see JournalWriteTurn).
  using WriteTurn = JournalWriteTurn;

  // Registers the receivers of LoadJournalCommand and ReloadJournalCommand on `bus`.
  JournalRepo(std::shared_ptr<IFileSystem> files, std::shared_ptr<IBus> bus);
  ~JournalRepo() override;
  JournalRepo(const JournalRepo&) = delete;
  JournalRepo& operator=(const JournalRepo&) = delete;

  // Ends both command registrations.
  void Dispose();

  // The current state; never null (empty before the first load). Any thread.
  std::shared_ptr<const JournalSnapshot> Snapshot() const;

  // Views of the current snapshot; each keeps its snapshot alive.
  std::shared_ptr<const RecordList> Records() const;
  std::shared_ptr<const std::vector<Account>> Accounts() const;
  std::shared_ptr<const std::vector<Account>> DeclaredAccounts() const;
  std::shared_ptr<const std::vector<Price>> Prices() const;
  QStringList LoadedFiles() const;
  std::optional<QString> MainJournalPath() const override;
  QStringList LoadProblems() const override;
  QString UnreadLinesNotice(const QString& folder) const override;
  std::optional<QString> AppendTargetPath() const;
  std::optional<QString> PricesJournalPath() const;

  // Loads the journal whose entry file is `path`, replacing everything loaded before.
  QCoro::Task<Result<Unit>> LoadAsync(QString path, CancellationToken cancel = {});
  // The entry file a load begun early reads: none reads nothing.
  using EarlyEntryFile = std::function<QCoro::Task<std::optional<QString>>()>;
  // Begins reading the journal whose entry file `entry_file` gives on a thread of its own, so
  // that the reading runs while the caller's thread is busy (with the program's window); it
  // changes nothing that can be seen. The next load takes what it read when it loads the same
  // entry file and the reading succeeded; any other load lets it end and reads afresh. Called on
  // the thread that loads, before any load.
  void BeginEarlyLoad(EarlyEntryFile entry_file);
  // Lets a load begun early end and drops what it read, unless a load took it.
  void DropEarlyLoad();
  // Where a load begun early stands: none begun (or taken, or dropped), reading, ended with a
  // journal read (waiting to be taken or dropped), or ended without reading any.
  enum class EarlyStage { None, Reading, Read, ReadNothing };
  EarlyStage EarlyLoadStage() const;
  // Loads the current entry file again.
  QCoro::Task<Result<Unit>> ReloadAsync(CancellationToken cancel = {}) override;
  // Re-reads one file that holds only records and comments; anything else reloads everything.
  QCoro::Task<Result<Unit>> ReparseFileAsync(QString path, CancellationToken cancel = {});
  // Re-reads each file in turn, falling back to one full reload when one needs it.
  QCoro::Task<Result<Unit>> ReloadChangedAsync(QStringList paths,
                                               CancellationToken cancel = {}) override;
  // Creates includes/<year>.journal with its include line in the entry file when missing, then
  // reloads.
  QCoro::Task<Result<Unit>> EnsureYearFileAsync(int year, CancellationToken cancel = {});

  // Waits for this journal's write turn (in the order asked). Throws OperationCancelled
  // when `cancel` fires first.
  QCoro::Task<WriteTurn> BeginWriteAsync(CancellationToken cancel = {});
  // Whether a write turn is held now.
  bool IsWriting() const override { return writers_.load() > 0; }
  QCoro::Task<Result<QStringList>> RunInWriteTurnAsync(TurnWork work,
                                                       CancellationToken cancel = {}) override;
  // In a debug build, throws std::logic_error naming `what` when no write turn is held: a write
  // that bypassed the queue could interleave with another and land on stale offsets.
  void RequireWriteTurn(const char* what) const;

  // `files` as the journal's writers must use it (see GuardedJournalFiles); the same object when
  // it already is.
  std::shared_ptr<IFileSystem> Guard(std::shared_ptr<IFileSystem> files);
  // Called by the guarded file system before it changes `path`. Outside a write turn: allowed.
  // Inside one: refused (an error with `code`) when the path resolves outside the journal's
  // folder or cannot be recorded in the operation's undo log; else recorded.
  // `whole_file`: the write puts a complete new file in place of the old one in one step (a
  // crash leaves one or the other). `in_place`: the write changes the file's own bytes.
  Result<Unit> PrepareWrite(const QString& path, const ErrorCode& code, bool whole_file = false,
                            bool in_place = false);
  // The operation of this turn is one whole-file write and nothing else: that write needs no undo
  // log, which spares copying the file and three disk syncs. Ignored once the operation has
  // written. In a debug build, a second write of the operation throws std::logic_error; it
  // could not be rolled back together with the first.
  void ExpectOneWholeFileWrite();
  // Called by the guarded file system once a write in a write turn has put `bytes` in place of
  // the whole file `path`: the re-read of that file later in the turn takes them instead of
  // reading the file again, as long as the file system still shows the file as that write left
  // it. One file is remembered; the turn's end, a rollback and a load forget it.
  void NoteWritten(const QString& path, QByteArray bytes);
  // Called by the guarded file system with the bytes a turn read of a file: when a write of that
  // file follows, its re-read starts from the digest of the bytes last read of it if they are
  // these, and digests only what the write changed.
  void NoteRead(const QString& path, QByteArray bytes);
  // Called before any other change to the journal's files in a turn: what was noted no longer
  // holds.
  void ForgetWritten() noexcept;
  // Why no write may be made now, if any: a sync's merge waits for the user's choices (its files
  // are the merge's), or RefuseWrites holds. A writer that finds its file changed on disk asks
  // this before it reads the journal again. Any thread.
  std::optional<Error> WriteRefusal(const ErrorCode& code) const;
  // While `reason` is set, PrepareWrite refuses every write in a turn with it: the folder's
  // changes cannot reach its history, and edits made now would pile up outside it. None lets
  // writes through again. Any thread.
  void RefuseWrites(std::optional<QString> reason) override;
  // Gives the new journal file `path` the entry file's permissions: a journal kept private gets
  // no file others may read.
  void TakeEntryMode(const QString& path) const;
  // The folder check of PrepareWrite alone (for creating folders).
  Result<Unit> CheckInsideFolder(const QString& path, const ErrorCode& code) const;
  // Puts every file this turn's operation changed back as it was before the operation. The
  // caller reloads the journal after. A no-op when nothing was changed.
  Result<Unit> RollBackWrites();
  // An operation that failed with `failure` after it may have changed files: rolls back, reads
  // the journal again and gives `failure` (saying so when the rollback failed too).
  QCoro::Task<Error> UndoOperationAsync(Error failure);
  // The operation of the current turn is whole: its undo log goes (writes after it start a new
  // one). Called before the change is announced for committing, and when a turn ends.
  void CompleteOperation() noexcept;
  // The folder of the journal's entry file; none before the first load.
  std::optional<QString> JournalFolder() const;

  // The finders read the current snapshot (see JournalSnapshot).
  YearTarget FindYearTarget(int year) const;
  Option<Record> FindById(const RecordId& id) const;
  Option<Record> FindByContent(const QDate& date, const QString& payee,
                               const std::optional<QString>& memo, const QStringList& accounts,
                               const std::optional<Decimal>& amount,
                               const std::optional<QString>& file = std::nullopt) const;
  Option<Record> FindByLocation(const SourceLocation& location) const;
  Option<Record> FindStored(const Record& record) const;

 private:
  friend class JournalWriteTurn;

  // What a load builds before it becomes a snapshot, with the load's walker (created with the
  // maximum include depth; its visited files become LoadedFiles).
  struct Loading;
  // The bytes of the file last written whole in this turn (see NoteWritten), with its full path
  // and the file system's stamp of it right after the write.
  struct WrittenFile;
  // What a load read: its result and the state to publish (none when nothing may change).
  struct BuiltLoad {
    Result<Unit> Outcome;
    std::shared_ptr<const JournalSnapshot> State;
  };
  // A thread of its own that a reading of the journal runs on.
  struct LoadThread;
  // A load begun early (BeginEarlyLoad) and its thread; what it read.
  struct EarlyLoad;
  struct EarlyRead;

  QCoro::Task<Result<Unit>> LoadAndPublishAsync(QString path, CancellationToken cancel);
  QCoro::Task<Result<Unit>> LoadCoreAsync(QString path, CancellationToken cancel);
  // Reads the journal whose entry file is `path` without changing this object's state: any
  // thread with a synchronisation context.
  QCoro::Task<BuiltLoad> BuildLoadAsync(QString path, CancellationToken cancel);
  // BuildLoadAsync on a thread of its own (see LoadThread); the caller's thread only waits.
  QCoro::Task<BuiltLoad> BuildLoadOnOwnThreadAsync(QString path, CancellationToken cancel);
  // Cancels the load reading on its thread, if any, and waits for the thread to end.
  void EndLoadThread();
  // That reading's work, on its thread, into `done`.
  static QCoro::Task<> RunLoadAsync(JournalRepo* journal, QString path,
                                    TaskCompletionSource<BuiltLoad> done, CancellationToken cancel);
  // The early load's work, on its own thread: the entry file, then the load, into `done`.
  static QCoro::Task<> RunEarlyLoadAsync(JournalRepo* journal, EarlyEntryFile entry_file,
                                         TaskCompletionSource<std::optional<EarlyRead>> done,
                                         std::shared_ptr<std::atomic<bool>> read_a_journal,
                                         CancellationToken cancel);
  // What the load begun early read of `path`, when it succeeded; it is dropped either way.
  QCoro::Task<std::optional<BuiltLoad>> TakeEarlyLoadAsync(QString path);
  QCoro::Task<Result<Unit>> LoadFileRecursiveAsync(QString path, std::shared_ptr<Loading> loading,
                                                   CancellationToken cancel);
  QCoro::Task<> LoadSidecarPricesAsync(std::shared_ptr<Loading> loading, CancellationToken cancel);
  // Answers whether a full reload is needed.
  QCoro::Task<bool> ReparseSingleFileAsync(QString path, CancellationToken cancel);
  // The rest of ReparseSingleFileAsync once the file's `bytes` are read (`written`: what this
  // turn noted of its write of the file, if it is still so): publishes the snapshot with the
  // file read again, or answers that a full reload is needed. Any thread.
  bool ReparseBytes(const QString& path, const QByteArray& bytes, const WrittenFile* written,
                    const CancellationToken& cancel);
  // Publishes the snapshot with the file `path` now holding `bytes` (of which `digest` is the
  // digest), reading only the records around the bytes that changed since the file was last
  // read; false (nothing published) when that cannot be done exactly, and the whole file must be
  // read.
  bool TryReparseChangedPart(const QString& path, const QByteArray& bytes,
                             const std::shared_ptr<const FileDigest>& digest);
  // The digest of `bytes`, the file `path` now holds; made from the snapshot's digest of the
  // file when `written` holds the bytes it had before, read in this turn.
  FileDigest DigestOf(const QByteArray& bytes, const WrittenFile* written,
                      const QString& path) const;
  // Waits for the digests of the files the load read and puts them in its state.
  static QCoro::Task<> CollectDigestsAsync(std::shared_ptr<Loading> loading);
  QCoro::Task<> PublishLoadedAsync(Result<Unit> result);

  // Sorts by date, then by the order of `files` (the walk's), then by place in the file.
  static void SortRecords(std::vector<Record>& records, const QStringList& files);
  static void RebuildAccounts(JournalSnapshot& snapshot);
  static void SynthesizeAccountsFromPostings(JournalSnapshot& snapshot);
  static std::optional<QString> FindAppendTarget(const JournalSnapshot& snapshot);

  void SetSnapshot(std::shared_ptr<const JournalSnapshot> snapshot);
  // Undoes an operation a crash interrupted in the journal whose entry file is `path`.
  Result<Unit> RecoverInterrupted(const QString& path);
  // The entry file of the load in progress or of the last one; a reload asked for while a load
  // runs reloads that load's file.
  std::optional<QString> EntryPath() const;

  std::shared_ptr<IFileSystem> files_;
  std::shared_ptr<IBus> bus_;
  Subscriber load_registration_;
  Subscriber reload_registration_;
  // The locks that serialise load, reload and re-parse, and the journal's write queue (one writer
  // at a time, in arrival order), with what tells a coroutine resumed late that the journal ended.
  std::shared_ptr<JournalLifetime> lifetime_;
  // Turns held now; more than one means the queue was broken.
  std::atomic<int> writers_{0};
  // The undo log of the operation in the current turn; null until its first write.
  std::unique_ptr<JournalIntent> intent_;
  // Where the current operation stands with ExpectOneWholeFileWrite.
  enum class LoneWrite { None, Expected, Done };
  LoneWrite lone_write_ = LoneWrite::None;
  // Takes what was noted of `path` when the file still stands as written; null otherwise.
  std::unique_ptr<WrittenFile> TakeWritten(const QString& path);
  std::mutex written_mutex_;
  std::unique_ptr<WrittenFile> written_;
  // The file last read in this turn: its full path and bytes.
  std::optional<std::pair<QString, QByteArray>> read_;
  // Guards snapshot_ and entry_path_ (their swap and copy), never held across a wait.
  mutable std::mutex snapshot_mutex_;
  std::shared_ptr<const JournalSnapshot> snapshot_;
  std::optional<QString> entry_path_;
  mutable std::mutex refusal_mutex_;
  std::optional<QString> refusal_;
  // The load begun early, until a load takes it or lets it go; used on the loading thread.
  std::shared_ptr<EarlyLoad> early_;
  // The thread the load in progress reads on; used on the loading thread.
  std::shared_ptr<LoadThread> load_thread_;
};

}  // namespace quintavel
