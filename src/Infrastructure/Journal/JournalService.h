#pragma once

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/IDemoJournalService.h"
#include "Application/Contracts/IDialogService.h"
#include "Application/Contracts/IFileSystem.h"
#include "Application/Contracts/IGitService.h"
#include "Application/Contracts/IJournalService.h"
#include "Application/Contracts/IPlatformService.h"
#include "Application/Contracts/ISettingsService.h"
#include "Application/CurrencyChangedEvent.h"
#include "Application/Services/JournalLocationResolver.h"
#include "Application/ValueObjects/JournalStorageModel.h"
#include "Common/Bus/IBus.h"
#include "Common/Bus/Subscriber.h"
#include "Infrastructure/Persistence/JournalWriteTurn.h"
#include "Infrastructure/Settings/CurrentJournalScope.h"

namespace quintavel {

class JournalRepo;

// Creates, opens and remembers journals (at most kMaxRecentJournals, newest first, in the
// application settings), and keeps the journal's commodity directive in step when the user
// changes the display currency.
//
// Runs on the caller's thread and resumes there; it takes no lock, so callers run the
// remembered-journal operations one at a time.
class JournalService final : public IJournalService {
 public:
  static constexpr int kMaxRecentJournals = 10;

  // `now` gives the local date and time for the starter journal (the clock unless a test fixes
  // it). Subscribes to CurrencyChangedEvent for the service's life.
  JournalService(std::shared_ptr<IFileSystem> files, std::shared_ptr<IDialogService> dialogs,
                 std::shared_ptr<JournalRepo> journal, std::shared_ptr<ISettingsService> settings,
                 std::shared_ptr<IGitService> git, std::shared_ptr<IDemoJournalService> demo,
                 std::shared_ptr<ICurrencyFormatter> formatter,
                 std::shared_ptr<IPlatformService> platform,
                 std::shared_ptr<JournalLocationResolver> resolver,
                 std::shared_ptr<CurrentJournalScope> scope, std::shared_ptr<IBus> bus,
                 JournalStorageModel storage_model = {}, std::function<QDateTime()> now = {});
  ~JournalService() override;
  JournalService(const JournalService&) = delete;
  JournalService& operator=(const JournalService&) = delete;

  QCoro::Task<Result<Unit>> CreateJournalAtAsync(PickedLocation folder,
                                                 CancellationToken cancel = {}) override;
  // The starter journal: "main.journal", "accounts.journal" and includes/<year>.journal, loaded
  // and committed. Refuses, writing nothing, when the folder already holds a journal file or one
  // of those files.
  QCoro::Task<Result<Unit>> CreateNewJournalAsync(QString folder, CancellationToken cancel = {});
  QCoro::Task<Result<Unit>> OpenJournalLocationAsync(JournalLocation location,
                                                     CancellationToken cancel = {}) override;
  void BeginEarlyOpen(EarlyLocation choose) override;
  void EndEarlyOpen() override;
  QCoro::Task<Result<Unit>> OpenJournalFromPathAsync(QString path,
                                                     CancellationToken cancel = {}) override;
  QCoro::Task<Result<bool>> PickAndOpenJournalAsync(CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> LoadDemoAsync(CancellationToken cancel = {}) override;
  QCoro::Task<Result<QString>> FindJournalEntryFileAsync(QString folder,
                                                         CancellationToken cancel = {}) override;
  QCoro::Task<QStringList> FindJournalFilesAsync(QString folder,
                                                 CancellationToken cancel = {}) override;
  QCoro::Task<Result<Unit>> CreateNewJournalFromImportAsync(
      std::vector<Record> records, QStringList account_names, QStringList category_names,
      QString source_name, QString commit_message, CancellationToken cancel = {}) override;
  QCoro::Task<std::vector<StoredJournal>> GetStoredJournalsAsync(
      CancellationToken cancel = {}) override;
  // The folder of the journal `folder` lies inside (its main file or its settings file in a
  // folder above it); nothing when there is none.
  QCoro::Task<std::optional<QString>> EnclosingJournalAsync(QString folder,
                                                            CancellationToken cancel = {});
  QCoro::Task<> AddRecentJournalAsync(JournalLocation location,
                                      CancellationToken cancel = {}) override;
  QCoro::Task<> RemoveRecentJournalAsync(JournalLocation location,
                                         CancellationToken cancel = {}) override;

  // Rewrites the commodity directive that declares `previous_symbol` in the loaded journal's
  // accounts file (else its entry file) to declare `symbol`; when no directive declares either,
  // adds one after the leading comments. The file is replaced atomically. Nothing to do without
  // a loaded journal.
  QCoro::Task<Result<Unit>> UpdateCommodityDirectiveAsync(QString symbol,
                                                          std::optional<QString> previous_symbol,
                                                          CancellationToken cancel = {});

  // A location for a picked item: External when it has a handle, else LocalPath.
  static JournalLocation ToLocation(const PickedLocation& picked);
  static bool AreSameJournal(const JournalLocation& a, const JournalLocation& b);
  // "Budget/main.journal": the containing folder's name and the file name.
  static QString FormatDisplayName(const QString& path);
  // `text` with its commodity directive changed as UpdateCommodityDirectiveAsync describes: the
  // previous symbol's directive becomes the new one's, or, `keep_previous` (a posting still uses
  // that commodity), stays with the new one put before it.
  static QString RewriteCommodityDirective(const QString& text, const QString& symbol,
                                           const std::optional<QString>& previous_symbol,
                                           bool keep_previous = false);

 private:
  QCoro::Task<> OnCurrencyChanged(CurrencyChangedEvent event);
  QCoro::Task<Result<Unit>> RewriteCommodityInTurnAsync(const JournalWriteTurn& turn,
                                                        QString symbol,
                                                        std::optional<QString> previous_symbol,
                                                        CancellationToken cancel);
  // Whether a posting of the loaded journal has an amount in `symbol`.
  bool UsesCommodity(const QString& symbol) const;
  // Stores `access` as the open journal's and releases the one it replaces.
  void EnterScope(std::shared_ptr<JournalAccess> access);
  void LeaveScope();

  std::shared_ptr<IFileSystem> files_;
  std::shared_ptr<IDialogService> dialogs_;
  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<ISettingsService> settings_;
  std::shared_ptr<IGitService> git_;
  std::shared_ptr<IDemoJournalService> demo_;
  std::shared_ptr<ICurrencyFormatter> formatter_;
  std::shared_ptr<IPlatformService> platform_;
  std::shared_ptr<JournalLocationResolver> resolver_;
  std::shared_ptr<CurrentJournalScope> scope_;
  std::shared_ptr<IBus> bus_;
  JournalStorageModel storage_model_;
  std::function<QDateTime()> now_;
  Subscriber currency_subscription_;
  // The display currency's symbol as last announced; absent until the first announcement.
  std::optional<QString> last_symbol_;
};

}  // namespace quintavel
