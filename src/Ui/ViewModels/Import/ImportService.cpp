/*
 * Turns import commands into screen changes, file reads and new journals. Bank file and SimpleFIN
 * rows are converted to records and written as a new journal at once, while hledger and YNAB
 * records first go through an account review whose confirmation writes the journal. Incremental
 * YNAB imports are filtered, compared with the open journal and handed to a wizard. The bank file,
 * SimpleFIN and YNAB web pages call back into this object through handlers it gives them. Errors
 * and progress are shared in one message and one loading flag, and a journal created successfully
 * ends with a request for the Records section.
 */
#include "Ui/ViewModels/Import/ImportService.h"

#include <QHash>
#include <utility>

#include "Application/Contracts/IAccountRepo.h"
#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/IDialogService.h"
#include "Application/Contracts/IHledgerImportService.h"
#include "Application/Contracts/IJournalService.h"
#include "Application/Contracts/IRecordRepo.h"
#include "Application/Contracts/IYnab4Importer.h"
#include "Application/Contracts/IYnabDiffService.h"
#include "Application/Contracts/IYnabImporter.h"
#include "Application/Services/ImportRecordBuilder.h"
#include "Common/Bus/IBus.h"
#include "Domain/Entities/RecordList.h"
#include "Ui/Services/Navigator.h"
#include "Ui/ViewModels/Import/BankFileImportViewModel.h"
#include "Ui/ViewModels/Import/HledgerImportViewModel.h"
#include "Ui/ViewModels/Import/NewJournalAccountReviewViewModel.h"
#include "Ui/ViewModels/Import/SimpleFinViewModel.h"
#include "Ui/ViewModels/Import/YnabApiViewModel.h"
#include "Ui/ViewModels/ShowSectionRequested.h"

namespace quintavel {

// The navigator, journal service, currency formatter and bank file page must not be null. The bus,
// dialogs, hledger service and hledger page may be: the actions that need them then do nothing.
// The SimpleFIN and YNAB web pages arrive later through their own setters.
ImportService::ImportService(std::shared_ptr<Navigator> navigator, std::shared_ptr<IBus> bus,
                             std::shared_ptr<IJournalService> journals,
                             std::shared_ptr<ICurrencyFormatter> currency_formatter,
                             std::shared_ptr<BankFileImportViewModel> bank_file_import,
                             std::shared_ptr<IDialogService> dialogs,
                             std::shared_ptr<IHledgerImportService> hledger,
                             std::shared_ptr<HledgerImportViewModel> hledger_import,
                             QObject* parent)
    : ViewModelBase(parent),
      navigator_(std::move(navigator)),
      bus_(std::move(bus)),
      journals_(std::move(journals)),
      currency_formatter_(std::move(currency_formatter)),
      bank_file_import_(std::move(bank_file_import)),
      dialogs_(std::move(dialogs)),
      hledger_(std::move(hledger)),
      hledger_import_(std::move(hledger_import)) {}

ImportService::~ImportService() = default;

AsyncCommand* ImportService::NavigateToImportCommand() {
  return EnsureAsyncCommand(navigate_to_import_command_,
                            [this] { return NavigateToImportAsync(); });
}

AsyncCommand* ImportService::NewJournalFromFileCommand() {
  return EnsureAsyncCommand(new_journal_from_file_command_,
                            [this] { return NewJournalFromFileAsync(); });
}

Command* ImportService::NavigateToHledgerImportCommand() {
  return EnsureCommand(navigate_to_hledger_import_command_, [this] { NavigateToHledgerImport(); });
}

AsyncCommand* ImportService::NewJournalFromHledgerCommand() {
  return EnsureAsyncCommand(new_journal_from_hledger_command_,
                            [this] { return NewJournalFromHledgerAsync(); });
}

// The navigator gets a plain pointer, so a screen must outlive its time on display. The pages
// passed here are kept by shared pointers in this object; the account review and the wizard are
// its children and are deleted after a successor is shown.
void ImportService::Show(ViewModelBase* screen, const QString& title) {
  navigator_->SetCurrentView(screen);
  navigator_->SetTitle(title);
  navigator_->SetCurrentSection(Navigator::kHome);
}

void ImportService::ShowBankFileScreen() {
  Show(bank_file_import_.get(), QString::fromLatin1(kImportTitle));
}

QCoro::Task<> ImportService::ShowRecordsAsync() {
  if (!bus_) co_return;
  // The request is a named local so that it stays alive in the coroutine frame until the publish
  // has finished.
  const ShowSectionRequested request(Section{QStringLiteral("Records")});
  QCoro::Task<> publish = WhileAlive(bus_->PublishCore(request));
  co_await std::move(publish);
}

// Resets the bank file page, shows it and opens its file choice at once, so the picker appears
// over the page it belongs to.
QCoro::Task<> ImportService::NavigateToImportAsync() {
  bank_file_import_->ResetCommand()->Execute();
  ShowBankFileScreen();
  QCoro::Task<> select = WhileAlive(bank_file_import_->SelectFileCommand()->ExecuteAsync());
  co_await std::move(select);
  const std::optional<QString>& path = bank_file_import_->FilePath();
  // Without a chosen file there is nothing to import, so the user is taken to the records and not
  // left on an empty page.
  if (!path || path->isEmpty()) {
    QCoro::Task<> records = ShowRecordsAsync();
    co_await std::move(records);
  }
}

// Unlike NavigateToImportAsync, this does not look at the path afterwards: when no file is chosen
// the bank file page stays on display. The rows come back later through the handler, which is in
// place before the picker opens.
QCoro::Task<> ImportService::NewJournalFromFileAsync() {
  SetErrorMessage(std::nullopt);
  bank_file_import_->Reset();
  bank_file_import_->SetNewJournalHandler([this](std::vector<BankRecord> rows, QString account,
                                                 QString source) -> QCoro::Task<> {
    return CreateJournalFromBankFileAsync(std::move(rows), std::move(account), std::move(source));
  });
  ShowBankFileScreen();
  QCoro::Task<> select = WhileAlive(bank_file_import_->SelectFileCommand()->ExecuteAsync());
  co_await std::move(select);
}

// Writes one bank account's rows as a new journal. The builder takes a list of accounts, as the
// SimpleFIN import has several, so the single account is wrapped in a list of one. The loading
// flag is cleared after the try block, which covers success, a reported error and an exception
// alike.
QCoro::Task<> ImportService::CreateJournalFromBankFileAsync(std::vector<BankRecord> rows,
                                                            QString account, QString source_label) {
  SetIsLoading(true);
  try {
    std::vector<std::pair<QString, std::vector<BankRecord>>> accounts;
    accounts.emplace_back(account, std::move(rows));
    ImportRecordBuilder::NewJournal journal =
        ImportRecordBuilder::ConvertBankRecordsForNewJournal(accounts, *currency_formatter_);
    const QString commit_message = QStringLiteral("Import from ") + source_label;
    QCoro::Task<Result<Unit>> create = WhileAlive(journals_->CreateNewJournalFromImportAsync(
        std::move(journal.Records), journal.Accounts, journal.Categories, source_label,
        commit_message, LifetimeToken()));
    const Result<Unit> created = co_await std::move(create);
    // A failed creation is reported as a result, not an exception, and leaves the user on the
    // current screen with the message.
    if (!created.IsOk()) {
      SetErrorMessage(created.Error().Message);
    } else {
      QCoro::Task<> records = ShowRecordsAsync();
      co_await std::move(records);
    }
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Failed to create journal: ")));
  }
  SetIsLoading(false);
}

// Common frame of the hledger and YNAB operations: clears the old error, raises the loading flag,
// runs the steps and lowers the flag however they end. Steps may set an error message themselves
// and return normally; it survives, because the message is cleared at the start alone. An
// exception gets the prefix, for example "Failed to import from YNAB: " followed by its text.
QCoro::Task<> ImportService::RunBusyAsync(QString prefix,
                                          std::function<QCoro::Task<>()> operation) {
  SetErrorMessage(std::nullopt);
  SetIsLoading(true);
  try {
    // The operation is called inside the try block because the YNAB web steps do work, such as
    // showing the page, before they return a task; an exception from that part is reported too.
    QCoro::Task<> run = WhileAlive(operation());
    co_await std::move(run);
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(prefix + QStringLiteral(": ")));
  }
  SetIsLoading(false);
}

// ---- hledger ----

void ImportService::NavigateToHledgerImport() {
  if (!hledger_import_) return;
  // Reset before it is shown, so the page opens at its file choice and not in the middle of an
  // earlier import.
  hledger_import_->ResetCommand()->Execute();
  Show(hledger_import_.get(), QString::fromLatin1(kHledgerImportTitle));
}

QCoro::Task<> ImportService::NewJournalFromHledgerAsync() {
  std::function<QCoro::Task<>()> steps = [this] { return NewJournalFromHledgerStepsAsync(); };
  QCoro::Task<> busy =
      RunBusyAsync(QStringLiteral("Failed to import from hledger"), std::move(steps));
  co_await std::move(busy);
}

// Picks and parses an hledger journal, then opens the account review. It writes nothing itself:
// the journal is created when the review is confirmed. Runs inside RunBusyAsync, so the early
// returns need not lower the loading flag.
QCoro::Task<> ImportService::NewJournalFromHledgerStepsAsync() {
  if (!dialogs_ || !hledger_) co_return;
  const QString title = QStringLiteral("Select hledger journal");
  const QStringList extensions{QStringLiteral("journal"), QStringLiteral("hledger"),
                               QStringLiteral("ledger")};
  const std::optional<QString> no_folder;
  QCoro::Task<Result<std::optional<PickedLocation>>> pick =
      WhileAlive(dialogs_->PickFileAsync(title, extensions, no_folder, LifetimeToken()));
  const Result<std::optional<PickedLocation>> picked = co_await std::move(pick);
  if (!picked.IsOk()) {
    SetErrorMessage(picked.Error().Message);
    co_return;
  }
  // A successful result without a location means the picker was cancelled, which is no error and
  // shows no message.
  if (!picked.Value()) co_return;
  QCoro::Task<Result<std::vector<Record>>> parse =
      WhileAlive(hledger_->ParseJournalAsync(picked.Value()->Path, LifetimeToken()));
  Result<std::vector<Record>> parsed = co_await std::move(parse);
  if (!parsed.IsOk()) {
    SetErrorMessage(QStringLiteral("Could not parse the journal file. ") + parsed.Error().Message);
    co_return;
  }
  // A file can parse correctly and still hold no transactions; stopping here avoids a review with
  // nothing to import.
  if (parsed.Value().empty()) {
    SetErrorMessage(QStringLiteral("No transactions found in the selected journal."));
    co_return;
  }
  std::vector<Record> records = std::move(parsed).Value();
  // The names are collected while the records are still here, since the call below moves them
  // away.
  const ImportRecordBuilder::AccountsAndCategories names =
      ImportRecordBuilder::ExtractAccountsAndCategories(records);
  ShowAccountReview(names.Accounts, names.Categories, std::move(records),
                    QStringLiteral("hledger"));
}

// Opens the review in which the user confirms or edits the account paths of a new journal. The
// records do not pass through the review: its confirm operation holds them and combines them with
// the confirmed paths when it is called.
void ImportService::ShowAccountReview(QStringList account_paths, QStringList category_paths,
                                      std::vector<Record> records, QString source_label) {
  auto shared_records = std::make_shared<const std::vector<Record>>(std::move(records));
  // Set once the review exists: the confirm operation reads the path each row was made from.
  auto made = std::make_shared<QPointer<NewJournalAccountReviewViewModel>>();
  // The operation is owned by the review it reads from, so it reaches the review through a shared
  // guarded pointer. That pointer is filled in after construction and does not keep the review
  // alive, which avoids an ownership cycle.
  NewJournalAccountReviewViewModel::ConfirmFn confirm = [this, made, shared_records, category_paths,
                                                         source_label](QStringList confirmed) {
    QStringList sources;
    if (*made) {
      for (const AccountReviewItem* row : (*made)->Accounts().Typed()) {
        sources.append(row->SourcePath());
      }
    }
    // Passes a copy of the records, so the shared list stays whole and the user can confirm again
    // after a failed creation.
    return ConfirmNewJournalAsync(*shared_records, std::move(sources), std::move(confirmed),
                                  category_paths, source_label);
  };
  auto* review = new NewJournalAccountReviewViewModel(std::move(account_paths), source_label,
                                                      std::move(confirm), this);
  *made = review;
  // The new review is on display before the old one is released, so the navigator is not left
  // pointing at a deleted screen. deleteLater waits for the event loop, which lets a call still
  // running in the old review return first.
  NewJournalAccountReviewViewModel* previous = account_review_;
  account_review_ = review;
  Show(review, QStringLiteral("New Journal from ") + source_label);
  // Each import makes its own review; the one it replaces is no longer shown.
  if (previous) previous->deleteLater();
}

// Creates the journal from reviewed accounts. source_paths and confirmed_paths are parallel lists:
// the same index means the same review row. All arguments are taken by value because the coroutine
// goes on after its caller has returned, when references could be dangling.
QCoro::Task<> ImportService::ConfirmNewJournalAsync(std::vector<Record> records,
                                                    QStringList source_paths,
                                                    QStringList confirmed_paths,
                                                    QStringList category_paths,
                                                    QString source_label) {
  // A row the user renamed or retyped takes its postings along: otherwise the new journal would
  // declare the confirmed account and still book everything on the imported one.
  QHash<QString, QString> renamed;
  // Stops at the shorter list, so a row without a partner counts as not renamed. Comparison is by
  // exact letters, so a change of letter case alone is a rename too.
  for (qsizetype i = 0; i < source_paths.size() && i < confirmed_paths.size(); ++i) {
    if (source_paths[i] != confirmed_paths[i]) {
      // Keys are case folded so that differently spelled postings of one account move together. A
      // row changed from "Assets:Bank" to "Assets:Checking" is stored under "assets:bank", and a
      // posting on "assets:Bank" finds it and is rebooked on "Assets:Checking".
      renamed.insert(source_paths[i].toCaseFolded(), confirmed_paths[i]);
    }
  }
  if (!renamed.isEmpty()) {
    for (Record& record : records) {
      bool changed = false;
      // The postings are edited in a copy and put back through WithPostings, and a record with no
      // renamed account is left as it was.
      std::vector<Posting> postings(record.Postings->begin(), record.Postings->end());
      for (Posting& posting : postings) {
        // Postings on virtual accounts keep their path, even when a renamed row has the same text.
        if (posting.Account.IsVirtual()) continue;
        const auto target = renamed.constFind(posting.Account.ToString().toCaseFolded());
        if (target == renamed.constEnd()) continue;
        posting.Account = AccountPath(*target);
        changed = true;
      }
      if (changed) record = record.WithPostings(std::move(postings));
    }
  }
  const QString commit_message = QStringLiteral("Import from ") + source_label;
  QCoro::Task<Result<Unit>> create = WhileAlive(journals_->CreateNewJournalFromImportAsync(
      std::move(records), confirmed_paths, category_paths, source_label, commit_message,
      LifetimeToken()));
  const Result<Unit> created = co_await std::move(create);
  // On failure the review stays on display with its rows, and the error appears through this
  // object's message.
  if (!created.IsOk()) {
    SetErrorMessage(created.Error().Message);
    co_return;
  }
  QCoro::Task<> show = ShowRecordsAsync();
  co_await std::move(show);
}

// ---- YNAB ----

AsyncCommand* ImportService::ImportFromYnabCommand() {
  return EnsureAsyncCommand(import_from_ynab_command_, [this] { return ImportFromYnabAsync(); });
}

AsyncCommand* ImportService::ImportFromYnab4Command() {
  return EnsureAsyncCommand(import_from_ynab4_command_, [this] { return ImportFromYnab4Async(); });
}

AsyncCommand* ImportService::IncrementalImportFromYnabCommand() {
  return EnsureAsyncCommand(incremental_import_from_ynab_command_,
                            [this] { return IncrementalImportFromYnabAsync(); });
}

AsyncCommand* ImportService::IncrementalImportFromYnab4Command() {
  return EnsureAsyncCommand(incremental_import_from_ynab4_command_,
                            [this] { return IncrementalImportFromYnab4Async(); });
}

namespace {

// Beginning of the message for an exception; RunBusyAsync adds the colon and the details.
QString BusyPrefix(YnabImportSource source) {
  return source == YnabImportSource::Ynab4Folder ? QStringLiteral("Failed to import from YNAB 4")
                                                 : QStringLiteral("Failed to import from YNAB");
}

}  // namespace

QCoro::Task<> ImportService::ImportFromYnabAsync() {
  return RunYnabAsync(YnabImportSource::CsvExport, false);
}

QCoro::Task<> ImportService::ImportFromYnab4Async() {
  return RunYnabAsync(YnabImportSource::Ynab4Folder, false);
}

QCoro::Task<> ImportService::IncrementalImportFromYnabAsync() {
  return RunYnabAsync(YnabImportSource::CsvExport, true);
}

QCoro::Task<> ImportService::IncrementalImportFromYnab4Async() {
  return RunYnabAsync(YnabImportSource::Ynab4Folder, true);
}

// The four file-based YNAB commands meet here. The source decides between a zip export and a YNAB
// 4 folder; incremental decides between a review against the open journal and a new journal.
QCoro::Task<> ImportService::RunYnabAsync(YnabImportSource source, bool incremental) {
  std::function<QCoro::Task<>()> steps = [this, source, incremental] {
    return incremental ? IncrementalYnabStepsAsync(source) : NewJournalFromYnabStepsAsync(source);
  };
  QCoro::Task<> busy = RunBusyAsync(BusyPrefix(source), std::move(steps));
  co_await std::move(busy);
}

// Asks for the file or folder and reads it with the importer for that source. An empty return
// covers both a cancelled picker and a failure. In the second case the message has already been
// set, so callers just stop.
QCoro::Task<std::optional<YnabImportResult>> ImportService::ReadYnabAsync(YnabImportSource source) {
  if (!dialogs_) co_return std::nullopt;
  std::optional<QString> path;
  if (source == YnabImportSource::Ynab4Folder) {
    QCoro::Task<Result<std::optional<PickedLocation>>> pick = WhileAlive(dialogs_->PickFolderAsync(
        QStringLiteral("Select YNAB 4 Budget Folder (.ynab4)"), LifetimeToken()));
    const Result<std::optional<PickedLocation>> picked = co_await std::move(pick);
    if (!picked.IsOk()) {
      SetErrorMessage(picked.Error().Message);
      co_return std::nullopt;
    }
    if (picked.Value()) path = picked.Value()->Path;
  } else {
    const QStringList extensions{QStringLiteral("zip")};
    const std::optional<QString> no_folder;
    QCoro::Task<Result<std::optional<PickedLocation>>> pick = WhileAlive(dialogs_->PickFileAsync(
        QStringLiteral("Select YNAB Export Zip"), extensions, no_folder, LifetimeToken()));
    const Result<std::optional<PickedLocation>> picked = co_await std::move(pick);
    if (!picked.IsOk()) {
      SetErrorMessage(picked.Error().Message);
      co_return std::nullopt;
    }
    if (picked.Value()) path = picked.Value()->Path;
  }
  if (!path) co_return std::nullopt;  // the user cancelled the picker

  // Starts as an error, so a source whose importer was not supplied falls through both branches
  // below and ends with this message.
  Result<YnabImportResult> read = Error{ErrorCode::Exception, QStringLiteral("Not available")};
  if (source == YnabImportSource::Ynab4Folder && ynab_.Ynab4Importer) {
    QCoro::Task<Result<YnabImportResult>> import =
        WhileAlive(ynab_.Ynab4Importer->ImportFromFolderAsync(*path, LifetimeToken()));
    read = co_await std::move(import);
  } else if (source != YnabImportSource::Ynab4Folder && ynab_.CsvImporter) {
    QCoro::Task<Result<YnabImportResult>> import =
        WhileAlive(ynab_.CsvImporter->ImportFromZipAsync(*path, LifetimeToken()));
    read = co_await std::move(import);
  }
  if (!read.IsOk()) {
    SetErrorMessage(read.Error().Message);
    co_return std::nullopt;
  }
  co_return std::move(read).Value();
}

// Does not apply the date filter: a new journal takes the whole import, whereas the incremental
// path filters in NavigateToYnabReviewAsync.
QCoro::Task<> ImportService::NewJournalFromYnabStepsAsync(YnabImportSource source) {
  QCoro::Task<std::optional<YnabImportResult>> reading = ReadYnabAsync(source);
  const std::optional<YnabImportResult> result = co_await std::move(reading);
  if (!result) co_return;
  CreateNewJournalFromYnab(*result, source == YnabImportSource::Ynab4Folder
                                        ? QStringLiteral("Import from YNAB 4")
                                        : QStringLiteral("Import from YNAB"));
}

QCoro::Task<> ImportService::IncrementalYnabStepsAsync(YnabImportSource source) {
  QCoro::Task<std::optional<YnabImportResult>> reading = ReadYnabAsync(source);
  std::optional<YnabImportResult> result = co_await std::move(reading);
  if (!result) co_return;
  QCoro::Task<> review = NavigateToYnabReviewAsync(std::move(*result), source);
  co_await std::move(review);
}

// Hands a YNAB import to the account review. Lists the importer left null are treated as empty.
void ImportService::CreateNewJournalFromYnab(const YnabImportResult& result,
                                             const QString& commit_label) {
  // The label becomes the source name, and ConfirmNewJournalAsync builds the commit message from
  // it again: "Import from YNAB 4" gives "YNAB 4" here and "Import from YNAB 4" there. A label
  // without "YNAB 4", such as one from the web page, gives "YNAB".
  const QString label = commit_label.contains(QStringLiteral("YNAB 4")) ? QStringLiteral("YNAB 4")
                                                                        : QStringLiteral("YNAB");
  ShowAccountReview(result.Accounts ? *result.Accounts : QStringList(),
                    result.Categories ? *result.Categories : QStringList(),
                    result.Transactions ? *result.Transactions : std::vector<Record>(), label);
}

// Drops the transactions outside the filter and keeps the account and category lists whole, so
// names used by dropped records alone remain in the result. A bound that is not set drops nothing.
YnabImportResult ImportService::ApplyYnabFilters(const YnabImportResult& result,
                                                 const YnabFilter& filter) {
  if (!result.Transactions) return result;
  std::vector<Record> kept;
  kept.reserve(result.Transactions->size());
  for (const Record& record : *result.Transactions) {
    // Both bounds are inclusive. With 2024-03-01 and 2024-03-31, records of those two days stay,
    // while 2024-02-29 and 2024-04-01 go.
    if (filter.IgnoreBefore && record.Date < *filter.IgnoreBefore) continue;
    if (filter.IgnoreAfter && record.Date > *filter.IgnoreAfter) continue;
    // An allocation is recognised by having no real posting. One real posting is enough to keep a
    // record, and a record without postings is dropped too.
    if (filter.SkipBudgetAllocations &&
        std::none_of(record.Postings->begin(), record.Postings->end(),
                     [](const Posting& posting) { return !posting.IsVirtual(); })) {
      continue;
    }
    kept.push_back(record);
  }
  // Equal sizes mean nothing was dropped, so the original lists are shared again and no new one is
  // made.
  if (kept.size() == result.Transactions->size()) return result;
  return YnabImportResult(std::make_shared<const std::vector<Record>>(std::move(kept)),
                          result.Accounts, result.Categories);
}

// Compares a YNAB result with the open journal and shows the outcome in a wizard. Both the file
// imports and the web page end here, so the filter is applied at this one place before the
// comparison.
QCoro::Task<> ImportService::NavigateToYnabReviewAsync(YnabImportResult result,
                                                       YnabImportSource source) {
  // The filter is asked for at this moment, so it reflects the choices on the page now and not
  // those made when the source was registered.
  if (ynab_filter_) result = ApplyYnabFilters(result, ynab_filter_());
  // These are needed to read and compare the open journal; without them an incremental import has
  // nothing to compare with.
  if (!ynab_.Accounts || !ynab_.Records || !ynab_.Diff) {
    SetErrorMessage(QStringLiteral("No journal loaded"));
    co_return;
  }
  QCoro::Task<std::shared_ptr<const std::vector<Account>>> read_accounts =
      WhileAlive(ynab_.Accounts->GetAllAsync(LifetimeToken()));
  const std::shared_ptr<const std::vector<Account>> accounts = co_await std::move(read_accounts);
  QCoro::Task<Result<IRecordRepo::SharedRecords>> read_records =
      WhileAlive(ynab_.Records->GetAllAsync(LifetimeToken()));
  const Result<IRecordRepo::SharedRecords> records = co_await std::move(read_records);
  if (!records.IsOk()) {
    SetErrorMessage(records.Error().Message);
    co_return;
  }
  QStringList account_names;
  QStringList category_names;
  if (accounts) {
    for (const Account& account : *accounts) {
      const QString text = account.Path.ToString();
      account_names.append(text);
      // Categories are accounts as well: an income, expense or budget account goes into both
      // lists, an asset or liability account into the first alone.
      const AccountType type = account.Path.InferType();
      if (type == AccountType::Income() || type == AccountType::Expense() ||
          type == AccountType::Budget()) {
        category_names.append(text);
      }
    }
  }
  // Stands in for the journal's records when the repository returns a null list, so that the
  // comparison sees an empty journal.
  const RecordList none;
  YnabDiffResult diff = ynab_.Diff->ComputeDiff(result, records.Value() ? *records.Value() : none,
                                                account_names, category_names);
  auto* wizard = new YnabImportWizardViewModel(
      std::move(diff), ynab_.Diff,
      ImportReviewServices{ynab_.Records, ynab_.Accounts, bus_, currency_formatter_, ynab_.Rules,
                           ynab_.Config, ynab_.Files},
      source, account_names, this);
  // Cancelling returns to where the import began: the web page for a web import, as long as that
  // page exists, otherwise the records. The callback is not a coroutine, so the records request is
  // started and not awaited.
  wizard->SetCancelOperation([this, source] {
    if (source == YnabImportSource::WebApi && ynab_api_) {
      ShowYnabApiScreen();
    } else {
      StartAsync(ShowRecordsAsync());
    }
  });
  // Same order as in ShowAccountReview: show the new wizard, then release the old one.
  YnabImportWizardViewModel* previous = ynab_wizard_;
  ynab_wizard_ = wizard;
  Show(wizard, QString::fromLatin1(kYnabReviewTitle));
  // Each import makes its own wizard; the one it replaces is no longer shown.
  if (previous) previous->deleteLater();
}

// ---- SimpleFIN ----

void ImportService::SetSimpleFinScreen(std::shared_ptr<SimpleFinViewModel> simplefin) {
  simplefin_ = std::move(simplefin);
}

Command* ImportService::NavigateToSimpleFinCommand() {
  return EnsureCommand(navigate_to_simplefin_command_, [this] { NavigateToSimpleFin(); });
}

AsyncCommand* ImportService::NewJournalFromSimpleFinCommand() {
  return EnsureAsyncCommand(new_journal_from_simplefin_command_,
                            [this] { return NewJournalFromSimpleFinAsync(); });
}

void ImportService::NavigateToSimpleFin() {
  if (!simplefin_) return;
  Show(simplefin_.get(), QString::fromLatin1(kSimpleFinTitle));
  // The page is shown first and loads while visible. This is a plain command, so the load is
  // started without waiting for it.
  StartAsync(simplefin_->LoadForImportAsync());
}

// Opens the same page as NavigateToSimpleFin, but loads it with a handler that receives the rows
// per account and creates a new journal from them. Errors from that later step arrive in
// CreateJournalFromSimpleFinAsync, not here.
QCoro::Task<> ImportService::NewJournalFromSimpleFinAsync() {
  SetErrorMessage(std::nullopt);
  if (!simplefin_) co_return;
  Show(simplefin_.get(), QString::fromLatin1(kSimpleFinTitle));
  SimpleFinViewModel::NewJournalHandler handler =
      [this](SimpleFinViewModel::AccountRows accounts) -> QCoro::Task<> {
    return CreateJournalFromSimpleFinAsync(std::move(accounts));
  };
  QCoro::Task<> load = WhileAlive(simplefin_->LoadForNewJournalAsync(std::move(handler)));
  co_await std::move(load);
}

// Writes all the accounts into one journal, unlike the bank file import with its single account.
// It leaves this object's loading flag alone and reports a failure through the error message.
QCoro::Task<> ImportService::CreateJournalFromSimpleFinAsync(
    std::vector<std::pair<QString, std::vector<BankRecord>>> accounts) {
  try {
    ImportRecordBuilder::NewJournal journal =
        ImportRecordBuilder::ConvertBankRecordsForNewJournal(accounts, *currency_formatter_);
    const QString source = QString::fromLatin1(SimpleFinViewModel::kSourceName);
    const QString message = QString::fromLatin1(SimpleFinViewModel::kCommitMessage);
    QCoro::Task<Result<Unit>> create = WhileAlive(journals_->CreateNewJournalFromImportAsync(
        std::move(journal.Records), journal.Accounts, journal.Categories, source, message,
        LifetimeToken()));
    const Result<Unit> created = co_await std::move(create);
    if (!created.IsOk()) {
      SetErrorMessage(created.Error().Message);
    } else {
      QCoro::Task<> records = ShowRecordsAsync();
      co_await std::move(records);
    }
  } catch (...) {
    SetErrorMessage(
        CaughtFailureMessage(QStringLiteral("Failed to create journal from SimpleFIN: ")));
  }
}

// ---- YNAB web API ----

void ImportService::SetYnabApiScreen(std::shared_ptr<YnabApiViewModel> ynab_api) {
  ynab_api_ = std::move(ynab_api);
  // The page's date window and allocation choice filter every incremental YNAB import.
  std::weak_ptr<YnabApiViewModel> page = ynab_api_;
  SetYnabFilterSource([page] {
    YnabFilter filter;
    if (const auto shown = page.lock()) {
      // A ticked box whose date was cleared copies an empty date, which sets no bound.
      if (shown->IgnoreBeforeEnabled()) filter.IgnoreBefore = shown->IgnoreBeforeDate();
      if (shown->IgnoreAfterEnabled()) filter.IgnoreAfter = shown->IgnoreAfterDate();
      filter.SkipBudgetAllocations = shown->SkipBudgetAllocations();
    }
    return filter;
  });
}

AsyncCommand* ImportService::ImportFromYnabApiCommand() {
  return EnsureAsyncCommand(import_from_ynab_api_command_,
                            [this] { return ImportFromYnabApiAsync(); });
}

AsyncCommand* ImportService::IncrementalImportFromYnabApiCommand() {
  return EnsureAsyncCommand(incremental_import_from_ynab_api_command_,
                            [this] { return IncrementalImportFromYnabApiAsync(); });
}

void ImportService::ShowYnabApiScreen() {
  if (ynab_api_) Show(ynab_api_.get(), QString::fromLatin1(kYnabApiTitle));
}

// Shows the web page and loads it for a new journal. The page calls back with the result and a
// commit label, which lead to the account review. Without a page the command does nothing, and the
// existing error message stays.
QCoro::Task<> ImportService::ImportFromYnabApiAsync() {
  if (!ynab_api_) co_return;
  // An ordinary function that returns the page's task, so the page is already on display when
  // RunBusyAsync begins to wait for the load.
  std::function<QCoro::Task<>()> steps = [this] {
    ShowYnabApiScreen();
    YnabApiViewModel::NewJournalCallback callback = [this](YnabImportResult result,
                                                           QString label) -> QCoro::Task<> {
      return CreateNewJournalFromYnabAsync(std::move(result), std::move(label));
    };
    return ynab_api_->LoadForNewJournalAsync(std::move(callback));
  };
  QCoro::Task<> busy = RunBusyAsync(QStringLiteral("Failed to navigate"), std::move(steps));
  co_await std::move(busy);
}

// Counterpart of ImportFromYnabApiAsync for the open journal: the callback goes to the wizard. It
// passes WebApi as the source, which is what brings a cancelled wizard back to this page.
QCoro::Task<> ImportService::IncrementalImportFromYnabApiAsync() {
  if (!ynab_api_) co_return;
  std::function<QCoro::Task<>()> steps = [this] {
    ShowYnabApiScreen();
    YnabApiViewModel::ImportCallback callback = [this](YnabImportResult result) -> QCoro::Task<> {
      return NavigateToYnabReviewAsync(std::move(result), YnabImportSource::WebApi);
    };
    return ynab_api_->LoadForImportAsync(std::move(callback));
  };
  QCoro::Task<> busy = RunBusyAsync(QStringLiteral("Failed to navigate"), std::move(steps));
  co_await std::move(busy);
}

// Gives CreateNewJournalFromYnab the task return type the page's callback needs. It has nothing to
// wait for, and the journal itself is written later, on confirmation.
QCoro::Task<> ImportService::CreateNewJournalFromYnabAsync(YnabImportResult result,
                                                           QString commit_label) {
  CreateNewJournalFromYnab(result, commit_label);
  co_return;
}

void ImportService::SetErrorMessage(std::optional<QString> message) {
  // No value clears the message; the operations that clear it do so at their start, so an old
  // error does not stand beside a new attempt.
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}

void ImportService::SetIsLoading(bool loading) {
  SetProperty(is_loading_, loading, QStringLiteral("IsLoading"));
}

}  // namespace quintavel
