#include "Infrastructure/Persistence/JournalRepo.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QSet>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "Common/Bus/Commands.h"
#include "Common/Bus/Events.h"
#include "Common/Exceptions.h"
#include "Infrastructure/FileSystem/FileSync.h"
#include "Infrastructure/FileSystem/LineEnds.h"
#include "Infrastructure/Persistence/GuardedJournalFiles.h"

namespace quintavel {

namespace {

QString FullPath(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString FolderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  return slash < 0 ? QString() : path.left(slash + 1);
}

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
    // The key as the parser built it: from the amounts written, not the inferred ones.
    std::vector<Posting> written = *record.Postings;
    for (Posting& posting : written) {
      if (posting.IsInferred) posting.Amount.reset();
    }
    const QString key = JournalParser::BuildContentKey(record, written);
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

}  // namespace

struct JournalRepo::Loading {
  Loading(std::shared_ptr<IFileSystem> files, JournalParser parser)
      : walker(std::move(files), std::move(parser), kMaxIncludeDepth) {}

  JournalSnapshot state;
  JournalFileWalker walker;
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

Result<Unit> JournalRepo::PrepareWrite(const QString& path, const ErrorCode& code) {
  if (writers_.load() == 0) return Unit{};
  const std::optional<QString> folder = JournalFolder();
  if (!folder) return Unit{};
  Result<Unit> inside = CheckInsideFolder(path, code);
  if (!inside.IsOk()) return inside;
  try {
    if (!intent_) {
      // A log left by an operation that a crash interrupted, not yet undone by a load: undo it now
      // and have the caller read the journal again before anything is written over it.
      if (!JournalIntent::Recover(*folder).isEmpty()) {
        return Error{ErrorCode::JournalRepo::ChangedOnDisk,
                     QStringLiteral("An unfinished change from an earlier session was undone, so "
                                    "nothing was written. The journal has been read again; please "
                                    "make the change once more.")};
      }
      intent_ = std::make_unique<JournalIntent>(*folder);
    }
    intent_->Protect(path);
  } catch (const std::exception& error) {
    return Error{code, QStringLiteral("Nothing was written to %1: %2")
                           .arg(path, QString::fromUtf8(error.what()))};
  }
  return Unit{};
}

Result<Unit> JournalRepo::RollBackWrites() {
  RequireWriteTurn("RollBackWrites");
  if (!intent_) return Unit{};
  try {
    intent_->RollBack();
  } catch (const std::exception& error) {
    // The log stays: the next load puts the files back.
    return Error{ErrorCode::JournalRepo::Reload,
                 QStringLiteral("The files changed so far could not all be put back (%1); they "
                                "will be when the journal is next opened.")
                     .arg(QString::fromUtf8(error.what()))};
  }
  intent_.reset();
  return Unit{};
}

QCoro::Task<Error> JournalRepo::UndoOperationAsync(Error failure) {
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
  // `snapshot` now holds the old state; when nobody else reads it, it is freed here, outside the
  // mutex.
}

std::optional<QString> JournalRepo::EntryPath() const {
  std::lock_guard guard(snapshot_mutex_);
  return entry_path_;
}

std::shared_ptr<const std::vector<Record>> JournalRepo::Records() const {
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
  auto loading = std::make_shared<Loading>(files_, parser_);
  loading->state.MainJournalPath = path;

  Result<Unit> walked = co_await LoadFileRecursiveAsync(path, loading, cancel);
  JournalSnapshot& state = loading->state;
  if (!walked.IsOk()) {
    // What was read stays readable (unsorted, no accounts); the append target is the last good
    // one, and a reload retries the same entry file.
    state.AppendTargetPath = Snapshot()->AppendTargetPath;
    state.LoadedFiles = loading->walker.VisitedFiles();
    state.Rates = std::make_shared<const HistoricalRates>(state.Prices);
    SetSnapshot(std::make_shared<const JournalSnapshot>(std::move(state)));
    co_return walked;
  }
  co_await LoadSidecarPricesAsync(loading, cancel);
  {
    QSet<RecordId> taken;
    MakeIdsUnique(state.Records, taken);
  }
  SortRecords(state.Records);
  RebuildAccounts(state);
  state.AppendTargetPath = FindAppendTarget(state);
  state.LoadedFiles = loading->walker.VisitedFiles();
  state.Rates = std::make_shared<const HistoricalRates>(state.Prices);
  SetSnapshot(std::make_shared<const JournalSnapshot>(std::move(state)));
  co_return Unit{};
}

QCoro::Task<Result<Unit>> JournalRepo::LoadFileRecursiveAsync(QString path,
                                                              std::shared_ptr<Loading> loading,
                                                              CancellationToken cancel) {
  JournalSnapshot* state = &loading->state;
  JournalFileWalker::Visitor visitor = [state](const ParseResult& result) -> Result<Unit> {
    if (const auto* record = std::get_if<RecordParseResult>(&result)) {
      state->Records.push_back(record->Record.WithInferredAmounts());
    } else if (const auto* account = std::get_if<AccountParseResult>(&result)) {
      state->DeclaredAccounts.push_back(account->Account);
    } else if (const auto* price = std::get_if<PriceParseResult>(&result)) {
      state->Prices.push_back(price->Price);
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
    if (co_await ReparseSingleFileAsync(std::move(path), cancel)) {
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
      if (co_await ReparseSingleFileAsync(std::move(path), cancel)) {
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

  std::vector<Record> fresh;
  JournalSnapshot skipped_here;
  bool needs_reload = false;
  parser_.Parse(bytes, path, [&](ParseResult&& result) {
    cancel.ThrowIfCancellationRequested();
    if (auto* record = std::get_if<RecordParseResult>(&result)) {
      fresh.push_back(record->Record.WithInferredAmounts());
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

  const std::shared_ptr<const JournalSnapshot> current = Snapshot();
  auto next = std::make_shared<JournalSnapshot>();
  next->DeclaredAccounts = current->DeclaredAccounts;
  next->DecimalMarks = current->DecimalMarks;
  next->Prices = current->Prices;
  next->Rates = current->Rates;
  next->LoadedFiles = current->LoadedFiles;
  next->MainJournalPath = current->MainJournalPath;
  // Records name their file as the parser was given it; most share one spelling per file, so
  // each spelling is made absolute once.
  const QString wanted = FullPath(path);
  QHash<QString, bool> in_file;
  const auto from_file = [&](const Record& record) {
    if (!record.Source) return false;
    auto known = in_file.constFind(record.Source->File);
    if (known == in_file.cend()) {
      known = in_file.insert(record.Source->File, FullPath(record.Source->File) == wanted);
    }
    return *known;
  };
  {
    QSet<RecordId> taken;
    for (const Record& record : current->Records) {
      if (!from_file(record)) taken.insert(record.Id);
    }
    MakeIdsUnique(fresh, taken);
  }
  // The other files' records are in date order already: merging the file's sorted records into
  // them gives what sorting everything would (theirs first among equal dates) in one pass.
  SortRecords(fresh);
  next->Records.reserve(current->Records.size() + fresh.size());
  auto incoming = fresh.begin();
  for (const Record& record : current->Records) {
    if (from_file(record)) continue;
    while (incoming != fresh.end() && incoming->Date < record.Date) {
      next->Records.push_back(std::move(*incoming++));
    }
    next->Records.push_back(record);
  }
  next->Records.insert(next->Records.end(), std::make_move_iterator(incoming),
                       std::make_move_iterator(fresh.end()));
  // The file's skipped lines are replaced by what this reading found.
  for (const JournalSnapshot::SkippedLine& line : current->SkippedLines) {
    if (FullPath(line.File) != wanted) next->SkippedLines.push_back(line);
  }
  for (auto count = current->SkippedLineCounts.cbegin();
       count != current->SkippedLineCounts.cend(); ++count) {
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

void JournalRepo::SortRecords(std::vector<Record>& records) {
  // Stable, so records of one date stay in reading order from one load to the next.
  std::stable_sort(records.begin(), records.end(),
                   [](const Record& a, const Record& b) { return a.Date < b.Date; });
}

void JournalRepo::RebuildAccounts(JournalSnapshot& snapshot) {
  snapshot.Accounts = snapshot.DeclaredAccounts;
  SynthesizeAccountsFromPostings(snapshot);
}

void JournalRepo::SynthesizeAccountsFromPostings(JournalSnapshot& snapshot) {
  QSet<QString> known;
  for (const Account& account : snapshot.Accounts) known.insert(account.Path.ToString().toLower());
  // Postings name a few accounts many times over: a path seen before, spelled exactly alike, is
  // passed over without building its text.
  QSet<AccountPath> seen;
  for (const Record& record : snapshot.Records) {
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual() || seen.contains(posting.Account)) continue;
      seen.insert(posting.Account);
      const QString key = posting.Account.ToString().toLower();
      if (known.contains(key)) continue;
      known.insert(key);
      snapshot.Accounts.push_back(Account{posting.Account, std::nullopt, std::nullopt, true});
    }
  }
}

std::optional<QString> JournalRepo::FindAppendTarget(const JournalSnapshot& snapshot) {
  const Record* latest = nullptr;
  for (const Record& record : snapshot.Records) {
    if (!record.Source) continue;
    if (latest == nullptr || record.Date > latest->Date) latest = &record;
  }
  if (latest != nullptr) return latest->Source->File;
  return snapshot.MainJournalPath;
}

}  // namespace quintavel
