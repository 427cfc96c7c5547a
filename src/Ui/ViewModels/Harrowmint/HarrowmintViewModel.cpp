#include "Ui/ViewModels/Harrowmint/HarrowmintViewModel.h"

#include <QMetaType>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "Application/Contracts/IJournalConfigService.h"
#include "Application/Contracts/IRecordRepo.h"
#include "Application/Contracts/IRulesRepo.h"
#include "Application/Services/BankRecordJsonWriter.h"
#include "Common/Bus/Commands.h"
#include "Common/Bus/Events.h"
#include "Common/Exceptions.h"
#include "Domain/ImportReview/AccountReviewData.h"
#include "Domain/ImportReview/RawDataTab.h"
#include "Ui/ViewModels/Import/ImportDateFilterDefaults.h"

namespace quintavel {

namespace {

using HState = HarrowmintState;

bool IsInstalledCase(const HarrowmintState& state) {
  return state.Is<HState::InstalledState>() || state.Is<HState::UpdateAvailable>() ||
         state.Is<HState::Syncing>();
}

int TypeRank(const AccountType& type) {
  if (type == AccountType::Asset()) return 0;
  if (type == AccountType::Liability()) return 1;
  if (type == AccountType::Tracking()) return 2;
  return 3;
}

bool IsBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace

// Lines the tool printed that the screen has not shown yet. The tool's threads append; the UI
// thread takes them all once per frame.
struct HarrowmintViewModel::OutputBuffer {
  std::mutex mutex;
  QStringList lines;
  bool flush_posted = false;
};

HarrowmintViewModel::HarrowmintViewModel(std::shared_ptr<IHarrowmintService> harrowmint,
                                         std::shared_ptr<ICredentialStore> credentials,
                                         ImportReviewServices services,
                                         std::shared_ptr<IDialogService> dialogs, QObject* parent)
    : ImportDateFilterViewModel(parent),
      harrowmint_(std::move(harrowmint)),
      credentials_(std::move(credentials)),
      services_(std::move(services)),
      dialogs_(std::move(dialogs)),
      output_timer_(new QTimer(this)) {
  // The bank box shows a suggestion by its text.
  static const bool script_text_registered =
      QMetaType::registerConverter<ScriptInfo, QString>(&ScriptInfo::ToString);
  Q_UNUSED(script_text_registered);

  output_timer_->setSingleShot(true);
  output_timer_->setInterval(kOutputBatchMilliseconds);
  connect(output_timer_, &QTimer::timeout, this, [this] { FlushSyncOutput(); });

  // The tool announces on the thread that changed its state (a pool thread during a sync);
  // bound properties change on this object's thread only.
  QPointer<HarrowmintViewModel> self(this);
  state_subscription_ = harrowmint_->SubscribeStateChanged([self] {
    if (!self) return;
    if (QThread::currentThread() == self->thread()) {
      self->OnStateChanged();
      return;
    }
    QMetaObject::invokeMethod(
        self.data(),
        [self] {
          if (self) self->OnStateChanged();
        },
        Qt::QueuedConnection);
  });
}

// The services outlive the screen in tests; the review and the wizard die with it.
HarrowmintViewModel::~HarrowmintViewModel() { state_subscription_.reset(); }

// ---- the tool's state ----

bool HarrowmintViewModel::IsHarrowmintInstalled() const {
  const HarrowmintState state = harrowmint_->State();
  if (IsInstalledCase(state)) return true;
  const auto* error = state.As<HState::Error>();
  return error && error->PreviousState && IsInstalledCase(*error->PreviousState);
}

bool HarrowmintViewModel::IsNotInstalled() const {
  return harrowmint_->State().Is<HState::NotInstalledState>();
}

bool HarrowmintViewModel::IsSyncing() const { return harrowmint_->State().Is<HState::Syncing>(); }

std::optional<QString> HarrowmintViewModel::SyncingOperation() const {
  const HarrowmintState state = harrowmint_->State();
  if (const auto* syncing = state.As<HState::Syncing>()) return syncing->Operation;
  return std::nullopt;
}

void HarrowmintViewModel::OnStateChanged() {
  for (const char* name :
       {"IsHarrowmintInstalled", "IsNotInstalled", "IsSyncing", "SyncingOperation"}) {
    OnPropertyChanged(QLatin1String(name));
  }
}

// ---- properties ----

void HarrowmintViewModel::SetIsLoading(bool loading) {
  SetProperty(is_loading_, loading, QStringLiteral("IsLoading"));
}

void HarrowmintViewModel::SetErrorMessage(std::optional<QString> message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}

void HarrowmintViewModel::SetSuccessMessage(std::optional<QString> message) {
  SetProperty(success_message_, std::move(message), QStringLiteral("SuccessMessage"));
}

void HarrowmintViewModel::SetSyncOutput(std::optional<QString> output) {
  SetProperty(sync_output_, std::move(output), QStringLiteral("SyncOutput"));
}

void HarrowmintViewModel::SetIsSyncOutputVisible(bool visible) {
  SetProperty(is_sync_output_visible_, visible, QStringLiteral("IsSyncOutputVisible"));
}

bool HarrowmintViewModel::HasSelectedAccounts() const {
  for (BankAccountViewModel* row : accounts_.Typed()) {
    if (row->IsSelected()) return true;
  }
  return false;
}

// ---- links and loading ----

QDate HarrowmintViewModel::ComputeIgnoreBeforeDate(const std::optional<QDate>& earliest,
                                                   const QDate& today) {
  return ImportDateFilterDefaults::ComputeIgnoreBeforeDate(earliest, today);
}

BankAccountViewModel* HarrowmintViewModel::MakeRow() {
  auto* row = new BankAccountViewModel(this);
  connect(row, &BankAccountViewModel::isSelectedChanged, this,
          [this] { OnPropertyChanged(QStringLiteral("HasSelectedAccounts")); });
  return row;
}

QCoro::Task<> HarrowmintViewModel::LoadAsync() {
  SetIsLoading(true);
  SetErrorMessage(std::nullopt);
  SetSuccessMessage(std::nullopt);
  try {
    try {
      QCoro::Task<std::shared_ptr<const std::vector<Account>>> reading =
          WhileAlive(services_.Accounts->GetAllAsync(LifetimeToken()));
      std::shared_ptr<const std::vector<Account>> accounts = co_await std::move(reading);
      if (accounts) {
        journal_accounts_ = std::move(accounts);
        UpdateAvailableAccountNames();
      }
    } catch (const OperationCancelled&) {
      throw;
    } catch (...) {
      // The previous accounts and names stay.
    }

    co_await ResetDateFilterFromJournalAsync(services_.Records);

    // The rows are made anew; an open edit follows its link to the new row.
    const int edited_index = editing_account_ ? accounts_.IndexOf(editing_account_) : -1;
    const QString edited_id = editing_account_ ? editing_account_->Id() : QString();
    SetEditingAccount(nullptr);
    accounts_.Clear();
    ++credential_check_generation_;
    OnPropertyChanged(QStringLiteral("HasSelectedAccounts"));
    QCoro::Task<std::vector<AccountMap::Harrowmint>> loading =
        WhileAlive(services_.Config->LoadAccountMapsAsync<AccountMap::Harrowmint>(LifetimeToken()));
    const std::vector<AccountMap::Harrowmint> maps = co_await std::move(loading);
    for (const AccountMap::Harrowmint& map : maps) {
      BankAccountViewModel* row = MakeRow();
      row->SetId(map.SourceAccountKey);
      row->SetQuintavelAccount(map.QuintavelAccount);
      row->SetAccountFilter(map.AccountFilter.value_or(QString()));
      row->SetHasMultipleAccounts(!IsBlank(map.AccountFilter));
      row->SetScriptPath(map.ScriptPath);
      accounts_.Append(row);
    }
    if (edited_index >= 0) {
      if (edited_index < static_cast<int>(accounts_.Items().size()) &&
          accounts_.At(edited_index)->Id() == edited_id) {
        SetEditingAccount(accounts_.At(edited_index));
      } else {
        CancelForm();
      }
    }
    if (accounts_.Items().size() == 1) accounts_.At(0)->SetIsSelected(true);
    if (!accounts_.IsEmpty()) StartAsync(CheckCredentialsAsync());
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Failed to load accounts: ")));
  }
  SetIsLoading(false);
}

void HarrowmintViewModel::UpdateAvailableAccountNames() {
  std::vector<const Account*> transferable;
  for (const Account& account : *journal_accounts_) {
    if (account.Type().IsTransferable()) transferable.push_back(&account);
  }
  std::stable_sort(transferable.begin(), transferable.end(),
                   [](const Account* a, const Account* b) {
                     const int rank_a = TypeRank(a->Type());
                     const int rank_b = TypeRank(b->Type());
                     if (rank_a != rank_b) return rank_a < rank_b;
                     return QString::localeAwareCompare(a->Path.ToString(), b->Path.ToString()) < 0;
                   });
  QStringList names;
  for (const Account* account : transferable) names.append(account->Path.ToString());
  if (names == available_account_names_) return;
  available_account_names_ = names;
  OnPropertyChanged(QStringLiteral("AvailableAccountNames"));
}

QCoro::Task<> HarrowmintViewModel::CheckCredentialsAsync() {
  const int generation = credential_check_generation_;
  std::vector<QPointer<BankAccountViewModel>> rows;
  QStringList keys;
  for (BankAccountViewModel* row : accounts_.Typed()) {
    rows.emplace_back(row);
    keys.append(row->Id() + QStringLiteral("_userid"));
  }
  // One listing of the tool's logins answers every row.
  const std::vector<bool> answers =
      co_await WhileAlive(credentials_->HasCredentialsAsync(std::move(keys), LifetimeToken()));
  if (generation != credential_check_generation_) co_return;
  for (std::size_t i = 0; i < rows.size() && i < answers.size(); ++i) {
    if (rows[i]) rows[i]->SetHasCredentials(answers[i]);
  }
}

void HarrowmintViewModel::MarkCredentials(const QString& bank_id, bool has) {
  for (BankAccountViewModel* row : accounts_.Typed()) {
    if (row->Id().compare(bank_id, Qt::CaseInsensitive) == 0) row->SetHasCredentials(has);
  }
}

QCoro::Task<Result<Unit>> HarrowmintViewModel::SaveAccountsAsync() {
  std::vector<AccountMap::Harrowmint> maps;
  for (BankAccountViewModel* row : accounts_.Typed()) {
    AccountMap::Harrowmint map;
    map.SourceAccountKey = row->Id();
    map.DisplayName = row->Id();
    map.QuintavelAccount = row->QuintavelAccount();
    if (row->HasMultipleAccounts()) map.AccountFilter = row->AccountFilter();
    map.ScriptPath = row->ScriptPath();
    maps.push_back(std::move(map));
  }
  QCoro::Task<Result<Unit>> saving =
      WhileAlive(services_.Config->SaveAccountMapsAsync(std::move(maps), LifetimeToken()));
  co_return co_await std::move(saving);
}

QCoro::Task<> HarrowmintViewModel::RemoveAccountAsync(BankAccountViewModel* row) {
  if (!row) co_return;
  if (!row->IsRemoveArmed()) {
    for (BankAccountViewModel* other : accounts_.Typed()) {
      if (other != row && other->IsRemoveArmed()) other->SetIsRemoveArmed(false);
    }
    row->SetIsRemoveArmed(true);
    co_return;
  }
  row->SetIsRemoveArmed(false);
  const int index = accounts_.IndexOf(row);
  if (index < 0) co_return;
  // The row itself goes when it leaves the list: what a failed save puts back is copied now.
  const QString bank_id = row->Id();
  const std::optional<QString> account = row->QuintavelAccount();
  const bool multiple = row->HasMultipleAccounts();
  const QString filter = row->AccountFilter();
  const std::optional<QString> script = row->ScriptPath();
  const bool has_credentials = row->HasCredentials();
  const bool selected = row->IsSelected();
  try {
    // The remaining links are stored first: a link that cannot be removed from the
    // configuration keeps its row and its login.
    if (editing_account_ == row) CancelForm();
    accounts_.RemoveAt(index);
    OnPropertyChanged(QStringLiteral("HasSelectedAccounts"));
    const Result<Unit> saved = co_await WhileAlive(SaveAccountsAsync());
    if (!saved.IsOk()) {
      SetErrorMessage(QStringLiteral("Failed to remove account: ") + saved.Error().Message);
      BankAccountViewModel* restored = MakeRow();
      restored->SetId(bank_id);
      restored->SetQuintavelAccount(account);
      restored->SetHasMultipleAccounts(multiple);
      restored->SetAccountFilter(filter);
      restored->SetScriptPath(script);
      restored->SetHasCredentials(has_credentials);
      restored->SetIsSelected(selected);
      accounts_.Insert(std::min(index, static_cast<int>(accounts_.Items().size())), restored);
      co_return;
    }
    // A login belongs to the bank: it goes only with the bank's last link.
    bool still_used = false;
    for (BankAccountViewModel* other : accounts_.Typed()) {
      still_used = still_used || other->Id().compare(bank_id, Qt::CaseInsensitive) == 0;
    }
    if (!still_used) {
      const QString user_key = bank_id + QStringLiteral("_userid");
      co_await WhileAlive(credentials_->DeleteCredentialAsync(user_key, LifetimeToken()));
      const QString password_key = bank_id + QStringLiteral("_password");
      co_await WhileAlive(credentials_->DeleteCredentialAsync(password_key, LifetimeToken()));
    }
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Failed to remove account: ")));
  }
}

void HarrowmintViewModel::disarmRemoveButtons() {
  for (BankAccountViewModel* row : accounts_.Typed()) row->SetIsRemoveArmed(false);
}

void HarrowmintViewModel::SelectAllAccounts() {
  for (BankAccountViewModel* row : accounts_.Typed()) row->SetIsSelected(true);
}

void HarrowmintViewModel::UnselectAllAccounts() {
  for (BankAccountViewModel* row : accounts_.Typed()) row->SetIsSelected(false);
}

QCoro::Task<> HarrowmintViewModel::GoToSettingsHarrowmint() {
  const NavigateToSettingsHarrowmint request;
  co_await WhileAlive(services_.Bus->SendAsync(request));
}

void HarrowmintViewModel::DismissError() {
  SetErrorMessage(std::nullopt);
  SetSyncOutput(std::nullopt);
  SetIsSyncOutputVisible(false);
}

void HarrowmintViewModel::DismissSuccess() {
  SetSuccessMessage(std::nullopt);
  SetSyncOutput(std::nullopt);
  SetIsSyncOutputVisible(false);
}

// ---- the sync ----

void HarrowmintViewModel::FlushSyncOutput() {
  const std::shared_ptr<OutputBuffer> buffer = output_buffer_;
  if (!buffer) return;
  QStringList lines;
  {
    std::lock_guard lock(buffer->mutex);
    lines.swap(buffer->lines);
    buffer->flush_posted = false;
  }
  if (lines.isEmpty()) return;
  QString text = sync_output_.value_or(QString());
  if (!text.isEmpty()) text += u'\n';
  text += lines.join(u'\n');
  SetSyncOutput(std::move(text));
}

QCoro::Task<> HarrowmintViewModel::SyncSelectedAsync() {
  if (!IsHarrowmintInstalled()) {
    SetErrorMessage(
        QStringLiteral("Harrowmint is not installed. Please install it from Settings."));
    co_return;
  }
  std::vector<BankAccount> links;
  for (BankAccountViewModel* row : accounts_.Typed()) {
    if (!row->IsSelected()) continue;
    BankAccount link;
    link.Id = row->Id();
    link.QuintavelAccount = row->QuintavelAccount().value_or(QString());
    if (row->HasMultipleAccounts()) link.AccountFilter = row->AccountFilter();
    link.ScriptPath = row->ScriptPath();
    links.push_back(std::move(link));
  }
  if (links.empty()) {
    SetErrorMessage(QStringLiteral("Please select at least one account to sync."));
    co_return;
  }
  const int selected_count = static_cast<int>(links.size());
  SetErrorMessage(std::nullopt);
  SetSuccessMessage(std::nullopt);
  SetSyncOutput(std::nullopt);
  SetIsSyncOutputVisible(false);

  auto buffer = std::make_shared<OutputBuffer>();
  output_buffer_ = buffer;
  try {
    QPointer<HarrowmintViewModel> self(this);
    IHarrowmintService::LineSink sink = [buffer, self](const QString& line) {
      bool post = false;
      {
        std::lock_guard lock(buffer->mutex);
        buffer->lines.append(line);
        post = !buffer->flush_posted;
        buffer->flush_posted = true;
      }
      if (!post) return;
      // The first line of a batch starts the frame timer on the UI thread; the lines that come
      // before it fires join the same batch.
      QMetaObject::invokeMethod(
          self.data(),
          [self, buffer] {
            if (self && self->output_buffer_ == buffer && !self->output_timer_->isActive()) {
              self->output_timer_->start();
            }
          },
          Qt::QueuedConnection);
    };
    QCoro::Task<SyncResult> running =
        WhileAlive(harrowmint_->SyncAsync(links, std::move(sink), LifetimeToken()));
    const SyncResult result = co_await std::move(running);
    output_buffer_.reset();
    output_timer_->stop();
    SetSyncOutput(result.Output);

    const std::shared_ptr<const std::vector<BankRecord>> rows =
        result.Transactions ? result.Transactions
                            : std::make_shared<const std::vector<BankRecord>>();
    if (rows->empty()) {
      QString message = result.ErrorMessage && !result.ErrorMessage->isEmpty()
                            ? *result.ErrorMessage
                            : QStringLiteral("Sync failed");
      if (!IsBlank(result.Output)) message += QStringLiteral("\n\n") + *result.Output;
      SetErrorMessage(message);
      co_return;
    }
    if (!result.Success) {
      SetErrorMessage(
          result.ErrorMessage && !result.ErrorMessage->isEmpty()
              ? *result.ErrorMessage
              : QStringLiteral("Some banks failed. Importing the ones that succeeded."));
      SetIsSyncOutputVisible(true);
    }

    QCoro::Task<Result<IRecordRepo::SharedRecords>> reading =
        WhileAlive(services_.Records->GetAllAsync(LifetimeToken()));
    const Result<IRecordRepo::SharedRecords> journal = co_await std::move(reading);
    if (!journal.IsOk() || !journal.Value()) {
      SetErrorMessage(QStringLiteral("Failed to load existing records."));
      co_return;
    }

    const std::optional<QDate> start = ActiveIgnoreBefore();
    const std::optional<QDate> end = ActiveIgnoreAfter();
    std::vector<AccountReviewData> inputs;
    for (const BankAccount& link : links) {
      auto mine = std::make_shared<std::vector<BankRecord>>();
      for (const BankRecord& row : *rows) {
        if (row.BankId.compare(link.Id, Qt::CaseInsensitive) == 0) mine->push_back(row);
      }
      if (mine->empty()) continue;
      inputs.push_back(AccountReviewData::Build(link.QuintavelAccount, std::move(mine),
                                                journal.Value(), start, end, 3));
    }
    if (inputs.empty()) {
      SetSuccessMessage(
          QStringLiteral("No new transactions to review from %1 account(s).").arg(selected_count));
      co_return;
    }

    auto* review = new ImportReviewViewModel(std::move(inputs), services_, this);
    if (!result.Success) {
      review->SetWarningMessage(QStringLiteral(
          "Some banks failed to import. Only the accounts that succeeded are shown here. For "
          "details, press Back and inspect the output."));
    }
    connect(review, &ImportReviewViewModel::CloseRequested, this, [this] { CloseReview(); });
    review->SetApplyCallback([this, selected_count] { return ApplyReviewAsync(selected_count); });
    review->SetBackCallback([this] { CloseReview(); });

    // Raw data: every bank's rows as the tool gave them, by bank id, then the tool's output.
    std::map<QString, std::vector<BankRecord>, bool (*)(const QString&, const QString&)> by_bank(
        [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    for (const BankRecord& row : *rows) by_bank[row.BankId].push_back(row);
    for (const auto& [bank_id, bank_rows] : by_bank) {
      review->AddRawDataTab(
          RawDataTab{bank_id, QString::fromUtf8(BankRecordJsonWriter::Serialize(bank_rows))});
    }
    if (sync_output_ && !sync_output_->isEmpty()) {
      review->AddRawDataTab(RawDataTab{QStringLiteral("Console"), *sync_output_});
    }
    SetReview(review);
    try {
      co_await WhileAlive(review->LoadApplyRulesSettingAsync());
    } catch (const OperationCancelled&) {
      // The review (or the screen) went away meanwhile.
    }
  } catch (...) {
    const QString message = CaughtFailureMessage(QStringLiteral("Sync failed: "));
    output_buffer_.reset();
    output_timer_->stop();
    SetErrorMessage(message);
  }
}

void HarrowmintViewModel::SetReview(ImportReviewViewModel* review) {
  ImportReviewViewModel* old = review_view_model_;
  if (old == review) return;
  OnPropertyChanging(QStringLiteral("ReviewViewModel"));
  review_view_model_ = review;
  OnPropertyChanged(QStringLiteral("ReviewViewModel"));
  SetProperty(is_review_open_, review != nullptr, QStringLiteral("IsReviewOpen"));
  // Later: the review may be the one calling.
  if (old) old->deleteLater();
}

void HarrowmintViewModel::CloseReview() { SetReview(nullptr); }

QCoro::Task<> HarrowmintViewModel::ApplyReviewAsync(int selected_count) {
  ImportReviewViewModel* review = review_view_model_;
  if (!review) co_return;
  const bool applied = co_await WhileAlive(review->ApplyAsync());
  // A failed apply is shown in the review, which stays open for another try.
  if (!applied) co_return;
  const JournalChangedEvent changed(QStringLiteral("Import from Harrowmint"));
  co_await WhileAlive(services_.Bus->PublishCore(changed));
  const NavigateToRecordsAfterImport show_register;
  co_await WhileAlive(services_.Bus->SendAsync(show_register));
  SetSuccessMessage(
      QStringLiteral("Reviewed and imported records from %1 account(s).").arg(selected_count));
  CloseReview();
}

// ---- commands ----

Command* HarrowmintViewModel::SelectAllAccountsCommand() {
  return EnsureCommand(select_all_accounts_command_, [this] { SelectAllAccounts(); });
}

Command* HarrowmintViewModel::UnselectAllAccountsCommand() {
  return EnsureCommand(unselect_all_accounts_command_, [this] { UnselectAllAccounts(); });
}

Command* HarrowmintViewModel::SyncSelectedCommand() {
  return EnsureAsyncCommand(sync_selected_command_, [this] { return SyncSelectedAsync(); });
}

Command* HarrowmintViewModel::CancelSyncCommand() {
  return EnsureCommand(cancel_sync_command_, [this] { harrowmint_->CancelSync(); });
}

Command* HarrowmintViewModel::GoToSettingsHarrowmintCommand() {
  return EnsureAsyncCommand(go_to_settings_harrowmint_command_,
                            [this] { return GoToSettingsHarrowmint(); });
}

Command* HarrowmintViewModel::DismissErrorCommand() {
  return EnsureCommand(dismiss_error_command_, [this] { DismissError(); });
}

Command* HarrowmintViewModel::DismissSuccessCommand() {
  return EnsureCommand(dismiss_success_command_, [this] { DismissSuccess(); });
}

Command* HarrowmintViewModel::ToggleSyncOutputCommand() {
  return EnsureCommand(toggle_sync_output_command_,
                       [this] { SetIsSyncOutputVisible(!is_sync_output_visible_); });
}

Command* HarrowmintViewModel::RemoveAccountCommand() {
  return EnsureAsyncCommand(remove_account_command_, [this](QVariant parameter) {
    return RemoveAccountAsync(qobject_cast<BankAccountViewModel*>(parameter.value<QObject*>()));
  });
}

}  // namespace quintavel
