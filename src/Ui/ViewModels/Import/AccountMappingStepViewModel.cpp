/*
 * Runs the mapping step of an import, from proposed targets to saved maps. InitializeAsync must
 * finish before the rows mean anything; it joins the saved maps with the discovered accounts. The
 * user then edits the rows, and NextAsync checks them, has SaveMappingsAsync turn them into maps
 * and store them, and signals the host only on success. Failures on that path end up in the error
 * message, while a failing load is thrown to the caller.
 */
#include "Ui/ViewModels/Import/AccountMappingStepViewModel.h"

#include <QSet>
#include <utility>

namespace quintavel {

AccountMappingStepViewModel::AccountMappingStepViewModel(LoadMapsFn load_maps, SaveMapsFn save_maps,
                                                         CreateMapFn create_map, QObject* parent)
    : ViewModelBase(parent),
      load_maps_(std::move(load_maps)),
      save_maps_(std::move(save_maps)),
      create_map_(std::move(create_map)) {}

AccountMappingStepViewModel::AccountMappingStepViewModel(Operations operations, QObject* parent)
    : AccountMappingStepViewModel(std::move(operations.LoadMaps), std::move(operations.SaveMaps),
                                  std::move(operations.CreateMap), parent) {}

AccountMappingStepViewModel::~AccountMappingStepViewModel() = default;

AsyncCommand* AccountMappingStepViewModel::NextCommand() {
  return EnsureAsyncCommand(next_command_, [this] { return NextAsync(); });
}

Command* AccountMappingStepViewModel::CancelCommand() {
  return EnsureCommand(cancel_command_, [this] { Cancel(); });
}

QCoro::Task<> AccountMappingStepViewModel::InitializeAsync(std::vector<DiscoveredAccount> accounts,
                                                           QStringList existing_names) {
  is_initializing_ = true;
  SetProperty(available_account_names_, existing_names, QStringLiteral("AvailableAccountNames"));
  // Old rows go before the wait, so a slow or failing load leaves an empty list, not rows of an
  // earlier run.
  accounts_.Clear();

  std::vector<AccountMap> maps;
  if (load_maps_) {
    try {
      QCoro::Task<std::vector<AccountMap>> load = WhileAlive(load_maps_());
      maps = co_await std::move(load);
    } catch (...) {
      // Reset before rethrowing, or IsInitializing would stay true after a failed load.
      is_initializing_ = false;
      throw;
    }
  }

  // Keys ignore letter case; a later map of the same key replaces an earlier one.
  QHash<QString, QString> saved;
  for (const AccountMap& map : maps) {
    // A map without a journal account is skipped, so its row falls back to DefaultTarget.
    if (map.QuintavelAccount())
      saved.insert(map.SourceAccountKey().toCaseFolded(), *map.QuintavelAccount());
  }
  auto existing = std::make_shared<QSet<QString>>();
  for (const QString& name : existing_names) existing->insert(name.toCaseFolded());
  const AccountMappingRowViewModel::NameSet shared = std::move(existing);

  std::vector<AccountMappingRowViewModel*> rows;
  rows.reserve(accounts.size());
  for (const DiscoveredAccount& account : accounts) {
    const auto found = saved.constFind(account.Key.toCaseFolded());
    // Both sides are case-folded: a map saved for "Assets:Bank" is found for the key
    // "assets:bank", and its account then wins over DefaultTarget.
    const QString target = found != saved.constEnd() ? *found : account.DefaultTarget;
    rows.push_back(
        new AccountMappingRowViewModel(account.DisplayName, account.Key, target, shared));
  }
  accounts_.Reset(std::move(rows));
  is_initializing_ = false;
}

QHash<QString, QString> AccountMappingStepViewModel::GetMappings() const {
  // Takes the rows as they stand, blank targets included; if two rows share a source key, the
  // later one wins.
  QHash<QString, QString> mappings;
  for (const AccountMappingRowViewModel* row : accounts_.Typed()) {
    mappings.insert(row->SourceKey(), row->TargetAccount());
  }
  return mappings;
}

QCoro::Task<> AccountMappingStepViewModel::NextAsync() {
  // Whitespace alone counts as blank. The check stops at the first such row, before anything is
  // saved.
  for (const AccountMappingRowViewModel* row : accounts_.Typed()) {
    if (row->TargetAccount().trimmed().isEmpty()) {
      SetErrorMessage(QStringLiteral("Please set a target account for \"") + row->SourceAccount() +
                      QStringLiteral("\"."));
      co_return;
    }
  }
  SetErrorMessage(std::nullopt);
  try {
    QCoro::Task<Result<Unit>> save = SaveMappingsAsync();
    const Result<Unit> saved = co_await std::move(save);
    // A refused write is as much a failure as a thrown one: going on would lose the choices.
    if (!saved.IsOk()) {
      SetErrorMessage(QStringLiteral("Failed to save mappings: ") + saved.Error().Message);
      co_return;
    }
  } catch (...) {
    SetErrorMessage(CaughtFailureMessage(QStringLiteral("Failed to save mappings: ")));
    co_return;
  }
  // Raised outside the try block, so an exception from here is not reported as a failed save.
  emit NextRequested(this);
}

QCoro::Task<Result<Unit>> AccountMappingStepViewModel::SaveMappingsAsync() {
  std::vector<AccountMap> maps;
  // Without create_map_ the list stays empty and is still passed to save_maps_; without save_maps_
  // the result is success, so NextAsync goes on.
  if (create_map_) {
    for (const AccountMappingRowViewModel* row : accounts_.Typed()) {
      maps.push_back(create_map_(*row));
    }
  }
  if (!save_maps_) co_return Unit{};
  QCoro::Task<Result<Unit>> save = WhileAlive(save_maps_(std::move(maps)));
  co_return co_await std::move(save);
}

void AccountMappingStepViewModel::Cancel() {
  // The step stays armed until SetIsCancelArmed(false) is called; neither InitializeAsync nor
  // NextAsync disarms it.
  if (!is_cancel_armed_) {
    SetIsCancelArmed(true);
    return;
  }
  emit CancelConfirmed(this);
}

void AccountMappingStepViewModel::SetIsCancelArmed(bool armed) {
  SetProperty(is_cancel_armed_, armed, QStringLiteral("IsCancelArmed"));
}

void AccountMappingStepViewModel::SetErrorMessage(std::optional<QString> message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}

}  // namespace quintavel
