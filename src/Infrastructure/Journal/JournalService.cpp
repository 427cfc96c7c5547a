/*
 * Creates, opens, imports and remembers hledger journals, and keeps a journal's commodity
 * directive in step with the currency the user picks. A location is first resolved to a path plus
 * an access; that access is put in the shared scope before files are touched, and then JournalRepo
 * loads the entry file. Opening and creating end by putting the journal at the front of the recent
 * list in the settings. Currency changes arrive over the bus and are written in a JournalRepo
 * write turn under its undo log. The free functions at the top build the starter files, read
 * commodity lines and look for a folder's entry file.
 */
#include "Infrastructure/Journal/JournalService.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

#include "Common/Exceptions.h"
#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/JournalFileTypes.h"
#include "Infrastructure/Import/JournalWriter.h"
#include "Infrastructure/Persistence/AllOrNothing.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"

namespace quintavel {

namespace {

// Written in lower case, yet EntryFileInAsync also accepts other spellings such as Main.journal.
// The text of the main file repeats the accounts and includes names literally, so a change here
// needs the same change there.
const QString kMainFile = QStringLiteral("main.journal");
const QString kAccountsFile = QStringLiteral("accounts.journal");
const QString kIncludesFolder = QStringLiteral("includes");

QString DateText(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

// A whole amount as the starter journal writes it: the symbol, then the number with "," between
// groups of three digits and two decimals, whatever the machine's locale.
QString FormatAmount(const QString& symbol, qint64 amount) {
  // Expects an amount that is not negative, since a minus sign would be counted as a digit. 5000
  // has four digits, so the only comma goes in at index 1, giving "5,000"; 100 starts at index 0
  // and gets none. Working from the right keeps the earlier positions valid after an insert.
  QString digits = QString::number(amount);
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, u',');
  return symbol + digits + QStringLiteral(".00");
}

// The width counts the four leading spaces: "Assets:Checking" takes 19 columns with them, so a
// width of 38 leaves 19 spaces before the amount. hledger needs at least two spaces there, as
// account names may contain single ones. A longer account is not cut, so the width must exceed the
// indented name by two or more.
QString PostingLine(const QString& account, int width, const QString& amount) {
  return (QStringLiteral("    ") + account).leftJustified(width, u' ') + amount;
}

// The include of the year file must name the same file that CreateNewJournalAsync writes, which
// holds because both take the year from the same `now`. The accounts come first, so the commodity
// and account declarations are read before the transactions.
QString MainFileText(const QDateTime& now) {
  return QStringLiteral("; hledger budget - main file\n; Created on ") + DateText(now.date()) +
         QStringLiteral("\n\ninclude accounts.journal\n\ninclude includes/") +
         QString::number(now.date().year()) + QStringLiteral(".journal\n");
}

// The directive has the same shape as the one RewriteCommodityDirective writes, the symbol
// directly before "1,000.00", so a later change of currency finds and replaces it through
// DeclaredCommodity.
QString AccountsFileText(const QString& symbol) {
  return QStringLiteral("; Account definitions\n\ncommodity ") + symbol +
         QStringLiteral(
             "1,000.00\n"
             "\n"
             "; Asset accounts\n"
             "account Assets:Checking\n"
             "account Assets:Savings\n"
             "\n"
             "; Liability accounts\n"
             "account Liabilities:CreditCard:Credit Card\n"
             "\n"
             "; Income accounts\n"
             "account Income:Salary\n"
             "account Income:Ready to Assign\n"
             "\n"
             "; Expense categories\n"
             "account Expenses:Home:Groceries\n"
             "account Expenses:Home:Utilities\n"
             "account Expenses:Home:Rent\n"
             "account Expenses:Transport:Gas\n"
             "account Expenses:Transport:Insurance\n"
             "\n"
             "; Budget envelope accounts (virtual)\n"
             "account Budget:Home:Groceries\n"
             "account Budget:Home:Utilities\n"
             "account Budget:Home:Rent\n"
             "account Budget:Transport:Gas\n"
             "account Budget:Transport:Insurance\n"
             "\n"
             "; Equity\n"
             "account Equity:Opening Balances\n");
}

QString YearFileText(const QDateTime& now, const QString& symbol) {
  struct Entry {
    // Days counted back from the day of creation, so the sample transactions look recent whenever
    // the journal is made.
    int days_before;
    const char* payee;
    const char* first_account;
    // The column where the amount starts, indentation included.
    int width;
    qint64 amount;
    const char* second_account;
  };
  // Listed from the oldest to the newest, which puts the file in date order: made on 20 March, it
  // starts with 6 March and ends with 19 March.
  static constexpr Entry kEntries[] = {
      {14, "Starting Balance", "Assets:Checking", 38, 5000, "Income:Ready to Assign"},
      {7, "Paycheck", "Assets:Checking", 38, 2500, "Income:Salary"},
      {5, "Grocery Mart", "Expenses:Home:Groceries", 39, 100, "Assets:Checking"},
      {3, "Gas Station", "Expenses:Transport:Gas", 40, 50, "Liabilities:CreditCard:Credit Card"},
      {1, "Electric Company", "Expenses:Home:Utilities", 40, 50, "Assets:Checking"},
  };
  QString text = QStringLiteral("; Transactions for ") + QString::number(now.date().year()) +
                 QStringLiteral("\n\n");
  for (const Entry& entry : kEntries) {
    text += DateText(now.date().addDays(-entry.days_before)) + QStringLiteral(" * ") +
            QLatin1String(entry.payee) + u'\n';
    text += PostingLine(QLatin1String(entry.first_account), entry.width,
                        FormatAmount(symbol, entry.amount)) +
            u'\n';
    // The second posting has no amount; hledger infers the one that balances the transaction, here
    // minus the amount of the first posting.
    text += QStringLiteral("    ") + QLatin1String(entry.second_account) + u'\n';
    text += u'\n';
  }
  return text;
}

// QFileInfo::suffix gives what follows the last dot, without the dot, so "2024.old.journal" counts
// as "journal". The extensions compared with it must have no dot either.
bool HasJournalExtension(const QString& name) {
  const QString suffix = QFileInfo(name).suffix();
  for (const QString& extension : JournalFileTypes::Extensions()) {
    if (suffix.compare(extension, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

Error AlreadyHoldsJournal(const QString& folder, const QString& name) {
  return Error{ErrorCode::JournalWriter,
               QStringLiteral("Failed to create journal: the folder \"") + folder +
                   QStringLiteral("\" already holds a journal (") + name +
                   QStringLiteral("). Choose an empty folder so that no journal is overwritten.")};
}

// A journal made inside another would be a repository inside that journal's repository, its
// files part of the other's history.
Error InsideJournal(const QString& folder, const QString& journal_folder) {
  return Error{ErrorCode::JournalWriter,
               QStringLiteral("Failed to create journal: the folder \"") + folder +
                   QStringLiteral("\" is inside the journal in \"") + journal_folder +
                   QStringLiteral("\". Choose a folder outside any journal.")};
}

// The commodity a "commodity ..." line declares: "$" for "commodity $1,000.00", "EUR" for
// "commodity 1.000,00 EUR" or "commodity EUR"; a quoted name without its quotes.
QString DeclaredCommodity(QStringView line) {
  // Cuts a fixed number of characters, so the line must have passed IsCommodityLine first. The
  // trim before the cut lets an indented directive work as well.
  QStringView rest = line.trimmed().mid(QStringLiteral("commodity ").size());
  // A trailing comment goes before the symbol is gathered, or its letters would become part of the
  // symbol.
  const qsizetype comment = rest.indexOf(u';');
  if (comment >= 0) rest = rest.left(comment);
  rest = rest.trimmed();
  if (rest.startsWith(u'"')) {
    // A quoted name is taken as it stands, digits and spaces included, which the filter below
    // would drop. Without a closing quote the rest of the line is the name.
    const qsizetype end = rest.indexOf(u'"', 1);
    return (end < 0 ? rest.mid(1) : rest.mid(1, end - 1)).toString();
  }
  QString symbol;
  // What remains after digits, separators, signs and spaces are dropped is the symbol, on
  // whichever side of the number it stands: "1.000,00 EUR" leaves "EUR". A line with a number
  // alone gives an empty string.
  for (const QChar c : rest) {
    if (c.isDigit() || c == u',' || c == u'.' || c == u'-' || c == u'+' || c.isSpace()) continue;
    symbol += c;
  }
  return symbol;
}

// The space after the word is part of the match, so a longer word that merely begins with
// "commodity" does not count. A bare "commodity" does not match either, because trimming removes
// the space behind it.
bool IsCommodityLine(QStringView line) {
  return line.trimmed().startsWith(QStringLiteral("commodity "));
}

// The entry file of the journal in `folder`: its main.journal, else its first file of a journal
// type.
QCoro::Task<Result<QString>> EntryFileInAsync(std::shared_ptr<IFileSystem> files, QString folder,
                                              CancellationToken cancel) {
  Result<QStringList> listed = co_await files->ListFilesAsync(folder, QStringLiteral("*"), cancel);
  if (!listed.IsOk()) co_return std::move(listed).Error();
  // Only files directly in the folder qualify, whether or not the listing reaches into subfolders.
  // For "/j" the prefix "/j/" keeps "/j/main.journal" and drops "/j/includes/2024.journal", so an
  // included file is not mistaken for the entry file.
  const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
  QStringList direct;
  for (const QString& path : listed.Value()) {
    if (path.startsWith(prefix) && !path.mid(prefix.size()).contains(u'/')) direct.append(path);
  }
  for (const QString& path : direct) {
    if (QFileInfo(path).fileName().compare(kMainFile, Qt::CaseInsensitive) == 0) co_return path;
  }
  // The extensions form the outer loop, so their order decides first and the order of the listing
  // only settles ties within one extension.
  for (const QString& extension : JournalFileTypes::Extensions()) {
    for (const QString& path : direct) {
      if (QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) == 0) co_return path;
    }
  }
  co_return Error::NotFound(QStringLiteral(
      "No journal file (main.journal, *.journal, *.hledger, *.ledger) found in the selected "
      "folder."));
}

// The file a journal location opens: a folder's entry file, or the file itself.
QCoro::Task<Result<QString>> EntryFileOfAsync(std::shared_ptr<IFileSystem> files, QString path,
                                              CancellationToken cancel) {
  Result<bool> is_folder = co_await files->FolderExistsAsync(path, cancel);
  // A failed check is treated like a path that is no folder: the path goes back unchanged, and the
  // load that follows meets any problem with it.
  if (!is_folder.IsOk() || !is_folder.Value()) co_return path;
  co_return co_await EntryFileInAsync(std::move(files), std::move(path), std::move(cancel));
}

// The entry file of the location `choose` gives, for reading it early: a path on this machine
// only (a location behind a handle is read inside the access its open enters).
QCoro::Task<std::optional<QString>> EarlyEntryFileAsync(IJournalService::EarlyLocation choose,
                                                        std::shared_ptr<IFileSystem> files) {
  QCoro::Task<std::optional<JournalLocation>> choosing = choose();
  const std::optional<JournalLocation> location = co_await std::move(choosing);
  // Points into `location`, which therefore has to stay alive in this coroutine across the wait
  // below.
  const auto* local = location ? location->As<JournalLocation::LocalPath>() : nullptr;
  if (!local) co_return std::nullopt;
  const CancellationToken never;
  Result<QString> entry = co_await EntryFileOfAsync(std::move(files), local->Path, never);
  // Errors are dropped because this is only a head start: OpenJournalLocationAsync does the same
  // lookup and reports what goes wrong.
  if (!entry.IsOk()) co_return std::nullopt;
  co_return entry.Value();
}

}  // namespace

JournalService::JournalService(
    std::shared_ptr<IFileSystem> files, std::shared_ptr<IDialogService> dialogs,
    std::shared_ptr<JournalRepo> journal, std::shared_ptr<ISettingsService> settings,
    std::shared_ptr<IGitService> git, std::shared_ptr<IDemoJournalService> demo,
    std::shared_ptr<ICurrencyFormatter> formatter, std::shared_ptr<IPlatformService> platform,
    std::shared_ptr<JournalLocationResolver> resolver, std::shared_ptr<CurrentJournalScope> scope,
    std::shared_ptr<IBus> bus, JournalStorageModel storage_model, std::function<QDateTime()> now)
    : files_(std::move(files)),
      dialogs_(std::move(dialogs)),
      journal_(std::move(journal)),
      settings_(std::move(settings)),
      git_(std::move(git)),
      demo_(std::move(demo)),
      formatter_(std::move(formatter)),
      platform_(std::move(platform)),
      resolver_(std::move(resolver)),
      scope_(std::move(scope)),
      bus_(std::move(bus)),
      storage_model_(storage_model),
      now_(now ? std::move(now) : [] { return QDateTime::currentDateTime(); }) {
  // The handler captures a bare `this`, so the subscription must not outlive the object; the
  // destructor disposes of it.
  currency_subscription_ = bus_->Subscribe<CurrencyChangedEvent>(
      [this](CurrencyChangedEvent event) { return OnCurrencyChanged(std::move(event)); });
}

// Ends the subscription before the members are destroyed, since OnCurrencyChanged uses the journal
// and last_symbol_.
JournalService::~JournalService() { currency_subscription_.Dispose(); }

// A handle takes precedence over the path: when the picker gives one, the location is External and
// the path is left out of it.
JournalLocation JournalService::ToLocation(const PickedLocation& picked) {
  if (picked.Handle) return JournalLocation::External{*picked.Handle, picked.DisplayName};
  return JournalLocation::LocalPath{picked.Path};
}

// Locations of different kinds are different journals, even if they would resolve to one file.
// Paths are compared exactly, case included. External locations are matched by display name and
// not by handle, so picking a journal again under a new handle replaces its recent entry instead
// of adding another.
bool JournalService::AreSameJournal(const JournalLocation& a, const JournalLocation& b) {
  if (const auto* left = a.As<JournalLocation::LocalPath>()) {
    const auto* right = b.As<JournalLocation::LocalPath>();
    return right && left->Path == right->Path;
  }
  if (const auto* left = a.As<JournalLocation::AppPrivate>()) {
    const auto* right = b.As<JournalLocation::AppPrivate>();
    return right && left->RelativePath == right->RelativePath;
  }
  const auto* left = a.As<JournalLocation::External>();
  const auto* right = b.As<JournalLocation::External>();
  return left && right && left->DisplayName == right->DisplayName;
}

// Shows the file with its folder, since many journals share the name main.journal:
// "/home/me/budget/main.journal" becomes "budget/main.journal". A file in the root has no folder
// name and is shown alone; an empty path gives an empty name.
QString JournalService::FormatDisplayName(const QString& path) {
  if (path.isEmpty()) return {};
  const QFileInfo info(path);
  const QString folder = QFileInfo(info.path()).fileName();
  return folder.isEmpty() ? info.fileName() : folder + u'/' + info.fileName();
}

// The new access is in place before the old one is disposed of, so the scope does not hold a
// disposed access in between. Entering the access that is already current must not dispose of it,
// hence the comparison.
void JournalService::EnterScope(std::shared_ptr<JournalAccess> access) {
  std::shared_ptr<JournalAccess> previous = scope_->Replace(access);
  if (previous && previous != access) previous->Dispose();
}

void JournalService::LeaveScope() { EnterScope(JournalAccess::Empty()); }

QCoro::Task<Result<Unit>> JournalService::CreateJournalAtAsync(PickedLocation folder,
                                                               CancellationToken cancel) {
  const JournalLocation location = ToLocation(folder);
  Result<ResolvedLocation> resolved = resolver_->Resolve(location);
  if (!resolved.IsOk()) co_return std::move(resolved).Error();
  // Entered before the first file call, because a location behind a handle is reachable only
  // within its access.
  EnterScope(resolved.Value().Access);
  const QString path = resolved.Value().Path;
  Result<Unit> created = co_await CreateNewJournalAsync(path, cancel);
  if (!created.IsOk()) {
    // The access of the journal that was open before was already disposed of by EnterScope, so a
    // failure ends in the empty scope and not in the earlier one.
    LeaveScope();
    co_return created;
  }
  // Named: g++ 12 destroys some class temporaries of a co_await expression twice.
  const JournalLocation remembered = location.Is<JournalLocation::External>()
                                         ? location
                                         : resolver_->ToLocation(QDir(path).filePath(kMainFile));
  co_await AddRecentJournalAsync(remembered, cancel);
  co_return Unit{};
}

QCoro::Task<Result<Unit>> JournalService::CreateNewJournalAsync(QString folder,
                                                                CancellationToken cancel) {
  // Read once, so that the name of the year file, the include line and the transaction dates agree
  // even when the year turns while the files are being written.
  const QDateTime now = now_();
  const QDir dir(folder);
  const QString year_file =
      kIncludesFolder + u'/' + QString::number(now.date().year()) + QStringLiteral(".journal");

  // EnclosingJournalAsync looks only at the folders above; the folder itself is examined in the
  // block below.
  const std::optional<QString> enclosing = co_await EnclosingJournalAsync(folder, cancel);
  if (enclosing) co_return InsideJournal(folder, *enclosing);
  // Never replace a journal: a folder that holds one is refused before anything is written.
  Result<bool> folder_exists = co_await files_->FolderExistsAsync(folder, cancel);
  if (!folder_exists.IsOk()) co_return std::move(folder_exists).Error();
  // A folder that does not exist cannot hold a journal, so the checks inside are skipped and the
  // folder is created further down.
  if (folder_exists.Value()) {
    Result<std::vector<DirectoryEntry>> entries =
        co_await files_->ListDirectoryAsync(folder, cancel);
    if (!entries.IsOk()) co_return std::move(entries).Error();
    for (const DirectoryEntry& entry : entries.Value()) {
      if (!entry.IsFolder && HasJournalExtension(entry.Name)) {
        co_return AlreadyHoldsJournal(folder, entry.Name);
      }
    }
    // The loop above sees only the folder's own entries, so the year file one level down needs its
    // own check, or it would be overwritten in a folder that has an includes folder but no journal
    // file at the top.
    Result<bool> year_exists = co_await files_->FileExistsAsync(dir.filePath(year_file), cancel);
    if (!year_exists.IsOk()) co_return std::move(year_exists).Error();
    if (year_exists.Value()) co_return AlreadyHoldsJournal(folder, year_file);
  }

  const QString symbol = formatter_->Config().Symbol;
  // Comes first because the year file is written into this folder.
  Result<Unit> step = co_await files_->CreateFolderAsync(dir.filePath(kIncludesFolder), cancel);
  if (!step.IsOk()) co_return step;
  step = co_await files_->WriteAllTextAsync(dir.filePath(kMainFile), MainFileText(now), cancel);
  if (!step.IsOk()) co_return step;
  step = co_await files_->WriteAllTextAsync(dir.filePath(kAccountsFile), AccountsFileText(symbol),
                                            cancel);
  if (!step.IsOk()) co_return step;
  step = co_await files_->WriteAllTextAsync(dir.filePath(year_file), YearFileText(now, symbol),
                                            cancel);
  if (!step.IsOk()) co_return step;

  // The load follows the last write, since main.journal includes the other two files, and it
  // precedes the commit, so this method does not commit a journal that fails to load.
  Result<Unit> loaded = co_await journal_->LoadAsync(dir.filePath(kMainFile), cancel);
  if (!loaded.IsOk()) co_return loaded;
  co_await git_->CommitAsync(QStringLiteral("Create new journal"), cancel);
  co_return Unit{};
}

QCoro::Task<Result<Unit>> JournalService::OpenJournalLocationAsync(JournalLocation location,
                                                                   CancellationToken cancel) {
  Result<ResolvedLocation> resolved = resolver_->Resolve(location);
  if (!resolved.IsOk()) co_return std::move(resolved).Error();
  EnterScope(resolved.Value().Access);
  const QString path = resolved.Value().Path;

  Result<QString> found = co_await EntryFileOfAsync(files_, path, cancel);
  if (!found.IsOk()) {
    // Without an entry file there is nothing to load or remember, so the access just entered is
    // given up again.
    LeaveScope();
    co_return std::move(found).Error();
  }
  const QString entry_file = found.Value();

  Result<Unit> loaded = co_await journal_->LoadAsync(entry_file, cancel);
  // Remembered even when the load failed, so the user can find it again and remove it.
  const JournalLocation remembered =
      location.Is<JournalLocation::External>() ? location : resolver_->ToLocation(entry_file);
  // Runs before the scope is left and before the load error is returned. For a local folder the
  // entry file found in it is remembered, not the folder; an External location is kept whole,
  // because its handle is needed to open it again.
  co_await AddRecentJournalAsync(remembered, cancel);
  if (!loaded.IsOk()) {
    LeaveScope();
    co_return loaded;
  }
  co_return Unit{};
}

// The lambda captures the chooser and the file system by value and not `this`, so the early lookup
// does not depend on this service staying alive. A location without an entry file, or behind a
// handle, yields no path to load early.
void JournalService::BeginEarlyOpen(EarlyLocation choose) {
  journal_->BeginEarlyLoad(
      [choose = std::move(choose), files = files_] { return EarlyEntryFileAsync(choose, files); });
}

void JournalService::EndEarlyOpen() { journal_->DropEarlyLoad(); }

// Takes a file path, not a folder, and leaves the scope as it is, so the path must be readable
// without a new access. A failed existence check is reported as not found. A journal that exists
// but fails to load is still remembered, and the load error is returned afterwards.
QCoro::Task<Result<Unit>> JournalService::OpenJournalFromPathAsync(QString path,
                                                                   CancellationToken cancel) {
  Result<bool> exists = co_await files_->FileExistsAsync(path, cancel);
  if (!exists.IsOk() || !exists.Value()) {
    co_return Error::NotFound(QStringLiteral("Journal file not found: ") + path);
  }
  Result<Unit> loaded = co_await journal_->LoadAsync(path, cancel);
  const JournalLocation remembered = resolver_->ToLocation(path);
  co_await AddRecentJournalAsync(remembered, cancel);
  co_return loaded;
}

// True means that a journal was opened, and false that nothing was chosen, which is no error. A
// storage root that cannot be obtained also ends in false, before a picker is shown.
QCoro::Task<Result<bool>> JournalService::PickAndOpenJournalAsync(CancellationToken cancel) {
  Result<std::optional<PickedLocation>> picked;
  if (storage_model_.OpensByFolder) {
    picked = co_await dialogs_->PickFolderAsync(QStringLiteral("Select Journal Folder"), cancel);
  } else {
    std::optional<QString> start_folder;
    if (storage_model_.RootIsRelocatable) {
      Result<QString> root = co_await platform_->GetStorageRootAsync(cancel);
      if (!root.IsOk()) co_return false;
      start_folder = root.Value();
    }
    picked = co_await dialogs_->PickFileAsync(QStringLiteral("Select Journal File"),
                                              JournalFileTypes::Extensions(), start_folder, cancel);
  }
  if (!picked.IsOk()) co_return std::move(picked).Error();
  if (!picked.Value()) co_return false;
  Result<Unit> opened = co_await OpenJournalLocationAsync(ToLocation(*picked.Value()), cancel);
  if (!opened.IsOk()) co_return std::move(opened).Error();
  co_return true;
}

QCoro::Task<Result<Unit>> JournalService::LoadDemoAsync(CancellationToken cancel) {
  // One wait per statement: g++ 12 miscompiles a co_await inside an if condition.
  const bool extracted = co_await demo_->IsDemoExtractedAsync(cancel);
  // Extracts only when needed, so a demo journal already on disk keeps its changes. The outcome is
  // not examined here: if the main file is missing afterwards, OpenJournalFromPathAsync returns
  // not found.
  if (!extracted) co_await demo_->ExtractDemoAsync(cancel);
  const QString main_path = QDir(demo_->GetDemoJournalPath()).filePath(kMainFile);
  Result<Unit> opened = co_await OpenJournalFromPathAsync(main_path, cancel);
  co_return opened;
}

QCoro::Task<Result<QString>> JournalService::FindJournalEntryFileAsync(QString folder,
                                                                       CancellationToken cancel) {
  co_return co_await EntryFileInAsync(files_, std::move(folder), std::move(cancel));
}

// Gathers the matches pattern by pattern. A pattern whose listing fails is passed over, so an
// empty list can mean either no files or failed listings; a file that matches two patterns appears
// twice.
QCoro::Task<QStringList> JournalService::FindJournalFilesAsync(QString folder,
                                                               CancellationToken cancel) {
  QStringList files;
  for (const QString& pattern : JournalFileTypes::Patterns()) {
    Result<QStringList> listed = co_await files_->ListFilesAsync(folder, pattern, cancel);
    if (listed.IsOk()) files.append(listed.Value());
  }
  co_return files;
}

QCoro::Task<Result<Unit>> JournalService::CreateNewJournalFromImportAsync(
    std::vector<Record> records, QStringList account_names, QStringList category_names,
    QString source_name, QString commit_message, CancellationToken cancel) {
  QString folder;
  if (storage_model_.HasJournalsRoot) {
    Result<QString> root = co_await platform_->GetStorageRootAsync(cancel);
    if (!root.IsOk()) co_return std::move(root).Error();
    // With a journals root the user is not asked: a source named "Ynab" goes to "ynab-import"
    // under the root, and a second import from that source gets the same folder.
    folder = QDir(root.Value()).filePath(source_name.toLower() + QStringLiteral("-import"));
  } else {
    Result<std::optional<PickedLocation>> picked = co_await dialogs_->PickFolderAsync(
        QStringLiteral("Select folder for imported journal"), cancel);
    if (!picked.IsOk()) co_return std::move(picked).Error();
    // Dismissing the picker counts as success with nothing written, so an ok result alone does not
    // prove that a journal was made.
    if (!picked.Value()) co_return Unit{};
    folder = picked.Value()->Path;
  }
  const std::optional<QString> enclosing = co_await EnclosingJournalAsync(folder, cancel);
  if (enclosing) {
    co_return InsideJournal(folder, *enclosing);
  }
  Result<Unit> written = co_await JournalWriter::WriteToJournalFolderAsync(
      files_, folder, std::move(records), std::move(account_names), std::move(category_names),
      source_name, formatter_->Config().Symbol, cancel);
  if (!written.IsOk()) co_return written;
  const QString main_path = QDir(folder).filePath(kMainFile);
  // As with a new journal, the load comes before the commit. The journal is remembered last, so an
  // import that fails to load does not enter the recent list.
  Result<Unit> loaded = co_await journal_->LoadAsync(main_path, cancel);
  if (!loaded.IsOk()) co_return loaded;
  co_await git_->CommitAsync(std::move(commit_message), cancel);
  const JournalLocation remembered = resolver_->ToLocation(main_path);
  co_await AddRecentJournalAsync(remembered, cancel);
  co_return Unit{};
}

QCoro::Task<std::optional<QString>> JournalService::EnclosingJournalAsync(
    QString folder, CancellationToken cancel) {
  // Folders above that need not exist yet are walked by name.
  QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  // For "/a/b/c" the loop looks in "/a/b", "/a" and "/", then stops because the root is its own
  // parent. The cleaned path matters: with a trailing slash the first parent would be the folder
  // itself, which is not meant to be tested here.
  while (true) {
    const QString parent = QFileInfo(path).path();
    if (parent == path || parent.isEmpty()) break;
    path = parent;
    // Either file marks a journal. The nearest folder above wins, as the walk goes upwards and
    // returns at the first hit.
    for (const QString& marker : {kMainFile, QString::fromUtf16(SyncConfigRepo::kConfigFileName)}) {
      const Result<bool> found =
          co_await files_->FileExistsAsync(QDir(path).filePath(marker), cancel);
      // A check that fails counts as not found, so a folder above that may not be read does not
      // prevent a new journal below it.
      if (found.IsOk() && found.Value()) co_return path;
    }
  }
  co_return std::nullopt;
}

QCoro::Task<std::vector<StoredJournal>> JournalService::GetStoredJournalsAsync(
    CancellationToken cancel) {
  const Settings settings = co_await settings_->LoadAsync(cancel);
  std::vector<StoredJournal> stored;
  if (!settings.RecentJournals) co_return stored;
  for (const JournalLocation& location : *settings.RecentJournals) {
    if (const auto* external = location.As<JournalLocation::External>()) {
      // Reported as existing without a look, since checking would need the access behind its
      // handle.
      stored.push_back({external->DisplayName, location, true});
      continue;
    }
    const Result<ResolvedLocation> resolved = resolver_->Resolve(location);
    // A location that no longer resolves stays in the list with an empty name and marked as
    // missing, so it can still be removed.
    const QString path = resolved.IsOk() ? resolved.Value().Path : QString();
    bool exists = false;
    if (!path.isEmpty()) {
      const Result<bool> found = co_await files_->FileExistsAsync(path, cancel);
      exists = found.IsOk() && found.Value();
    }
    stored.push_back({FormatDisplayName(path), location, exists});
  }
  co_return stored;
}

QCoro::Task<> JournalService::AddRecentJournalAsync(JournalLocation location,
                                                    CancellationToken cancel) {
  // Named, not a temporary of the co_await expression: g++ 12 destroys a capturing lambda
  // temporary there twice.
  std::function<Settings(Settings)> change = [location](Settings settings) {
    // The newest goes first and its older entry is left out below: with A, B, C known, opening C
    // gives C, A, B. The list is built inside the callback, from the settings passed to it, so it
    // does not rest on a copy loaded earlier.
    std::vector<JournalLocation> recent{location};
    for (const JournalLocation& known :
         settings.RecentJournals.value_or(std::vector<JournalLocation>{})) {
      if (!AreSameJournal(known, location)) recent.push_back(known);
    }
    // Cuts from the end, so the journals opened longest ago are the ones forgotten.
    if (recent.size() > kMaxRecentJournals) {
      recent.erase(recent.begin() + kMaxRecentJournals, recent.end());
    }
    settings.RecentJournals = std::move(recent);
    return settings;
  };
  co_await settings_->UpdateAsync(std::move(change), cancel);
}

// Removes only the entry in the settings; the journal's files are not touched. A location that is
// not in the list leaves the others in their order, and a missing list becomes an empty one.
QCoro::Task<> JournalService::RemoveRecentJournalAsync(JournalLocation location,
                                                       CancellationToken cancel) {
  std::function<Settings(Settings)> change = [location](Settings settings) {
    std::vector<JournalLocation> recent;
    for (const JournalLocation& known :
         settings.RecentJournals.value_or(std::vector<JournalLocation>{})) {
      if (!AreSameJournal(known, location)) recent.push_back(known);
    }
    settings.RecentJournals = std::move(recent);
    return settings;
  };
  co_await settings_->UpdateAsync(std::move(change), cancel);
}

QCoro::Task<> JournalService::OnCurrencyChanged(CurrencyChangedEvent event) {
  const QString symbol = event.Config.Symbol;
  // Runs ahead of the early return, so events from loads move the remembered symbol too. Say a
  // load reports "$": it is only recorded. When the user then picks "€", the previous symbol is
  // "$" and that directive is the one to change. The first event has no previous symbol and writes
  // nothing.
  const std::optional<QString> previous = std::exchange(last_symbol_, symbol);
  // A load only reports the journal's currency; only the user's change is written back.
  if (!event.ChangedByUser || !previous || *previous == symbol) co_return;
  const Result<Unit> updated = co_await UpdateCommodityDirectiveAsync(symbol, previous);
  if (!updated.IsOk()) {
    // The task carries no result, so an exception is the way to let the publisher know of the
    // failure.
    throw InvalidStateError(QStringLiteral("Failed to update the commodity directive: ") +
                            updated.Error().Message);
  }
}

QCoro::Task<Result<Unit>> JournalService::UpdateCommodityDirectiveAsync(
    QString symbol, std::optional<QString> previous_symbol, CancellationToken cancel) {
  // With no journal open there is no directive to change, which counts as success.
  if (!journal_->MainJournalPath()) co_return Unit{};
  // A write like every other journal write: in its turn, under the undo log, read back after.
  JournalRepo::WriteTurn turn = co_await journal_->BeginWriteAsync(cancel);
  // The operation receives the turn by reference, so the turn must be taken first and stay alive
  // in this frame until the operation has ended.
  QCoro::Task<Result<Unit>> operation =
      RewriteCommodityInTurnAsync(turn, std::move(symbol), std::move(previous_symbol), cancel);
  co_return co_await AllOrNothingAsync(*journal_, std::move(operation));
}

QCoro::Task<Result<Unit>> JournalService::RewriteCommodityInTurnAsync(
    const JournalRepo::WriteTurn& /*turn*/, QString symbol, std::optional<QString> previous_symbol,
    CancellationToken cancel) {
  // Asked again although the caller has checked, because the open journal may have changed while
  // the caller waited for its turn.
  const std::optional<QString> entry = journal_->MainJournalPath();
  if (!entry) co_return Unit{};
  const std::shared_ptr<IFileSystem> files = journal_->Guard(files_);
  // The directive belongs in the accounts.journal beside the entry file, as in the starter
  // journal. A journal without that file has it in the entry file itself.
  QString target = QDir(QFileInfo(*entry).path()).filePath(kAccountsFile);
  const Result<bool> has_accounts = co_await files->FileExistsAsync(target, cancel);
  if (!has_accounts.IsOk() || !has_accounts.Value()) target = *entry;
  Result<QString> text = co_await files->ReadAllTextAsync(target, cancel);
  if (!text.IsOk()) co_return std::move(text).Error();
  // A directive also sets how hledger shows that commodity's amounts: the previous currency's
  // stays while a posting still uses it, and the new one gets a directive of its own.
  const bool keep_previous = previous_symbol && UsesCommodity(*previous_symbol);
  const QString rewritten =
      RewriteCommodityDirective(text.Value(), symbol, previous_symbol, keep_previous);
  // The new symbol already has a directive, so neither a write nor a reread is needed.
  if (rewritten == text.Value()) co_return Unit{};
  const Result<Unit> written = co_await files->WriteAllTextAsync(target, rewritten, cancel);
  if (!written.IsOk()) co_return written;
  // Read back under the undo log, so that no commit the reload sets off takes the directive
  // under another name: the caller commits it with the settings it goes with.
  const Result<Unit> reread = co_await journal_->ReparseFileAsync(target, cancel);
  if (!reread.IsOk()) co_return reread;
  // Reached only after both the write and the reread have succeeded; the failure paths above
  // return without completing the operation.
  journal_->CompleteOperation();
  co_return Unit{};
}

// Only the amounts of postings are examined, with an exact match of the symbol. Postings without
// an amount are passed over, and with no records loaded the answer is no.
bool JournalService::UsesCommodity(const QString& symbol) const {
  const auto records = journal_->Records();
  if (!records) return false;
  for (const Record& record : *records) {
    for (const Posting& posting : *record.Postings) {
      if (posting.Amount && posting.Amount->Commodity.Symbol == symbol) return true;
    }
  }
  return false;
}

// Tries three cases in order: the new symbol is already declared and the text comes back
// unchanged; the previous symbol is declared and its line is replaced or joined by the new one;
// otherwise the directive goes in near the top. For "$" to "€", "commodity $1,000.00" becomes
// "commodity €1,000.00", and with keep_previous both lines stand, the new one above.
QString JournalService::RewriteCommodityDirective(const QString& text, const QString& symbol,
                                                  const std::optional<QString>& previous_symbol,
                                                  bool keep_previous) {
  // Splitting at "\n" alone leaves the "\r" of a Windows line ending on the line, so lines put in
  // here must bring their own for the file to keep its line endings.
  QStringList lines = text.split(u'\n');
  const QString directive = QStringLiteral("commodity ") + symbol + QStringLiteral("1,000.00");
  const QString line_end = text.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r") : QString();
  for (const QString& line : lines) {
    if (IsCommodityLine(line) && DeclaredCommodity(line) == symbol) return text;
  }
  if (previous_symbol) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
      QString& line = lines[i];
      if (IsCommodityLine(line) && DeclaredCommodity(line) == *previous_symbol) {
        // Copied before the insert, which can move the list's elements and leave the reference
        // `line` dangling.
        const QString end = line.endsWith(u'\r') ? QStringLiteral("\r") : QString();
        // Still used: its directive stays, and the new one goes beside it.
        if (keep_previous) {
          lines.insert(i, directive + end);
        } else {
          line = directive + end;
        }
        // Only the first directive of the previous symbol is handled. Replacing takes the whole
        // line, so its number format and any comment on it go too.
        return lines.join(u'\n');
      }
    }
  }
  // Skips the comment lines at the head of the file, so a title stays on top; the first blank or
  // other line ends the skip.
  qsizetype at = 0;
  while (at < lines.size() && lines[at].trimmed().startsWith(u';') &&
         !lines[at].trimmed().isEmpty()) {
    ++at;
  }
  lines.insert(at, directive + line_end);
  // Goes in at the same index and so lands above the directive as a blank line. From "; Account
  // definitions", a blank line and "account A", `at` is 1, and the result is the title, a blank
  // line, the directive, the old blank line and the account.
  lines.insert(at, line_end);
  return lines.join(u'\n');
}

}  // namespace quintavel
