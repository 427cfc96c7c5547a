/*
 * Turns a picked CSV or OFX file into bank records and passes them either to a handler set for a
 * new journal or to a review against the records already in the journal. Picking a file sets the
 * path, then the file type, then for CSV the delimiter, the headers and the account's saved
 * profile, each step leaning on the one before. Going next parses the whole file, keeps the unread
 * rows aside and hands the rest on. Applying the review writes the records, saves the CSV profile,
 * announces the import and resets the state. The steps share their state through members, so the
 * path, type, delimiter and column choices must be set before an import starts.
 */
#include "Ui/ViewModels/Import/BankFileImportViewModel.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <utility>

#include "Application/Contracts/IAccountRepo.h"
#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/IDialogService.h"
#include "Application/Contracts/IFileSystem.h"
#include "Application/Contracts/IJournalConfigService.h"
#include "Application/Contracts/IRecordRepo.h"
#include "Application/Contracts/IRulesRepo.h"
#include "Application/Services/BankFileRecords.h"
#include "Application/Services/BankRecordJsonWriter.h"
#include "Common/OffThread.h"
#include "Domain/ImportReview/AccountReviewData.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"

namespace quintavel {

namespace {

// Stands for "no date" in a parsed OFX row: ImportOfxRecordsAsync passes a row's date on only when
// it is valid and differs from this one.
const QDate kNoDate(1, 1, 1);

using Converted = BankFileRecords::CsvConversion;

// Sets a flag for the life of a scope, also when the scope is left by an exception.
class LoadingScope {
 public:
  // The flag is raised through the member, because the parameter has been moved from by the time
  // the body runs. As a local of a coroutine the scope lives in the coroutine's frame, so the flag
  // stays up across every co_await of that function.
  explicit LoadingScope(std::function<void(bool)> set) : set_(std::move(set)) { set_(true); }
  ~LoadingScope() { set_(false); }
  // A copy would lower the flag when it is destroyed, while the first scope is still running.
  LoadingScope(const LoadingScope&) = delete;
  LoadingScope& operator=(const LoadingScope&) = delete;

 private:
  std::function<void(bool)> set_;
};

QString LinesText(const std::vector<UnreadBankRow>& rows) {
  QStringList numbers;
  for (const UnreadBankRow& row : rows) numbers.append(QString::number(row.Line));
  return numbers.join(QStringLiteral(", "));
}

// The review's warning about the rows left out.
// Only a file's first statement is read: one account's rows never land in another's.
QString SkippedStatementsNote(int skipped) {
  // The count passed in leaves out the statement that was read, hence the one added: 2 skipped
  // statements are told as "This file holds 3 statements".
  return QStringLiteral("This file holds ") + QString::number(skipped + 1) +
         QStringLiteral(
             " statements; only the first one was read. Export each account's "
             "statement to its own file to import the others.");
}

QString UnreadWarning(const std::vector<UnreadBankRow>& rows, BankFileType type) {
  const bool one = rows.size() == 1;
  const QString where =
      type == BankFileType::Ofx
          ? (one ? QStringLiteral("transaction ") : QStringLiteral("transactions "))
          : (one ? QStringLiteral("line ") : QStringLiteral("lines "));
  return QString::number(rows.size()) +
         (one ? QStringLiteral(" row of the file could not be read and was left out (")
              : QStringLiteral(" rows of the file could not be read and were left out (")) +
         where + LinesText(rows) + QStringLiteral("). Journal records that may stand for ") +
         (one ? QStringLiteral("it") : QStringLiteral("them")) +
         QStringLiteral(" start unticked; see Raw Data.");
}

}  // namespace

// The importers and the dialog service are called without a null check, so they must be given.
// Accounts, Config, Records and Files in the services are checked before use; without Records a
// review cannot open, without the others the import goes on with less.
BankFileImportViewModel::BankFileImportViewModel(std::shared_ptr<ICsvImporter> csv_importer,
                                                 std::shared_ptr<IOfxImporter> ofx_importer,
                                                 std::shared_ptr<IDialogService> dialogs,
                                                 ImportReviewServices services, QObject* parent)
    : ViewModelBase(parent),
      csv_importer_(std::move(csv_importer)),
      ofx_importer_(std::move(ofx_importer)),
      dialogs_(std::move(dialogs)),
      services_(std::move(services)) {}

BankFileImportViewModel::~BankFileImportViewModel() = default;

// ---- commands ----

AsyncCommand* BankFileImportViewModel::SelectFileCommand() {
  return EnsureAsyncCommand(select_file_command_, [this] { return SelectFileAsync(); });
}

AsyncCommand* BankFileImportViewModel::GoNextCommand() {
  return EnsureAsyncCommand(go_next_command_, [this] { return GoNextAsync(); });
}

Command* BankFileImportViewModel::ResetCommand() {
  return EnsureCommand(reset_command_, [this] { Reset(); });
}

// ---- choosing and reading the file ----

QCoro::Task<> BankFileImportViewModel::EnsureAccountsAsync() {
  // A filled cache is not read again. An empty answer or a failure leaves it empty, so the next
  // call makes a new attempt.
  if (!account_cache_.empty() || !services_.Accounts) co_return;
  try {
    QCoro::Task<std::shared_ptr<const std::vector<Account>>> read =
        WhileAlive(services_.Accounts->GetAllAsync(LifetimeToken()));
    const std::shared_ptr<const std::vector<Account>> accounts = co_await std::move(read);
    if (!accounts || accounts->empty()) co_return;
    account_cache_ = *accounts;
    // The list of names is computed from the cache on each call, so filling the cache has to be
    // announced by hand.
    OnPropertyChanged(QStringLiteral("AvailableAccountNames"));
  } catch (const OperationCancelled&) {
    // Cancellation has to reach the caller. If the catch-all below took it, the caller would carry
    // on with its next step as if the accounts had merely failed to load.
    throw;
  } catch (...) {
    // The account box then offers nothing; a later need tries again.
  }
}

QCoro::Task<> BankFileImportViewModel::SelectFileAsync() {
  LoadingScope loading(LoadingSetter());
  SetErrorMessage(std::nullopt);
  // With a new journal handler set the accounts are not loaded here.
  if (!new_journal_handler_ && account_cache_.empty()) {
    QCoro::Task<> accounts = EnsureAccountsAsync();
    co_await std::move(accounts);
  }
  const QStringList extensions{QStringLiteral("csv"), QStringLiteral("txt"), QStringLiteral("ofx"),
                               QStringLiteral("qfx")};
  const QString title = QStringLiteral("Select File to Import");
  const std::optional<QString> no_folder;
  QCoro::Task<Result<std::optional<PickedLocation>>> pick =
      WhileAlive(dialogs_->PickFileAsync(title, extensions, no_folder, LifetimeToken()));
  const Result<std::optional<PickedLocation>> picked = co_await std::move(pick);
  // A failed or cancelled dialog leaves the file chosen before, its type and its columns as they
  // were; only the old error message is gone.
  if (!picked.IsOk() || !picked.Value()) co_return;
  // The path is set first because the steps below read the file from the member, not from an
  // argument.
  SetFilePath(picked.Value()->Path);
  const QString suffix = QFileInfo(picked.Value()->Path).suffix().toLower();
  // The suffix alone decides, in any letter case: "March.QFX" is read as OFX, while "csv", "txt"
  // and anything else go the CSV way.
  const bool is_ofx = suffix == QLatin1String("ofx") || suffix == QLatin1String("qfx");
  SetImportFileType(is_ofx ? BankFileType::Ofx : BankFileType::Csv);
  if (is_ofx) {
    QCoro::Task<> validate = ValidateOfxFileAsync();
    co_await std::move(validate);
  } else {
    // The delimiter must be settled before the headers are read, since it decides how the first
    // line splits into columns. The profile comes last, because loading the headers clears every
    // column choice and would wipe what the profile had set.
    QCoro::Task<> delimiter = ChooseDelimiterForFileAsync();
    co_await std::move(delimiter);
    QCoro::Task<> headers = LoadFileHeadersAsync();
    co_await std::move(headers);
    // The account's saved columns lie over what the headers suggested.
    if (!default_account_.trimmed().isEmpty()) {
      QCoro::Task<> profile = LoadProfileForAccountAsync(default_account_);
      co_await std::move(profile);
    }
  }
}

QCoro::Task<> BankFileImportViewModel::ChooseDelimiterForFileAsync() {
  if (!file_path_ || file_path_->isEmpty()) co_return;
  // A delimiter saved for the account wins over detection, and the file is then not opened here at
  // all.
  if (services_.Config && !default_account_.trimmed().isEmpty()) {
    QCoro::Task<std::optional<BankFileImportProfile>> load = WhileAlive(
        services_.Config->LoadBankFileImportProfileAsync(default_account_, LifetimeToken()));
    const std::optional<BankFileImportProfile> profile = co_await std::move(load);
    if (profile && profile->Delimiter) {
      SetDelimiter(*profile->Delimiter);
      co_return;
    }
  }
  // The first line whole (no field ends at a NUL), read as the importer reads it.
  const CsvParseOptions whole_line{.Delimiter = QChar(u'\0'), .HasHeaderRow = true};
  QCoro::Task<Result<CsvHeaders>> read =
      WhileAlive(csv_importer_->ReadHeadersAsync(*file_path_, whole_line, LifetimeToken()));
  const Result<CsvHeaders> first = co_await std::move(read);
  // A failure here is not reported: the current delimiter stays, and LoadFileHeadersAsync, which
  // reads the same file next, shows its own error.
  if (!first.IsOk() || !first.Value().Columns || first.Value().Columns->isEmpty()) co_return;
  // Normally this is a single piece. Should there be more, joining them with the character they
  // were split at gives the line back unchanged.
  const QString line = first.Value().Columns->join(QChar(u'\0'));
  // When nothing is detected the delimiter in force is kept.
  if (const std::optional<QChar> found = ICsvImporter::DetectDelimiter(line)) SetDelimiter(*found);
}

QCoro::Task<> BankFileImportViewModel::LoadFileHeadersAsync() {
  if (!file_path_ || file_path_->isEmpty()) co_return;
  LoadingScope loading(LoadingSetter());
  SetErrorMessage(std::nullopt);
  CsvParseOptions options{
      .Delimiter = delimiter_, .HasHeaderRow = true, .DateFormat = date_format_};
  QCoro::Task<Result<CsvHeaders>> read =
      WhileAlive(csv_importer_->ReadHeadersAsync(*file_path_, options, LifetimeToken()));
  const Result<CsvHeaders> headers = co_await std::move(read);
  // On failure the earlier column list and choices stay, as they are cleared only after the
  // headers were read.
  if (!headers.IsOk()) {
    SetErrorMessage(headers.Error().Message);
    co_return;
  }
  const QStringList columns = headers.Value().Columns ? *headers.Value().Columns : QStringList();
  // Columns chosen for another delimiter or file name other columns now.
  for (int* column :
       {&selected_date_column_, &selected_description_column_, &selected_amount_column_,
        &selected_inflow_column_, &selected_outflow_column_, &selected_category_column_,
        &selected_memo_column_, &selected_balance_column_}) {
    *column = -1;
  }
  available_columns_.clear();
  // Entry 0 of the column box is the "not mapped" choice, so a file's column n, counted from 0,
  // sits at n + 1. The headers "Date, Payee, Amount" become entries 1, 2 and 3. Every selected
  // column index counts this way, and -1 means nothing was chosen.
  available_columns_.append(QString::fromLatin1(kNotMapped));
  available_columns_.append(columns);
  OnPropertyChanged(QStringLiteral("AvailableColumns"));
  AutoDetectColumns(columns);
  // The loop above writes the fields directly, past their setters, so the change in what may go
  // next is announced here for the case that detection sets nothing.
  OnPropertyChanged(QStringLiteral("CanGoNext"));
}

// Reads only a preview, to show early that the file can be parsed and to fetch the account and the
// number of transactions. No records are made; ImportOfxRecordsAsync parses the file again in
// full.
QCoro::Task<> BankFileImportViewModel::ValidateOfxFileAsync() {
  if (!file_path_ || file_path_->isEmpty()) co_return;
  LoadingScope loading(LoadingSetter());
  SetErrorMessage(std::nullopt);
  OfxImportOptions options{.DefaultAccount = default_account_,
                           .DefaultCategory = QString::fromLatin1(kDefaultCategory),
                           .InvertAmounts = invert_amounts_};
  QCoro::Task<Result<OfxPreview>> read =
      WhileAlive(ofx_importer_->ParsePreviewAsync(*file_path_, options, 1, LifetimeToken()));
  const Result<OfxPreview> preview = co_await std::move(read);
  if (!preview.IsOk()) {
    SetErrorMessage(preview.Error().Message);
    co_return;
  }
  SetOfxAccountInfo(preview.Value().AccountInfo);
  SetTotalRowCount(preview.Value().TotalCount);
  OnPropertyChanged(QStringLiteral("CanGoNext"));
}

// Guesses each column's role from words in its header. The first branch that fits takes the
// header, so the order of the tests matters, and a later header of the same role replaces an
// earlier one: with "Date" and "Value Date" the second is chosen. Headers that fit nothing are
// left unmapped.
void BankFileImportViewModel::AutoDetectColumns(const QStringList& headers) {
  for (int i = 0; i < headers.size(); ++i) {
    // The box index of this header, one higher than its place in the file because of the "not
    // mapped" entry.
    const int k = i + 1;
    const QString header = headers[i].toLower();
    const auto has = [&](const char* word) { return header.contains(QLatin1String(word)); };
    // A memo column serves as the description only while none is chosen. "Date, Payee, Memo,
    // Amount" gives date 1, description 2, memo 3 and amount 4, since the memo header falls
    // through to the memo branch; in "Date, Memo, Amount" the memo column becomes the description.
    if (has("date")) {
      SetSelectedDateColumn(k);
    } else if (has("description") || has("payee") ||
               (has("memo") && selected_description_column_ < 0)) {
      SetSelectedDescriptionColumn(k);
    } else if (header == QLatin1String("amount") || header == QLatin1String("sum") ||
               header == QLatin1String("total")) {
      // These words must be the whole header, not a part of it, so that "Credit Amount" goes on to
      // the inflow branch instead of being taken as the single amount.
      SetSelectedAmountColumn(k);
    } else if (has("inflow") || has("credit") || has("deposit")) {
      SetSelectedInflowColumn(k);
      // One inflow or outflow header is enough to switch to split amounts, after which the single
      // amount column no longer counts for the mapping.
      SetUseSplitAmounts(true);
    } else if (has("outflow") || has("debit") || has("withdrawal")) {
      SetSelectedOutflowColumn(k);
      SetUseSplitAmounts(true);
    } else if (has("category") || has("type")) {
      SetSelectedCategoryColumn(k);
    } else if (has("note") || (has("memo") && selected_memo_column_ < 0)) {
      SetSelectedMemoColumn(k);
    } else if (has("balance")) {
      SetSelectedBalanceColumn(k);
    }
  }
}

// ---- the account and its profile ----

QCoro::Task<> BankFileImportViewModel::OnAccountConfirmedAsync(QString account_path) {
  // The path is taken by value because a coroutine keeps its parameters in its own frame; a
  // reference could dangle once the caller has gone on while this one is suspended.
  if (account_path.trimmed().isEmpty()) co_return;
  if (account_cache_.empty()) {
    QCoro::Task<> accounts = EnsureAccountsAsync();
    co_await std::move(accounts);
  }
  // Only an exact, case-sensitive match with an asset or liability account loads a profile, so a
  // half-typed name changes nothing.
  if (!AvailableAccountNames().contains(account_path)) co_return;
  QCoro::Task<> profile = LoadProfileForAccountAsync(account_path);
  co_await std::move(profile);
}

QCoro::Task<> BankFileImportViewModel::LoadProfileForAccountAsync(QString account_path) {
  if (!services_.Config) co_return;
  QCoro::Task<std::optional<BankFileImportProfile>> load =
      WhileAlive(services_.Config->LoadBankFileImportProfileAsync(account_path, LifetimeToken()));
  const std::optional<BankFileImportProfile> profile = co_await std::move(load);
  if (!profile) co_return;
  // Another delimiter means other columns, so the headers are read again before the saved mapping
  // is applied to them. This has to come before the settings below too: detection may turn split
  // amounts on, and the profile's own choice must have the last word.
  if (profile->Delimiter && *profile->Delimiter != delimiter_) {
    SetDelimiter(*profile->Delimiter);
    if (import_file_type_ == BankFileType::Csv && file_path_) {
      QCoro::Task<> headers = LoadFileHeadersAsync();
      co_await std::move(headers);
    }
  }
  // Values the profile does not hold leave the current settings alone.
  if (profile->DateFormat) SetDateFormat(*profile->DateFormat);
  if (profile->InvertAmounts) SetInvertAmounts(*profile->InvertAmounts);
  if (profile->UseSplitAmounts) SetUseSplitAmounts(*profile->UseSplitAmounts);
  // The first entry is "not mapped", so a size above 1 means that at least one real header is
  // there to match.
  if (profile->ColumnMappings && available_columns_.size() > 1) {
    ApplyColumnMappings(*profile->ColumnMappings);
  }
}

// Lays a saved mapping of header names to roles over the current choices. Columns are found by
// name, not by position, so the mapping still fits when the bank moves its columns. Roles the
// mapping does not name keep what detection chose.
void BankFileImportViewModel::ApplyColumnMappings(
    const BankFileImportProfile::ColumnMapping& mappings) {
  for (const auto& [header, field] : mappings) {
    int k = -1;
    // The search starts at 1 to pass over the "not mapped" entry. Letter case is ignored, and of
    // two equal headers the first one is taken.
    for (int i = 1; i < available_columns_.size(); ++i) {
      if (available_columns_[i].compare(header, Qt::CaseInsensitive) == 0) {
        k = i;
        break;
      }
    }
    // A saved header that this file lacks is skipped without an error.
    if (k < 0) continue;
    if (field == u"Date") {
      SetSelectedDateColumn(k);
    } else if (field == u"Description") {
      SetSelectedDescriptionColumn(k);
    } else if (field == u"Amount") {
      SetSelectedAmountColumn(k);
    } else if (field == u"Inflow") {
      SetSelectedInflowColumn(k);
    } else if (field == u"Outflow") {
      SetSelectedOutflowColumn(k);
    } else if (field == u"Category") {
      SetSelectedCategoryColumn(k);
    } else if (field == u"Memo") {
      SetSelectedMemoColumn(k);
    } else if (field == u"Balance") {
      SetSelectedBalanceColumn(k);
    }
  }
}

// The counterpart of ApplyColumnMappings: the role names written here must be the same strings
// that method compares with, or a saved column would no longer be recognised.
BankFileImportProfile BankFileImportViewModel::BuildCurrentProfile() const {
  BankFileImportProfile profile{.AccountPath = default_account_,
                                .Delimiter = delimiter_,
                                .DateFormat = date_format_,
                                .InvertAmounts = invert_amounts_,
                                .UseSplitAmounts = use_split_amounts_};
  BankFileImportProfile::ColumnMapping mappings;
  const std::pair<int, const char16_t*> fields[] = {
      {selected_date_column_, u"Date"},       {selected_description_column_, u"Description"},
      {selected_amount_column_, u"Amount"},   {selected_inflow_column_, u"Inflow"},
      {selected_outflow_column_, u"Outflow"}, {selected_category_column_, u"Category"},
      {selected_memo_column_, u"Memo"},       {selected_balance_column_, u"Balance"}};
  for (const auto& [index, name] : fields) {
    // Leaves out -1, the "not mapped" entry at 0, and indexes past the end of the present list.
    if (index < 1 || index >= available_columns_.size()) continue;
    const QString& header = available_columns_[index];
    // The mapping holds one entry per header. When two roles use the same header, the later one in
    // the table above takes the entry: a column chosen as both description and memo is stored as
    // memo.
    const auto same = std::find_if(mappings.begin(), mappings.end(),
                                   [&](const auto& entry) { return entry.first == header; });
    if (same != mappings.end()) {
      same->second = QString::fromUtf16(name);
    } else {
      mappings.emplace_back(header, QString::fromUtf16(name));
    }
  }
  // With no column chosen the profile's mapping stays unset, and loading such a profile leaves the
  // columns alone.
  if (!mappings.empty()) profile.ColumnMappings = std::move(mappings);
  return profile;
}

// ---- going next ----

QCoro::Task<> BankFileImportViewModel::GoNextAsync() {
  // Asked again here, so that the import depends on the state at this moment and not on whether a
  // button was enabled.
  if (!CanGoNext()) co_return;
  SetErrorMessage(std::nullopt);
  if (import_file_type_ == BankFileType::Ofx) {
    QCoro::Task<> import = ImportOfxRecordsAsync();
    co_await std::move(import);
  } else {
    QCoro::Task<> import = ImportRecordsAsync();
    co_await std::move(import);
  }
  OnPropertyChanged(QStringLiteral("CanGoNext"));
}

CsvColumnMapping BankFileImportViewModel::BuildColumnMapping() const {
  CsvColumnMapping mapping;
  // The importer counts the file's columns from 0 and the box from 1, so box entry 3 becomes
  // column 2.
  mapping.DateColumn = selected_date_column_ - 1;
  mapping.DescriptionColumn = selected_description_column_ - 1;
  const auto optional_column = [](int index) {
    // Both -1 and the "not mapped" entry 0 become an empty optional, which tells the importer that
    // the column is absent.
    return index > 0 ? std::optional<int>(index - 1) : std::nullopt;
  };
  // Only the amount columns of the mode in force are passed on. A choice left over from the other
  // mode stays in its member but does not reach the importer.
  if (use_split_amounts_) {
    mapping.InflowColumn = optional_column(selected_inflow_column_);
    mapping.OutflowColumn = optional_column(selected_outflow_column_);
  } else {
    mapping.AmountColumn = optional_column(selected_amount_column_);
  }
  mapping.CategoryColumn = optional_column(selected_category_column_);
  mapping.MemoColumn = optional_column(selected_memo_column_);
  mapping.BalanceColumn = optional_column(selected_balance_column_);
  mapping.DefaultAccount = default_account_;
  mapping.InvertAmounts = invert_amounts_;
  return mapping;
}

QCoro::Task<> BankFileImportViewModel::ImportRecordsAsync() {
  LoadingScope loading(LoadingSetter());
  SetErrorMessage(std::nullopt);
  try {
    const CsvColumnMapping mapping = BuildColumnMapping();
    CsvParseOptions options{
        .Delimiter = delimiter_, .HasHeaderRow = true, .DateFormat = date_format_};
    const QString path = file_path_.value_or(QString());
    QCoro::Task<Result<std::vector<CsvParsedRow>>> parse =
        WhileAlive(csv_importer_->ParseAllAsync(path, mapping, options, LifetimeToken()));
    Result<std::vector<CsvParsedRow>> parsed = co_await std::move(parse);
    if (!parsed.IsOk()) {
      SetErrorMessage(parsed.Error().Message);
      co_return;
    }
    // Dates that read as two days are not guessed at: the user says which order the file has.
    for (const CsvParsedRow& row : parsed.Value()) {
      // One ambiguous date stops the whole import before any record is made. The error text begins
      // with a fixed marker; what follows it is cut out and shown in the brackets of the message.
      if (row.Error && row.Error->startsWith(QLatin1String(ICsvImporter::kAmbiguousDate))) {
        SetErrorMessage(
            QStringLiteral("The dates of this file can be read day first or month "
                           "first (") +
            row.Error->mid(static_cast<qsizetype>(qstrlen(ICsvImporter::kAmbiguousDate))) +
            QStringLiteral("). Enter the file's date format, such as dd.MM.yyyy or "
                           "MM/dd/yyyy, and go on again."));
        co_return;
      }
    }
    // The file's text tells each row's line and whether a row that failed was only a blank line.
    std::optional<QString> text;
    if (services_.Files) {
      QCoro::Task<Result<QString>> read = WhileAlive(services_.Files->ReadAllTextAsync(path));
      Result<QString> read_text = co_await std::move(read);
      // The text is a help, not a need: if it cannot be read, the conversion runs with an empty
      // optional instead of failing.
      if (read_text.IsOk()) text = std::move(read_text).Value();
    }
    // A std::function must be copyable, and sharing the rows keeps its copies cheap. The work
    // captures only values and this pointer to constant rows, never the view model, so the pool
    // thread touches no state of the UI thread.
    const std::shared_ptr<const std::vector<CsvParsedRow>> rows =
        std::make_shared<const std::vector<CsvParsedRow>>(std::move(parsed).Value());
    std::function<Converted()> work = [rows, text, path]() {
      return BankFileRecords::ReadCsv(*rows, text, path);
    };
    QCoro::Task<Converted> convert = WhileAlive(RunOnPoolAsync(std::move(work)));
    Converted converted = co_await std::move(convert);
    // Set before the check for an empty result, so that the count of dropped rows is also right
    // when no row at all could be used.
    SetDroppedRows(std::move(converted.Unread));
    if (converted.Records.empty()) {
      SetErrorMessage(QStringLiteral("No valid rows to import."));
      co_return;
    }
    QCoro::Task<> hand_on = HandRowsOnAsync(std::move(converted.Records), QStringLiteral("CSV"),
                                            std::move(converted.UnreadLines));
    co_await std::move(hand_on);
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Import failed: ")));
  }
}

QCoro::Task<> BankFileImportViewModel::ImportOfxRecordsAsync() {
  LoadingScope loading(LoadingSetter());
  SetErrorMessage(std::nullopt);
  try {
    OfxImportOptions options{.DefaultAccount = default_account_,
                             .DefaultCategory = QString::fromLatin1(kDefaultCategory),
                             .InvertAmounts = invert_amounts_};
    const QString path = file_path_.value_or(QString());
    QCoro::Task<Result<OfxParseResult>> parse =
        WhileAlive(ofx_importer_->ParseAllAsync(path, options, LifetimeToken()));
    const Result<OfxParseResult> parsed = co_await std::move(parse);
    if (!parsed.IsOk()) {
      SetErrorMessage(parsed.Error().Message);
      co_return;
    }
    // Declared as a named local so that the reference below has something to bind to when the
    // parser gives no list. It must live as long as that reference, as must the parse result.
    const std::vector<OfxParsedTransaction> empty;
    const std::vector<OfxParsedTransaction>& transactions =
        parsed.Value().Transactions ? *parsed.Value().Transactions : empty;
    std::vector<BankRecord> records = BankFileRecords::FromOfxRows(transactions, path);
    if (parsed.Value().LedgerBalance) {
      BankFileRecords::SetClosingBalance(records, *parsed.Value().LedgerBalance);
    }
    // Kept in a member because OpenReviewAsync, which is not handed the parse result, needs it for
    // its note.
    skipped_statements_ = parsed.Value().SkippedStatements;
    std::vector<UnreadBankRow::FileRow> file_rows;
    file_rows.reserve(transactions.size());
    for (const OfxParsedTransaction& row : transactions) {
      UnreadBankRow::FileRow file_row{.Line = row.RowNumber, .Error = row.Error};
      // A missing or invalid date leaves the optional empty, so the unread row carries no made-up
      // day.
      if (row.Date != kNoDate && row.Date.isValid()) file_row.Date = row.Date;
      file_rows.push_back(std::move(file_row));
    }
    std::vector<UnreadBankRow> unread = UnreadBankRow::FromFileRows(file_rows);
    QStringList unread_lines;
    for (const UnreadBankRow& row : unread) {
      // Built from the list before it is moved into the member on the way out. A row numbered 3
      // gives "Transaction 3: " followed by its reason.
      unread_lines.append(QStringLiteral("Transaction ") + QString::number(row.Line) +
                          QStringLiteral(": ") + row.Reason);
    }
    SetDroppedRows(std::move(unread));
    if (records.empty()) {
      SetErrorMessage(QStringLiteral("No valid transactions to import."));
      co_return;
    }
    QCoro::Task<> hand_on =
        HandRowsOnAsync(std::move(records), QStringLiteral("OFX"), std::move(unread_lines));
    co_await std::move(hand_on);
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Import failed: ")));
  }
}

QCoro::Task<> BankFileImportViewModel::HandRowsOnAsync(std::vector<BankRecord> rows,
                                                       QString source_name,
                                                       QStringList unread_lines) {
  if (new_journal_handler_) {
    // The copy keeps the callable and what it captured alive while its coroutine is suspended,
    // even if Reset clears the member in the meantime.
    const NewJournalHandlerType handler = new_journal_handler_;
    QCoro::Task<> handled = WhileAlive(handler(std::move(rows), default_account_, source_name));
    co_await std::move(handled);
    co_return;
  }
  QCoro::Task<> open =
      OpenReviewAsync(std::move(rows), std::move(source_name), FileName(), std::move(unread_lines));
  co_await std::move(open);
}

QCoro::Task<> BankFileImportViewModel::OpenReviewAsync(std::vector<BankRecord> rows,
                                                       QString source_name, QString file_name,
                                                       QStringList unread_lines) {
  if (!services_.Records) {
    SetErrorMessage(QStringLiteral("Failed to load existing records."));
    co_return;
  }
  QCoro::Task<Result<IRecordRepo::SharedRecords>> load =
      WhileAlive(services_.Records->GetAllAsync(LifetimeToken()));
  const Result<IRecordRepo::SharedRecords> records = co_await std::move(load);
  // Without the journal's records there is nothing to compare the bank rows with, so the review is
  // not opened at all rather than opened with every row looking new.
  if (!records.IsOk() || !records.Value()) {
    SetErrorMessage(QStringLiteral("Failed to load existing records."));
    co_return;
  }

  // The review's input and the raw text are made on the pool: a statement against a large
  // journal is work the UI thread should not wait on.
  const auto bank_rows = std::make_shared<const std::vector<BankRecord>>(std::move(rows));
  const IRecordRepo::SharedRecords journal = records.Value();
  const QString account = default_account_;
  std::function<AccountReviewData()> build = [account, bank_rows, journal]() {
    return AccountReviewData::Build(account, bank_rows, journal, std::nullopt, std::nullopt, 3);
  };
  QCoro::Task<AccountReviewData> building = WhileAlive(RunOnPoolAsync(std::move(build)));
  AccountReviewData data = co_await std::move(building);

  QString raw_text;
  bool have_text = false;
  if (services_.Files) {
    QCoro::Task<Result<QString>> read =
        WhileAlive(services_.Files->ReadAllTextAsync(file_path_.value_or(QString())));
    Result<QString> text = co_await std::move(read);
    if (text.IsOk()) {
      raw_text = std::move(text).Value();
      have_text = true;
    }
  }
  const bool is_ofx = import_file_type_ == BankFileType::Ofx;
  std::function<QString()> shape = [raw_text, have_text, is_ofx, bank_rows]() {
    // If the file's text cannot be read, the tab shows the converted records as JSON in its place.
    // OFX text is indented for reading, and CSV text is shown as it stands.
    if (!have_text) return QString::fromUtf8(BankRecordJsonWriter::Serialize(*bank_rows));
    return is_ofx ? IndentOfxText(raw_text) : raw_text;
  };
  QCoro::Task<QString> shaping = WhileAlive(RunOnPoolAsync(std::move(shape)));
  const QString tab_text = co_await std::move(shaping);

  std::vector<AccountReviewData> accounts;
  accounts.push_back(std::move(data));
  auto* review = new ImportReviewViewModel(std::move(accounts), services_, this);
  review->SetApplyCallback([this]() -> QCoro::Task<> { return ApplyForReviewAsync(); });
  review->SetBackCallback([this] { CloseReview(); });
  // The file's own text is saved as what it is; the rows written as JSON as JSON.
  const QString extension = !have_text ? QString()
                            : is_ofx   ? u'.' + QFileInfo(file_name).suffix().toLower()
                                       : QStringLiteral(".csv");
  // A file named "March.QFX" is saved with ".qfx", and one named "march.txt" with ".csv"; the
  // extension stays empty when the tab holds the JSON.
  review->AddRawDataTab(
      RawDataTab{.Name = source_name, .Content = tab_text, .Extension = extension});
  if (!unread_lines.isEmpty()) {
    review->AddRawDataTab(
        RawDataTab{.Name = QStringLiteral("Unread rows"), .Content = unread_lines.join(u'\n')});
    // The warning counts the rows in the member, which both import methods set before they hand
    // their rows on.
    review->SetWarningMessage(UnreadWarning(dropped_rows_, import_file_type_));
  }
  // The file type is checked as well, because a CSV import does not touch the count and an earlier
  // OFX file may have left one behind.
  if (import_file_type_ == BankFileType::Ofx && skipped_statements_ > 0) {
    const QString note = SkippedStatementsNote(skipped_statements_);
    // Added on a new line below the unread rows' warning, if there is one, so that neither message
    // hides the other.
    review->SetWarningMessage(
        review->WarningMessage().isEmpty() ? note : review->WarningMessage() + u'\n' + note);
  }
  // Remembered for the announcement in ApplyAsync, which runs later, when the user applies the
  // review.
  review_source_ = source_name;
  review_file_name_ = file_name;
  review_.Show(review);
  QCoro::Task<> rules = WhileAlive(review->LoadApplyRulesSettingAsync());
  co_await std::move(rules);
}

// Drops the result, because the review's callback expects a task without a value.
QCoro::Task<> BankFileImportViewModel::ApplyForReviewAsync() {
  QCoro::Task<bool> apply = ApplyAsync();
  co_await std::move(apply);
}

QCoro::Task<bool> BankFileImportViewModel::ApplyAsync() {
  // A QPointer turns null when the object it watches is destroyed. With no review open there is
  // nothing to write.
  const QPointer<ImportReviewViewModel> review = review_.Review();
  if (!review) co_return false;
  QCoro::Task<bool> write = WhileAlive(review->ApplyAsync());
  const bool written = co_await std::move(write);
  // A failed write changed nothing; the review stays open with its error so the user can act.
  if (!written) co_return false;
  // The profile is saved only once the records are written, so settings that led to a failed
  // import are not remembered. It must be built before Reset, which clears the columns it is made
  // from. OFX files have no columns, so nothing is stored for them.
  if (import_file_type_ == BankFileType::Csv && services_.Config) {
    const BankFileImportProfile profile = BuildCurrentProfile();
    QCoro::Task<Result<Unit>> save =
        WhileAlive(services_.Config->SaveBankFileImportProfileAsync(profile, LifetimeToken()));
    co_await std::move(save);
  }
  // The text names the source and file of the review, and the announcement is awaited before the
  // review is closed and the state cleared.
  QCoro::Task<> announce = WhileAlive(HostedImportReview::AnnounceImportAsync(
      this, services_.Bus,
      QStringLiteral("Import from ") + review_source_ + QStringLiteral(": ") + review_file_name_));
  co_await std::move(announce);
  CloseReview();
  Reset();
  co_return true;
}

// Makes ready for another file. The account, delimiter, date format, inverted amounts and split
// setting are kept, so a second file of the same account starts from them.
void BankFileImportViewModel::Reset() {
  const bool had_handler = static_cast<bool>(new_journal_handler_);
  // The new journal handler is good for one run: after a reset, rows go to the review again until
  // a handler is set anew.
  new_journal_handler_ = nullptr;
  if (had_handler) OnPropertyChanged(QStringLiteral("IsNewJournalMode"));
  SetFilePath(std::nullopt);
  SetOfxAccountInfo(std::nullopt);
  SetErrorMessage(std::nullopt);
  SetDroppedRows({});
  if (!available_columns_.isEmpty()) {
    available_columns_.clear();
    OnPropertyChanged(QStringLiteral("AvailableColumns"));
  }
  SetImportFileType(BankFileType::Csv);
  SetSelectedDateColumn(-1);
  SetSelectedDescriptionColumn(-1);
  SetSelectedAmountColumn(-1);
  SetSelectedInflowColumn(-1);
  SetSelectedOutflowColumn(-1);
  SetSelectedCategoryColumn(-1);
  SetSelectedMemoColumn(-1);
  SetSelectedBalanceColumn(-1);
  OnPropertyChanged(QStringLiteral("CanGoNext"));
}

// Only a change of mode is announced; replacing one handler by another goes unannounced. An empty
// function turns the mode off.
void BankFileImportViewModel::SetNewJournalHandler(NewJournalHandlerType handler) {
  const bool was = IsNewJournalMode();
  new_journal_handler_ = std::move(handler);
  if (was != IsNewJournalMode()) OnPropertyChanged(QStringLiteral("IsNewJournalMode"));
}

// ---- computed ----

QString BankFileImportViewModel::OfxAccountId() const {
  return ofx_account_info_ ? ofx_account_info_->AccountId.value_or(QString()) : QString();
}

QString BankFileImportViewModel::OfxAccountIdShown() const {
  const QString id = OfxAccountId().trimmed();
  // Up to four characters are shown whole. A longer id shows four dots and its last four
  // characters, whatever its length: "123456789" becomes "••••6789".
  if (id.size() <= 4) return id;
  return QStringLiteral("\u2022\u2022\u2022\u2022") + id.right(4);
}

bool BankFileImportViewModel::IsMappingValid() const {
  // A date and a description are needed in either mode. With split amounts one of inflow and
  // outflow is enough, so a file that lists only payments can still be imported.
  if (selected_date_column_ < 0 || selected_description_column_ < 0) return false;
  if (use_split_amounts_) return selected_inflow_column_ >= 0 || selected_outflow_column_ >= 0;
  return selected_amount_column_ >= 0;
}

bool BankFileImportViewModel::CanGoNext() const {
  // An OFX file has no columns to map, so for it an account is all that is asked.
  return HasAccount() && (import_file_type_ == BankFileType::Ofx || IsMappingValid());
}

QStringList BankFileImportViewModel::AvailableAccountNames() const {
  QStringList names;
  for (const Account& account : account_cache_) {
    const AccountType type = account.Type();
    if (type == AccountType::Asset() || type == AccountType::Liability()) {
      names.append(account.Path.ToString());
    }
  }
  // Sorted by the rules of the user's language rather than by character code, so that accented and
  // lower-case names stand where a reader expects them.
  QCollator collator{QLocale()};
  std::sort(names.begin(), names.end(),
            [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  return names;
}

// The order of the delimiter box: 0 comma, 1 semicolon, 2 tab. SetSelectedDelimiterIndex maps the
// same numbers back, so the two must be changed together.
int BankFileImportViewModel::SelectedDelimiterIndex() const {
  if (delimiter_ == u'\t') return 2;
  if (delimiter_ == u';') return 1;
  return 0;
}

void BankFileImportViewModel::SetSelectedDelimiterIndex(int index) {
  const QChar delimiter = index == 1 ? QChar(u';') : index == 2 ? QChar(u'\t') : QChar(u',');
  // Choosing the same delimiter again must not read the headers anew, as that would throw away the
  // columns the user picked by hand.
  if (delimiter == delimiter_) return;
  SetDelimiter(delimiter);
  // The header splits into other columns now.
  if (import_file_type_ == BankFileType::Csv && file_path_ && !file_path_->isEmpty()) {
    // Started without waiting, since a property setter cannot co_await. SetDelimiter itself reads
    // nothing, which lets the profile and detection steps set a delimiter and load the headers at
    // their own time.
    StartAsync(LoadFileHeadersAsync());
  }
}

QString BankFileImportViewModel::FileName() const {
  return QFileInfo(file_path_.value_or(QString())).fileName();
}

// ---- setters ----

void BankFileImportViewModel::SetColumn(int& field, int index, const QString& name,
                                        bool announces_can_go_next) {
  // True for the columns that IsMappingValid looks at: date, description, amount, inflow and
  // outflow. Category, memo and balance are optional and cannot change whether the user may go on.
  if (announces_can_go_next) {
    SetProperty(field, index, name, {QStringLiteral("CanGoNext")});
  } else {
    SetProperty(field, index, name);
  }
}

void BankFileImportViewModel::SetSelectedDateColumn(int index) {
  SetColumn(selected_date_column_, index, QStringLiteral("SelectedDateColumn"), true);
}
void BankFileImportViewModel::SetSelectedDescriptionColumn(int index) {
  SetColumn(selected_description_column_, index, QStringLiteral("SelectedDescriptionColumn"), true);
}
void BankFileImportViewModel::SetSelectedAmountColumn(int index) {
  SetColumn(selected_amount_column_, index, QStringLiteral("SelectedAmountColumn"), true);
}
void BankFileImportViewModel::SetSelectedInflowColumn(int index) {
  SetColumn(selected_inflow_column_, index, QStringLiteral("SelectedInflowColumn"), true);
}
void BankFileImportViewModel::SetSelectedOutflowColumn(int index) {
  SetColumn(selected_outflow_column_, index, QStringLiteral("SelectedOutflowColumn"), true);
}
void BankFileImportViewModel::SetSelectedCategoryColumn(int index) {
  SetColumn(selected_category_column_, index, QStringLiteral("SelectedCategoryColumn"), false);
}
void BankFileImportViewModel::SetSelectedMemoColumn(int index) {
  SetColumn(selected_memo_column_, index, QStringLiteral("SelectedMemoColumn"), false);
}
void BankFileImportViewModel::SetSelectedBalanceColumn(int index) {
  SetColumn(selected_balance_column_, index, QStringLiteral("SelectedBalanceColumn"), false);
}
void BankFileImportViewModel::SetUseSplitAmounts(bool split) {
  // The mode decides which amount columns IsMappingValid asks for, so switching it can allow or
  // forbid going next without any column changing.
  SetProperty(use_split_amounts_, split, QStringLiteral("UseSplitAmounts"),
              {QStringLiteral("CanGoNext")});
}
void BankFileImportViewModel::SetInvertAmounts(bool invert) {
  SetProperty(invert_amounts_, invert, QStringLiteral("InvertAmounts"));
}
void BankFileImportViewModel::SetDefaultAccount(const QString& account) {
  SetProperty(default_account_, account, QStringLiteral("DefaultAccount"),
              {QStringLiteral("HasAccount"), QStringLiteral("CanGoNext")});
}
void BankFileImportViewModel::SetDateFormat(const QString& format) {
  SetProperty(date_format_, format, QStringLiteral("DateFormat"));
}
void BankFileImportViewModel::SetDelimiter(QChar delimiter) {
  SetProperty(delimiter_, delimiter, QStringLiteral("Delimiter"),
              {QStringLiteral("SelectedDelimiterIndex")});
}
void BankFileImportViewModel::SetFilePath(std::optional<QString> path) {
  SetProperty(file_path_, std::move(path), QStringLiteral("FilePath"));
}
void BankFileImportViewModel::SetImportFileType(BankFileType type) {
  SetProperty(import_file_type_, type, QStringLiteral("ImportFileType"),
              {QStringLiteral("CanGoNext")});
}
void BankFileImportViewModel::SetIsLoading(bool loading) {
  SetProperty(is_loading_, loading, QStringLiteral("IsLoading"));
}
void BankFileImportViewModel::SetErrorMessage(std::optional<QString> message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}
void BankFileImportViewModel::SetOfxAccountInfo(std::optional<quintavel::OfxAccountInfo> info) {
  // Announced under the name of the id, as that text is computed from this member.
  SetProperty(ofx_account_info_, std::move(info), QStringLiteral("OfxAccountId"));
}
void BankFileImportViewModel::SetTotalRowCount(int count) {
  SetProperty(total_row_count_, count, QStringLiteral("TotalRowCount"));
}
void BankFileImportViewModel::SetDroppedRows(std::vector<UnreadBankRow> rows) {
  SetProperty(dropped_rows_, std::move(rows), QStringLiteral("DroppedRowCount"));
}

// ---- texts ----

QString BankFileImportViewModel::IndentOfxText(const QString& text) {
  return BankFileRecords::IndentOfxText(text);
}

std::vector<BankFileImportViewModel::CsvRecordLine> BankFileImportViewModel::CsvRecordLines(
    const QString& text) {
  return BankFileRecords::CsvRecordLines(text);
}

}  // namespace quintavel
