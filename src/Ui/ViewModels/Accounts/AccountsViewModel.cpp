/*
 * Runs the accounts screen: loads records and accounts, has the listing worked out on a worker
 * thread, and turns it into groups, rows and the flat list for the view. Adding, renaming and
 * changing a type check the new path, call the account repository and, on success, load again;
 * deleting does the same without the path check. An error the repository returns goes into the
 * error message and leaves the rows alone. Applying a listing replaces all groups and rows, so a
 * row pointer must not be used after a load.
 */
#include "Ui/ViewModels/Accounts/AccountsViewModel.h"

#include <QDate>
#include <QVariantMap>
#include <algorithm>
#include <utility>

#include "Application/Contracts/IRecordRepo.h"
#include "Common/Bus/Commands.h"
#include "Common/Bus/Events.h"
#include "Common/OffThread.h"
#include "Domain/Entities/Account.h"
#include "Domain/Entities/RecordList.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/ViewModels/Accounts/AccountListing.h"

namespace quintavel {

namespace {

// Works out the listing on a worker thread; the snapshots it reads are immutable.
QCoro::Task<AccountListing> BuildListingAsync(IRecordRepo::SharedRecords records,
                                              std::shared_ptr<const std::vector<Account>> accounts,
                                              QDate today) {
  // The job holds its own references to both snapshots, so they last until it is done, even if the
  // screen drops them first.
  auto work = [records = std::move(records), accounts = std::move(accounts), today] {
    static const RecordList kNoRecords;
    static const std::vector<Account> kNoAccounts;
    // A null snapshot is listed as an empty one.
    return AccountListing::Build(records ? *records : kNoRecords,
                                 accounts ? *accounts : kNoAccounts, today);
  };
  return RunOnPoolAsync(std::move(work));
}

QString KindName(AccountType type) { return type.ToString(); }

}  // namespace

QString AccountTypeOption::GetLabelFor(AccountType type) {
  if (type == AccountType::CreditCard()) return QStringLiteral("Credit Card");
  return type.ToString();
}

int AccountTypeOption::IndentLevel() const {
  // A root segment of the form "A:B" gives level 1, a plain "A" level 0.
  return static_cast<int>(Type.RootSegment().count(u':'));
}

// account_groups_ owns the groups, while flat_rows_ only borrows the same groups and their account
// rows. The constructor loads nothing; the first listing comes with a JournalLoadedEvent or a
// direct LoadAsync call.
AccountsViewModel::AccountsViewModel(std::shared_ptr<IRecordRepo> records,
                                     std::shared_ptr<IAccountRepo> accounts,
                                     std::shared_ptr<IBus> bus, QObject* parent)
    : ViewModelBase(parent),
      records_(std::move(records)),
      accounts_(std::move(accounts)),
      bus_(std::move(bus)),
      account_groups_(
          new ObjectList<AccountGroupViewModel>(ObjectListModel::Ownership::Owning, this)),
      flat_rows_(new ObjectListModel(ObjectListModel::Ownership::Borrowing, this)) {
  for (const AccountType& type : AccountType::Selectable()) {
    selectable_account_types_.push_back(
        AccountTypeOption{type, AccountTypeOption::GetLabelFor(type)});
  }
  journal_loaded_ = bus_->Subscribe<JournalLoadedEvent>(
      [this](JournalLoadedEvent event) { return OnJournalLoaded(std::move(event)); });
}

QVariantList AccountsViewModel::SelectableAccountTypesList() const {
  QVariantList list;
  for (const AccountTypeOption& option : selectable_account_types_) {
    list.append(QVariantMap{{QStringLiteral("type"), static_cast<int>(option.Type.GetKind())},
                            {QStringLiteral("label"), option.Label},
                            {QStringLiteral("indentLevel"), option.IndentLevel()}});
  }
  return list;
}

// ---- properties ----

void AccountsViewModel::SetIsNarrow(bool narrow) {
  // IsWide is the negation of the same flag, so a change has to announce both.
  SetProperty(is_narrow_, narrow, QStringLiteral("IsNarrow"), {QStringLiteral("IsWide")});
}

void AccountsViewModel::SetIsLoading(bool loading) {
  SetProperty(is_loading_, loading, QStringLiteral("IsLoading"));
}

void AccountsViewModel::SetErrorMessage(QString message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}

void AccountsViewModel::SetIsAddAccountOpen(bool open) {
  SetProperty(is_add_account_open_, open, QStringLiteral("IsAddAccountOpen"));
}

void AccountsViewModel::SetNewAccountName(QString name) {
  // CanAddAccount is computed from this text and has to be announced with it.
  SetProperty(new_account_name_, std::move(name), QStringLiteral("NewAccountName"),
              {QStringLiteral("CanAddAccount")});
}

void AccountsViewModel::SetNewAccountType(AccountType type) {
  SetProperty(new_account_type_, type, QStringLiteral("NewAccountType"));
}

void AccountsViewModel::SetNewAccountTypeValue(int kind) {
  // A number that matches no selectable type is ignored and the earlier choice stays.
  for (const AccountTypeOption& option : selectable_account_types_) {
    if (static_cast<int>(option.Type.GetKind()) == kind) {
      SetNewAccountType(option.Type);
      return;
    }
  }
}

void AccountsViewModel::SetShowDeleteBanner(bool show) {
  SetProperty(show_delete_banner_, show, QStringLiteral("ShowDeleteBanner"));
}

void AccountsViewModel::SetDeleteBannerText(QString text) {
  SetProperty(delete_banner_text_, std::move(text), QStringLiteral("DeleteBannerText"));
}

// The three Can... properties are computed from the selected row, so they are announced along with
// it, after the field holds the new value.
void AccountsViewModel::SetSelectedRow(QObject* row) {
  if (selected_row_ == row) return;
  OnPropertyChanging(QStringLiteral("SelectedRow"));
  selected_row_ = row;
  OnPropertyChanged(QStringLiteral("SelectedRow"));
  OnPropertyChanged(QStringLiteral("CanRenameSelected"));
  OnPropertyChanged(QStringLiteral("CanDeleteSelected"));
  OnPropertyChanged(QStringLiteral("CanViewSelectedRecords"));
}

// Null for a selected group header as well as for no selection, which is why the commands on the
// selected account do nothing on a header. The QPointer also turns null when the selected object
// is destroyed.
AccountRowViewModel* AccountsViewModel::SelectedAccount() const {
  return qobject_cast<AccountRowViewModel*>(selected_row_.data());
}

// ---- loading ----

QCoro::Task<> AccountsViewModel::OnJournalLoaded(JournalLoadedEvent event) {
  // After a failed journal load the screen keeps the rows it has.
  if (!event.Result.IsOk()) co_return;
  co_await LoadAsync();
}

QCoro::Task<> AccountsViewModel::LoadAsync() {
  // Numbers the loads so that overlapping ones can be told apart. If loads 4 and 5 overlap, load 4
  // finds load_generation_ at 5 when it resumes, so it neither shows its listing nor switches the
  // loading flag off; load 5 does both.
  const int generation = ++load_generation_;
  SetIsLoading(true);
  SetErrorMessage({});
  try {
    Result<IRecordRepo::SharedRecords> records =
        co_await WhileAlive(records_->GetAllAsync(LifetimeToken()));
    std::shared_ptr<const std::vector<Account>> accounts =
        co_await WhileAlive(accounts_->GetAllAsync(LifetimeToken()));
    if (!records.IsOk()) {
      SetErrorMessage(records.Error().Message);
    } else {
      const QDate today = QDate::currentDate();
      // Snapshots are compared by pointer, not by content. The day belongs to the check because
      // balances stop at today, so a listing from yesterday can be out of date over the same
      // journal. The records are held weakly, so the kept listing does not keep an old journal in
      // memory.
      const bool same = listing_ && listed_on_ == today && listed_accounts_ == accounts &&
                        listed_records_.lock() == records.Value();
      if (same) {
        // Even a kept listing gets new rows, so balance texts follow the current formatter.
        if (generation == load_generation_) ApplyListing(*listing_);
      } else {
        AccountListing listing =
            co_await WhileAlive(BuildListingAsync(records.Value(), accounts, today));
        // A later load started meanwhile: its listing is the newer one.
        if (generation == load_generation_) {
          // Stored as a copy, because ApplyListing moves the path list out of the listing it is
          // given.
          listing_ = listing;
          listed_records_ = records.Value();
          listed_accounts_ = std::move(accounts);
          listed_on_ = today;
          ApplyListing(std::move(listing));
        }
      }
    }
  } catch (const OperationCancelled&) {
    // Passed on ahead of the general handler, which touches members: the awaits above are tied to
    // the screen's lifetime, so after a cancellation the screen may be going away.
    throw;
  } catch (...) {
    // Other failures must switch the loading flag off too, unless a later load has taken it over.
    if (generation == load_generation_) SetIsLoading(false);
    throw;
  }
  if (generation == load_generation_) SetIsLoading(false);
}

void AccountsViewModel::ApplyListing(AccountListing listing) {
  const auto formatter = CurrencyFormatConverter::Formatter();
  auto make_rows = [&](const std::vector<AccountListing::Row>& rows) {
    std::vector<AccountRowViewModel*> made;
    made.reserve(rows.size());
    for (const AccountListing::Row& row : rows) {
      made.push_back(new AccountRowViewModel(
          this, row.Path, row.Balance, AccountListing::FormatBalance(row.Balance, formatter.get()),
          row.RecordCount));
    }
    return made;
  };
  std::vector<AccountGroupViewModel*> groups;
  auto add_group = [&](const char* name, AccountType type,
                       const std::vector<AccountListing::Row>& rows) {
    // An empty list gets no header at all.
    if (rows.empty()) return;
    groups.push_back(
        new AccountGroupViewModel(this, QString::fromLatin1(name), type, make_rows(rows)));
  };
  add_group("ASSETS", AccountType::Asset(), listing.Assets);
  add_group("LIABILITIES", AccountType::Liability(), listing.Liabilities);
  add_group("TRACKING", AccountType::Tracking(), listing.Tracking);
  // Includes paths that no group shows, so the check for new names can also refuse those.
  known_paths_ = std::move(listing.KnownPaths);
  // The selection points into the groups about to go.
  SetSelectedRow(nullptr);
  // The flat list borrows the old groups and rows, so it is emptied before Reset lets go of them;
  // the other way round it would hold dangling pointers.
  flat_rows_->Clear();
  account_groups_->Reset(std::move(groups));
  RebuildFlatRows();
  // The banner was about the selection that has just been cleared.
  SetShowDeleteBanner(false);
}

// Flattens the groups into one list, each header followed by its rows unless it is collapsed.
// Groups of 3 and 2 accounts with the first collapsed give 1 + 1 + 2 = 4 entries. Must run again
// whenever a group is expanded or collapsed, as the flat list does not follow the flag by itself.
void AccountsViewModel::RebuildFlatRows() {
  std::vector<QObject*> rows;
  for (AccountGroupViewModel* group : account_groups_->Typed()) {
    rows.push_back(group);
    if (!group->IsExpanded()) continue;
    for (AccountRowViewModel* row : group->Accounts().Typed()) rows.push_back(row);
  }
  flat_rows_->Reset(std::move(rows));
}

void AccountsViewModel::Select(QObject* item) {
  // Compares by pointer over all groups and rows, collapsed ones included, so at most one flag
  // stays set and null clears them all.
  for (AccountGroupViewModel* group : account_groups_->Typed()) {
    group->SetIsSelected(group == item);
    for (AccountRowViewModel* row : group->Accounts().Typed()) row->SetIsSelected(row == item);
  }
  SetSelectedRow(item);
}

// ---- checks ----

std::optional<QString> AccountsViewModel::ProblemWithNewPath(const AccountPath& path,
                                                             const AccountPath* current) const {
  const QString text = path.ToString();
  if (std::optional<QString> problem = IAccountRepo::UnwritableAccountName(text)) {
    return problem;
  }
  const QStringList& segments = path.Segments();
  const bool blank_segment = std::any_of(segments.cbegin(), segments.cend(), [](const QString& s) {
    // Refuses blanks inside the path as well as empty parts: "A: B" has the part " B", which
    // differs from its trimmed form, and "A::B" has an empty one.
    return s.trimmed().isEmpty() || s.trimmed() != s;
  });
  if (blank_segment) {
    return QStringLiteral("Account name \"") + text +
           QStringLiteral("\" cannot have an empty part or blanks around a \":\"");
  }
  // Knows only the paths of the last applied listing; whatever the repository itself refuses comes
  // back through its result.
  for (const AccountPath& known : known_paths_) {
    if (known != path) continue;
    // An account does not clash with its own path. Adding passes no current path, so any known one
    // is a clash.
    if (current != nullptr && known == *current) continue;
    return QStringLiteral("Account '") + text + QStringLiteral("' already exists.");
  }
  return std::nullopt;
}

// ---- add ----

Command* AccountsViewModel::OpenAddAccountCommand() {
  return EnsureCommand(open_add_account_command_, [this] {
    // Opening the form starts afresh: no delete question beside it, no name or type left from an
    // earlier attempt.
    SetShowDeleteBanner(false);
    SetNewAccountName({});
    SetNewAccountType(AccountType::Asset());
    SetIsAddAccountOpen(true);
  });
}

Command* AccountsViewModel::CancelAddAccountCommand() {
  return EnsureCommand(cancel_add_account_command_, [this] {
    SetIsAddAccountOpen(false);
    SetNewAccountName({});
  });
}

Command* AccountsViewModel::AddAccountCommand() {
  return EnsureAsyncCommand(add_account_command_, [this] { return AddAccountAsync(); });
}

QCoro::Task<> AccountsViewModel::AddAccountAsync() {
  const QString name = new_account_name_.trimmed();
  if (name.isEmpty()) co_return;
  // The typed name may contain ":" itself: root segment "A" and name "B:C" give the path "A:B:C".
  const AccountPath path(new_account_type_.RootSegment() + u':' + name);
  if (std::optional<QString> problem = ProblemWithNewPath(path, nullptr)) {
    SetErrorMessage(*problem);
    co_return;
  }
  SetErrorMessage({});
  Account account;
  account.Path = path;
  account.IsActive = true;
  Result<Account> added = co_await WhileAlive(accounts_->AddAsync(account, LifetimeToken()));
  if (!added.IsOk()) {
    SetErrorMessage(added.Error().Message);
    co_return;
  }
  // The form closes only after a successful add; a refused or failed one leaves it open with the
  // typed name.
  SetIsAddAccountOpen(false);
  SetNewAccountName({});
  co_await LoadAsync();
}

// ---- rename and type change ----

Command* AccountsViewModel::RenameSelectedCommand() {
  return EnsureCommand(rename_selected_command_, [this] {
    if (AccountRowViewModel* row = SelectedAccount()) row->SetIsEditing(true);
  });
}

QCoro::Task<bool> AccountsViewModel::RenameAccountAsync(AccountRowViewModel* row, QString name) {
  name = name.trimmed();
  if (row == nullptr || name.isEmpty()) co_return false;
  // A copy, because the reload at the end replaces the row.
  const AccountPath old_path = row->Path();
  const AccountPath new_path = old_path.WithDisplayName(name);
  // Nothing to save, which still counts as success. No reload runs either, so the row that asked
  // stays in place.
  if (new_path == old_path) co_return true;
  if (std::optional<QString> problem = ProblemWithNewPath(new_path, &old_path)) {
    SetErrorMessage(*problem);
    co_return false;
  }
  SetErrorMessage({});
  // No message is passed for a plain rename, unlike for a type change, which words its own.
  Result<Account> renamed = co_await WhileAlive(
      accounts_->RenameAccountAsync(old_path, new_path, std::nullopt, LifetimeToken()));
  if (!renamed.IsOk()) {
    SetErrorMessage(renamed.Error().Message);
    co_return false;
  }
  co_await LoadAsync();
  // The name is saved by now, so the answer stays true even when the reload could only report an
  // error.
  co_return true;
}

Command* AccountsViewModel::ChangeSelectedTypeCommand() {
  return EnsureAsyncCommand(change_selected_type_command_,
                            [this](QVariant type) { return ChangeSelectedTypeAsync(type); });
}

QCoro::Task<> AccountsViewModel::ChangeSelectedTypeAsync(QVariant type_value) {
  AccountRowViewModel* row = SelectedAccount();
  if (row == nullptr) co_return;
  std::optional<AccountType> type;
  bool ok = false;
  const int kind = type_value.toInt(&ok);
  // A value that is not a number, or a number of no selectable type, leaves `type` empty and the
  // command does nothing.
  if (ok) {
    for (const AccountTypeOption& option : selectable_account_types_) {
      if (static_cast<int>(option.Type.GetKind()) == kind) type = option.Type;
    }
  }
  if (!type) co_return;
  const AccountPath old_path = row->Path();
  const AccountType old_type = old_path.AccountType();
  if (old_type == *type) co_return;
  // A type change is a rename to the path under the new type's root, so it can clash with an
  // account that already has this name there.
  const AccountPath new_path = old_path.WithType(*type);
  if (std::optional<QString> problem = ProblemWithNewPath(new_path, &old_path)) {
    SetErrorMessage(*problem);
    co_return;
  }
  QString message = QStringLiteral("Change ") + old_path.DisplayName() + QStringLiteral(" from ") +
                    KindName(old_type) + QStringLiteral(" to ") + KindName(*type);
  SetErrorMessage({});
  Result<Account> moved = co_await WhileAlive(
      accounts_->RenameAccountAsync(old_path, new_path, std::move(message), LifetimeToken()));
  if (!moved.IsOk()) {
    SetErrorMessage(moved.Error().Message);
    co_return;
  }
  co_await LoadAsync();
}

// ---- records ----

Command* AccountsViewModel::ViewSelectedRecordsCommand() {
  return EnsureAsyncCommand(view_selected_records_command_, [this]() -> QCoro::Task<> {
    return ViewAccountRecordsAsync(SelectedAccount());
  });
}

Command* AccountsViewModel::ViewAccountRecordsCommand() {
  return EnsureAsyncCommand(view_account_records_command_, [this](QVariant row) {
    // Null or an object that is not an account row becomes null here, which
    // ViewAccountRecordsAsync ignores.
    return ViewAccountRecordsAsync(qobject_cast<AccountRowViewModel*>(row.value<QObject*>()));
  });
}

QCoro::Task<> AccountsViewModel::ViewAccountRecordsAsync(AccountRowViewModel* row) {
  if (row == nullptr) co_return;
  // A named local stays in the coroutine's frame until the send has finished.
  const NavigateToRecordsWithAccountFilter command(row->Name());
  co_await WhileAlive(bus_->SendAsync(command));
}

// ---- delete ----

Command* AccountsViewModel::DeleteSelectedCommand() {
  return EnsureCommand(delete_selected_command_, [this] {
    if (AccountRowViewModel* row = SelectedAccount()) ShowDeleteBannerFor(row);
  });
}

// Only asks; the deletion waits for ConfirmDeleteCommand. A count of 0 gives "Delete Wallet?", 1
// gives "Deleting Wallet will also delete 1 record." and 3 ends in "3 records."
void AccountsViewModel::ShowDeleteBannerFor(AccountRowViewModel* row) {
  const int count = row->RecordCount();
  if (count <= 0) {
    SetDeleteBannerText(QStringLiteral("Delete ") + row->Name() + u'?');
  } else {
    SetDeleteBannerText(QStringLiteral("Deleting ") + row->Name() +
                        QStringLiteral(" will also delete ") + QString::number(count) +
                        QStringLiteral(" record") + (count == 1 ? QString() : QStringLiteral("s")) +
                        u'.');
  }
  SetShowDeleteBanner(true);
}

Command* AccountsViewModel::ConfirmDeleteCommand() {
  return EnsureAsyncCommand(confirm_delete_command_, [this] { return ConfirmDeleteAsync(); });
}

QCoro::Task<> AccountsViewModel::ConfirmDeleteAsync() {
  if (AccountRowViewModel* row = SelectedAccount()) co_await DeleteAccountAsync(row);
  // Also closes the banner when no account is selected or the repository refused; the refusal
  // stays visible as the error message.
  SetShowDeleteBanner(false);
}

QCoro::Task<> AccountsViewModel::DeleteAccountAsync(AccountRowViewModel* row) {
  if (row == nullptr) co_return;
  // Copied before the first await, because a journal load in the meantime can replace the row.
  const AccountPath path = row->Path();
  SetErrorMessage({});
  Result<Unit> deleted = co_await WhileAlive(accounts_->DeleteAccountAsync(path, LifetimeToken()));
  if (!deleted.IsOk()) {
    SetErrorMessage(deleted.Error().Message);
    co_return;
  }
  co_await LoadAsync();
}

Command* AccountsViewModel::CancelDeleteCommand() {
  return EnsureCommand(cancel_delete_command_, [this] { SetShowDeleteBanner(false); });
}

Command* AccountsViewModel::DismissErrorCommand() {
  return EnsureCommand(dismiss_error_command_, [this] { SetErrorMessage({}); });
}

}  // namespace quintavel
