/*
 * Runs the card of one remote: its form, connection test, save, sync, clone, removal and conflict
 * question. Field setters feed CheckDirty, which compares the form with the last snapshot. Actions
 * build a SyncConfig from the fields, while passwords and tokens go separately to the secret store
 * under keys made from remote_id_. SyncNowAsync gives the engine a CardResolver, whose question is
 * held in pending_answer_ until it is submitted, cancelled or cleared. Service calls whose outcome
 * the card goes on to use are awaited through WhileAlive.
 */
#include "Ui/ViewModels/Sync/SyncRemoteItemViewModel.h"

#include <cxxabi.h>

#include <QDateTime>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <cstdlib>
#include <typeinfo>

#include "Application/ValueObjects/SyncConfigIdGenerator.h"
#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Common/Bus/Commands.h"
#include "Common/Exceptions.h"
#include "Common/Progress.h"
#include "Ui/ViewModels/Sync/SyncRemoteKind.h"

namespace quintavel {

namespace {

// Whitespace alone counts as blank; the text itself is left as typed.
bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

// The exception's class name without the namespace, for "Sync failed (<type>): ...".
QString ExceptionTypeName(const std::exception_ptr& error) {
  // Asks the runtime for the exception being handled, so this works only inside a catch block. The
  // parameter is only checked for null; it does not supply the type.
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (!error || !type) return QStringLiteral("Exception");
  int status = 0;
  char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
  // If demangling fails, the raw type name is used. The text is copied into the QString before the
  // buffer is freed, and freeing a null pointer is allowed.
  QString name =
      status == 0 && demangled ? QString::fromLatin1(demangled) : QString::fromLatin1(type->name());
  std::free(demangled);
  // For "std::runtime_error" the last "::" is at index 3, so the text from index 5 remains:
  // "runtime_error".
  const qsizetype cut = name.lastIndexOf(QStringLiteral("::"));
  if (cut >= 0) name = name.mid(cut + 2);
  return name;
}

// Hands the engine's conflict questions to the card while it exists; a card that is gone
// cancels the question (the engine then aborts the merge).
class CardResolver final : public IConflictResolver {
 public:
  explicit CardResolver(SyncRemoteItemViewModel* card) : card_(card) {}
  QCoro::Task<std::vector<FileConflictResolution>> ResolveDetailedAsync(
      std::vector<FileConflictAnalysis> analyses, CancellationToken cancel) override {
    if (!card_) throw OperationCancelled();
    return card_->ResolveDetailedAsync(std::move(analyses), std::move(cancel));
  }

 private:
  // Clears itself when the card is destroyed, so the engine may hold the resolver longer than the
  // card exists.
  QPointer<SyncRemoteItemViewModel> card_;
};

}  // namespace

const QStringList& SyncRemoteItemViewModel::RemoteTypes() { return SyncRemoteKind::Names(); }

// Builds either a new card, open for editing, or one filled from a stored config. remote_id_ is
// set in the initializer list because the background reads started from the body build their
// secret keys from it.
SyncRemoteItemViewModel::SyncRemoteItemViewModel(std::optional<SyncConfig> config,
                                                 QString remote_id, SyncCardServices services,
                                                 SyncCardCallbacks callbacks, bool is_clone_mode,
                                                 QObject* parent)
    : ViewModelBase(parent),
      services_(std::move(services)),
      callbacks_(std::move(callbacks)),
      is_clone_mode_(is_clone_mode),
      remote_id_(std::move(remote_id)),
      detailed_conflicts_(
          new ObjectList<DetailedConflictFileViewModel>(ObjectListModel::Ownership::Owning, this)) {
  if (!config) {
    is_editing_ = true;
  } else {
    LoadConfigIntoFields(*config);
    is_configured_ = true;
    is_editing_ = false;
    StartAsync(LoadLastSyncTimeAsync());
  }
  // Written straight to the member, so it raises no change and no dirty check.
  use_cors_proxy_ = false;
  // Has to come last: loading goes through the ordinary setters, which mark the card dirty against
  // the empty snapshot. Taking the snapshot now makes the loaded values the clean state.
  TakeSnapshot();
}

// Ends whatever still runs for this card. An unanswered question is cancelled too, since no user
// can answer it any more and the merge would wait for it.
SyncRemoteItemViewModel::~SyncRemoteItemViewModel() {
  if (sync_cancel_) sync_cancel_->Cancel();
  if (oauth_cancel_) oauth_cancel_->Cancel();
  if (pending_answer_) pending_answer_->TrySetCancelled();
}

// ---- Fields -------------------------------------------------------------------------------

void SyncRemoteItemViewModel::SetSelectedRemoteType(std::optional<QString> type) {
  if (!SetProperty(selected_remote_type_, std::move(type), QStringLiteral("SelectedRemoteType"))) {
    return;
  }
  AnnounceKind();
  CheckDirty();
}

void SyncRemoteItemViewModel::SetSelectedRemoteTypeText(const QString& type) {
  if (type.isEmpty()) {
    SetSelectedRemoteType(std::nullopt);
  } else {
    SetSelectedRemoteType(type);
  }
}

// These properties are computed from the remote kind and have no setter of their own. A new
// property that depends on the kind belongs in this list, or the view keeps showing its old value
// after the type changes.
void SyncRemoteItemViewModel::AnnounceKind() {
  static const char* const kNames[] = {
      "ShowServerUrl",       "ShowRepoName",      "ShowRemotePath",  "ShowBucketName",
      "ShowAwsRegion",       "ShowUsername",      "ShowToken",       "ShowDropboxOAuth",
      "ShowAccessKeys",      "ShowSftpPort",      "HasRemoteType",   "ServerUrlLabel",
      "ServerUrlWatermark",  "TokenLabel",        "TokenWatermark",  "RemotePathLabel",
      "RemotePathWatermark", "TokenHint",         "ShowTokenHint",   "ShowCorsProxy",
      "ShowOAuthOption",     "ShowOAuthClientId", "ShowOAuthSignIn", "ShowDeviceFlow",
      "SummaryText"};
  for (const char* name : kNames) OnPropertyChanged(QString::fromLatin1(name));
}

// Common path of the text fields. An unchanged value stops at the first line, so it costs neither
// a summary update nor a connection test already passed. feeds_summary is set for the fields whose
// change should refresh SummaryText.
void SyncRemoteItemViewModel::SetField(QString& field, QString value, const QString& name,
                                       bool feeds_summary) {
  if (!SetProperty(field, std::move(value), name)) return;
  if (feeds_summary) OnPropertyChanged(QStringLiteral("SummaryText"));
  CheckDirty();
}

void SyncRemoteItemViewModel::SetServerUrl(QString value) {
  SetField(server_url_, std::move(value), QStringLiteral("ServerUrl"), true);
}
void SyncRemoteItemViewModel::SetRepoName(QString value) {
  SetField(repo_name_, std::move(value), QStringLiteral("RepoName"), true);
}
void SyncRemoteItemViewModel::SetRemotePath(QString value) {
  SetField(remote_path_, std::move(value), QStringLiteral("RemotePath"), true);
}
void SyncRemoteItemViewModel::SetBucketName(QString value) {
  SetField(bucket_name_, std::move(value), QStringLiteral("BucketName"), true);
}
void SyncRemoteItemViewModel::SetAwsRegion(QString value) {
  SetField(aws_region_, std::move(value), QStringLiteral("AwsRegion"), false);
}
void SyncRemoteItemViewModel::SetUsername(QString value) {
  SetField(username_, std::move(value), QStringLiteral("Username"), false);
}
void SyncRemoteItemViewModel::SetToken(QString value) {
  SetField(token_, std::move(value), QStringLiteral("Token"), false);
}
void SyncRemoteItemViewModel::SetAccessKeyId(QString value) {
  SetField(access_key_id_, std::move(value), QStringLiteral("AccessKeyId"), false);
}
void SyncRemoteItemViewModel::SetSecretAccessKey(QString value) {
  SetField(secret_access_key_, std::move(value), QStringLiteral("SecretAccessKey"), false);
}
void SyncRemoteItemViewModel::SetOAuthClientId(QString value) {
  SetField(oauth_client_id_, std::move(value), QStringLiteral("OAuthClientId"), false);
}
void SyncRemoteItemViewModel::SetCorsProxyUrl(QString value) {
  SetField(cors_proxy_url_, std::move(value), QStringLiteral("CorsProxyUrl"), false);
}
void SyncRemoteItemViewModel::SetSftpPort(int value) {
  if (SetProperty(sftp_port_, value, QStringLiteral("SftpPort"))) CheckDirty();
}
void SyncRemoteItemViewModel::SetUseCorsProxy(bool value) {
  if (SetProperty(use_cors_proxy_, value, QStringLiteral("UseCorsProxy"))) CheckDirty();
}
void SyncRemoteItemViewModel::SetUseOAuth(bool value) {
  // The token box and the OAuth controls replace each other, so their visibility is announced with
  // the switch.
  if (!SetProperty(use_oauth_, value, QStringLiteral("UseOAuth"),
                   {QStringLiteral("ShowToken"), QStringLiteral("ShowOAuthClientId"),
                    QStringLiteral("ShowOAuthSignIn"), QStringLiteral("ShowTokenHint")})) {
    return;
  }
  CheckDirty();
  // Only switching on asks the store whether a token is already held; the answer arrives later and
  // updates IsOAuthConnected.
  if (use_oauth_) StartAsync(CheckOAuthConnectedAsync());
}

// ---- State --------------------------------------------------------------------------------

void SyncRemoteItemViewModel::SetIsEditing(bool value) {
  SetProperty(is_editing_, value, QStringLiteral("IsEditing"));
}
void SyncRemoteItemViewModel::SetIsDirty(bool value) {
  if (!SetProperty(is_dirty_, value, QStringLiteral("IsDirty"), {QStringLiteral("SummaryText")})) {
    return;
  }
  // A test result counts only for the values it was made with. This line covers the step from
  // clean to dirty; CheckDirty covers further edits.
  if (is_dirty_) SetIsConnectionTested(false);
}
void SyncRemoteItemViewModel::SetIsConnectionTested(bool value) {
  SetProperty(is_connection_tested_, value, QStringLiteral("IsConnectionTested"));
}
void SyncRemoteItemViewModel::SetIsConfigured(bool value) {
  SetProperty(is_configured_, value, QStringLiteral("IsConfigured"),
              {QStringLiteral("ShowSyncNowAction"), QStringLiteral("ShowCloneAction")});
}
void SyncRemoteItemViewModel::SetIsSyncing(bool value) {
  SetProperty(is_syncing_, value, QStringLiteral("IsSyncing"),
              {QStringLiteral("ShowSyncProgress")});
}
void SyncRemoteItemViewModel::SetIsPendingDelete(bool value) {
  SetProperty(is_pending_delete_, value, QStringLiteral("IsPendingDelete"));
}
void SyncRemoteItemViewModel::SetStatus(QString value) {
  SetProperty(status_, std::move(value), QStringLiteral("Status"));
}
void SyncRemoteItemViewModel::SetLastSyncTime(QString value) {
  SetProperty(last_sync_time_, std::move(value), QStringLiteral("LastSyncTime"));
}
void SyncRemoteItemViewModel::SetErrorMessage(QString value) {
  SetProperty(error_message_, std::move(value), QStringLiteral("ErrorMessage"));
}
void SyncRemoteItemViewModel::SetSuccessMessage(QString value) {
  SetProperty(success_message_, std::move(value), QStringLiteral("SuccessMessage"));
}
void SyncRemoteItemViewModel::SetIsOAuthConnected(bool value) {
  SetProperty(is_oauth_connected_, value, QStringLiteral("IsOAuthConnected"),
              {QStringLiteral("ShowOAuthSignIn")});
}
void SyncRemoteItemViewModel::SetIsDropboxConnected(bool value) {
  SetProperty(is_dropbox_connected_, value, QStringLiteral("IsDropboxConnected"));
}
void SyncRemoteItemViewModel::SetHasDetailedConflicts(bool value) {
  // ShowSyncProgress is announced here as well as in SetIsSyncing, because a question appearing or
  // going away changes it in the middle of a run.
  SetProperty(has_detailed_conflicts_, value, QStringLiteral("HasDetailedConflicts"),
              {QStringLiteral("ShowSyncProgress")});
}
void SyncRemoteItemViewModel::SetIsConflictCancelArmed(bool value) {
  SetProperty(is_conflict_cancel_armed_, value, QStringLiteral("IsConflictCancelArmed"));
}
// Keeps the offer to trust a host key: the fingerprint shown, plus the config and action to
// repeat. An empty fingerprint with no config withdraws it.
void SyncRemoteItemViewModel::SetUntrustedHostKey(QString fingerprint,
                                                  std::optional<SyncConfig> config, Action action) {
  // Stored before the fingerprint is announced, so code reacting to the change finds the matching
  // config and action.
  untrusted_config_ = std::move(config);
  untrusted_action_ = action;
  SetProperty(untrusted_fingerprint_, std::move(fingerprint),
              QStringLiteral("UntrustedHostKeyFingerprint"));
}

// ---- Derived ------------------------------------------------------------------------------

bool SyncRemoteItemViewModel::ShowToken() const { return !use_oauth_ && Kind().HasToken(); }
std::optional<QString> SyncRemoteItemViewModel::TokenHintValue() const {
  if (use_oauth_) return std::nullopt;
  return Kind().TokenHint();
}
QString SyncRemoteItemViewModel::EffectiveRemotePath() const {
  return Kind().EffectiveRemotePath(remote_path_);
}
// The asterisk marks unsaved edits. A card without a type that has been edited reads "New Remote
// *", and the mark goes once a snapshot is taken.
QString SyncRemoteItemViewModel::SummaryText() const {
  QString text = selected_remote_type_ ? Kind().Summary(Fields()) : QStringLiteral("New Remote");
  if (is_dirty_) text += QStringLiteral(" *");
  return text;
}

// ---- Configuration ------------------------------------------------------------------------

void SyncRemoteItemViewModel::LoadConfigIntoFields(const SyncConfig& config) {
  // The kind decides which fields the config has. A config of no known kind leaves the form
  // untouched.
  const SyncRemoteKind& kind = SyncRemoteKind::Of(config);
  if (kind.IsNone()) return;
  SetSelectedRemoteType(kind.Name());
  // A value the kind does not supply stays empty here, and its field keeps its default. The
  // setters are used so that the view is told of each change.
  const SyncRemoteLoadedFields loaded = kind.Load(config);
  if (loaded.ServerUrl) SetServerUrl(*loaded.ServerUrl);
  if (loaded.RepoName) SetRepoName(*loaded.RepoName);
  if (loaded.OAuthClientId) SetOAuthClientId(*loaded.OAuthClientId);
  if (loaded.BucketName) SetBucketName(*loaded.BucketName);
  if (loaded.AwsRegion) SetAwsRegion(*loaded.AwsRegion);
  if (loaded.RemotePath) SetRemotePath(*loaded.RemotePath);
  if (loaded.SftpPort) SetSftpPort(*loaded.SftpPort);
  if (loaded.Username) SetUsername(*loaded.Username);
  // The config does not say whether a token or OAuth is in use, so the secret store is asked in
  // the background.
  if (kind.IsForge()) StartAsync(DetectAuthMethodAsync());
  if (kind.HasDropboxSignIn()) StartAsync(CheckDropboxConnectedAsync());
}

// Collects what a kind needs to build its config or summary. The token and access keys are left
// out on purpose: they travel through the secret store. The proxy address and client id count only
// while their switch is on, so a client id typed before OAuth was switched off stays in the form
// but gives nullopt here.
SyncRemoteFields SyncRemoteItemViewModel::Fields() const {
  return SyncRemoteFields{
      .ServerUrl = server_url_,
      .RepoName = repo_name_,
      .RemotePath = remote_path_,
      .BucketName = bucket_name_,
      .AwsRegion = aws_region_,
      .Username = username_,
      .SftpPort = sftp_port_,
      .CorsProxyUrl = use_cors_proxy_ && !IsBlank(cors_proxy_url_)
                          ? std::optional<QString>(cors_proxy_url_)
                          : std::nullopt,
      .OAuthClientId = use_oauth_ && !IsBlank(oauth_client_id_)
                           ? std::optional<QString>(oauth_client_id_)
                           : std::nullopt,
  };
}

// Returns nothing if no type is chosen or the kind cannot build a config from the fields. Despite
// its name it can change the card: the first success gives a new remote its id.
std::optional<SyncConfig> SyncRemoteItemViewModel::BuildConfigFromFields() {
  if (!selected_remote_type_) return std::nullopt;
  const SyncRemoteKind& kind = Kind();
  const std::optional<SyncConfig> config = kind.Build(Fields());
  if (!config) return std::nullopt;
  // Done after a successful build, so an unfinished form uses up no id. Later calls reuse it,
  // which keeps test, save and sync on the same secrets.
  if (remote_id_.isEmpty()) {
    SetProperty(remote_id_, SyncConfigIdGenerator::Generate(kind.IdPrefix()),
                QStringLiteral("RemoteId"));
  }
  const QString id = remote_id_;
  // The config holds one of several settings types. The visitor takes its copy by value, sets the
  // id and wraps it again, so the same code serves every type.
  return std::visit(
      [&id](auto settings) -> SyncConfig {
        settings.Id = id;
        return settings;
      },
      config->Value());
}

// Lists all values an edit can change. A field missing here would be edited without the card ever
// turning dirty, and its old connection test would still count.
SyncRemoteItemViewModel::Snapshot SyncRemoteItemViewModel::Current() const {
  return Snapshot{selected_remote_type_, server_url_,        repo_name_,      remote_path_,
                  bucket_name_,          aws_region_,        username_,       token_,
                  access_key_id_,        secret_access_key_, sftp_port_,      use_cors_proxy_,
                  cors_proxy_url_,       use_oauth_,         oauth_client_id_};
}

// Compares values instead of noting edits, so typing a character and removing it again makes the
// card clean. Clone cards have no saved state to compare with and are skipped.
void SyncRemoteItemViewModel::CheckDirty() {
  if (is_clone_mode_) return;
  const bool dirty = !(Current() == snapshot_);
  SetIsDirty(dirty);
  // A card that was already dirty (a new one) changes again after its test: the test was of
  // other values, so Save waits for a new one.
  if (dirty) SetIsConnectionTested(false);
}

// Makes the present values the saved state. Call it after the last field has been set, or that
// field shows as an unsaved edit.
void SyncRemoteItemViewModel::TakeSnapshot() {
  if (is_clone_mode_) return;
  snapshot_ = Current();
  SetIsDirty(false);
}

// Must run before an action goes to the network, as it does in test, save, sync and forge sign-in.
// Passing nullopt removes a proxy address set earlier.
void SyncRemoteItemViewModel::ApplyCorsProxy() {
  if (!services_.Config) return;
  if (use_cors_proxy_) {
    services_.Config->SetCorsProxyBaseUrl(cors_proxy_url_);
  } else {
    services_.Config->SetCorsProxyBaseUrl(std::nullopt);
  }
}

// Stores the typed secrets under keys for the config's type. The pairs are collected first, so
// blank fields and failed writes are handled in one place.
QCoro::Task<> SyncRemoteItemViewModel::SaveCredentialsAsync(SyncConfig config) {
  const QString id = config.Id();
  std::vector<std::pair<QString, QString>> writes;
  if (config.Is<GitHubSyncConfig>() || config.Is<GitLabSyncConfig>() ||
      config.Is<GiteaSyncConfig>() || config.Is<GenericGitSyncConfig>()) {
    // With OAuth the token box is hidden, and its text must not replace a stored personal token.
    if (!use_oauth_) writes.emplace_back(SyncCredentialKeys::Pat(id), token_);
  } else if (config.Is<S3SyncConfig>()) {
    writes.emplace_back(SyncCredentialKeys::S3AccessKey(id), access_key_id_);
    writes.emplace_back(SyncCredentialKeys::S3SecretKey(id), secret_access_key_);
  } else if (config.Is<WebDavSyncConfig>()) {
    writes.emplace_back(SyncCredentialKeys::WebDavUsername(id), username_);
    writes.emplace_back(SyncCredentialKeys::WebDavPassword(id), token_);
  } else if (config.Is<SftpSyncConfig>()) {
    writes.emplace_back(SyncCredentialKeys::SftpPassword(id), token_);
  }
  const std::shared_ptr<ICredentialStore> secrets = services_.Secrets;
  for (const auto& [key, value] : writes) {
    // A blank field keeps what is stored.
    if (IsBlank(value)) continue;
    const bool stored = co_await WhileAlive(secrets->SetSecretAsync(key, value, LifetimeToken()));
    // Going on would report the save as done (or the test as lacking a token) while the remote
    // has nothing to sign in with.
    if (!stored) {
      throw InvalidStateError(QStringLiteral(
          "The system keychain did not store the credentials. Check that a keyring is running "
          "and unlocked, then try again."));
    }
  }
}

QStringList SyncRemoteItemViewModel::SecretKeys() const { return SecretKeysOf(remote_id_); }

// Lists the keys a remote can own whatever its type, since the type may have changed since they
// were written. A new kind of secret has to be added here, or RemoveSecretsAsync leaves it behind.
// An empty id has no keys.
QStringList SyncRemoteItemViewModel::SecretKeysOf(const QString& id) {
  if (id.isEmpty()) return {};
  return {SyncCredentialKeys::Pat(id),
          SyncCredentialKeys::S3AccessKey(id),
          SyncCredentialKeys::S3SecretKey(id),
          SyncCredentialKeys::WebDavUsername(id),
          SyncCredentialKeys::WebDavPassword(id),
          SyncCredentialKeys::SftpPassword(id),
          SyncCredentialKeys::DropboxRefreshToken(id),
          SyncCredentialKeys::DropboxAccessToken(id),
          SyncCredentialKeys::DropboxAccessTokenExpiry(id),
          SyncCredentialKeys::OAuthAccessToken(id),
          SyncCredentialKeys::OAuthRefreshToken(id),
          SyncCredentialKeys::OAuthAccessTokenExpiry(id),
          SyncCredentialKeys::LastSyncTime(id)};
}

// Overwrites each key with an empty value, which the readers in this card treat as not held. It
// works from its own copies and uses no member or WhileAlive, so it does not depend on a card
// still being there.
QCoro::Task<> SyncRemoteItemViewModel::RemoveSecretsAsync(std::shared_ptr<ICredentialStore> secrets,
                                                          QString id) {
  const QString empty;
  for (const QString& key : SecretKeysOf(id)) {
    co_await secrets->SetSecretAsync(key, empty);
  }
}

// ---- Actions ------------------------------------------------------------------------------

void SyncRemoteItemViewModel::ShowFailure(const Error& error, const SyncConfig& config,
                                          Action action) {
  SetErrorMessage(error.Message);
  // Offers to trust the key only if the service still knows which one it met. The config and
  // action go along so that TrustHostKeyAsync can repeat exactly this step.
  if (error.Code == UntrustedHostKey::UnknownKeyCode() && services_.Sync) {
    if (const std::optional<UntrustedHostKey> key = services_.Sync->UntrustedHostKeyFor(config)) {
      SetUntrustedHostKey(key->Fingerprint, config, action);
    }
  }
}

// Checks the form as it stands, saved or not. The typed secrets are stored before the connection
// is tried, because the config passed to the service does not carry them.
QCoro::Task<> SyncRemoteItemViewModel::TestConnectionAsync() {
  SetErrorMessage({});
  SetSuccessMessage({});
  // Withdraws an offer left by an earlier attempt, so the user cannot accept a key that belongs to
  // other settings.
  SetUntrustedHostKey({}, std::nullopt, Action::Test);
  ApplyCorsProxy();
  const std::optional<SyncConfig> config = BuildConfigFromFields();
  if (!config) {
    SetErrorMessage(QStringLiteral("Please select a remote type"));
    co_return;
  }
  SetStatus(QStringLiteral("Testing connection..."));
  try {
    co_await WhileAlive(SaveCredentialsAsync(*config));
    const std::shared_ptr<ISyncService> sync = services_.Sync;
    Result<> tested = co_await WhileAlive(sync->TestConnectionAsync(*config, LifetimeToken()));
    if (!tested.IsOk()) {
      ShowFailure(tested.Error(), *config, Action::Test);
    } else {
      SetSuccessMessage(QStringLiteral("Connection successful"));
      SetIsConnectionTested(true);
    }
  } catch (const ViewModelDestroyedException&) {
    // Passed on without touching the status line below, which belongs to a card that is gone.
    throw;
  } catch (const OperationCancelled&) {
    // A cancelled test has nothing to show.
  } catch (...) {
    SetErrorMessage(QStringLiteral("Connection test failed: ") +
                    ExceptionMessage(std::current_exception()));
  }
  SetStatus({});
}

// Stores the secrets, lets the screen write the config, and only then treats the form as saved. If
// a secret cannot be stored, OnSave is not called, so no config is written without its
// credentials.
QCoro::Task<> SyncRemoteItemViewModel::SaveConfigAsync() {
  SetErrorMessage({});
  SetSuccessMessage({});
  ApplyCorsProxy();
  const std::optional<SyncConfig> config = BuildConfigFromFields();
  if (!config) {
    SetErrorMessage(QStringLiteral("Please select a remote type"));
    co_return;
  }
  try {
    co_await WhileAlive(SaveCredentialsAsync(*config));
    if (!callbacks_.OnSave) co_return;
    const bool written = co_await WhileAlive(callbacks_.OnSave(this));
    // False means the config was not written: the card stays open and dirty, with the edits kept.
    if (!written) co_return;
    SetIsConfigured(true);
    TakeSnapshot();
    SetIsEditing(false);
    SetSuccessMessage(QStringLiteral("Configuration saved"));
  } catch (const ViewModelDestroyedException&) {
    throw;
  } catch (const OperationCancelled&) {
    // A cancelled save has nothing to show.
  } catch (...) {
    SetErrorMessage(QStringLiteral("Save failed: ") + ExceptionMessage(std::current_exception()));
  }
}

void SyncRemoteItemViewModel::ApplyProgress(const SyncProgress& progress) {
  // A report can arrive after the run has ended; without this check it would fill the status line
  // that was just cleared.
  if (!is_syncing_) return;
  if (progress.CurrentFile) {
    // Phase "Uploading" with file "a.txt", 2 of 5 done, gives "Uploading: a.txt (2/5)". A report
    // without a file shows the phase alone.
    SetStatus(QStringLiteral("%1: %2 (%3/%4)")
                  .arg(progress.Phase, *progress.CurrentFile)
                  .arg(progress.CompletedFiles)
                  .arg(progress.TotalFiles));
  } else {
    SetStatus(progress.Phase);
  }
}

// Runs one sync, from the guard against a second run to the cleanup after success, failure or
// cancellation. The config is built from the fields as they are now, but typed secrets are not
// stored here: the run uses those a test or save has put in the store.
QCoro::Task<> SyncRemoteItemViewModel::SyncNowAsync() {
  if (is_syncing_) co_return;
  SetErrorMessage({});
  SetSuccessMessage({});
  SetUntrustedHostKey({}, std::nullopt, Action::Sync);
  ApplyCorsProxy();
  // Set before the first wait, so a second start returns at the guard above and DeleteAsync leaves
  // the card in place.
  SetIsSyncing(true);
  auto cancel = std::make_shared<CancellationTokenSource>();
  sync_cancel_ = cancel;
  // The progress callback can be called after the card is destroyed, so it holds this guarded
  // pointer instead of a plain one.
  const QPointer<SyncRemoteItemViewModel> self(this);
  try {
    const std::optional<SyncConfig> config = BuildConfigFromFields();
    if (!config) {
      SetErrorMessage(QStringLiteral("Remote is not configured"));
    } else {
      auto progress = std::make_shared<Progress<SyncProgress>>([self](SyncProgress report) {
        if (self) self->ApplyProgress(report);
      });
      auto resolver = std::make_shared<CardResolver>(this);
      const std::shared_ptr<ISyncService> sync = services_.Sync;
      Result<RemoteSyncResult> result = co_await WhileAlive(
          sync->SyncAsync(*config, std::move(resolver), std::move(progress), cancel->Token()));
      if (!result.IsOk()) {
        Error error = result.Error();
        // An error without text would leave the message line empty, so its code is shown instead.
        if (IsBlank(error.Message)) {
          SetErrorMessage(QStringLiteral("Sync failed (") + error.Code.Value + u')');
        } else {
          ShowFailure(error, *config, Action::Sync);
        }
      } else {
        const RemoteSyncResult& done = result.Value();
        // Local time, kept as the text to display. LoadLastSyncTimeAsync shows the stored string
        // unparsed, so a change of format leaves older entries in the old one.
        const QString now =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        SetLastSyncTime(now);
        const std::shared_ptr<ICredentialStore> secrets = services_.Secrets;
        const QString key = SyncCredentialKeys::LastSyncTime(remote_id_);
        co_await WhileAlive(secrets->SetSecretAsync(key, now, LifetimeToken()));
        // No sync counts downloaded files.
        if (done.FilesUploaded > 0) {
          SetSuccessMessage(
              QStringLiteral("Sync complete: %1 uploaded, 0 downloaded").arg(done.FilesUploaded));
        } else {
          SetSuccessMessage(QStringLiteral("Sync complete"));
        }
        // The journal is read again from the merged files.
        const ReloadJournalCommand reload;
        const std::shared_ptr<IBus> bus = services_.Bus;
        // Sent while the card still counts as syncing, so no new sync or removal of this card can
        // start until the reload has ended.
        co_await WhileAlive(bus->SendAsync(reload));
      }
    }
  } catch (const ViewModelDestroyedException&) {
    throw;
  } catch (const OperationCancelled&) {
    SetStatus(QStringLiteral("Sync cancelled"));
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    SetErrorMessage(QStringLiteral("Sync failed (") + ExceptionTypeName(error) +
                    QStringLiteral("): ") + ExceptionMessage(error));
  }
  if (sync_cancel_ == cancel) sync_cancel_.reset();
  // A question the run no longer waits for (the run was cancelled or failed meanwhile) goes.
  ClearQuestion();
  SetIsSyncing(false);
  SetStatus({});
}

// Cancels an open question and hides its panel. SyncNowAsync calls it after every run that ends
// normally for the card; if the question was already answered, only the flags are reset.
void SyncRemoteItemViewModel::ClearQuestion() {
  if (pending_answer_) {
    // The copy shares its completion with the stored slot. The member is emptied first because
    // completing may resume the waiting code at once, and that code must not find the old
    // question.
    TaskCompletionSource<std::vector<FileConflictResolution>> slot = *pending_answer_;
    pending_answer_.reset();
    slot.TrySetCancelled();
  }
  pending_registration_.Dispose();
  SetIsConflictCancelArmed(false);
  SetHasDetailedConflicts(false);
}

// Only signals. SyncNowAsync does the cleanup when its wait ends, and a question still open is
// cancelled through its registration.
void SyncRemoteItemViewModel::CancelSync() {
  if (sync_cancel_) sync_cancel_->Cancel();
}

QCoro::Task<> SyncRemoteItemViewModel::CloneAsync() {
  if (!callbacks_.OnClone) co_return;
  co_await WhileAlive(callbacks_.OnClone(this));
}

// Takes two calls: the first arms the removal, the second hands the card to the screen.
QCoro::Task<> SyncRemoteItemViewModel::DeleteAsync() {
  if (!is_pending_delete_) {
    SetIsPendingDelete(true);
    co_return;
  }
  // A running sync keeps its card until it ends (or is cancelled).
  if (is_syncing_ || !callbacks_.OnDelete) co_return;
  // The screen removes this card: nothing here is touched after the wait.
  const std::function<QCoro::Task<>(SyncRemoteItemViewModel*)> on_delete = callbacks_.OnDelete;
  // Called through a local copy, because the callback stored in the card is destroyed with it
  // while this one lives in the coroutine's frame. WhileAlive is left out since the card is
  // expected to go during this wait.
  co_await on_delete(this);
}

QCoro::Task<> SyncRemoteItemViewModel::LoadLastSyncTimeAsync() {
  const std::shared_ptr<ICredentialStore> secrets = services_.Secrets;
  if (!secrets || remote_id_.isEmpty()) co_return;
  const QString key = SyncCredentialKeys::LastSyncTime(remote_id_);
  try {
    const std::optional<QString> stored =
        co_await WhileAlive(secrets->GetSecretAsync(key, LifetimeToken()));
    if (stored && !stored->isEmpty()) SetLastSyncTime(*stored);
  } catch (const OperationCancelled&) {
    throw;
  } catch (...) {
    // A background read: the card shows "Never".
  }
}

// Accepts the shown host key and repeats the action it stopped. It does nothing unless a
// fingerprint, its config and the sync service are all present.
QCoro::Task<> SyncRemoteItemViewModel::TrustHostKeyAsync() {
  if (untrusted_fingerprint_.isEmpty() || !untrusted_config_ || !services_.Sync) co_return;
  // Copied before the wait: the stored offer can be replaced meanwhile, and the key must be
  // trusted for the settings the user saw.
  const SyncConfig config = *untrusted_config_;
  const QString fingerprint = untrusted_fingerprint_;
  const Action action = untrusted_action_;
  const std::shared_ptr<ISyncService> sync = services_.Sync;
  Result<> trusted =
      co_await WhileAlive(sync->TrustHostKeyAsync(config, fingerprint, LifetimeToken()));
  if (!trusted.IsOk()) {
    SetErrorMessage(trusted.Error().Message);
    co_return;
  }
  // Withdrawn before the repeat, which may meet another unknown key and make an offer of its own.
  // If trusting failed, the offer stays for another try.
  SetUntrustedHostKey({}, std::nullopt, action);
  switch (action) {
    case Action::Test:
      co_await TestConnectionAsync();
      break;
    case Action::Sync:
      co_await SyncNowAsync();
      break;
    case Action::Clone:
      co_await CloneAsync();
      break;
  }
}

// Has three answers: true or false when the store could be read, and nullopt when it could not or
// there is no store or id. Callers leave the card as it is on nullopt instead of showing it as
// signed out.
QCoro::Task<std::optional<bool>> SyncRemoteItemViewModel::HoldsSecretAsync(QString key) {
  const std::shared_ptr<ICredentialStore> secrets = services_.Secrets;
  if (!secrets || remote_id_.isEmpty()) co_return std::nullopt;
  try {
    const std::optional<QString> stored =
        co_await WhileAlive(secrets->GetSecretAsync(key, LifetimeToken()));
    // An empty value counts as not held, which matches how RemoveSecretsAsync clears a key.
    co_return stored && !stored->isEmpty();
  } catch (...) {
    // A locked or missing keychain: the card says why it cannot tell whether it is signed in.
    SetErrorMessage(CaughtFailureMessage());
  }
  co_return std::nullopt;
}

QCoro::Task<> SyncRemoteItemViewModel::CheckOAuthConnectedAsync() {
  const std::optional<bool> held =
      co_await HoldsSecretAsync(SyncCredentialKeys::OAuthAccessToken(remote_id_));
  if (held) SetIsOAuthConnected(*held);
}

QCoro::Task<> SyncRemoteItemViewModel::DetectAuthMethodAsync() {
  const std::optional<bool> held =
      co_await HoldsSecretAsync(SyncCredentialKeys::OAuthAccessToken(remote_id_));
  // No token and an unreadable store are treated alike here: the card keeps the token method.
  if (!held.value_or(false)) co_return;
  SetUseOAuth(true);
  SetIsOAuthConnected(true);
  // use_oauth_ is part of the compared values, so without a new snapshot a freshly loaded card
  // would show as edited.
  TakeSnapshot();
}

// Looks for the refresh token, not the access token, because the latter expires and says little
// about whether the sign-in still holds.
QCoro::Task<> SyncRemoteItemViewModel::CheckDropboxConnectedAsync() {
  const std::optional<bool> held =
      co_await HoldsSecretAsync(SyncCredentialKeys::DropboxRefreshToken(remote_id_));
  if (held) SetIsDropboxConnected(*held);
}

// ---- Conflicts ----------------------------------------------------------------------------

QCoro::Task<std::vector<FileConflictResolution>> SyncRemoteItemViewModel::ResolveDetailedAsync(
    std::vector<FileConflictAnalysis> analyses, CancellationToken cancel) {
  // Copies of the slot share one completion: the engine waits on its task while the card and the
  // cancellation callback can each finish it. The Try calls let the first one win.
  TaskCompletionSource<std::vector<FileConflictResolution>> slot;
  // A cancelled run cancels its question, whichever thread cancels.
  auto registration = std::make_shared<CancellationTokenRegistration>(
      cancel.Register([slot]() mutable { slot.TrySetCancelled(); }));
  const QPointer<SyncRemoteItemViewModel> self(this);
  auto show = [self, slot, registration, analyses = std::move(analyses)]() mutable {
    if (!self) {
      slot.TrySetCancelled();
      return;
    }
    self->pending_answer_ = slot;
    // The card takes over the registration, so it can be disposed when the question ends.
    self->pending_registration_ = std::move(*registration);
    self->ShowQuestion(std::move(analyses));
  };
  // The panel may only be changed on the card's own thread. The engine can ask from another one,
  // in which case the work is queued and the task returned before the panel appears.
  if (QThread::currentThread() == thread()) {
    show();
  } else {
    QMetaObject::invokeMethod(this, std::move(show), Qt::QueuedConnection);
  }
  return slot.Task();
}

void SyncRemoteItemViewModel::ShowQuestion(std::vector<FileConflictAnalysis> analyses) {
  std::vector<DetailedConflictFileViewModel*> files;
  files.reserve(analyses.size());
  for (const FileConflictAnalysis& analysis : analyses) {
    files.push_back(new DetailedConflictFileViewModel(analysis));
  }
  // The list owns its rows, which is why the files are created without a parent. The new rows
  // replace those of an earlier question.
  detailed_conflicts_->Reset(std::move(files));
  // A cancel armed during an earlier question must not make the first press on this one final.
  SetIsConflictCancelArmed(false);
  SetHasDetailedConflicts(true);
}

// Answers with one resolution per file, in the shown order. Without an open question it does
// nothing, so a second press has no effect.
void SyncRemoteItemViewModel::SubmitDetailedConflictResolutions() {
  if (!pending_answer_) return;
  std::vector<FileConflictResolution> answer;
  for (const DetailedConflictFileViewModel* file : detailed_conflicts_->Typed()) {
    answer.push_back(file->BuildResolution());
  }
  SetIsConflictCancelArmed(false);
  SetHasDetailedConflicts(false);
  // The card is put in order before the answer is given: completing may resume the sync at once,
  // and emptying the member afterwards could drop a new question.
  TaskCompletionSource<std::vector<FileConflictResolution>> slot = *pending_answer_;
  pending_answer_.reset();
  pending_registration_.Dispose();
  slot.TrySetResult(std::move(answer));
}

// The first press only arms. The second cancels the question, which reaches the sync as a
// cancellation and not as an empty answer.
void SyncRemoteItemViewModel::CancelConflictResolution() {
  if (!is_conflict_cancel_armed_) {
    SetIsConflictCancelArmed(true);
    return;
  }
  SetIsConflictCancelArmed(false);
  SetHasDetailedConflicts(false);
  if (pending_answer_) {
    TaskCompletionSource<std::vector<FileConflictResolution>> slot = *pending_answer_;
    pending_answer_.reset();
    pending_registration_.Dispose();
    slot.TrySetCancelled();
  }
}

// ---- Commands -----------------------------------------------------------------------------

Command* SyncRemoteItemViewModel::TestConnectionCommand() {
  return EnsureAsyncCommand(test_connection_command_, [this] { return TestConnectionAsync(); });
}
// Neither this command nor SaveConfigAsync checks IsConnectionTested, so making Save wait for a
// test is up to the view.
Command* SyncRemoteItemViewModel::SaveConfigCommand() {
  return EnsureAsyncCommand(save_config_command_, [this] { return SaveConfigAsync(); });
}
Command* SyncRemoteItemViewModel::SyncNowCommand() {
  return EnsureAsyncCommand(sync_now_command_, [this] { return SyncNowAsync(); });
}
Command* SyncRemoteItemViewModel::CancelSyncCommand() {
  return EnsureCommand(cancel_sync_command_, [this] { CancelSync(); });
}
Command* SyncRemoteItemViewModel::CloneCommand() {
  return EnsureAsyncCommand(clone_command_, [this] { return CloneAsync(); });
}
Command* SyncRemoteItemViewModel::DeleteCommand() {
  return EnsureAsyncCommand(delete_command_, [this] { return DeleteAsync(); });
}
// Only opens or closes the form. Edits, the snapshot and the dirty mark stay, so closing it does
// not discard anything.
Command* SyncRemoteItemViewModel::ToggleEditCommand() {
  return EnsureCommand(toggle_edit_command_, [this] { SetIsEditing(!is_editing_); });
}
// The repeated test, sync or clone is awaited inside this command's task, so the task ends only
// when that action does.
Command* SyncRemoteItemViewModel::TrustHostKeyCommand() {
  return EnsureAsyncCommand(trust_host_key_command_, [this] { return TrustHostKeyAsync(); });
}
Command* SyncRemoteItemViewModel::SubmitDetailedConflictResolutionsCommand() {
  return EnsureCommand(submit_conflicts_command_, [this] { SubmitDetailedConflictResolutions(); });
}
Command* SyncRemoteItemViewModel::CancelConflictResolutionCommand() {
  return EnsureCommand(cancel_conflicts_command_, [this] { CancelConflictResolution(); });
}

}  // namespace quintavel
