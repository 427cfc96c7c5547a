#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "Application/Contracts/IDialogService.h"
#include "Application/Contracts/IFileSystem.h"
#include "Application/Contracts/IJournalService.h"
#include "Application/ValueObjects/JournalLocation.h"
#include "Application/ValueObjects/JournalStorageModel.h"
#include "Common/Result.h"
#include "Common/Unit.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/Sync/SyncRemoteItemViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class JournalLocationResolver;
class ISyncConfigRepo;

// The Sync section and the clone screen: one card per remote of the journal folder, new cards,
// the whole list written back when a card is saved or deleted (a deleted card's secrets go with
// it), and in clone mode a clone of a card's remote into an empty folder (or a new subfolder of
// the picked one), opened as the current journal.
class SyncViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(quintavel::ObjectListModel* remotes READ RemotesModel CONSTANT FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(QString successMessage READ SuccessMessage NOTIFY successMessageChanged FINAL)
  Q_PROPERTY(bool isCloneMode READ IsCloneMode WRITE SetIsCloneMode NOTIFY isCloneModeChanged FINAL)
  Q_PROPERTY(QString headerTitle READ HeaderTitle NOTIFY isCloneModeChanged FINAL)
  Q_PROPERTY(quintavel::Command* addRemoteCommand READ AddRemoteCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* dismissErrorCommand READ DismissErrorCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* dismissSuccessCommand READ DismissSuccessCommand CONSTANT FINAL)

 public:
  // Opens a cloned journal: the folder's location, or the chosen entry file when there is one.
  using JournalCloned =
      std::function<QCoro::Task<Result<Unit>>(JournalLocation, std::optional<QString>)>;

  struct Services {
    std::shared_ptr<ISyncService> Sync;
    std::shared_ptr<ICredentialStore> Secrets;
    std::shared_ptr<IDialogService> Dialogs;
    std::shared_ptr<IPlatformService> Platform;
    std::shared_ptr<IDropboxOAuthService> DropboxOAuth;
    std::shared_ptr<IGitForgeOAuthService> ForgeOAuth;
    std::shared_ptr<ConfigService> Config;
    std::shared_ptr<JournalLocationResolver> Locations;
    std::shared_ptr<IJournalService> Journals;
    std::shared_ptr<IFileSystem> Files;
    std::shared_ptr<IBus> Bus;
    // Reads the journal folder's remote list.
    std::shared_ptr<ISyncConfigRepo> Remotes;
    JournalStorageModel StorageModel{};
    // Handed to every card for its sign-in.
    ForgeSettings Forges{};
    DropboxSettings Dropbox{};
  };

  explicit SyncViewModel(Services services, QObject* parent = nullptr);
  ~SyncViewModel() override;

  ObjectList<SyncRemoteItemViewModel>& Remotes() { return *remotes_; }
  ObjectListModel* RemotesModel() const { return remotes_; }
  const QString& ErrorMessage() const { return error_message_; }
  void SetErrorMessage(QString message);
  const QString& SuccessMessage() const { return success_message_; }
  void SetSuccessMessage(QString message);
  bool IsCloneMode() const { return is_clone_mode_; }
  void SetIsCloneMode(bool clone_mode);
  QString HeaderTitle() const;

  void SetOnJournalCloned(JournalCloned on_cloned) { on_journal_cloned_ = std::move(on_cloned); }

  QCoro::Task<> LoadAsync();
  void AddRemote();
  QCoro::Task<bool> OnChildSave(SyncRemoteItemViewModel* card);
  QCoro::Task<> OnChildDelete(SyncRemoteItemViewModel* card);
  QCoro::Task<> OnChildClone(SyncRemoteItemViewModel* card);
  QCoro::Task<std::optional<JournalLocation>> ResolveCloneDestinationAsync(
      SyncRemoteItemViewModel* card, SyncConfig config);
  static QString GetCloneFolderName(const SyncConfig& config);
  // Where the clone of `config` goes when `picked` was chosen: the folder itself when it is
  // empty (or missing), else a new subfolder named by GetCloneFolderName; nothing (with the
  // reason) when that subfolder exists and holds something too.
  static std::pair<std::optional<QString>, QString> CloneTargetIn(const QString& picked,
                                                                  const SyncConfig& config);
  QCoro::Task<std::pair<bool, std::optional<QString>>> ChooseClonedEntryAsync(
      SyncRemoteItemViewModel* card, QString folder);
  QCoro::Task<std::optional<QString>> ChooseClonedJournalAsync(QString folder);

  Command* AddRemoteCommand();
  Command* DismissErrorCommand();
  Command* DismissSuccessCommand();

 signals:
  void errorMessageChanged();
  void successMessageChanged();
  void isCloneModeChanged();

 private:
  SyncRemoteItemViewModel* MakeCard(std::optional<SyncConfig> config, QString id);
  // Empties the folder of a clone that did not finish (it was empty, or missing, before).
  static void RemoveFailedClone(const QString& folder, bool folder_was_missing);
  // Writes the configuration of every card that has a kind.
  QCoro::Task<Result<>> WriteRemotesAsync();

  Services services_;
  ObjectList<SyncRemoteItemViewModel>* remotes_;
  QString error_message_;
  QString success_message_;
  bool is_clone_mode_ = false;
  JournalCloned on_journal_cloned_;
  Command* add_remote_command_ = nullptr;
  Command* dismiss_error_command_ = nullptr;
  Command* dismiss_success_command_ = nullptr;
};

}  // namespace quintavel
