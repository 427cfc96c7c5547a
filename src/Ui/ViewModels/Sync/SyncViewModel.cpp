/*
 * Keeps the sync screen's list of remote cards and carries out what the cards ask for: save,
 * delete and clone. LoadAsync turns the stored configurations into cards, which call back into
 * OnChildSave, OnChildDelete and OnChildClone. Save and delete both go through WriteRemotesAsync,
 * which stores the whole list afresh from the cards' fields. A clone finds a destination, checks
 * the folder, runs the sync service, and then either opens a journal or removes what a failed
 * clone left. Cards and the view model can go away at any co_await, so the coroutines hold cards
 * by QPointer and copy service pointers to locals first.
 */
#include "Ui/ViewModels/Sync/SyncViewModel.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include "Application/Contracts/ISyncConfigRepo.h"
#include "Application/Services/JournalLocationResolver.h"
#include "Application/ValueObjects/SyncConfigIdGenerator.h"
#include "Common/Bus/Commands.h"
#include "Common/Exceptions.h"
#include "Common/Progress.h"
#include "Domain/JournalFileTypes.h"

namespace quintavel {

namespace {

// The id prefix of a stored configuration's kind: its type name without "SyncConfig", in lower
// case.
QString KindPrefix(const SyncConfig& config) {
  if (config.Is<GitHubSyncConfig>()) return QStringLiteral("github");
  if (config.Is<GitLabSyncConfig>()) return QStringLiteral("gitlab");
  if (config.Is<GiteaSyncConfig>()) return QStringLiteral("gitea");
  if (config.Is<GenericGitSyncConfig>()) return QStringLiteral("genericgit");
  if (config.Is<S3SyncConfig>()) return QStringLiteral("s3");
  if (config.Is<WebDavSyncConfig>()) return QStringLiteral("webdav");
  if (config.Is<SftpSyncConfig>()) return QStringLiteral("sftp");
  // Whatever matched no test above is taken for Dropbox, so a new kind needs its own line. These
  // strings equal the IdPrefix() values in SyncRemoteKind.cpp and have to change together with
  // them.
  return QStringLiteral("dropbox");
}

QString LastSegment(const QString& path) {
  // Empty parts are skipped, so a trailing slash does no harm: "/Apps/Quintavel/" gives
  // "Quintavel". A path of slashes alone has no parts and gives "journal".
  const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
  return parts.isEmpty() ? QStringLiteral("journal") : parts.last();
}

bool IsEmptyFolder(const QString& path) {
  // Hidden and system entries count too, so a folder holding nothing but ".git" is not empty and
  // is not cloned into.
  return QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

}  // namespace

SyncViewModel::SyncViewModel(Services services, QObject* parent)
    : ViewModelBase(parent),
      services_(std::move(services)),
      remotes_(new ObjectList<SyncRemoteItemViewModel>(ObjectListModel::Ownership::Owning, this)) {}

SyncViewModel::~SyncViewModel() = default;

// For failures that have no card to show them: a failed load, and a failed delete, whose card has
// already left the list. Save and clone failures go to the card's own message.
void SyncViewModel::SetErrorMessage(QString message) {
  SetProperty(error_message_, std::move(message), QStringLiteral("ErrorMessage"));
}
void SyncViewModel::SetSuccessMessage(QString message) {
  SetProperty(success_message_, std::move(message), QStringLiteral("SuccessMessage"));
}
void SyncViewModel::SetIsCloneMode(bool clone_mode) {
  // HeaderTitle is worked out from this flag, so its change is announced along with it.
  SetProperty(is_clone_mode_, clone_mode, QStringLiteral("IsCloneMode"),
              {QStringLiteral("HeaderTitle")});
}
QString SyncViewModel::HeaderTitle() const {
  return is_clone_mode_ ? QStringLiteral("Clone from Remote") : QStringLiteral("Sync");
}

// The new card belongs to nobody until the caller gives it to remotes_, which owns its cards. The
// callbacks capture this view model directly, so a card must not outlive it.
SyncRemoteItemViewModel* SyncViewModel::MakeCard(std::optional<SyncConfig> config, QString id) {
  SyncCardServices services{services_.Sync,         services_.Secrets,    services_.Platform,
                            services_.DropboxOAuth, services_.ForgeOAuth, services_.Config,
                            services_.Bus,          services_.Forges,     services_.Dropbox};
  SyncCardCallbacks callbacks{[this](SyncRemoteItemViewModel* card) { return OnChildSave(card); },
                              [this](SyncRemoteItemViewModel* card) { return OnChildDelete(card); },
                              [this](SyncRemoteItemViewModel* card) { return OnChildClone(card); }};
  // A card takes the clone mode as it is now. SetIsCloneMode does not touch existing cards, so set
  // it before they are made.
  return new SyncRemoteItemViewModel(std::move(config), std::move(id), std::move(services),
                                     std::move(callbacks), is_clone_mode_);
}

QCoro::Task<> SyncViewModel::LoadAsync() {
  // A running sync or clone, or a pending conflict question, keeps its card.
  for (const SyncRemoteItemViewModel* card : remotes_->Typed()) {
    if (card->IsSyncing() || card->HasDetailedConflicts()) co_return;
  }
  SetErrorMessage({});
  SetSuccessMessage({});
  // The local copy keeps the repository alive while the coroutine is suspended, even if this view
  // model and its services_ are gone by then.
  const std::shared_ptr<ISyncConfigRepo> repo = services_.Remotes;
  Result<std::vector<SyncConfig>> loaded =
      co_await WhileAlive(repo->LoadRemotesAsync(LifetimeToken()));
  if (!loaded.IsOk()) {
    // The list is left alone, so a failed reload keeps the cards that were there.
    SetErrorMessage(loaded.Error().Message);
    co_return;
  }
  // A card that started syncing meanwhile keeps the list as it is.
  for (const SyncRemoteItemViewModel* card : remotes_->Typed()) {
    if (card->IsSyncing() || card->HasDetailedConflicts()) co_return;
  }
  std::vector<SyncRemoteItemViewModel*> cards;
  for (const SyncConfig& config : loaded.Value()) {
    // The id reaches the file with the next save: each card builds its configuration with it.
    const QString id =
        config.Id().isEmpty() ? SyncConfigIdGenerator::Generate(KindPrefix(config)) : config.Id();
    cards.push_back(MakeCard(config, id));
  }
  // Swaps the list in one step. There is no co_await between the second check above and this line,
  // so no coroutine resumes in between and replaces a card that has just started to sync.
  remotes_->Reset(std::move(cards));
}

void SyncViewModel::AddRemote() {
  // The kind is not chosen yet, so the id starts with the neutral "remote". Nothing is stored
  // until a save.
  remotes_->Append(MakeCard(std::nullopt, SyncConfigIdGenerator::Generate(u"remote")));
}

// Writes all cards and not just the one that asked, so saving one card also stores what is typed
// in the others. A card that yields no configuration, such as one with no kind chosen, is skipped:
// three cards with one undecided give two stored remotes. The fields are read before the first
// co_await, so later typing does not get into this write.
QCoro::Task<Result<>> SyncViewModel::WriteRemotesAsync() {
  std::vector<SyncConfig> configs;
  for (SyncRemoteItemViewModel* card : remotes_->Typed()) {
    if (std::optional<SyncConfig> config = card->BuildConfigFromFields()) {
      configs.push_back(std::move(*config));
    }
  }
  const std::shared_ptr<ISyncService> sync = services_.Sync;
  Result<> written =
      co_await WhileAlive(sync->ConfigureRemotesAsync(std::move(configs), LifetimeToken()));
  co_return written;
}

QCoro::Task<bool> SyncViewModel::OnChildSave(SyncRemoteItemViewModel* card) {
  SetErrorMessage({});
  // The card can be deleted while the write runs; the pointer then turns null and the message is
  // dropped.
  const QPointer<SyncRemoteItemViewModel> guarded(card);
  try {
    Result<> written = co_await WriteRemotesAsync();
    if (!written.IsOk()) {
      if (guarded) guarded->SetErrorMessage(written.Error().Message);
      co_return false;
    }
    co_return true;
  } catch (...) {
    const QString message = CaughtFailureMessage(QStringLiteral("Save failed: "));
    if (guarded) guarded->SetErrorMessage(message);
    co_return false;
  }
}

QCoro::Task<> SyncViewModel::OnChildDelete(SyncRemoteItemViewModel* card) {
  // Copied first because the list owns the card: after Remove the pointer must not be used. The
  // card has to leave the list before the write, since WriteRemotesAsync stores whatever is in it.
  const QString id = card->RemoteId();
  remotes_->Remove(card);
  try {
    Result<> written = co_await WriteRemotesAsync();
    if (!written.IsOk()) {
      // The card is not put back, but the remote is still stored, so a later LoadAsync shows it
      // again.
      SetErrorMessage(written.Error().Message);
      co_return;
    }
  } catch (...) {
    // Named first: a cancellation by this view model's end passes before a member is touched.
    const QString message = CaughtFailureMessage(QStringLiteral("Delete failed: "));
    SetErrorMessage(message);
    co_return;
  }
  // The remote is gone from the stored list: its passwords and tokens go too. (While the list
  // still names it, they stay, so the remote keeps working.)
  const std::shared_ptr<ICredentialStore> secrets = services_.Secrets;
  // Without a credential store there is nothing to remove. The id copied above is all this needs
  // from the deleted card.
  if (secrets) co_await WhileAlive(SyncRemoteItemViewModel::RemoveSecretsAsync(secrets, id));
}

QString SyncViewModel::GetCloneFolderName(const SyncConfig& config) {
  QString name;
  if (const auto* github = config.As<GitHubSyncConfig>()) {
    // The slash would make nested folders, so "me/notes" becomes "me-notes". The replacement works
    // on a copy because the configuration is const.
    name = QString(github->Repo.Value).replace(u'/', u'-');
  } else if (const auto* gitlab = config.As<GitLabSyncConfig>()) {
    name = QString(gitlab->Repo.Value).replace(u'/', u'-');
  } else if (const auto* gitea = config.As<GiteaSyncConfig>()) {
    name = QString(gitea->Repo.Value).replace(u'/', u'-');
  } else if (const auto* git = config.As<GenericGitSyncConfig>()) {
    const QUrl url(git->RemoteUrl.Value);
    // Only an absolute URL gives a path. Anything else leaves the name empty and ends up as
    // "journal".
    QString path = url.isValid() && !url.isRelative() ? url.path() : QString();
    // Outer slashes go first, or they would turn into dashes: "/user/journal.git" becomes
    // "user-journal.git" and not "-user-journal.git".
    if (path.startsWith(u'/') || path.endsWith(u'/')) {
      while (path.startsWith(u'/')) path.remove(0, 1);
      while (path.endsWith(u'/')) path.chop(1);
    }
    name = path.replace(u'/', u'-');
  } else if (const auto* s3 = config.As<S3SyncConfig>()) {
    name = s3->Bucket.Value;
  } else if (const auto* dropbox = config.As<DropboxSyncConfig>()) {
    name = LastSegment(dropbox->Path.Value);
  } else if (const auto* dav = config.As<WebDavSyncConfig>()) {
    name = LastSegment(dav->Path.Value);
  } else if (const auto* sftp = config.As<SftpSyncConfig>()) {
    name = LastSegment(sftp->Path.Value);
  }
  // A name that would not be a new folder of its own ("", ".", "..", or one with a separator
  // left in it) is "journal".
  if (name.trimmed().isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") ||
      name.contains(u'\\') || name.contains(u'/')) {
    // A remote path ending in "/.." has ".." as its last segment, which would put the clone in the
    // parent of the picked folder.
    return QStringLiteral("journal");
  }
  return name;
}

// Returns either a target folder or a message, with the other part left empty. It only looks at
// the disk and creates nothing. A missing or empty folder is used as it is. One with files leads
// to a subfolder: "/home/docs" and the repository "me/notes" give "/home/docs/me-notes".
std::pair<std::optional<QString>, QString> SyncViewModel::CloneTargetIn(const QString& picked,
                                                                        const SyncConfig& config) {
  const QFileInfo info(picked);
  if (!info.exists()) return {picked, QString()};
  if (!info.isDir()) {
    return {std::nullopt, QStringLiteral("Cannot clone into %1: it is not a folder.").arg(picked)};
  }
  if (IsEmptyFolder(picked)) return {picked, QString()};
  const QString sub = QDir(picked).filePath(GetCloneFolderName(config));
  const QFileInfo sub_info(sub);
  // The subfolder may exist as long as it is an empty folder; a file of that name is refused.
  if (!sub_info.exists() || (sub_info.isDir() && IsEmptyFolder(sub))) return {sub, QString()};
  return {std::nullopt,
          QStringLiteral("Cannot clone into %1: the folder is not empty, and neither is %2. "
                         "Choose an empty folder.")
              .arg(picked, sub)};
}

// Returns no location both when the user backs out, which is silent, and when a step fails, which
// leaves a message on the card. The caller just stops in either case. The configuration is taken
// by value so that it lasts through the co_awaits.
QCoro::Task<std::optional<JournalLocation>> SyncViewModel::ResolveCloneDestinationAsync(
    SyncRemoteItemViewModel* card, SyncConfig config) {
  const QPointer<SyncRemoteItemViewModel> guarded(card);
  // With a fixed root for journals no dialog is shown; the folder is named after the remote inside
  // that root.
  if (services_.StorageModel.HasJournalsRoot) {
    const std::shared_ptr<IPlatformService> platform = services_.Platform;
    Result<QString> root = co_await WhileAlive(platform->GetStorageRootAsync(LifetimeToken()));
    if (!root.IsOk()) {
      if (guarded) guarded->SetErrorMessage(root.Error().Message);
      co_return std::nullopt;
    }
    const QString path = QDir(root.Value()).filePath(GetCloneFolderName(config));
    co_return services_.Locations->ToLocation(path);
  }
  const std::shared_ptr<IDialogService> dialogs = services_.Dialogs;
  const QString title = QStringLiteral("Select folder for cloned journal");
  Result<std::optional<PickedLocation>> picked =
      co_await WhileAlive(dialogs->PickFolderAsync(title, LifetimeToken()));
  if (!picked.IsOk()) {
    if (guarded) guarded->SetErrorMessage(picked.Error().Message);
    co_return std::nullopt;
  }
  if (!picked.Value()) co_return std::nullopt;
  const PickedLocation& location = *picked.Value();
  // A location known by a handle becomes External. OnChildClone then skips the folder check and
  // the cleanup, which work on paths.
  if (location.Handle) {
    co_return JournalLocation(JournalLocation::External{*location.Handle, location.DisplayName});
  }
  co_return JournalLocation(JournalLocation::LocalPath{location.Path});
}

QCoro::Task<> SyncViewModel::OnChildClone(SyncRemoteItemViewModel* card) {
  const QPointer<SyncRemoteItemViewModel> guarded(card);
  card->SetErrorMessage({});
  card->SetSuccessMessage({});
  card->ApplyCorsProxy();
  const std::optional<SyncConfig> built = card->BuildConfigFromFields();
  if (!built) {
    card->SetErrorMessage(QStringLiteral("Please select a remote type"));
    co_return;
  }
  // The clone works from this copy, so edits to the card's fields while it runs have no effect on
  // it.
  const SyncConfig config = *built;
  std::optional<JournalLocation> location = co_await ResolveCloneDestinationAsync(card, config);
  if (!location || !guarded) co_return;
  // From here on there is an Access to give back: each return below disposes of it first, and a
  // new one must do the same.
  Result<ResolvedLocation> resolved = services_.Locations->Resolve(*location);
  if (!resolved.IsOk()) {
    guarded->SetErrorMessage(resolved.Error().Message);
    co_return;
  }
  // Never over files that are already there: the picked folder when it is empty, else a new
  // subfolder of it.
  QString folder = resolved.Value().Path;
  const bool by_path =
      location->Is<JournalLocation::LocalPath>() || location->Is<JournalLocation::AppPrivate>();
  if (by_path) {
    const std::pair<std::optional<QString>, QString> target = CloneTargetIn(folder, config);
    if (!target.first) {
      resolved.Value().Access->Dispose();
      guarded->SetErrorMessage(target.second);
      co_return;
    }
    // The location is made again for the subfolder, because it is what the callback opens at the
    // end; otherwise it would point at the picked folder.
    if (*target.first != folder) {
      folder = *target.first;
      location = services_.Locations->ToLocation(folder);
    }
  }

  const std::shared_ptr<JournalAccess> access = resolved.Value().Access;
  // Has to be read before the clone creates the folder. It decides whether a failure removes the
  // folder itself or just its contents.
  const bool folder_was_missing = !QFileInfo::exists(folder);
  // Stays false if an exception comes before the clone's result, so those cases are cleaned up.
  // Once the clone has succeeded it is true, and a later failure, such as one while opening the
  // journal, keeps the files.
  bool keep_folder = false;
  guarded->SetIsSyncing(true);
  try {
    // Reports can arrive after the card is gone, so the callback holds the guarded pointer and not
    // the card.
    auto progress = std::make_shared<Progress<SyncProgress>>([guarded](SyncProgress report) {
      if (guarded) guarded->ApplyProgress(report);
    });
    co_await WhileAlive(guarded->SaveCredentialsAsync(config));
    const std::shared_ptr<ISyncService> sync = services_.Sync;
    Result<> cloned = co_await WhileAlive(
        sync->CloneFromRemoteAsync(config, folder, std::move(progress), LifetimeToken()));
    // The engine refuses a folder that is not empty (filled since it was checked): its files
    // are not the clone's to remove.
    keep_folder =
        cloned.IsOk() || cloned.Error().Code == ErrorCode::Clone::Code(QStringLiteral("NotEmpty"));
    // Leaves through the silent branch below. keep_folder is already set, so a finished clone
    // stays on disk even though its card is gone.
    if (!guarded) throw OperationCancelled();
    if (!cloned.IsOk()) {
      guarded->ShowFailure(cloned.Error(), config, SyncRemoteItemViewModel::Action::Clone);
    } else {
      const std::pair<bool, std::optional<QString>> entry =
          co_await ChooseClonedEntryAsync(guarded, folder);
      if (entry.first) {
        if (on_journal_cloned_) {
          // Calls a copy, so the function stays valid while it is suspended even if the member is
          // replaced or destroyed.
          JournalCloned open = on_journal_cloned_;
          co_await WhileAlive(open(*location, entry.second));
        }
        // Reached only when there is an entry to open. With no journal found or none chosen, the
        // files stay but the screen remains in clone mode.
        SetIsCloneMode(false);
      }
    }
  } catch (const OperationCancelled&) {
    // A cancelled clone or a screen that went away: nothing to show.
  } catch (...) {
    if (guarded) {
      guarded->SetErrorMessage(QStringLiteral("Clone failed: ") +
                               ExceptionMessage(std::current_exception()));
    }
  }
  // A clone that broke off leaves the folder as empty as it was found, so that it can be tried
  // again there.
  if (by_path && !keep_folder) RemoveFailedClone(folder, folder_was_missing);
  if (guarded) {
    // Cleared after the cleanup, so LoadAsync leaves the card in place until the folder has been
    // dealt with.
    guarded->SetIsSyncing(false);
    guarded->SetStatus({});
  }
  access->Dispose();
}

// Deletes without asking, so it may be called only for a folder that was missing or empty before
// the clone began.
void SyncViewModel::RemoveFailedClone(const QString& folder, bool folder_was_missing) {
  QDir dir(folder);
  if (!dir.exists()) return;
  if (folder_was_missing) {
    dir.removeRecursively();
    return;
  }
  // The folder was empty before the clone: whatever is in it now, the clone wrote.
  for (const QFileInfo& entry :
       dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    // A link to a folder is removed as a link. Going into it would delete files outside the clone.
    if (entry.isDir() && !entry.isSymLink()) {
      QDir(entry.filePath()).removeRecursively();
    } else {
      QFile::remove(entry.filePath());
    }
  }
}

// The first value says whether to open the clone, the second which file. True without a file means
// "main.journal" was found and the folder itself is enough. A single other journal is taken at
// once, and with several the user chooses.
QCoro::Task<std::pair<bool, std::optional<QString>>> SyncViewModel::ChooseClonedEntryAsync(
    SyncRemoteItemViewModel* card, QString folder) {
  const QPointer<SyncRemoteItemViewModel> guarded(card);
  const std::shared_ptr<IFileSystem> files = services_.Files;
  const QString main_journal = QDir(folder).filePath(QStringLiteral("main.journal"));
  Result<bool> exists = co_await WhileAlive(files->FileExistsAsync(main_journal, LifetimeToken()));
  // A failed check counts as "not there" and goes on to the search.
  if (exists.IsOk() && exists.Value())
    co_return std::pair<bool, std::optional<QString>>(true, std::nullopt);
  const std::shared_ptr<IJournalService> journals = services_.Journals;
  const QStringList found =
      co_await WhileAlive(journals->FindJournalFilesAsync(folder, LifetimeToken()));
  if (found.isEmpty()) {
    if (guarded) {
      guarded->SetErrorMessage(
          QStringLiteral("Cloned, but no journal files were found in the repository"));
    }
    co_return std::pair<bool, std::optional<QString>>(false, std::nullopt);
  }
  if (found.size() == 1) {
    co_return std::pair<bool, std::optional<QString>>(true, found.first());
  }
  const std::optional<QString> chosen = co_await ChooseClonedJournalAsync(folder);
  // Closing the picker is no error, so no message is set.
  if (!chosen) co_return std::pair<bool, std::optional<QString>>(false, std::nullopt);
  co_return std::pair<bool, std::optional<QString>>(true, chosen);
}

QCoro::Task<std::optional<QString>> SyncViewModel::ChooseClonedJournalAsync(QString folder) {
  PickFileCommand command;
  command.Title = QStringLiteral("Choose a journal");
  command.InitialPath = FolderPath{folder};
  command.Extensions = MakeTextList(JournalFileTypes::Extensions());
  // The answer comes back through this slot and not from SendAsync. The copy is taken before
  // sending and awaited afterwards, and it holds no value when nothing was chosen.
  const TaskCompletionSource<std::optional<FilePath>> slot = command.Result;
  const std::shared_ptr<IBus> bus = services_.Bus;
  co_await WhileAlive(bus->SendAsync(command));
  const std::optional<FilePath> chosen = co_await WhileAlive(slot.Task());
  if (!chosen) co_return std::nullopt;
  co_return chosen->Value;
}

Command* SyncViewModel::AddRemoteCommand() {
  return EnsureCommand(add_remote_command_, [this] { AddRemote(); });
}
Command* SyncViewModel::DismissErrorCommand() {
  // Clears just the screen's own message; messages on the cards are separate.
  return EnsureCommand(dismiss_error_command_, [this] { SetErrorMessage({}); });
}
Command* SyncViewModel::DismissSuccessCommand() {
  return EnsureCommand(dismiss_success_command_, [this] { SetSuccessMessage({}); });
}

}  // namespace quintavel
