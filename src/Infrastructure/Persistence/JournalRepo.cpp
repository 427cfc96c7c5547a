#include "Infrastructure/Persistence/JournalRepo.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>
#include <utility>

#include "Common/Bus/Commands.h"
#include "Common/Exceptions.h"
#include "Common/MemoryTuning.h"
#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/FileSystem/LineEnds.h"
#include "Infrastructure/Persistence/GuardedJournalFiles.h"
#include "Infrastructure/Persistence/JournalRecordOrder.h"
#include "Infrastructure/Persistence/JournalRepoInternal.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"

namespace quintavel {

using journal_order::FullPath;

namespace {

// A state of more records than this is freed on a worker thread.
constexpr std::size_t kFreedOnWorker = 10'000;

QString FolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  return slash < 0 ? QString() : path.left(slash + 1);
}

QCoro::Task<> DropResult(QCoro::Task<Result<Unit>> task) { co_await std::move(task); }

}  // namespace

JournalRepo::JournalRepo(std::shared_ptr<IFileSystem> files, std::shared_ptr<IBus> bus)
    : bus_(std::move(bus)),
      lifetime_(std::make_shared<JournalLifetime>()),
      snapshot_(std::make_shared<const JournalSnapshot>()) {
  files_ = Guard(std::move(files));
  load_registration_ = bus_->Register<LoadJournalCommand>(
      [this](LoadJournalCommand command) { return DropResult(LoadAsync(command.JournalPath)); });
  reload_registration_ = bus_->Register<ReloadJournalCommand>(
      [this](ReloadJournalCommand) { return DropResult(ReloadAsync()); });
}

JournalRepo::~JournalRepo() {
  lifetime_->End();
  Dispose();
}

void JournalRepo::Dispose() {
  DropEarlyLoad();
  EndLoadThread();
  load_registration_.Dispose();
  reload_registration_.Dispose();
}

void JournalLifetime::ThrowIfEnded() const {
  if (Ended()) throw OperationCancelled();
}

void JournalLifetime::End() {
  std::unique_lock guard(mutex);
  ended = true;
  pool_idle.wait(guard, [this] { return pool_work == 0; });
}

bool JournalLifetime::BeginPoolWork() {
  std::lock_guard guard(mutex);
  if (ended) return false;
  ++pool_work;
  return true;
}

void JournalLifetime::EndPoolWork() {
  {
    std::lock_guard guard(mutex);
    --pool_work;
  }
  pool_idle.notify_all();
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

std::shared_ptr<const JournalSnapshot> JournalRepo::Snapshot() const {
  std::lock_guard guard(snapshot_mutex_);
  return snapshot_;
}

void JournalRepo::SetSnapshot(std::shared_ptr<const JournalSnapshot> snapshot) {
  // A large state is taken apart on a worker thread by whoever lets go of it last: often a
  // screen that swaps in the new one on the UI thread, where freeing a million records held up
  // the window for most of a second after every load.
  if (snapshot && snapshot->Records.size() > kFreedOnWorker) {
    const JournalSnapshot* const state = snapshot.get();
    snapshot = std::shared_ptr<const JournalSnapshot>(
        state, [held = std::move(snapshot)](const JournalSnapshot*) mutable {
          QThreadPool* const pool = QThreadPool::globalInstance();
          if (pool == nullptr) return held.reset();
          pool->start([old = std::move(held)]() mutable { old.reset(); });
        });
  }
  {
    std::lock_guard guard(snapshot_mutex_);
    snapshot_.swap(snapshot);
  }
  // `snapshot` now holds the old state, let go of here unless someone still reads it.
  snapshot.reset();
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
}  // namespace quintavel
