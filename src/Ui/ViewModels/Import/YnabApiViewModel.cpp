/*
 * Signs in to the YNAB web API with a personal access token, lists the budgets and hands the
 * chosen budget's data to a callback. One of the two load methods comes first: it installs the
 * callback that the import later calls, then looks for a saved token. Loading with a saved token
 * and connecting with a typed one both end in the same state, with the token in memory, the budget
 * list filled and one budget selected. The import and the disconnect work from that state.
 * Exceptions caught on the way become the page's error message, and the loading flag is lowered
 * afterwards.
 */
#include "Ui/ViewModels/Import/YnabApiViewModel.h"

#include <algorithm>
#include <utility>

#include "Application/Contracts/ICredentialStore.h"
#include "Application/Contracts/IRecordRepo.h"
#include "Application/Contracts/IYnabApiService.h"
#include "Application/Contracts/Roles/YnabImportResults.h"

namespace quintavel {

YnabApiViewModel::YnabApiViewModel(std::shared_ptr<IYnabApiService> api,
                                   std::shared_ptr<ICredentialStore> secrets,
                                   std::shared_ptr<IRecordRepo> record_repo, QObject* parent)
    : ImportDateFilterViewModel(parent),
      api_(std::move(api)),
      secrets_(std::move(secrets)),
      record_repo_(std::move(record_repo)) {}

YnabApiViewModel::~YnabApiViewModel() = default;

// The three command getters pair their member pointer with a lambda that starts the matching
// coroutine, so a button and a direct call run the same code.
AsyncCommand* YnabApiViewModel::ConnectCommand() {
  return EnsureAsyncCommand(connect_command_, [this] { return ConnectAsync(); });
}
AsyncCommand* YnabApiViewModel::ImportCommand() {
  return EnsureAsyncCommand(import_command_, [this] { return ImportAsync(); });
}
AsyncCommand* YnabApiViewModel::DisconnectCommand() {
  return EnsureAsyncCommand(disconnect_command_, [this] { return DisconnectAsync(); });
}

QCoro::Task<> YnabApiViewModel::LoadForNewJournalAsync(NewJournalCallback callback) {
  new_journal_callback_ = std::move(callback);
  // Cleared so that one callback is set at a time: the instance is reused, and the previous visit
  // may have been an import into the open journal.
  import_callback_ = nullptr;
  QCoro::Task<> load = LoadCoreAsync();
  co_await std::move(load);
}

QCoro::Task<> YnabApiViewModel::LoadForImportAsync(ImportCallback callback) {
  import_callback_ = std::move(callback);
  // ImportAsync tests the new-journal callback first, so one left from an earlier visit would take
  // the data meant for this import.
  new_journal_callback_ = nullptr;
  QCoro::Task<> load = LoadCoreAsync();
  co_await std::move(load);
}

// Setup mode is the outcome when there is no saved token or the budgets can't be listed. After a
// failed listing the token stays in the store, so the next load tries it again.
QCoro::Task<> YnabApiViewModel::LoadCoreAsync() {
  SetIsLoading(true);
  SetErrorMessage(std::nullopt);
  try {
    QCoro::Task<std::optional<QString>> read_token =
        WhileAlive(secrets_->GetSecretAsync(kTokenKey, LifetimeToken()));
    const std::optional<QString> token = co_await std::move(read_token);
    // Empty counts as absent because DisconnectAsync overwrites the saved values with empty
    // strings.
    if (!token || token->isEmpty()) {
      SetIsSetupMode(true);
    } else {
      stored_token_ = token;
      SetIsSetupMode(false);
      QCoro::Task<std::optional<QString>> read_budget =
          WhileAlive(secrets_->GetSecretAsync(kBudgetIdKey, LifetimeToken()));
      const std::optional<QString> saved_id = co_await std::move(read_budget);
      QCoro::Task<Result<std::vector<YnabApiBudget>>> fetch =
          WhileAlive(api_->FetchBudgetsAsync(*token, LifetimeToken()));
      Result<std::vector<YnabApiBudget>> fetched = co_await std::move(fetch);
      if (!fetched.IsOk()) {
        SetErrorMessage(fetched.Error().Message);
        SetIsSetupMode(true);
      } else {
        std::vector<YnabApiBudget> budgets = std::move(fetched).Value();
        std::optional<YnabApiBudget> selected;
        // The budget used last time is looked up by its id. With budgets A and B and B's id saved,
        // B is selected; if B no longer exists, the first budget is taken below.
        if (saved_id && !saved_id->isEmpty()) {
          const auto found =
              std::find_if(budgets.begin(), budgets.end(),
                           [&](const YnabApiBudget& budget) { return budget.Id == *saved_id; });
          if (found != budgets.end()) selected = *found;
        }
        // With an empty list the selection stays unset, and ImportAsync then asks for a budget.
        if (!selected && !budgets.empty()) selected = budgets.front();
        // The list goes in before the selection because SelectedBudgetIndex searches it. The
        // selection is a copy, so moving the list away leaves it intact.
        SetBudgets(std::move(budgets));
        SetSelectedBudget(selected);
        if (!date_filters_initialised_) {
          // Set before the wait, so the range is reset from the journal once per instance and
          // later loads keep the dates the user has chosen.
          date_filters_initialised_ = true;
          QCoro::Task<> window = ResetDateFilterFromJournalAsync(record_repo_);
          co_await std::move(window);
        }
      }
    }
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Failed to load: ")));
  }
  SetIsLoading(false);
}

QCoro::Task<> YnabApiViewModel::ConnectAsync() {
  // Trimming serves this test only: a text of nothing but spaces counts as no token.
  if (pat_.trimmed().isEmpty()) {
    SetErrorMessage(QStringLiteral("Please enter a personal access token."));
    co_return;
  }
  SetIsLoading(true);
  SetErrorMessage(std::nullopt);
  try {
    // The page can change pat_ during the waits below, so a copy makes sure the token stored is
    // the one that listed the budgets.
    const QString token = pat_;
    QCoro::Task<Result<std::vector<YnabApiBudget>>> fetch =
        WhileAlive(api_->FetchBudgetsAsync(token, LifetimeToken()));
    Result<std::vector<YnabApiBudget>> fetched = co_await std::move(fetch);
    if (!fetched.IsOk()) {
      SetErrorMessage(fetched.Error().Message);
    } else {
      // Reached only after the budgets were listed, so a refused token never replaces the one
      // already kept.
      stored_token_ = token;
      // The store's answer is not checked: this visit goes on with the token in memory.
      QCoro::Task<bool> store =
          WhileAlive(secrets_->SetSecretAsync(kTokenKey, token, LifetimeToken()));
      co_await std::move(store);
      std::vector<YnabApiBudget> budgets = std::move(fetched).Value();
      std::optional<YnabApiBudget> first;
      // A fresh connection starts at the first budget and doesn't consult the saved budget id.
      if (!budgets.empty()) first = budgets.front();
      SetBudgets(std::move(budgets));
      SetSelectedBudget(first);
      SetPat(QString());
      SetIsSetupMode(false);
    }
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Failed to connect: ")));
  }
  SetIsLoading(false);
}

QCoro::Task<> YnabApiViewModel::ImportAsync() {
  if (!selected_budget_) {
    SetErrorMessage(QStringLiteral("Please select a budget."));
    co_return;
  }
  // The token of the connection wins over the typed text, which is emptied after a successful
  // connect.
  const QString token = stored_token_ ? *stored_token_ : pat_;
  if (token.isEmpty()) {
    SetErrorMessage(QStringLiteral("No access token available. Please reconnect."));
    co_return;
  }
  SetIsLoading(true);
  SetErrorMessage(std::nullopt);
  try {
    // The selection can change while the coroutine waits. The copy keeps the saved id, the saved
    // name and the fetched data on the same budget.
    const YnabApiBudget budget = *selected_budget_;
    // Id and name are saved ahead of the fetch, so the choice is remembered for the next load even
    // when the fetch fails.
    QCoro::Task<bool> store_id =
        WhileAlive(secrets_->SetSecretAsync(kBudgetIdKey, budget.Id, LifetimeToken()));
    co_await std::move(store_id);
    QCoro::Task<bool> store_name =
        WhileAlive(secrets_->SetSecretAsync(kBudgetNameKey, budget.Name, LifetimeToken()));
    co_await std::move(store_name);
    QCoro::Task<Result<YnabImportResult>> fetch =
        WhileAlive(api_->FetchBudgetDataAsync(token, budget.Id, LifetimeToken()));
    Result<YnabImportResult> fetched = co_await std::move(fetch);
    if (!fetched.IsOk()) {
      SetErrorMessage(fetched.Error().Message);
    } else if (new_journal_callback_) {
      // The copy keeps the function and its captures alive until its coroutine ends, even if
      // another load replaces the member meanwhile.
      const NewJournalCallback callback = new_journal_callback_;
      QCoro::Task<> create =
          WhileAlive(callback(std::move(fetched).Value(), QString::fromLatin1(kNewJournalLabel)));
      co_await std::move(create);
    } else if (import_callback_) {
      // Copied for the same reason as the new-journal callback above.
      const ImportCallback callback = import_callback_;
      QCoro::Task<> import = WhileAlive(callback(std::move(fetched).Value()));
      co_await std::move(import);
    }
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Import failed: ")));
  }
  SetIsLoading(false);
}

// Takes two calls: the first only arms, the second disarms again and clears the saved values.
QCoro::Task<> YnabApiViewModel::DisconnectAsync() {
  if (!is_disconnect_armed_) {
    SetIsDisconnectArmed(true);
    co_return;
  }
  SetIsDisconnectArmed(false);
  SetIsLoading(true);
  SetErrorMessage(std::nullopt);
  try {
    for (const QString& key : {kTokenKey, kBudgetIdKey, kBudgetNameKey}) {
      QCoro::Task<bool> clear =
          WhileAlive(secrets_->SetSecretAsync(key, QString(), LifetimeToken()));
      co_await std::move(clear);
    }
    // The memory is cleared after the store, so an exception while clearing the store leaves the
    // page connected.
    stored_token_.reset();
    SetBudgets({});
    SetSelectedBudget(std::nullopt);
    SetPat(QString());
    SetIsSetupMode(true);
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Failed to disconnect: ")));
  }
  SetIsLoading(false);
}

// ---- properties ----

QStringList YnabApiViewModel::BudgetNames() const {
  // Equal names are kept as separate entries, so a place in this list is also the place in
  // budgets_.
  QStringList names;
  for (const YnabApiBudget& budget : budgets_) names.append(budget.Name);
  return names;
}

void YnabApiViewModel::SetBudgets(std::vector<YnabApiBudget> budgets) {
  OnPropertyChanging(QStringLiteral("BudgetNames"));
  budgets_ = std::move(budgets);
  OnPropertyChanged(QStringLiteral("BudgetNames"));
  // The index depends on the list too: a selected budget that moves from place 2 to place 0 has a
  // new index though the selection is the same.
  OnPropertyChanged(QStringLiteral("SelectedBudgetIndex"));
}

void YnabApiViewModel::SetSelectedBudget(std::optional<YnabApiBudget> budget) {
  SetProperty(selected_budget_, std::move(budget), QStringLiteral("SelectedBudgetIndex"));
}

int YnabApiViewModel::SelectedBudgetIndex() const {
  if (!selected_budget_) return -1;
  // Compares by value, as the selection is a copy. A selection missing from the list gives -1, the
  // same as no selection.
  const auto found = std::find(budgets_.begin(), budgets_.end(), *selected_budget_);
  return found == budgets_.end() ? -1 : static_cast<int>(found - budgets_.begin());
}

void YnabApiViewModel::SetSelectedBudgetIndex(int index) {
  // With three budgets, 0 to 2 select one, while -1 and 3 clear the selection.
  if (index < 0 || index >= static_cast<int>(budgets_.size())) {
    SetSelectedBudget(std::nullopt);
  } else {
    SetSelectedBudget(budgets_[static_cast<std::size_t>(index)]);
  }
}

void YnabApiViewModel::SetPat(const QString& pat) { SetProperty(pat_, pat, QStringLiteral("Pat")); }
void YnabApiViewModel::SetSkipBudgetAllocations(bool skip) {
  SetProperty(skip_budget_allocations_, skip, QStringLiteral("SkipBudgetAllocations"));
}
// Also writable from the page, which can withdraw a first disconnect click by setting false.
void YnabApiViewModel::SetIsDisconnectArmed(bool armed) {
  SetProperty(is_disconnect_armed_, armed, QStringLiteral("IsDisconnectArmed"));
}
void YnabApiViewModel::SetIsSetupMode(bool setup) {
  SetProperty(is_setup_mode_, setup, QStringLiteral("IsSetupMode"));
}
void YnabApiViewModel::SetIsLoading(bool loading) {
  SetProperty(is_loading_, loading, QStringLiteral("IsLoading"));
}
void YnabApiViewModel::SetErrorMessage(std::optional<QString> message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}

}  // namespace quintavel
