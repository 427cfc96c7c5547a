/*
 * Drives the SimpleFIN page from setup token to imported records. A load reads the stored access
 * URL; if there is one, it shows the saved links and then replaces them with freshly fetched
 * accounts, otherwise the page asks for a token. A sync saves the links, fetches transactions for
 * the enabled rows and hands them to the new-journal handler or to a hosted review. The long
 * operations share one loading flag and one pair of messages, so a nested call can reset what its
 * caller has set.
 */
#include "Ui/ViewModels/Import/SimpleFinViewModel.h"

#include <QScopeGuard>
#include <QTimeZone>
#include <algorithm>
#include <utility>

#include "Application/Contracts/IAccountRepo.h"
#include "Application/Contracts/ICredentialStore.h"
#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/IJournalConfigService.h"
#include "Application/Contracts/IRecordRepo.h"
#include "Application/Services/BankRecordJsonWriter.h"
#include "Domain/ImportReview/AccountReviewData.h"
#include "Domain/ImportReview/ImportReconciler.h"

namespace quintavel {

namespace {

// Gives the order of account types in the offered list; a type not named here sorts last.
int TypeRank(const AccountType& type) {
  if (type == AccountType::Asset()) return 0;
  if (type == AccountType::Liability()) return 1;
  if (type == AccountType::Tracking()) return 2;
  return 3;
}

QString AccountCount(int count) { return QString::number(count) + QStringLiteral(" account(s)."); }

}  // namespace

SimpleFinViewModel::SimpleFinViewModel(std::shared_ptr<ISimpleFinService> simplefin,
                                       std::shared_ptr<ICredentialStore> secrets,
                                       ImportReviewServices services, QObject* parent)
    : ImportDateFilterViewModel(parent),
      simplefin_(std::move(simplefin)),
      secrets_(std::move(secrets)),
      services_(std::move(services)) {}

SimpleFinViewModel::~SimpleFinViewModel() = default;

// ---- commands ----

AsyncCommand* SimpleFinViewModel::ClaimTokenCommand() {
  // The commands only forward to their methods. The checks for a missing URL, an empty selection
  // or an unarmed disconnect sit in those methods, so a direct call behaves the same.
  return EnsureAsyncCommand(claim_token_command_, [this] { return ClaimTokenAsync(); });
}
AsyncCommand* SimpleFinViewModel::RefreshAccountsCommand() {
  return EnsureAsyncCommand(refresh_accounts_command_, [this] { return RefreshAccountsAsync(); });
}
AsyncCommand* SimpleFinViewModel::SyncSelectedCommand() {
  return EnsureAsyncCommand(sync_selected_command_, [this] { return SyncSelectedAsync(); });
}
Command* SimpleFinViewModel::SelectAllAccountsCommand() {
  return EnsureCommand(select_all_accounts_command_, [this] { SelectAllAccounts(); });
}
Command* SimpleFinViewModel::UnselectAllAccountsCommand() {
  return EnsureCommand(unselect_all_accounts_command_, [this] { UnselectAllAccounts(); });
}
AsyncCommand* SimpleFinViewModel::SaveMappingsCommand() {
  return EnsureAsyncCommand(save_mappings_command_, [this] { return SaveMappingsAsync(); });
}
AsyncCommand* SimpleFinViewModel::DisconnectCommand() {
  return EnsureAsyncCommand(disconnect_command_, [this] { return DisconnectAsync(); });
}

// ---- loading ----

QCoro::Task<> SimpleFinViewModel::LoadForNewJournalAsync(NewJournalHandler handler) {
  // The handler is stored before the load starts, because LoadCoreAsync branches on
  // IsNewJournalMode() straight away and SyncSelectedAsync later calls what is stored here.
  new_journal_handler_ = std::move(handler);
  QCoro::Task<> load = LoadCoreAsync();
  co_await std::move(load);
}

QCoro::Task<> SimpleFinViewModel::LoadForImportAsync() {
  // Drops the handler of an earlier new-journal visit, so that a sync is not handed to it.
  new_journal_handler_ = nullptr;
  QCoro::Task<> load = LoadCoreAsync();
  co_await std::move(load);
}

QCoro::Task<> SimpleFinViewModel::LoadCoreAsync() {
  SetIsLoading(true);
  SetErrorMessage(std::nullopt);
  SetSuccessMessage(std::nullopt);
  try {
    // A new journal has no accounts to offer, so the read is skipped. When it does run, it must
    // come before the rows are built, since they take their set of existing names from its result.
    if (!IsNewJournalMode() && services_.Accounts) {
      try {
        QCoro::Task<std::shared_ptr<const std::vector<Account>>> read =
            WhileAlive(services_.Accounts->GetAllAsync(LifetimeToken()));
        const std::shared_ptr<const std::vector<Account>> all = co_await std::move(read);
        if (all) {
          journal_accounts_ = *all;
          UpdateAvailableAccountNames();
        }
      } catch (const OperationCancelled&) {
        // Cancellation must not be swallowed by the handler below; rethrown, it reaches the outer
        // one and the rest of the load is skipped.
        throw;
      } catch (...) {
        // Without the journal's accounts nothing is offered; the page still works.
      }
    }
    QCoro::Task<std::optional<QString>> read_secret = WhileAlive(
        secrets_->GetSecretAsync(ISimpleFinService::kAccessUrlSecretKey, LifetimeToken()));
    access_url_ = co_await std::move(read_secret);
    if (!HasAccessUrl()) {
      SetIsSetupMode(true);
    } else {
      SetIsSetupMode(false);
      // The saved links are shown first, so the list is filled while the bridge is being asked,
      // and it stays if that fetch fails, because RefreshAccountsAsync replaces the rows only on
      // success.
      QCoro::Task<> mappings = LoadAccountMappingsAsync();
      co_await std::move(mappings);
      QCoro::Task<> refresh = RefreshAccountsAsync();
      co_await std::move(refresh);
      // RefreshAccountsAsync has just lowered the shared loading flag, but this load is still
      // running.
      SetIsLoading(true);
      if (!IsNewJournalMode() && !date_defaults_applied_) {
        // Set before the await, so the journal's dates are applied at most once for this object
        // and a later load leaves the user's filter alone.
        date_defaults_applied_ = true;
        QCoro::Task<> window = ResetDateFilterFromJournalAsync(services_.Records);
        co_await std::move(window);
      }
    }
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Failed to load: ")));
  }
  SetIsLoading(false);
}

void SimpleFinViewModel::UpdateAvailableAccountNames() {
  // Works on a copy: journal_accounts_ keeps the accounts that are filtered out here.
  std::vector<Account> accounts = journal_accounts_;
  std::erase_if(accounts, [](const Account& account) { return !account.Type().IsTransferable(); });
  std::stable_sort(accounts.begin(), accounts.end(), [](const Account& a, const Account& b) {
    // A negative difference puts a first: asset 0 minus liability 1 is -1, so assets come before
    // liabilities. Only equal ranks go on to compare the paths.
    const int by_type = TypeRank(a.Type()) - TypeRank(b.Type());
    if (by_type != 0) return by_type < 0;
    return a.Path.ToString() < b.Path.ToString();
  });
  QStringList names;
  for (const Account& account : accounts) names.append(account.Path.ToString());
  // An unchanged list raises no signals, so a repeated load does not make bound views rebuild
  // their choices.
  if (names == available_account_names_) return;
  OnPropertyChanging(QStringLiteral("AvailableAccountNames"));
  available_account_names_ = std::move(names);
  OnPropertyChanged(QStringLiteral("AvailableAccountNames"));
}

std::shared_ptr<const SimpleFinAccountViewModel::ExistingNames>
SimpleFinViewModel::FoldedExistingNames() const {
  // The names are folded here and Contains folds its argument, so "assets:cash" finds
  // "Assets:Cash"; Folded must be true for the two sides to agree. The result is a snapshot: rows
  // that hold it do not see later changes to available_account_names_.
  auto names = std::make_shared<SimpleFinAccountViewModel::ExistingNames>();
  names->Folded = true;
  for (const QString& name : available_account_names_) names->Names.insert(name.toCaseFolded());
  return names;
}

QCoro::Task<std::vector<AccountMap::SimpleFin>> SimpleFinViewModel::StoredMapsAsync() {
  // Without a config service there are no links, which callers treat just like an empty store.
  if (!services_.Config) co_return std::vector<AccountMap::SimpleFin>();
  QCoro::Task<std::vector<AccountMap::SimpleFin>> load =
      WhileAlive(services_.Config->LoadAccountMapsAsync<AccountMap::SimpleFin>(LifetimeToken()));
  std::vector<AccountMap::SimpleFin> maps = co_await std::move(load);
  co_return maps;
}

QCoro::Task<> SimpleFinViewModel::LoadAccountMappingsAsync() {
  QCoro::Task<std::vector<AccountMap::SimpleFin>> load = StoredMapsAsync();
  const std::vector<AccountMap::SimpleFin> maps = co_await std::move(load);
  // With nothing stored, the rows already on the page are left as they are.
  if (maps.empty()) co_return;
  const auto existing = FoldedExistingNames();
  std::vector<SimpleFinAccountViewModel*> rows;
  for (const AccountMap::SimpleFin& map : maps) {
    // These rows carry only what was stored. Balance and currency keep their defaults until
    // RefreshAccountsAsync builds the rows again from the bridge's answer.
    auto* row = new SimpleFinAccountViewModel();
    row->SetSimpleFinAccountId(map.SourceAccountKey);
    row->SetDisplayName(map.DisplayName);
    row->SetQuintavelAccount(map.QuintavelAccount);
    row->SetIsEnabled(map.IsEnabled);
    row->SetExistingAccountNames(existing);
    rows.push_back(row);
  }
  ShowRows(std::move(rows));
}

void SimpleFinViewModel::ShowRows(std::vector<SimpleFinAccountViewModel*> rows) {
  for (SimpleFinAccountViewModel* row : rows) {
    // Rows must be filled before they come here: since the connection is made afterwards, setting
    // their first account does not count as an unsaved edit, while any later change does.
    connect(row, &ViewModelBase::PropertyChanged, this, [this](const QString& name) {
      if (name == QStringLiteral("IsEnabled")) {
        OnPropertyChanged(QStringLiteral("HasEnabledAccounts"));
      } else if (name == QStringLiteral("QuintavelAccount")) {
        SetHasUnsavedMappings(true);
      }
    });
  }
  accounts_.Reset(std::move(rows));
  // Reset swaps the rows without any of them changing its own IsEnabled, so the derived property
  // has to be announced here.
  OnPropertyChanged(QStringLiteral("HasEnabledAccounts"));
}

// ---- connecting ----

QCoro::Task<> SimpleFinViewModel::ClaimTokenAsync() {
  if (setup_token_.trimmed().isEmpty()) {
    SetErrorMessage(QStringLiteral("Please enter a setup token."));
    co_return;
  }
  SetIsLoading(true);
  SetErrorMessage(std::nullopt);
  try {
    QCoro::Task<Result<QString>> claim =
        WhileAlive(simplefin_->ClaimAccessUrlAsync(setup_token_, LifetimeToken()));
    Result<QString> claimed = co_await std::move(claim);
    if (!claimed.IsOk()) {
      // On a refusal the token and setup mode stay as they are, so the user can correct the entry
      // and try again.
      SetErrorMessage(claimed.Error().Message);
    } else {
      access_url_ = std::move(claimed).Value();
      // The setup token is spent: a store that refuses leaves the URL in memory for this visit,
      // and the page says that it was not saved.
      QCoro::Task<bool> store = WhileAlive(secrets_->SetSecretAsync(
          ISimpleFinService::kAccessUrlSecretKey, *access_url_, LifetimeToken()));
      const bool stored = co_await std::move(store);
      SetSetupToken(QString());
      SetIsSetupMode(false);
      // The refresh catches its own failures and reports them as an error message, so a failed
      // fetch does not undo the connection just made.
      QCoro::Task<> refresh = RefreshAccountsAsync();
      co_await std::move(refresh);
      if (!stored) {
        // Has to come after the refresh, which begins by clearing the error message; set earlier,
        // this warning would be lost.
        SetErrorMessage(
            QStringLiteral("The SimpleFIN access could not be saved in the keychain. It works "
                           "until this page is closed; connect again with a new setup token "
                           "afterwards."));
      }
    }
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Failed to connect: ")));
  }
  SetIsLoading(false);
}

QString SimpleFinViewModel::SanitizeName(const QString& name) {
  QString clean = name;
  // Colons separate the levels of an account path, so one inside a name would add a level. For
  // example, "Card: Gold (US)" becomes "Card- Gold US", and "()" is left empty and becomes
  // "Unknown".
  clean.remove(QLatin1Char('('));
  clean.remove(QLatin1Char(')'));
  clean.replace(QLatin1Char(':'), QLatin1Char('-'));
  clean = clean.trimmed();
  return clean.isEmpty() ? QStringLiteral("Unknown") : clean;
}

QString SimpleFinViewModel::SuggestAccount(const SimpleFinAccount& account) {
  // The sign of the balance picks the top level, and zero counts as an asset. A balance of -50 at
  // "My Bank" for "Visa" gives "Liabilities:My Bank:Visa".
  const QString top =
      account.Balance < Decimal(0) ? QStringLiteral("Liabilities") : QStringLiteral("Assets");
  return top + QLatin1Char(':') + SanitizeName(account.OrgName) + QLatin1Char(':') +
         SanitizeName(account.Name);
}

QCoro::Task<> SimpleFinViewModel::RefreshAccountsAsync() {
  if (!HasAccessUrl()) co_return;
  SetIsLoading(true);
  SetErrorMessage(std::nullopt);
  try {
    QCoro::Task<Result<std::vector<SimpleFinAccount>>> fetch =
        WhileAlive(simplefin_->FetchAccountsAsync(*access_url_, LifetimeToken()));
    const Result<std::vector<SimpleFinAccount>> fetched = co_await std::move(fetch);
    if (!fetched.IsOk()) {
      SetErrorMessage(fetched.Error().Message);
    } else {
      // The links are read again on every refresh, so the new rows follow what is stored and not
      // what the old rows held.
      QCoro::Task<std::vector<AccountMap::SimpleFin>> load = StoredMapsAsync();
      const std::vector<AccountMap::SimpleFin> maps = co_await std::move(load);
      const auto existing = FoldedExistingNames();
      const QString symbol =
          services_.Formatter ? services_.Formatter->Config().Symbol : QStringLiteral("$");
      std::vector<SimpleFinAccountViewModel*> rows;
      for (const SimpleFinAccount& account : fetched.Value()) {
        // Accounts are matched by the bridge's id, not by name, so a renamed account keeps its
        // link. If an id is stored twice, the first entry wins.
        const auto map = std::find_if(
            maps.begin(), maps.end(),
            [&](const AccountMap::SimpleFin& m) { return m.SourceAccountKey == account.Id; });
        const bool has_map = map != maps.end();
        QString target;
        // A stored entry with no account still supplies its enabled state below; only the account
        // falls back to the suggestion.
        if (has_map && map->QuintavelAccount && !map->QuintavelAccount->isEmpty()) {
          target = *map->QuintavelAccount;
        } else {
          target = SuggestAccount(account);
        }
        auto* row = new SimpleFinAccountViewModel();
        row->SetSimpleFinAccountId(account.Id);
        row->SetDisplayName(account.Name + QStringLiteral(" (") + account.OrgName +
                            QLatin1Char(')'));
        row->SetBalance(account.Balance);
        // A missing currency is set as empty on purpose: HasCurrencyMismatch then reports false,
        // whereas the row's default of USD would be compared with the journal's symbol.
        row->SetCurrency(account.Currency.value_or(QString()));
        row->SetConfiguredCurrencySymbol(symbol);
        row->SetQuintavelAccount(target);
        // An account seen for the first time takes part in the import until the user turns it off.
        row->SetIsEnabled(has_map ? map->IsEnabled : true);
        row->SetExistingAccountNames(existing);
        rows.push_back(row);
      }
      ShowRows(std::move(rows));
      // The fresh rows hold no user edits, so the flag goes down together with the old rows. After
      // a failed fetch both the rows and the flag stay.
      SetHasUnsavedMappings(false);
    }
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Failed to fetch accounts: ")));
  }
  SetIsLoading(false);
}

// ---- the account list ----

bool SimpleFinViewModel::HasEnabledAccounts() const {
  const std::vector<SimpleFinAccountViewModel*> rows = accounts_.Typed();
  // False for an empty list as well, so a page without rows has nothing to sync.
  return std::any_of(rows.begin(), rows.end(),
                     [](const SimpleFinAccountViewModel* row) { return row->IsEnabled(); });
}

void SimpleFinViewModel::SelectAllAccounts() {
  for (SimpleFinAccountViewModel* row : accounts_.Typed()) row->SetIsEnabled(true);
  OnPropertyChanged(QStringLiteral("HasEnabledAccounts"));
}

void SimpleFinViewModel::UnselectAllAccounts() {
  for (SimpleFinAccountViewModel* row : accounts_.Typed()) row->SetIsEnabled(false);
  OnPropertyChanged(QStringLiteral("HasEnabledAccounts"));
}

QCoro::Task<Result<Unit>> SimpleFinViewModel::SaveMappingsInternalAsync() {
  if (!services_.Config) {
    // A missing config service is returned as an error, not thrown. SaveMappingsAsync shows it,
    // while SyncSelectedAsync does not look at the result and carries on.
    co_return Error{ErrorCode::NotFound, QStringLiteral("No journal is open")};
  }
  std::vector<AccountMap::SimpleFin> maps;
  // Disabled rows are saved too, so their account and their enabled state are found again at the
  // next refresh.
  for (const SimpleFinAccountViewModel* row : accounts_.Typed()) {
    maps.push_back(AccountMap::SimpleFin{.SourceAccountKey = row->SimpleFinAccountId(),
                                         .DisplayName = row->DisplayName(),
                                         .QuintavelAccount = row->QuintavelAccount(),
                                         .IsEnabled = row->IsEnabled()});
  }
  QCoro::Task<Result<Unit>> save =
      WhileAlive(services_.Config->SaveAccountMapsAsync<AccountMap::SimpleFin>(std::move(maps),
                                                                               LifetimeToken()));
  const Result<Unit> saved = co_await std::move(save);
  co_return saved;
}

QCoro::Task<> SimpleFinViewModel::SaveMappingsAsync() {
  SetErrorMessage(std::nullopt);
  try {
    QCoro::Task<Result<Unit>> save = SaveMappingsInternalAsync();
    const Result<Unit> saved = co_await std::move(save);
    if (saved.IsOk()) {
      // Lowered only once the save has succeeded; after a failure the edits still count as
      // unsaved.
      SetHasUnsavedMappings(false);
      SetSuccessMessage(QStringLiteral("Account mappings saved."));
    } else {
      SetErrorMessage(QStringLiteral("Failed to save mappings: ") + saved.Error().Message);
    }
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Failed to save mappings: ")));
  }
}

// ---- importing ----

BankRecord SimpleFinViewModel::ToBankRecord(const SimpleFinTransaction& transaction,
                                            const QString& source_currency) {
  BankRecord row;
  // All transactions of one bridge account share this id: account "A1" gives "sfin:A1".
  row.BankId = QStringLiteral("sfin:") + transaction.AccountId;
  row.Date = transaction.Date;
  // The memo holds the description in either case, so without a payee both fields show the same
  // text.
  row.Payee = transaction.Payee.value_or(transaction.Description);
  row.Memo = transaction.Description;
  // The record keeps amounts unsigned in two fields: -12.50 becomes an outflow of 12.50, and 12.50
  // an inflow of 12.50. Zero goes to the inflow.
  if (transaction.Amount < Decimal(0)) {
    row.Outflow = -transaction.Amount;
  } else {
    row.Inflow = transaction.Amount;
  }
  row.IsPending = transaction.IsPending;
  row.Order = 0;
  row.SourceCurrency = source_currency;
  return row;
}

QCoro::Task<> SimpleFinViewModel::SyncSelectedAsync() {
  if (!HasAccessUrl()) co_return;
  std::vector<SelectedRow> selected;
  for (const SimpleFinAccountViewModel* row : accounts_.Typed()) {
    if (!row->IsEnabled()) continue;
    // The rows are copied into plain values before the first await, because a refresh could
    // replace them while this sync is suspended. The source currency is filled in only on a
    // mismatch; otherwise it stays empty.
    selected.push_back(
        SelectedRow{.Id = row->SimpleFinAccountId(),
                    .DisplayName = row->DisplayName(),
                    .Account = row->QuintavelAccount(),
                    .SourceCurrency = row->HasCurrencyMismatch() ? row->Currency() : QString()});
  }
  if (selected.empty()) {
    SetErrorMessage(QStringLiteral("Please enable at least one account to sync."));
    co_return;
  }
  SetIsLoading(true);
  SetErrorMessage(std::nullopt);
  SetSuccessMessage(std::nullopt);
  try {
    // The links are kept whatever becomes of the fetch; a new journal has no folder to keep
    // them in yet, and that failure is passed over.
    try {
      QCoro::Task<Result<Unit>> save = SaveMappingsInternalAsync();
      co_await std::move(save);
    } catch (const OperationCancelled&) {
      throw;
    } catch (...) {
      // Passed over (see above): the fetch goes ahead.
    }
    // Both bounds are read once, before the fetch, so a filter edited meanwhile does not affect
    // this run. The widened pair limits what is fetched, while lower and upper go on unwidened to
    // the review.
    const std::optional<QDate> lower = ActiveIgnoreBefore();
    const std::optional<QDate> upper = ActiveIgnoreAfter();
    const std::optional<QDate> fetch_from = ImportReconciler::WidenStart(lower, kFetchMarginDays);
    const std::optional<QDate> fetch_to = ImportReconciler::WidenEnd(upper, kFetchMarginDays);
    std::optional<QDateTime> start;
    // The service takes a point in time, so the first day starts at midnight UTC. Without a lower
    // bound, start stays empty.
    if (fetch_from) start = QDateTime(*fetch_from, QTime(0, 0), Qt::UTC);
    std::vector<QString> ids;
    for (const SelectedRow& row : selected) ids.push_back(row.Id);
    QCoro::Task<Result<std::vector<SimpleFinTransaction>>> fetch = WhileAlive(
        simplefin_->FetchTransactionsAsync(*access_url_, std::move(ids), start, LifetimeToken()));
    Result<std::vector<SimpleFinTransaction>> fetched = co_await std::move(fetch);
    if (!fetched.IsOk()) {
      SetErrorMessage(fetched.Error().Message);
    } else {
      std::vector<SimpleFinTransaction> transactions = std::move(fetched).Value();
      // A transaction the bridge could not describe fully cannot be imported.
      std::erase_if(transactions, [](const SimpleFinTransaction& t) { return !t.IsValid(); });
      // The fetch takes only a start, so the upper limit is applied here. A transaction dated
      // exactly on fetch_to is kept.
      if (fetch_to) {
        std::erase_if(transactions,
                      [&](const SimpleFinTransaction& t) { return t.Date > *fetch_to; });
      }
      if (transactions.empty()) {
        SetSuccessMessage(QStringLiteral("No transactions found."));
      } else {
        // Both vectors are moved into the coroutine, which owns them across its own awaits.
        QCoro::Task<> import =
            ImportAfterFetchAsync(std::move(selected), std::move(transactions), lower, upper);
        co_await std::move(import);
      }
    }
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Sync failed: ")));
  }
  SetIsLoading(false);
}

QCoro::Task<> SimpleFinViewModel::ImportAfterFetchAsync(
    std::vector<SelectedRow> selected, std::vector<SimpleFinTransaction> transactions,
    std::optional<QDate> lower, std::optional<QDate> upper) {
  // Counts every enabled account, including those dropped below for having no transactions, so
  // three enabled accounts with one delivering are still reported as 3.
  const int selected_count = static_cast<int>(selected.size());
  struct Rows {
    // Points into selected, which lives in this coroutine's frame; that vector must not be changed
    // or moved while with_rows is in use.
    const SelectedRow* Row;
    std::vector<SimpleFinTransaction> Transactions;
  };
  std::vector<Rows> with_rows;
  for (const SelectedRow& row : selected) {
    std::vector<SimpleFinTransaction> own;
    for (const SimpleFinTransaction& t : transactions) {
      if (t.AccountId == row.Id) own.push_back(t);
    }
    // Accounts keep the order of the page, and one without transactions gets neither a pair nor a
    // review tab.
    if (!own.empty()) with_rows.push_back(Rows{&row, std::move(own)});
  }

  if (IsNewJournalMode()) {
    AccountRows pairs;
    for (const Rows& rows : with_rows) {
      std::vector<BankRecord> bank;
      for (const SimpleFinTransaction& t : rows.Transactions) {
        bank.push_back(ToBankRecord(t, rows.Row->SourceCurrency));
      }
      pairs.emplace_back(rows.Row->Account.value_or(QString::fromLatin1(kUnknownAccount)),
                         std::move(bank));
    }
    // Reached when transactions arrived but none carries the id of a selected account.
    if (pairs.empty()) {
      SetSuccessMessage(QStringLiteral("No transactions to import."));
      co_return;
    }
    // A local copy keeps the callable alive until its task ends, even if another load replaces the
    // member meanwhile.
    const NewJournalHandler handler = new_journal_handler_;
    QCoro::Task<> create = WhileAlive(handler(std::move(pairs)));
    co_await std::move(create);
    co_return;
  }

  if (!services_.Records) {
    SetErrorMessage(QStringLiteral("Failed to load existing records."));
    co_return;
  }
  QCoro::Task<Result<IRecordRepo::SharedRecords>> load =
      WhileAlive(services_.Records->GetAllAsync(LifetimeToken()));
  const Result<IRecordRepo::SharedRecords> journal = co_await std::move(load);
  // A successful result may still hold a null pointer, and the review data below is built from the
  // records, so both cases stop here.
  if (!journal.IsOk() || !journal.Value()) {
    SetErrorMessage(QStringLiteral("Failed to load existing records."));
    co_return;
  }
  std::vector<AccountReviewData> data;
  std::vector<RawDataTab> tabs;
  for (const Rows& rows : with_rows) {
    QString account = rows.Row->Account.value_or(QString());
    // Covers a blank account as well as a missing one: "  " trims to nothing and falls back to
    // kUnknownAccount.
    if (account.trimmed().isEmpty()) account = QString::fromLatin1(kUnknownAccount);
    std::vector<BankRecord> bank;
    std::vector<BankRecord> raw;
    for (const SimpleFinTransaction& t : rows.Transactions) {
      // The same transaction is converted twice: the review's copy carries the source currency,
      // while the one serialized for the raw data tab leaves it empty.
      bank.push_back(ToBankRecord(t, rows.Row->SourceCurrency));
      raw.push_back(ToBankRecord(t, QString()));
    }
    auto shared = std::make_shared<const std::vector<BankRecord>>(std::move(bank));
    data.push_back(
        AccountReviewData::Build(account, std::move(shared), journal.Value(), lower, upper, 3));
    tabs.push_back(RawDataTab{.Name = rows.Row->DisplayName,
                              .Content = QString::fromUtf8(BankRecordJsonWriter::Serialize(raw))});
  }
  if (data.empty()) {
    SetSuccessMessage(QStringLiteral("No new transactions to review from ") +
                      AccountCount(selected_count));
    co_return;
  }
  auto* review = new ImportReviewViewModel(std::move(data), services_, this);
  review->SetBackCallback([this] { CloseReview(); });
  // This lambda is not a coroutine; it passes the count as an argument to ApplyReviewAsync, whose
  // frame then holds it, so the captures are not needed after the call.
  review->SetApplyCallback(
      [this, selected_count]() -> QCoro::Task<> { return ApplyReviewAsync(selected_count); });
  for (RawDataTab& tab : tabs) review->AddRawDataTab(std::move(tab));
  // A review left from an earlier sync is closed before the new one takes its place. The new one
  // is fully set up by now, with its callbacks and tabs, and only its rules setting is read after
  // it is shown.
  CloseReview();
  review_.Show(review);
  QCoro::Task<> rules = WhileAlive(review->LoadApplyRulesSettingAsync());
  co_await std::move(rules);
}

QCoro::Task<> SimpleFinViewModel::ApplyReviewAsync(int selected_count) {
  QCoro::Task<bool> apply = WhileAlive(HostedImportReview::ApplyAndAnnounceAsync(
      this, review_.Review(), services_.Bus, QString::fromLatin1(kCommitMessage)));
  // Nothing was written: the review stays open with its error and the user's choices.
  const bool applied = co_await std::move(apply);
  if (!applied) co_return;
  SetSuccessMessage(QStringLiteral("Reviewed and imported records from ") +
                    AccountCount(selected_count));
  // Closed last, because the apply operation works on this review until its task has finished.
  CloseReview();
}

// ---- disconnecting ----

QCoro::Task<> SimpleFinViewModel::DisconnectAsync() {
  // Disconnecting takes two calls: the first only arms it, the second does the work. Disarming
  // before the work means that a failed attempt needs both calls again.
  if (!is_disconnect_armed_) {
    SetIsDisconnectArmed(true);
    co_return;
  }
  SetIsDisconnectArmed(false);
  SetIsLoading(true);
  SetErrorMessage(std::nullopt);
  SetSuccessMessage(std::nullopt);
  try {
    QCoro::Task<bool> clear = WhileAlive(secrets_->SetSecretAsync(
        ISimpleFinService::kAccessUrlSecretKey, QString(), LifetimeToken()));
    co_await std::move(clear);
    // Forgotten only after the store call has returned. If that call throws, the URL and the rows
    // stay and the page does not enter setup mode.
    access_url_.reset();
    if (services_.Config) {
      // Saving an empty list is how the stored links are dropped.
      std::vector<AccountMap::SimpleFin> none;
      QCoro::Task<Result<Unit>> drop =
          WhileAlive(services_.Config->SaveAccountMapsAsync<AccountMap::SimpleFin>(
              std::move(none), LifetimeToken()));
      co_await std::move(drop);
    }
    accounts_.Clear();
    // Clearing the list changes no row's IsEnabled, so the handlers from ShowRows stay silent and
    // the property is announced here.
    OnPropertyChanged(QStringLiteral("HasEnabledAccounts"));
    SetIsSetupMode(true);
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Failed to disconnect: ")));
  }
  SetIsLoading(false);
}

// ---- properties ----

void SimpleFinViewModel::SetSetupToken(const QString& token) {
  SetProperty(setup_token_, token, QStringLiteral("SetupToken"));
}
void SimpleFinViewModel::SetIsDisconnectArmed(bool armed) {
  SetProperty(is_disconnect_armed_, armed, QStringLiteral("IsDisconnectArmed"));
}
void SimpleFinViewModel::SetIsSetupMode(bool setup) {
  SetProperty(is_setup_mode_, setup, QStringLiteral("IsSetupMode"));
}
void SimpleFinViewModel::SetIsLoading(bool loading) {
  SetProperty(is_loading_, loading, QStringLiteral("IsLoading"));
}
void SimpleFinViewModel::SetErrorMessage(std::optional<QString> message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}
void SimpleFinViewModel::SetSuccessMessage(std::optional<QString> message) {
  SetProperty(success_message_, std::move(message), QStringLiteral("SuccessMessage"));
}
void SimpleFinViewModel::SetHasUnsavedMappings(bool unsaved) {
  SetProperty(has_unsaved_mappings_, unsaved, QStringLiteral("HasUnsavedMappings"));
}

}  // namespace quintavel
