#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Application/Contracts/IFileSystem.h"
#include "Application/Contracts/IJournalConfigService.h"
#include "Application/Contracts/ISyncConfigRepo.h"
#include "Application/ValueObjects/QuintavelConfig.h"
#include "Application/ValueObjects/SyncConfig.h"
#include "Common/AsyncLock.h"

namespace quintavel {

// Reads and writes the loaded journal's configuration file "quintavel.json". It is the only writer
// of that file: every change is one read-modify-write of the whole record under one lock, so
// changes started together (from any thread) are applied one after the other and none is lost.
// A file that cannot be read is never overwritten. Each write is repeated into
// ".git/quintavel-sync-config.json" when the folder has a ".git" folder; that copy supplies the
// sync remotes when the file itself has none.
//
// Nothing of the file is kept in memory, and the journal's folder is looked up on every call, so
// loading another journal needs no notice.
class SyncConfigRepo final : public IJournalConfigService, public ISyncConfigRepo {
 public:
  // The largest journal-folder configuration file read.
  static constexpr qint64 kMaxConfigBytes = qint64{16} << 20;

  using ConfigUpdate = std::function<QuintavelConfig(QuintavelConfig)>;

  static constexpr char16_t kConfigFileName[] = u"quintavel.json";
  static constexpr char16_t kCopyFileName[] = u"quintavel-sync-config.json";

  // `main_journal_path` gives the loaded journal's entry file, or an empty text while none is
  // loaded; it may be called from any thread.
  // Announces a change of the folder's file with its commit message (the git service commits
  // it); none announces nothing.
  using ChangeAnnouncer = std::function<QCoro::Task<>(QString commit_message)>;

  SyncConfigRepo(std::function<QString()> main_journal_path, std::shared_ptr<IFileSystem> files,
                 ChangeAnnouncer announce = {});

  // The loaded journal's folder and its configuration file's path; nothing while no journal is
  // loaded.
  std::optional<QString> GetJournalDirectory() const;
  std::optional<QString> GetConfigPath() const;
  // Whether the loaded journal has a configuration file; false also when the test fails.
  QCoro::Task<bool> ConfigFileExistsAsync(CancellationToken cancel = {});

  // The sync remotes of the file, else those of the copy in ".git"; a failure of the file stands
  // when the copy has none.
  QCoro::Task<Result<std::vector<SyncConfig>>> LoadRemotesAsync(
      CancellationToken cancel = {}) override;
  // Replaces the remotes (an empty list removes the member).
  QCoro::Task<Result<Unit>> SaveRemotesAsync(std::vector<SyncConfig> remotes,
                                             CancellationToken cancel = {});
  // The same, in the folder `directory` rather than the loaded journal's (a fresh clone).
  QCoro::Task<Result<Unit>> SaveRemotesAsync(std::vector<SyncConfig> remotes, QString directory,
                                             CancellationToken cancel = {});

  // The locked read-modify-write of the loaded journal's file: `update` gets the stored record
  // (the empty one when there is no file) and gives the record to store.
  // A written change is announced with `commit_message` unless it is empty.
  QCoro::Task<Result<Unit>> UpdateConfigAsync(ConfigUpdate update, CancellationToken cancel = {},
                                              QString commit_message = {});

  QCoro::Task<std::pair<std::optional<QString>, std::optional<QString>>> LoadCurrencyAsync(
      CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> SaveCurrencyAsync(std::optional<QString> symbol, QString position,
                                              CancellationToken cancel = {}) override;
  QCoro::Task<PriceFetchInterval> LoadAutoFetchIntervalAsync(
      CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> SaveAutoFetchIntervalAsync(PriceFetchInterval interval,
                                                       CancellationToken cancel = {}) override;
  QCoro::Task<std::optional<DateTimeOffset>> LoadLastPriceFetchAsync(
      CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> SaveLastPriceFetchAsync(std::optional<DateTimeOffset> time,
                                                    CancellationToken cancel = {}) override;
  QCoro::Task<CostBasisMethod> LoadCostBasisMethodAsync(CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> SaveCostBasisMethodAsync(CostBasisMethod method,
                                                     CancellationToken cancel = {}) override;
  QCoro::Task<bool> LoadApplyRulesOnImportAsync(CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> SaveApplyRulesOnImportAsync(bool apply,
                                                        CancellationToken cancel = {}) override;
  QCoro::Task<std::optional<BankFileImportProfile>> LoadBankFileImportProfileAsync(
      QString account_path, CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> SaveBankFileImportProfileAsync(BankFileImportProfile profile,
                                                           CancellationToken cancel = {}) override;

 protected:
  QCoro::Task<std::vector<AccountMap>> LoadAccountMapsOfKindAsync(
      QString kind, CancellationToken cancel) override;
  QCoro::Task<Result<Unit>> SaveAccountMapsOfKindAsync(QString kind, std::vector<AccountMap> maps,
                                                       CancellationToken cancel) override;
  QCoro::Task<Result<Unit>> MergeAccountMapsOfKindAsync(QString kind, std::vector<AccountMap> maps,
                                                        CancellationToken cancel) override;

 private:
  QCoro::Task<Result<Unit>> UpdateConfigInDirectoryAsync(ConfigUpdate update, QString directory,
                                                         CancellationToken cancel,
                                                         QString commit_message);
  QCoro::Task<Result<std::optional<QuintavelConfig>>> LoadConfigFromPathAsync(
      QString path, CancellationToken cancel);
  QCoro::Task<Result<std::vector<SyncConfig>>> LoadRemotesFromPathAsync(QString path,
                                                                        CancellationToken cancel);
  // The loaded journal's record for the single-member loaders: nothing when no journal is
  // loaded, the file is missing or unreadable, or it holds the document null.
  QCoro::Task<std::optional<QuintavelConfig>> LoadForMemberAsync(CancellationToken cancel);

  std::function<QString()> main_journal_path_;
  std::shared_ptr<IFileSystem> files_;
  ChangeAnnouncer announce_;
  AsyncLock lock_;
};

}  // namespace quintavel
