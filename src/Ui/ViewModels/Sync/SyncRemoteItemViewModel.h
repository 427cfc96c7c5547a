#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Application/ConfigService.h"
#include "Application/Contracts/IConflictResolver.h"
#include "Application/Contracts/ICredentialStore.h"
#include "Application/Contracts/IDropboxOAuthService.h"
#include "Application/Contracts/IGitForgeOAuthService.h"
#include "Application/Contracts/IPlatformService.h"
#include "Application/Contracts/ISyncService.h"
#include "Application/ValueObjects/DropboxSettings.h"
#include "Application/ValueObjects/ForgeSettings.h"
#include "Application/ValueObjects/SyncConfig.h"
#include "Application/ValueObjects/SyncProgress.h"
#include "Common/Bus/IBus.h"
#include "Common/TaskCompletionSource.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/Sync/DetailedConflictFileViewModel.h"
#include "Ui/ViewModels/Sync/SyncRemoteKind.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class SyncRemoteItemViewModel;

// What a card asks of its screen: writing the whole remote list after a save (false when the
// list was not written; the card's ErrorMessage then says why), removing the card after a
// confirmed delete, and cloning the card's remote.
struct SyncCardCallbacks {
  std::function<QCoro::Task<bool>(SyncRemoteItemViewModel*)> OnSave;
  std::function<QCoro::Task<>(SyncRemoteItemViewModel*)> OnDelete;
  std::function<QCoro::Task<>(SyncRemoteItemViewModel*)> OnClone;
};

// The services every card of the sync screen works with.
struct SyncCardServices {
  std::shared_ptr<ISyncService> Sync;
  std::shared_ptr<ICredentialStore> Secrets;
  std::shared_ptr<IPlatformService> Platform;
  std::shared_ptr<IDropboxOAuthService> DropboxOAuth;
  std::shared_ptr<IGitForgeOAuthService> ForgeOAuth;
  std::shared_ptr<ConfigService> Config;
  std::shared_ptr<IBus> Bus;
  // The public forge sites and the program's own client ids (for a sign-in without one typed).
  ForgeSettings Forges{};
  // The Dropbox app whose authorization page a Dropbox sign-in opens.
  DropboxSettings Dropbox{};
};

// One remote card of the sync screen: the kind chooser and the fields of the chosen kind, the
// secrets (written from non-blank fields only, never read back), unsaved-edit tracking, and the
// card's actions: test, save, sync now (with Cancel), clone, two-step delete. During a sync it
// answers the engine's conflict questions, one file card per conflicting file with a hunk card
// per conflicting change. An SFTP server whose host key is not known yet is offered for trust
// with its fingerprint; a changed key never is.
class SyncRemoteItemViewModel : public quintavel::ViewModelBase, public IConflictResolver {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the sync screen")
  Q_PROPERTY(QStringList remoteTypes READ RemoteTypes CONSTANT FINAL)
  Q_PROPERTY(QString selectedRemoteType READ SelectedRemoteTypeText WRITE SetSelectedRemoteTypeText
                 NOTIFY selectedRemoteTypeChanged FINAL)
  Q_PROPERTY(QString serverUrl READ ServerUrl WRITE SetServerUrl NOTIFY serverUrlChanged FINAL)
  Q_PROPERTY(QString repoName READ RepoName WRITE SetRepoName NOTIFY repoNameChanged FINAL)
  Q_PROPERTY(QString remotePath READ RemotePath WRITE SetRemotePath NOTIFY remotePathChanged FINAL)
  Q_PROPERTY(QString bucketName READ BucketName WRITE SetBucketName NOTIFY bucketNameChanged FINAL)
  Q_PROPERTY(QString awsRegion READ AwsRegion WRITE SetAwsRegion NOTIFY awsRegionChanged FINAL)
  Q_PROPERTY(QString username READ Username WRITE SetUsername NOTIFY usernameChanged FINAL)
  Q_PROPERTY(QString token READ Token WRITE SetToken NOTIFY tokenChanged FINAL)
  Q_PROPERTY(
      QString accessKeyId READ AccessKeyId WRITE SetAccessKeyId NOTIFY accessKeyIdChanged FINAL)
  Q_PROPERTY(QString secretAccessKey READ SecretAccessKey WRITE SetSecretAccessKey NOTIFY
                 secretAccessKeyChanged FINAL)
  Q_PROPERTY(int sftpPort READ SftpPort WRITE SetSftpPort NOTIFY sftpPortChanged FINAL)
  Q_PROPERTY(bool useOAuth READ UseOAuth WRITE SetUseOAuth NOTIFY useOAuthChanged FINAL)
  Q_PROPERTY(QString oAuthClientId READ OAuthClientId WRITE SetOAuthClientId NOTIFY
                 oAuthClientIdChanged FINAL)
  Q_PROPERTY(
      bool useCorsProxy READ UseCorsProxy WRITE SetUseCorsProxy NOTIFY useCorsProxyChanged FINAL)
  Q_PROPERTY(
      QString corsProxyUrl READ CorsProxyUrl WRITE SetCorsProxyUrl NOTIFY corsProxyUrlChanged FINAL)
  Q_PROPERTY(QString remoteId READ RemoteId NOTIFY remoteIdChanged FINAL)
  Q_PROPERTY(bool isCloneMode READ IsCloneMode CONSTANT FINAL)
  Q_PROPERTY(bool isEditing READ IsEditing WRITE SetIsEditing NOTIFY isEditingChanged FINAL)
  Q_PROPERTY(bool isDirty READ IsDirty NOTIFY isDirtyChanged FINAL)
  Q_PROPERTY(bool isConnectionTested READ IsConnectionTested NOTIFY isConnectionTestedChanged FINAL)
  Q_PROPERTY(bool isConfigured READ IsConfigured NOTIFY isConfiguredChanged FINAL)
  Q_PROPERTY(bool isSyncing READ IsSyncing NOTIFY isSyncingChanged FINAL)
  Q_PROPERTY(bool isPendingDelete READ IsPendingDelete WRITE SetIsPendingDelete NOTIFY
                 isPendingDeleteChanged FINAL)
  Q_PROPERTY(QString status READ Status NOTIFY statusChanged FINAL)
  Q_PROPERTY(QString lastSyncTime READ LastSyncTime NOTIFY lastSyncTimeChanged FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(QString successMessage READ SuccessMessage NOTIFY successMessageChanged FINAL)
  Q_PROPERTY(bool isOAuthConnected READ IsOAuthConnected NOTIFY isOAuthConnectedChanged FINAL)
  Q_PROPERTY(bool isOAuthFlowActive READ IsOAuthFlowActive NOTIFY isOAuthFlowActiveChanged FINAL)
  Q_PROPERTY(bool isDeviceFlowActive READ IsDeviceFlowActive NOTIFY isDeviceFlowActiveChanged FINAL)
  Q_PROPERTY(bool isDropboxConnected READ IsDropboxConnected NOTIFY isDropboxConnectedChanged FINAL)
  Q_PROPERTY(
      QString deviceFlowUserCode READ DeviceFlowUserCode NOTIFY deviceFlowUserCodeChanged FINAL)
  Q_PROPERTY(QString verificationUri READ VerificationUri NOTIFY verificationUriChanged FINAL)
  Q_PROPERTY(bool isWaitingForAuth READ IsWaitingForAuth NOTIFY isWaitingForAuthChanged FINAL)
  Q_PROPERTY(QString dropboxAuthCode READ DropboxAuthCode WRITE SetDropboxAuthCode NOTIFY
                 dropboxAuthCodeChanged FINAL)
  // The SFTP host key waiting for the user's confirmation ("SHA256:..."), or empty.
  Q_PROPERTY(QString untrustedHostKeyFingerprint READ UntrustedHostKeyFingerprint NOTIFY
                 untrustedHostKeyFingerprintChanged FINAL)
  Q_PROPERTY(
      bool showTrustHostKey READ ShowTrustHostKey NOTIFY untrustedHostKeyFingerprintChanged FINAL)
  // Derived from the kind and the sign-in state; announced by name whenever an input changes.
  Q_PROPERTY(bool hasRemoteType READ HasRemoteType NOTIFY kindChanged FINAL)
  Q_PROPERTY(bool showServerUrl READ ShowServerUrl NOTIFY kindChanged FINAL)
  Q_PROPERTY(bool showRepoName READ ShowRepoName NOTIFY kindChanged FINAL)
  Q_PROPERTY(bool showOAuthOption READ ShowOAuthOption NOTIFY kindChanged FINAL)
  Q_PROPERTY(bool showRemotePath READ ShowRemotePath NOTIFY kindChanged FINAL)
  Q_PROPERTY(bool showBucketName READ ShowBucketName NOTIFY kindChanged FINAL)
  Q_PROPERTY(bool showAwsRegion READ ShowAwsRegion NOTIFY kindChanged FINAL)
  Q_PROPERTY(bool showAccessKeys READ ShowAccessKeys NOTIFY kindChanged FINAL)
  Q_PROPERTY(bool showUsername READ ShowUsername NOTIFY kindChanged FINAL)
  Q_PROPERTY(bool showSftpPort READ ShowSftpPort NOTIFY kindChanged FINAL)
  Q_PROPERTY(bool showToken READ ShowToken NOTIFY kindChanged FINAL)
  Q_PROPERTY(bool showTokenHint READ ShowTokenHint NOTIFY kindChanged FINAL)
  Q_PROPERTY(bool showOAuthClientId READ ShowOAuthClientId NOTIFY kindChanged FINAL)
  Q_PROPERTY(bool showOAuthSignIn READ ShowOAuthSignIn NOTIFY kindChanged FINAL)
  Q_PROPERTY(bool showDeviceFlow READ ShowDeviceFlow NOTIFY kindChanged FINAL)
  Q_PROPERTY(bool showDropboxOAuth READ ShowDropboxOAuth NOTIFY kindChanged FINAL)
  Q_PROPERTY(bool showCorsProxy READ ShowCorsProxy NOTIFY kindChanged FINAL)
  Q_PROPERTY(QString serverUrlLabel READ ServerUrlLabel NOTIFY kindChanged FINAL)
  Q_PROPERTY(QString serverUrlWatermark READ ServerUrlWatermark NOTIFY kindChanged FINAL)
  Q_PROPERTY(QString tokenLabel READ TokenLabel NOTIFY kindChanged FINAL)
  Q_PROPERTY(QString tokenWatermark READ TokenWatermark NOTIFY kindChanged FINAL)
  Q_PROPERTY(QString tokenHint READ TokenHint NOTIFY kindChanged FINAL)
  Q_PROPERTY(QString remotePathLabel READ RemotePathLabel NOTIFY kindChanged FINAL)
  Q_PROPERTY(QString remotePathWatermark READ RemotePathWatermark NOTIFY kindChanged FINAL)
  Q_PROPERTY(QString summaryText READ SummaryText NOTIFY summaryTextChanged FINAL)
  Q_PROPERTY(bool showSyncProgress READ ShowSyncProgress NOTIFY showSyncProgressChanged FINAL)
  Q_PROPERTY(bool showSyncNowAction READ ShowSyncNowAction NOTIFY isConfiguredChanged FINAL)
  Q_PROPERTY(bool showCloneAction READ ShowCloneAction NOTIFY isConfiguredChanged FINAL)
  // Conflict resolution.
  Q_PROPERTY(
      quintavel::ObjectListModel* detailedConflicts READ DetailedConflictsModel CONSTANT FINAL)
  Q_PROPERTY(
      bool hasDetailedConflicts READ HasDetailedConflicts NOTIFY hasDetailedConflictsChanged FINAL)
  Q_PROPERTY(bool isConflictCancelArmed READ IsConflictCancelArmed WRITE SetIsConflictCancelArmed
                 NOTIFY isConflictCancelArmedChanged FINAL)
  Q_PROPERTY(quintavel::Command* testConnectionCommand READ TestConnectionCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* saveConfigCommand READ SaveConfigCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* syncNowCommand READ SyncNowCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* cancelSyncCommand READ CancelSyncCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* cloneCommand READ CloneCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* deleteCommand READ DeleteCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* toggleEditCommand READ ToggleEditCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* trustHostKeyCommand READ TrustHostKeyCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* startForgeOAuthCommand READ StartForgeOAuthCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* cancelForgeOAuthCommand READ CancelForgeOAuthCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* startDropboxAuthCommand READ StartDropboxAuthCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* submitDropboxAuthCodeCommand READ SubmitDropboxAuthCodeCommand
                 CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* submitDetailedConflictResolutionsCommand READ
                 SubmitDetailedConflictResolutionsCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* cancelConflictResolutionCommand READ
                 CancelConflictResolutionCommand CONSTANT FINAL)

 public:
  // The kinds in the chooser's order.
  static const QStringList& RemoteTypes();
  // The proxy address offered when the proxy option is on (the option is hidden here).
  static constexpr const char* kDefaultCorsProxyUrl = "https://cors.quintavel.app";

  SyncRemoteItemViewModel(std::optional<SyncConfig> config, QString remote_id,
                          SyncCardServices services, SyncCardCallbacks callbacks,
                          bool is_clone_mode, QObject* parent = nullptr);
  ~SyncRemoteItemViewModel() override;

  // Fields.
  const std::optional<QString>& SelectedRemoteType() const { return selected_remote_type_; }
  void SetSelectedRemoteType(std::optional<QString> type);
  QString SelectedRemoteTypeText() const { return selected_remote_type_.value_or(QString()); }
  void SetSelectedRemoteTypeText(const QString& type);
  const QString& ServerUrl() const { return server_url_; }
  void SetServerUrl(QString value);
  const QString& RepoName() const { return repo_name_; }
  void SetRepoName(QString value);
  const QString& RemotePath() const { return remote_path_; }
  void SetRemotePath(QString value);
  const QString& BucketName() const { return bucket_name_; }
  void SetBucketName(QString value);
  const QString& AwsRegion() const { return aws_region_; }
  void SetAwsRegion(QString value);
  const QString& Username() const { return username_; }
  void SetUsername(QString value);
  const QString& Token() const { return token_; }
  void SetToken(QString value);
  const QString& AccessKeyId() const { return access_key_id_; }
  void SetAccessKeyId(QString value);
  const QString& SecretAccessKey() const { return secret_access_key_; }
  void SetSecretAccessKey(QString value);
  int SftpPort() const { return sftp_port_; }
  void SetSftpPort(int value);
  bool UseOAuth() const { return use_oauth_; }
  void SetUseOAuth(bool value);
  const QString& OAuthClientId() const { return oauth_client_id_; }
  void SetOAuthClientId(QString value);
  bool UseCorsProxy() const { return use_cors_proxy_; }
  void SetUseCorsProxy(bool value);
  const QString& CorsProxyUrl() const { return cors_proxy_url_; }
  void SetCorsProxyUrl(QString value);

  // State.
  const QString& RemoteId() const { return remote_id_; }
  bool IsCloneMode() const { return is_clone_mode_; }
  bool IsEditing() const { return is_editing_; }
  void SetIsEditing(bool value);
  bool IsDirty() const { return is_dirty_; }
  bool IsConnectionTested() const { return is_connection_tested_; }
  bool IsConfigured() const { return is_configured_; }
  bool IsSyncing() const { return is_syncing_; }
  void SetIsSyncing(bool value);
  bool IsPendingDelete() const { return is_pending_delete_; }
  void SetIsPendingDelete(bool value);
  const QString& Status() const { return status_; }
  void SetStatus(QString value);
  const QString& LastSyncTime() const { return last_sync_time_; }
  const QString& ErrorMessage() const { return error_message_; }
  void SetErrorMessage(QString value);
  const QString& SuccessMessage() const { return success_message_; }
  void SetSuccessMessage(QString value);
  bool IsOAuthConnected() const { return is_oauth_connected_; }
  bool IsOAuthFlowActive() const { return is_oauth_flow_active_; }
  bool IsDeviceFlowActive() const { return is_device_flow_active_; }
  bool IsDropboxConnected() const { return is_dropbox_connected_; }
  const QString& DeviceFlowUserCode() const { return device_flow_user_code_; }
  const QString& VerificationUri() const { return verification_uri_; }
  bool IsWaitingForAuth() const { return is_waiting_for_auth_; }
  const QString& DropboxAuthCode() const { return dropbox_auth_code_; }
  void SetDropboxAuthCode(QString value);
  const QString& UntrustedHostKeyFingerprint() const { return untrusted_fingerprint_; }
  bool ShowTrustHostKey() const { return !untrusted_fingerprint_.isEmpty(); }

  // Derived.
  bool HasRemoteType() const { return selected_remote_type_.has_value(); }
  bool ShowServerUrl() const { return Kind().HasServerUrl(); }
  bool ShowRepoName() const { return Kind().HasRepoName(); }
  bool ShowOAuthOption() const { return Kind().IsForge(); }
  bool ShowRemotePath() const { return Kind().HasRemotePath(); }
  bool ShowBucketName() const { return Kind().HasBucket(); }
  bool ShowAwsRegion() const { return Kind().HasBucket(); }
  bool ShowAccessKeys() const { return Kind().HasBucket(); }
  bool ShowUsername() const { return Kind().HasUsername(); }
  bool ShowSftpPort() const { return Kind().HasSftpPort(); }
  bool ShowToken() const;
  bool ShowTokenHint() const { return TokenHintValue().has_value(); }
  bool ShowOAuthClientId() const { return use_oauth_ && Kind().HasOAuthClientId(); }
  bool ShowOAuthSignIn() const {
    return use_oauth_ && !is_oauth_connected_ && !is_oauth_flow_active_;
  }
  bool ShowDeviceFlow() const { return is_device_flow_active_; }
  bool ShowDropboxOAuth() const { return Kind().HasDropboxSignIn(); }
  // This desktop program does not offer the proxy option.
  bool ShowCorsProxy() const { return false; }
  bool ShowSyncProgress() const { return is_syncing_ && !has_detailed_conflicts_; }
  bool ShowSyncNowAction() const { return is_configured_ && !is_clone_mode_; }
  bool ShowCloneAction() const { return is_configured_ && is_clone_mode_; }
  QString ServerUrlLabel() const { return Kind().ServerUrlLabel(); }
  QString ServerUrlWatermark() const { return Kind().ServerUrlWatermark(); }
  QString TokenLabel() const { return Kind().TokenLabel(); }
  QString TokenWatermark() const { return Kind().TokenWatermark(); }
  std::optional<QString> TokenHintValue() const;
  QString TokenHint() const { return TokenHintValue().value_or(QString()); }
  QString RemotePathLabel() const { return Kind().RemotePathLabel(); }
  QString RemotePathWatermark() const { return Kind().RemotePathWatermark(); }
  QString EffectiveRemotePath() const;
  QString SummaryText() const;

  // Conflicts.
  ObjectList<DetailedConflictFileViewModel>& DetailedConflicts() { return *detailed_conflicts_; }
  ObjectListModel* DetailedConflictsModel() const { return detailed_conflicts_; }
  bool HasDetailedConflicts() const { return has_detailed_conflicts_; }
  bool IsConflictCancelArmed() const { return is_conflict_cancel_armed_; }
  void SetIsConflictCancelArmed(bool value);

  void LoadConfigIntoFields(const SyncConfig& config);
  // The configuration the fields describe, or nothing without a kind. Gives the card an id when
  // it has none.
  std::optional<SyncConfig> BuildConfigFromFields();
  void CheckDirty();
  void TakeSnapshot();
  void ApplyCorsProxy();
  // Throws InvalidStateError when the keychain refuses one of them.
  QCoro::Task<> SaveCredentialsAsync(SyncConfig config);
  // Empties every secret-store entry of the remote `id` (credentials, tokens, expiries, the last
  // sync time): a deleted remote leaves none behind.
  static QCoro::Task<> RemoveSecretsAsync(std::shared_ptr<ICredentialStore> secrets, QString id);
  static QStringList SecretKeysOf(const QString& id);

  QCoro::Task<> TestConnectionAsync();
  QCoro::Task<> SaveConfigAsync();
  QCoro::Task<> SyncNowAsync();
  // Stops a running sync: a transfer or a pending conflict question ends, the merge is undone.
  void CancelSync();
  QCoro::Task<> CloneAsync();
  QCoro::Task<> DeleteAsync();
  QCoro::Task<> LoadLastSyncTimeAsync();
  // Trusts the SFTP host key shown in UntrustedHostKeyFingerprint, then repeats the action the
  // key stopped (test or sync).
  QCoro::Task<> TrustHostKeyAsync();
  QCoro::Task<> CheckOAuthConnectedAsync();
  QCoro::Task<> DetectAuthMethodAsync();
  QCoro::Task<> CheckDropboxConnectedAsync();

  // Sign-in. A forge signs in with the device flow (GitHub) or the redirect flow through the
  // loopback listener (GitLab, Gitea); Dropbox with a code the user pastes. Tokens go to the
  // secret store under the remote's keys and nowhere else.
  QCoro::Task<> StartForgeOAuthAsync();
  // The typed client id, else the program's own for GitHub and GitLab; none for Gitea.
  std::optional<QString> GetEffectiveClientId(const QString& forge) const;
  QCoro::Task<> StartDeviceFlowAsync(QString forge, QString server, QString client_id,
                                     CancellationToken cancel);
  QCoro::Task<> StartRedirectFlowAsync(QString forge, QString server, QString client_id,
                                       CancellationToken cancel);
  QCoro::Task<> StoreOAuthTokensAsync(OAuthTokenResult tokens);
  void CancelForgeOAuth();
  void StartDropboxAuth();
  QCoro::Task<> SubmitDropboxAuthCodeAsync();
  // The link of the sign-in panels: VerificationUri again, through the platform's browser.
  Q_INVOKABLE void openVerificationUri();

  // Reports of a sync or clone run, as the status line shows them.
  void ApplyProgress(const SyncProgress& progress);
  // Shows a failed action's error; for an SFTP host key that is not known yet, also offers it for
  // trust (`retry` says which action the trust repeats).
  enum class Action { Test, Sync, Clone };
  void ShowFailure(const Error& error, const SyncConfig& config, Action action);

  // IConflictResolver: may be called from any thread; the question is shown on the card's thread.
  QCoro::Task<std::vector<FileConflictResolution>> ResolveDetailedAsync(
      std::vector<FileConflictAnalysis> analyses, CancellationToken cancel = {}) override;
  void SubmitDetailedConflictResolutions();
  void CancelConflictResolution();

  Command* TestConnectionCommand();
  Command* SaveConfigCommand();
  Command* SyncNowCommand();
  Command* CancelSyncCommand();
  Command* CloneCommand();
  Command* DeleteCommand();
  Command* ToggleEditCommand();
  Command* TrustHostKeyCommand();
  Command* SubmitDetailedConflictResolutionsCommand();
  Command* CancelConflictResolutionCommand();
  Command* StartForgeOAuthCommand();
  Command* CancelForgeOAuthCommand();
  Command* StartDropboxAuthCommand();
  Command* SubmitDropboxAuthCodeCommand();

 signals:
  void selectedRemoteTypeChanged();
  void serverUrlChanged();
  void repoNameChanged();
  void remotePathChanged();
  void bucketNameChanged();
  void awsRegionChanged();
  void usernameChanged();
  void tokenChanged();
  void accessKeyIdChanged();
  void secretAccessKeyChanged();
  void sftpPortChanged();
  void useOAuthChanged();
  void oAuthClientIdChanged();
  void useCorsProxyChanged();
  void corsProxyUrlChanged();
  void remoteIdChanged();
  void isEditingChanged();
  void isDirtyChanged();
  void isConnectionTestedChanged();
  void isConfiguredChanged();
  void isSyncingChanged();
  void isPendingDeleteChanged();
  void statusChanged();
  void lastSyncTimeChanged();
  void errorMessageChanged();
  void successMessageChanged();
  void isOAuthConnectedChanged();
  void isOAuthFlowActiveChanged();
  void isDeviceFlowActiveChanged();
  void isDropboxConnectedChanged();
  void deviceFlowUserCodeChanged();
  void verificationUriChanged();
  void isWaitingForAuthChanged();
  void dropboxAuthCodeChanged();
  void untrustedHostKeyFingerprintChanged();
  void kindChanged();
  void summaryTextChanged();
  void showSyncProgressChanged();
  void hasDetailedConflictsChanged();
  void isConflictCancelArmedChanged();

 private:
  // Whether a non-empty secret of this remote is stored under `key`; none when there is no store
  // or remote id, or when the store cannot be read (its failure is then the card's error text).
  QCoro::Task<std::optional<bool>> HoldsSecretAsync(QString key);
  struct Snapshot {
    std::optional<QString> selected_remote_type;
    QString server_url, repo_name, remote_path, bucket_name, aws_region, username, token,
        access_key_id, secret_access_key;
    int sftp_port = 22;
    bool use_cors_proxy = false;
    QString cors_proxy_url;
    bool use_oauth = false;
    QString oauth_client_id;
    bool operator==(const Snapshot&) const = default;
  };

  // The selected kind's fields, labels and settings; None() while no kind is chosen.
  const SyncRemoteKind& Kind() const { return SyncRemoteKind::Find(selected_remote_type_); }
  SyncRemoteFields Fields() const;
  Snapshot Current() const;
  // Sets a text field, then re-announces the summary (when it feeds it) and checks dirtiness.
  void SetField(QString& field, QString value, const QString& name, bool feeds_summary);
  void SetIsDirty(bool value);
  void SetIsConnectionTested(bool value);
  void SetIsConfigured(bool value);
  void SetLastSyncTime(QString value);
  void SetIsOAuthConnected(bool value);
  void SetIsDropboxConnected(bool value);
  void SetIsOAuthFlowActive(bool value);
  void SetIsDeviceFlowActive(bool value);
  void SetDeviceFlowUserCode(QString value);
  void SetVerificationUri(QString value);
  void SetIsWaitingForAuth(bool value);
  // Hands `url` to the system's browser.
  void OpenInBrowser(const QString& url);
  // "sync_" keys need an id: a card without one gets one from its kind (or "remote").
  void EnsureRemoteId(const QString& prefix);
  void SetUntrustedHostKey(QString fingerprint, std::optional<SyncConfig> config, Action action);
  void SetHasDetailedConflicts(bool value);
  void ShowQuestion(std::vector<FileConflictAnalysis> analyses);
  // Ends an open question as cancelled and hides it.
  void ClearQuestion();
  // The secret-store keys this remote may have written.
  QStringList SecretKeys() const;
  void AnnounceKind();

  SyncCardServices services_;
  SyncCardCallbacks callbacks_;
  const bool is_clone_mode_;
  QString remote_id_;

  std::optional<QString> selected_remote_type_;
  QString server_url_, repo_name_, remote_path_, bucket_name_, aws_region_, username_, token_,
      access_key_id_, secret_access_key_;
  int sftp_port_ = 22;
  bool use_oauth_ = false;
  QString oauth_client_id_;
  bool use_cors_proxy_ = false;
  QString cors_proxy_url_ = QString::fromLatin1(kDefaultCorsProxyUrl);
  Snapshot snapshot_;

  bool is_editing_ = false;
  bool is_dirty_ = false;
  bool is_connection_tested_ = false;
  bool is_configured_ = false;
  bool is_syncing_ = false;
  bool is_pending_delete_ = false;
  QString status_, last_sync_time_, error_message_, success_message_;
  bool is_oauth_connected_ = false;
  bool is_oauth_flow_active_ = false;
  bool is_device_flow_active_ = false;
  bool is_dropbox_connected_ = false;
  QString device_flow_user_code_, verification_uri_, dropbox_auth_code_;
  bool is_waiting_for_auth_ = false;
  // The PKCE verifier of a Dropbox sign-in in progress.
  std::optional<QString> dropbox_verifier_;
  // The running forge sign-in's cancellation; none while none runs.
  std::shared_ptr<CancellationTokenSource> oauth_cancel_;

  // The host key offered for trust, with the configuration and action it stopped.
  QString untrusted_fingerprint_;
  std::optional<SyncConfig> untrusted_config_;
  Action untrusted_action_ = Action::Test;

  // The running sync's cancellation; none while no sync runs.
  std::shared_ptr<CancellationTokenSource> sync_cancel_;

  ObjectList<DetailedConflictFileViewModel>* detailed_conflicts_;
  bool has_detailed_conflicts_ = false;
  bool is_conflict_cancel_armed_ = false;
  std::optional<TaskCompletionSource<std::vector<FileConflictResolution>>> pending_answer_;
  CancellationTokenRegistration pending_registration_;

  AsyncCommand* test_connection_command_ = nullptr;
  AsyncCommand* save_config_command_ = nullptr;
  AsyncCommand* sync_now_command_ = nullptr;
  Command* cancel_sync_command_ = nullptr;
  AsyncCommand* clone_command_ = nullptr;
  AsyncCommand* delete_command_ = nullptr;
  Command* toggle_edit_command_ = nullptr;
  AsyncCommand* trust_host_key_command_ = nullptr;
  Command* submit_conflicts_command_ = nullptr;
  Command* cancel_conflicts_command_ = nullptr;
  AsyncCommand* start_forge_oauth_command_ = nullptr;
  Command* cancel_forge_oauth_command_ = nullptr;
  Command* start_dropbox_auth_command_ = nullptr;
  AsyncCommand* submit_dropbox_code_command_ = nullptr;
};

}  // namespace quintavel
