/*
 * Reads and changes the settings file kept in the journal's folder, with a spare copy inside
 * ".git". Every change, whichever member it touches, goes through UpdateConfigInDirectoryAsync,
 * which under one lock loads the file, lets the caller's function alter the loaded settings,
 * writes the whole text back, refreshes the copy and announces the change for a commit. Reads take
 * no lock. The single-member loaders treat an unreadable file like a missing one, the remotes
 * loader reports the failure when the copy cannot help, and a change refuses to go on after a
 * failed read.
 */
#include "Infrastructure/Persistence/SyncConfigRepo.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>

#include "Common/JsonWriter.h"
#include "Infrastructure/FileSystem/FileSync.h"
#include "Infrastructure/Persistence/QuintavelConfigJsonContext.h"
#include "Infrastructure/Sync/StorableSyncConfig.h"

namespace quintavel {

namespace {

QString JoinPath(const QString& directory, const QString& name) {
  return QDir(directory).filePath(name);
}

QString GitFolderOf(const QString& directory) {
  return JoinPath(directory, QStringLiteral(".git"));
}

// Git does not track what lies inside its own folder, so the copy is neither committed nor pushed.
QString CopyPathOf(const QString& directory) {
  return JoinPath(GitFolderOf(directory), QString::fromUtf16(SyncConfigRepo::kCopyFileName));
}

QString ConfigPathOf(const QString& directory) {
  return JoinPath(directory, QString::fromUtf16(SyncConfigRepo::kConfigFileName));
}

// A write to `path` would land outside `directory`: a link there (even one to a file not yet made)
// leads out of it, and writing replaces the link's target, a file the folder does not own.
bool LeadsOutside(const QString& path, const QString& directory) {
  // A folder that does not exist yet holds no link that could lead out, so it is not tested and
  // the answer is no.
  return QFileInfo::exists(directory) && !ResolvesInside(path, directory);
}

}  // namespace

// Both functions may be empty: without `main_journal_path` no journal counts as loaded, and
// without `announce` changes are written but not announced for a commit.
SyncConfigRepo::SyncConfigRepo(std::function<QString()> main_journal_path,
                               std::shared_ptr<IFileSystem> files, ChangeAnnouncer announce)
    : main_journal_path_(std::move(main_journal_path)),
      files_(std::move(files)),
      announce_(std::move(announce)) {}

std::optional<QString> SyncConfigRepo::GetJournalDirectory() const {
  // Asked anew on each call, so the folder follows the journal that is loaded now.
  const QString main_path = main_journal_path_ ? main_journal_path_() : QString();
  if (main_path.isEmpty()) return std::nullopt;
  // Works on the text alone: "/books/main.journal" gives "/books" and a bare "main.journal" gives
  // ".".
  return QFileInfo(main_path).path();
}

std::optional<QString> SyncConfigRepo::GetConfigPath() const {
  const auto directory = GetJournalDirectory();
  if (!directory) return std::nullopt;
  return ConfigPathOf(*directory);
}

QCoro::Task<bool> SyncConfigRepo::ConfigFileExistsAsync(CancellationToken cancel) {
  const auto path = GetConfigPath();
  if (!path) co_return false;
  const Result<bool> exists = co_await files_->FileExistsAsync(*path, cancel);
  co_return exists.IsOk() && exists.Value();
}

// The setters are plain functions that hand their update to UpdateConfigAsync: g++ 12 destroys a
// lambda built inside a co_await expression twice, which frees its captured values twice.

// ---- Remotes ----

QCoro::Task<Result<std::vector<SyncConfig>>> SyncConfigRepo::LoadRemotesAsync(
    CancellationToken cancel) {
  // Taken once, so the file and its copy come from the same folder even if another journal is
  // loaded during the first read.
  const auto directory = GetJournalDirectory();
  if (!directory) co_return std::vector<SyncConfig>{};
  Result<std::vector<SyncConfig>> remotes =
      co_await LoadRemotesFromPathAsync(ConfigPathOf(*directory), cancel);
  if (remotes.IsOk() && !remotes.Value().empty()) co_return remotes;
  // The copy in ".git" lets the remotes survive the loss (or a bad edit) of the file.
  Result<std::vector<SyncConfig>> copied =
      co_await LoadRemotesFromPathAsync(CopyPathOf(*directory), cancel);
  if (copied.IsOk() && !copied.Value().empty()) co_return copied;
  // The first result goes back, not the copy's: broken JSON in the file is reported as such when
  // the copy has nothing to offer, and a readable file without remotes gives an empty list.
  co_return remotes;
}

QCoro::Task<Result<std::vector<SyncConfig>>> SyncConfigRepo::LoadRemotesFromPathAsync(
    QString path, CancellationToken cancel) {
  Result<std::optional<QuintavelConfig>> loaded = co_await LoadConfigFromPathAsync(path, cancel);
  if (!loaded.IsOk()) co_return loaded.Error();
  const std::optional<QuintavelConfig>& config = loaded.Value();
  // No file, a null document and absent remotes all count as an empty list, which leaves errors to
  // mean that the file could not be read.
  if (!config || !config->Remotes) co_return std::vector<SyncConfig>{};
  co_return *config->Remotes;
}

QCoro::Task<Result<Unit>> SyncConfigRepo::SaveRemotesAsync(std::vector<SyncConfig> remotes,
                                                           CancellationToken cancel) {
  // The file is committed and pushed: no remote in it may hold a secret.
  Result<std::vector<SyncConfig>> storable = StorableRemotes(std::move(remotes));
  // Refused before the lock is taken or the file opened, so a list that cannot be stored leaves
  // the old settings whole.
  if (!storable.IsOk()) co_return storable.Error();
  // A named function object: g++ 12 destroys a temporary inside co_await twice.
  ConfigUpdate update = [remotes = std::move(storable).Value()](QuintavelConfig config) {
    // Copied, not moved: a lambda without `mutable` sees its captures as const. An empty list is
    // stored as no value, which loads as an empty list again.
    config.Remotes = remotes.empty() ? std::nullopt : std::optional(remotes);
    return config;
  };
  co_return co_await UpdateConfigAsync(std::move(update), cancel,
                                       QStringLiteral("Update sync settings"));
}

QCoro::Task<Result<Unit>> SyncConfigRepo::SaveRemotesAsync(std::vector<SyncConfig> remotes,
                                                           QString directory,
                                                           CancellationToken cancel) {
  Result<std::vector<SyncConfig>> storable = StorableRemotes(std::move(remotes));
  if (!storable.IsOk()) co_return storable.Error();
  // A named function object: g++ 12 destroys a temporary inside co_await twice.
  ConfigUpdate update = [remotes = std::move(storable).Value()](QuintavelConfig config) {
    config.Remotes = remotes.empty() ? std::nullopt : std::optional(remotes);
    return config;
  };
  co_return co_await UpdateConfigInDirectoryAsync(std::move(update), std::move(directory), cancel,
                                                  QStringLiteral("Update sync settings"));
}

// ---- The file ----

QCoro::Task<Result<std::optional<QuintavelConfig>>> SyncConfigRepo::LoadConfigFromPathAsync(
    QString path, CancellationToken cancel) {
  using Loaded = Result<std::optional<QuintavelConfig>>;
  const Result<bool> exists = co_await files_->FileExistsAsync(path, cancel);
  if (!exists.IsOk()) co_return exists.Error();
  // No file is a success without a value, not an error. UpdateConfigInDirectoryAsync relies on
  // this to start from default settings on the first save.
  if (!exists.Value()) co_return std::optional<QuintavelConfig>();

  Result<std::shared_ptr<QIODevice>> opened = co_await files_->OpenReadAsync(path, cancel);
  if (!opened.IsOk()) co_return opened.Error();
  const std::shared_ptr<QIODevice> stream = std::move(opened).Value();
  const auto close = qScopeGuard([&stream] { stream->close(); });
  // A settings file holds remotes, rules and maps: one far larger is no such file, and reading
  // it would hold the journal's load for minutes.
  const QByteArray bytes = stream->read(kMaxConfigBytes + 1);
  // One byte more than the limit was asked for, which tells a file of exactly the limit from a
  // larger one: with a limit of 100, 100 bytes pass and 101 mean too large.
  if (bytes.size() > kMaxConfigBytes) {
    co_return Error{ErrorCode::SyncConfigRepo::Load,
                    QStringLiteral("The settings file %1 is larger than %2 MB, more than any "
                                   "settings file holds; it was not read.")
                        .arg(path)
                        .arg(kMaxConfigBytes >> 20)};
  }
  try {
    co_return Loaded(QuintavelConfigJsonContext::Deserialize(bytes));
  } catch (const JsonError& error) {
    co_return Error{ErrorCode::SyncConfigRepo::Load,
                    QStringLiteral("Invalid JSON: ") + error.Message()};
  }
}

QCoro::Task<Result<Unit>> SyncConfigRepo::UpdateConfigAsync(ConfigUpdate update,
                                                            CancellationToken cancel,
                                                            QString commit_message) {
  // Fixed before the wait for the lock, so a change asked for in one journal is not written into
  // the folder of another loaded meanwhile.
  const auto directory = GetJournalDirectory();
  if (!directory) {
    co_return Error{ErrorCode::SyncConfigRepo::Save, QStringLiteral("No journal loaded")};
  }
  co_return co_await UpdateConfigInDirectoryAsync(std::move(update), *directory, cancel,
                                                  std::move(commit_message));
}

QCoro::Task<Result<Unit>> SyncConfigRepo::UpdateConfigInDirectoryAsync(ConfigUpdate update,
                                                                       QString directory,
                                                                       CancellationToken cancel,
                                                                       QString commit_message) {
  // Held until the copy is written; released on every way out.
  const AsyncLock::Releaser held = co_await lock_.LockAsync(cancel);

  const QString config_path = ConfigPathOf(directory);
  // Tested before the read as well as the write, so a file outside the folder is not even opened.
  if (LeadsOutside(config_path, directory)) {
    co_return Error{ErrorCode::SyncConfigRepo::Save,
                    QStringLiteral("Nothing was saved: the settings file %1 lies outside the "
                                   "journal folder %2 (links followed). Settings are only written "
                                   "inside the folder.")
                        .arg(config_path, directory)};
  }
  // Read inside the lock: two overlapping saves, one of the currency and one of the interval, run
  // one after the other, and the second starts from what the first wrote instead of undoing it.
  Result<std::optional<QuintavelConfig>> loaded =
      co_await LoadConfigFromPathAsync(config_path, cancel);
  // Never write over a file we could not read: the user's hand edit would be lost.
  if (!loaded.IsOk()) co_return loaded.Error();

  QString text;
  try {
    // `update` must return the whole settings, since its result replaces the file; a member it
    // leaves alone keeps its loaded value. The text is made before anything is written, so a
    // serialization error leaves the file as it was.
    const QuintavelConfig updated = update(std::move(loaded).Value().value_or(QuintavelConfig{}));
    text = QString::fromUtf8(QuintavelConfigJsonContext::Serialize(updated));
  } catch (const JsonError& error) {
    co_return Error{ErrorCode::SyncConfigRepo::Save,
                    QStringLiteral("Serialization error: ") + error.Message()};
  }

  const Result<Unit> written = co_await files_->WriteAllTextAsync(config_path, text, cancel);
  // Ends here on a failed write, so the copy does not get settings that the file lacks and nothing
  // is announced.
  if (!written.IsOk()) co_return written;

  // Only the git service creates ".git"; without it there is no copy to keep.
  const Result<bool> has_git = co_await files_->FolderExistsAsync(GitFolderOf(directory), cancel);
  // The copy takes the same text as the file, which keeps LoadRemotesAsync from bringing back
  // remotes that were removed. A failed folder check counts as no ".git".
  if (has_git.IsOk() && has_git.Value() && !LeadsOutside(CopyPathOf(directory), directory)) {
    // The copy is a spare: failing to write it does not fail the change.
    co_await files_->WriteAllTextAsync(CopyPathOf(directory), text, cancel);
  }
  // The change is a commit of its own, made now: left uncommitted it would go into whatever is
  // committed next (or be undone by the next undo) under another name.
  if (announce_ && !commit_message.isEmpty()) co_await announce_(std::move(commit_message));
  // Reached without a commit when there is no announcer or the message is empty. The lock is still
  // held while the announcer runs, so the next change waits for it.
  co_return Unit{};
}

// ---- Single members ----

QCoro::Task<std::optional<QuintavelConfig>> SyncConfigRepo::LoadForMemberAsync(
    CancellationToken cancel) {
  // For reading only: the failure is dropped here, so a caller that wrote settings back from this
  // result could overwrite a file that was never read.
  const auto path = GetConfigPath();
  if (!path) co_return std::nullopt;
  Result<std::optional<QuintavelConfig>> loaded = co_await LoadConfigFromPathAsync(*path, cancel);
  if (!loaded.IsOk()) co_return std::nullopt;
  co_return std::move(loaded).Value();
}

QCoro::Task<std::pair<std::optional<QString>, std::optional<QString>>>
SyncConfigRepo::LoadCurrencyAsync(CancellationToken cancel) {
  const auto config = co_await LoadForMemberAsync(cancel);
  if (!config) co_return std::pair<std::optional<QString>, std::optional<QString>>();
  co_return std::pair(config->CurrencySymbol, config->CurrencyPosition);
}

QCoro::Task<Result<Unit>> SyncConfigRepo::SaveCurrencyAsync(std::optional<QString> symbol,
                                                            QString position,
                                                            CancellationToken cancel) {
  return UpdateConfigAsync(
      [symbol = std::move(symbol), position = std::move(position)](QuintavelConfig config) {
        // A symbol without a value clears the stored one; the position is set on every save.
        config.CurrencySymbol = symbol;
        config.CurrencyPosition = position;
        return config;
      },
      cancel);
}

QCoro::Task<PriceFetchInterval> SyncConfigRepo::LoadAutoFetchIntervalAsync(
    CancellationToken cancel) {
  const auto config = co_await LoadForMemberAsync(cancel);
  if (!config || !config->AutoFetchInterval) co_return PriceFetchInterval::Off;
  co_return PriceFetchIntervalFromText(*config->AutoFetchInterval);
}

QCoro::Task<Result<Unit>> SyncConfigRepo::SaveAutoFetchIntervalAsync(PriceFetchInterval interval,
                                                                     CancellationToken cancel) {
  return UpdateConfigAsync(
      [name = PriceFetchIntervalName(interval)](QuintavelConfig config) {
        config.AutoFetchInterval = name;
        return config;
      },
      cancel, QStringLiteral("Update price fetch interval"));
}

QCoro::Task<std::optional<DateTimeOffset>> SyncConfigRepo::LoadLastPriceFetchAsync(
    CancellationToken cancel) {
  const auto config = co_await LoadForMemberAsync(cancel);
  if (!config || !config->LastPriceFetch) co_return std::nullopt;
  // Reads back the round-trip text that SaveLastPriceFetchAsync stores; text that does not parse
  // counts as no fetch at all.
  co_return DateTimeOffset::TryParse(*config->LastPriceFetch);
}

QCoro::Task<Result<Unit>> SyncConfigRepo::SaveLastPriceFetchAsync(
    std::optional<DateTimeOffset> time, CancellationToken cancel) {
  // No commit of its own: the automatic fetch commits the time with the prices it fetched.
  return UpdateConfigAsync(
      [text =
           time ? std::optional(time->ToRoundTripString()) : std::nullopt](QuintavelConfig config) {
        config.LastPriceFetch = text;
        return config;
      },
      cancel);
}

QCoro::Task<CostBasisMethod> SyncConfigRepo::LoadCostBasisMethodAsync(CancellationToken cancel) {
  const auto config = co_await LoadForMemberAsync(cancel);
  if (!config || !config->CostBasisMethod) co_return CostBasisMethod::Fifo();
  const QList<CostBasisMethod>& all = CostBasisMethod::All();
  // Names are compared exactly, letter case included. An unknown name falls back to Fifo just as
  // an absent one does, and the file keeps that name until a method is saved.
  const auto found = std::find_if(all.begin(), all.end(), [&](const CostBasisMethod& method) {
    return method.Name() == *config->CostBasisMethod;
  });
  co_return found != all.end() ? *found : CostBasisMethod::Fifo();
}

QCoro::Task<Result<Unit>> SyncConfigRepo::SaveCostBasisMethodAsync(CostBasisMethod method,
                                                                   CancellationToken cancel) {
  return UpdateConfigAsync(
      [name = method.Name()](QuintavelConfig config) {
        config.CostBasisMethod = name;
        return config;
      },
      cancel, QStringLiteral("Update cost basis method"));
}

QCoro::Task<bool> SyncConfigRepo::LoadApplyRulesOnImportAsync(CancellationToken cancel) {
  const auto config = co_await LoadForMemberAsync(cancel);
  // Rules change what an import writes: a folder that never chose them imports without.
  if (!config) co_return false;
  co_return config->ApplyRulesOnImport.value_or(false);
}

QCoro::Task<Result<Unit>> SyncConfigRepo::SaveApplyRulesOnImportAsync(bool apply,
                                                                      CancellationToken cancel) {
  return UpdateConfigAsync(
      [apply](QuintavelConfig config) {
        config.ApplyRulesOnImport = apply;
        return config;
      },
      cancel, QStringLiteral("Update import settings"));
}

namespace {

// A stored profile without an account path belongs to no account.
bool IsProfileOf(const BankFileImportProfileDto& stored, const QString& account_path) {
  // The path is tested for a value first, since the second operand dereferences it.
  return stored.AccountPath &&
         BankFileImportProfile::IsSameAccountPath(*stored.AccountPath, account_path);
}

}  // namespace

QCoro::Task<std::optional<BankFileImportProfile>> SyncConfigRepo::LoadBankFileImportProfileAsync(
    QString account_path, CancellationToken cancel) {
  const auto config = co_await LoadForMemberAsync(cancel);
  if (!config || !config->BankFileImportProfiles) co_return std::nullopt;
  for (const BankFileImportProfileDto& stored : *config->BankFileImportProfiles) {
    // The first match wins. Saving leaves one profile for the account it saves, so the order
    // matters only in a file edited by other means.
    if (IsProfileOf(stored, account_path)) co_return stored.ToProfile();
  }
  co_return std::nullopt;
}

QCoro::Task<Result<Unit>> SyncConfigRepo::SaveBankFileImportProfileAsync(
    BankFileImportProfile profile, CancellationToken cancel) {
  return UpdateConfigAsync(
      [profile = std::move(profile)](QuintavelConfig config) {
        std::vector<BankFileImportProfileDto> profiles;
        if (config.BankFileImportProfiles) {
          for (BankFileImportProfileDto& stored : *config.BankFileImportProfiles) {
            // Every stored profile of this account is left out, then the new one goes to the end:
            // A, B, C with a new B becomes A, C, B. Profiles without an account path are kept.
            if (!IsProfileOf(stored, profile.AccountPath)) profiles.push_back(std::move(stored));
          }
        }
        profiles.push_back(BankFileImportProfileDto::FromProfile(profile));
        config.BankFileImportProfiles = std::move(profiles);
        return config;
      },
      cancel, QStringLiteral("Save import profile"));
}

QCoro::Task<std::vector<AccountMap>> SyncConfigRepo::LoadAccountMapsOfKindAsync(
    QString kind, CancellationToken cancel) {
  const auto config = co_await LoadForMemberAsync(cancel);
  std::vector<AccountMap> of_kind;
  if (!config || !config->AccountMaps) co_return of_kind;
  for (const AccountMap& map : *config->AccountMaps) {
    // Exact comparison, letter case included, the same test that the two savers use to pick a
    // kind's maps.
    if (map.Tag() == kind) of_kind.push_back(map);
  }
  co_return of_kind;
}

QCoro::Task<Result<Unit>> SyncConfigRepo::SaveAccountMapsOfKindAsync(QString kind,
                                                                     std::vector<AccountMap> maps,
                                                                     CancellationToken cancel) {
  return UpdateConfigAsync(
      [kind = std::move(kind), maps = std::move(maps)](QuintavelConfig config) {
        std::vector<AccountMap> kept;
        if (config.AccountMaps) {
          for (AccountMap& stored : *config.AccountMaps) {
            // Maps of other kinds stay in order and those of this kind go, so `maps` is the whole
            // new set: an empty one removes the kind.
            if (stored.Tag() != kind) kept.push_back(std::move(stored));
          }
        }
        kept.insert(kept.end(), maps.begin(), maps.end());
        config.AccountMaps = kept.empty() ? std::nullopt : std::optional(std::move(kept));
        return config;
      },
      cancel, QStringLiteral("Update account map"));
}

QCoro::Task<Result<Unit>> SyncConfigRepo::MergeAccountMapsOfKindAsync(QString kind,
                                                                      std::vector<AccountMap> maps,
                                                                      CancellationToken cancel) {
  return UpdateConfigAsync(
      [kind = std::move(kind), maps = std::move(maps)](QuintavelConfig config) {
        QSet<QString> replaced;
        // Case folding makes "Cash" and "CASH" one key, so a map also replaces a stored one whose
        // key differs only in letter case.
        for (const AccountMap& map : maps) replaced.insert(map.SourceAccountKey().toCaseFolded());
        std::vector<AccountMap> kept;
        if (config.AccountMaps) {
          for (AccountMap& stored : *config.AccountMaps) {
            // Both conditions are needed: a map of another kind may have the same source key and
            // must stay. With "Cash" and "Bank" stored for the kind, merging "bank" leaves "Cash"
            // and adds the new "bank".
            if (stored.Tag() == kind &&
                replaced.contains(stored.SourceAccountKey().toCaseFolded())) {
              continue;
            }
            kept.push_back(std::move(stored));
          }
        }
        // Appended after the kept ones, so merging an empty list leaves the stored maps as they
        // were, though the file is still written.
        kept.insert(kept.end(), maps.begin(), maps.end());
        config.AccountMaps = kept.empty() ? std::nullopt : std::optional(std::move(kept));
        return config;
      },
      cancel, QStringLiteral("Update account map"));
}

}  // namespace quintavel
