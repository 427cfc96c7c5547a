#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Application/Contracts/IJournalConfigService.h"
#include "Application/ValueObjects/AccountMap.h"
#include "Common/Result.h"
#include "Common/Unit.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/Import/AccountMappingRowViewModel.h"
#include "Ui/ViewModels/Import/DiscoveredAccount.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// The step of an import whose source names its own accounts (an hledger journal, a YNAB budget):
// every source account gets a journal account, proposed from the map an earlier import of the
// same kind saved (else the source's own path), and the choices are saved as account maps before
// the host goes on. The step knows nothing of the source: the host gives it the three map
// operations and the accounts, listens to NextRequested and CancelConfirmed, and reads
// GetMappings. It never closes itself.
class AccountMappingStepViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by an import screen")
  Q_PROPERTY(quintavel::ObjectListModel* accounts READ AccountsModel CONSTANT FINAL)
  Q_PROPERTY(QStringList availableAccountNames READ AvailableAccountNames NOTIFY
                 availableAccountNamesChanged FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessageText NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(QString nextButtonText READ NextButtonText CONSTANT FINAL)
  Q_PROPERTY(bool isCancelArmed READ IsCancelArmed WRITE SetIsCancelArmed NOTIFY
                 isCancelArmedChanged FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* nextCommand READ NextCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* cancelCommand READ CancelCommand CONSTANT FINAL)

 public:
  // The saved maps of the import's kind, in stored order.
  using LoadMapsFn = std::function<QCoro::Task<std::vector<AccountMap>>()>;
  // Stores the maps built from the rows; a failure is shown and the step stays.
  using SaveMapsFn = std::function<QCoro::Task<Result<Unit>>(std::vector<AccountMap>)>;
  // One row as its map.
  using CreateMapFn = std::function<AccountMap(const AccountMappingRowViewModel&)>;

  struct Operations {
    LoadMapsFn LoadMaps;
    SaveMapsFn SaveMaps;
    CreateMapFn CreateMap;
  };

  static constexpr const char* kDefaultNextButtonText = "Next: Summary";

  // The operations over the journal folder's configuration for the maps of kind T (a case of
  // AccountMap with the three shared fields): saving merges, so a map of a source account that
  // this import does not list is kept.
  template <class T>
  static Operations ConfigOperations(std::shared_ptr<IJournalConfigService> config);

  AccountMappingStepViewModel(LoadMapsFn load_maps, SaveMapsFn save_maps, CreateMapFn create_map,
                              QObject* parent = nullptr);
  explicit AccountMappingStepViewModel(Operations operations, QObject* parent = nullptr);
  ~AccountMappingStepViewModel() override;

  // Fills AvailableAccountNames, then (once the saved maps are read) the rows: each row's target
  // is its saved map's journal account (keys compared ignoring letter case, the later map wins),
  // else the account's DefaultTarget. A failing load reaches the caller with no rows.
  QCoro::Task<> InitializeAsync(std::vector<DiscoveredAccount> accounts,
                                QStringList existing_names);
  // Each row's source key to its target, as typed.
  QHash<QString, QString> GetMappings() const;
  // Refuses a blank target (naming the first), saves the maps and raises NextRequested; a failed
  // save is shown and nothing is raised.
  QCoro::Task<> NextAsync();
  QCoro::Task<Result<Unit>> SaveMappingsAsync();
  // The first press arms; the second raises CancelConfirmed.
  void Cancel();

  const ObjectList<AccountMappingRowViewModel>& Accounts() const { return accounts_; }
  ObjectListModel* AccountsModel() { return &accounts_; }
  const QStringList& AvailableAccountNames() const { return available_account_names_; }
  const std::optional<QString>& ErrorMessage() const { return error_message_; }
  QString ErrorMessageText() const { return error_message_.value_or(QString()); }
  const QString& NextButtonText() const { return next_button_text_; }
  // A plain member: set it before the view is shown.
  void SetNextButtonText(QString text) { next_button_text_ = std::move(text); }
  bool IsCancelArmed() const { return is_cancel_armed_; }
  void SetIsCancelArmed(bool armed);
  // True from the start of InitializeAsync until its rows are in.
  bool IsInitializing() const { return is_initializing_; }

  AsyncCommand* NextCommand();
  Command* CancelCommand();

 signals:
  void availableAccountNamesChanged();
  void errorMessageChanged();
  void isCancelArmedChanged();
  void NextRequested(QObject* sender);
  void CancelConfirmed(QObject* sender);

 private:
  template <class T>
  static QCoro::Task<std::vector<AccountMap>> LoadOfKindAsync(
      std::shared_ptr<IJournalConfigService> config);
  template <class T>
  static QCoro::Task<Result<Unit>> MergeOfKindAsync(std::shared_ptr<IJournalConfigService> config,
                                                    std::vector<AccountMap> maps);

  void SetErrorMessage(std::optional<QString> message);

  LoadMapsFn load_maps_;
  SaveMapsFn save_maps_;
  CreateMapFn create_map_;
  ObjectList<AccountMappingRowViewModel> accounts_;
  QStringList available_account_names_;
  std::optional<QString> error_message_;
  QString next_button_text_ = QString::fromLatin1(kDefaultNextButtonText);
  bool is_cancel_armed_ = false;
  bool is_initializing_ = false;
  AsyncCommand* next_command_ = nullptr;
  Command* cancel_command_ = nullptr;
};

template <class T>
QCoro::Task<std::vector<AccountMap>> AccountMappingStepViewModel::LoadOfKindAsync(
    std::shared_ptr<IJournalConfigService> config) {
  std::vector<AccountMap> maps;
  if (!config) co_return maps;
  QCoro::Task<std::vector<T>> load = config->template LoadAccountMapsAsync<T>();
  std::vector<T> of_kind = co_await std::move(load);
  maps.reserve(of_kind.size());
  for (T& map : of_kind) maps.emplace_back(std::move(map));
  co_return maps;
}

template <class T>
QCoro::Task<Result<Unit>> AccountMappingStepViewModel::MergeOfKindAsync(
    std::shared_ptr<IJournalConfigService> config, std::vector<AccountMap> maps) {
  std::vector<T> of_kind;
  of_kind.reserve(maps.size());
  for (const AccountMap& map : maps) {
    if (const T* value = map.As<T>()) of_kind.push_back(*value);
  }
  if (!config)
    co_return Error{ErrorCode::SyncConfigRepo::Save, QStringLiteral("No journal loaded")};
  QCoro::Task<Result<Unit>> merge = config->template MergeAccountMapsAsync<T>(std::move(of_kind));
  co_return co_await std::move(merge);
}

template <class T>
AccountMappingStepViewModel::Operations AccountMappingStepViewModel::ConfigOperations(
    std::shared_ptr<IJournalConfigService> config) {
  Operations operations;
  operations.LoadMaps = [config] { return LoadOfKindAsync<T>(config); };
  operations.SaveMaps = [config](std::vector<AccountMap> maps) {
    return MergeOfKindAsync<T>(config, std::move(maps));
  };
  operations.CreateMap = [](const AccountMappingRowViewModel& row) {
    return AccountMap(T{.SourceAccountKey = row.SourceKey(),
                        .DisplayName = row.SourceAccount(),
                        .QuintavelAccount = row.TargetAccount()});
  };
  return operations;
}

}  // namespace quintavel
