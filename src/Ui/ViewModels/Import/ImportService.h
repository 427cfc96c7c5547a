#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/Roles/YnabImportResultsFwd.h"
#include "Domain/Entities/BankRecord.h"
#include "Domain/Entities/RecordFwd.h"
#include "Ui/ViewModels/Import/NewJournalAccountReviewViewModel.h"
#include "Ui/ViewModels/Import/YnabImportWizardViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class BankFileImportViewModel;
class HledgerImportViewModel;
class IBus;
class ICurrencyFormatter;
class IDialogService;
class IHledgerImportService;
class IJournalService;
class IYnab4Importer;
class IYnabImporter;
class Navigator;
class SimpleFinViewModel;
class YnabApiViewModel;

// The view model behind the import menu of an open journal and the new-journal-from-import
// entries: it shows the import screens through the navigator and itself writes a new journal
// made from a bank file. One instance for the application's life; the main view model exposes
// it. The menu entries of the sources that have no command here stay disabled.
class ImportService : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(QString errorMessage READ ErrorMessageText NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(bool isLoading READ IsLoading NOTIFY isLoadingChanged FINAL)
  Q_PROPERTY(
      quintavel::AsyncCommand* navigateToImportCommand READ NavigateToImportCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* newJournalFromFileCommand READ NewJournalFromFileCommand
                 CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* navigateToHledgerImportCommand READ NavigateToHledgerImportCommand
                 CONSTANT FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* newJournalFromHledgerCommand READ NewJournalFromHledgerCommand
                 CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::AsyncCommand* importFromYnabCommand READ ImportFromYnabCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::AsyncCommand* importFromYnab4Command READ ImportFromYnab4Command CONSTANT FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* incrementalImportFromYnabCommand READ
                 IncrementalImportFromYnabCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* incrementalImportFromYnab4Command READ
                 IncrementalImportFromYnab4Command CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* navigateToSimpleFinCommand READ NavigateToSimpleFinCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* newJournalFromSimpleFinCommand READ
                 NewJournalFromSimpleFinCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* importFromYnabApiCommand READ ImportFromYnabApiCommand
                 CONSTANT FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* incrementalImportFromYnabApiCommand READ
                 IncrementalImportFromYnabApiCommand CONSTANT FINAL)

 public:
  static constexpr const char* kImportTitle = "Import";
  static constexpr const char* kHledgerImportTitle = "Import from hledger";
  static constexpr const char* kYnabReviewTitle = "Import Review";
  static constexpr const char* kYnabApiTitle = "YNAB API";

  // What the YNAB roads need besides the constructor's services.
  struct YnabServices {
    std::shared_ptr<IYnabImporter> CsvImporter;
    std::shared_ptr<IYnab4Importer> Ynab4Importer;
    std::shared_ptr<IYnabDiffService> Diff;
    std::shared_ptr<IRecordRepo> Records;
    std::shared_ptr<IAccountRepo> Accounts;
    std::shared_ptr<IRulesRepo> Rules;
    std::shared_ptr<IJournalConfigService> Config;
    std::shared_ptr<IFileSystem> Files;
  };
  // The filter settings of an incremental YNAB import (the web-API screen's).
  struct YnabFilter {
    std::optional<QDate> IgnoreBefore;
    std::optional<QDate> IgnoreAfter;
    bool SkipBudgetAllocations = false;
  };
  static constexpr const char* kSimpleFinTitle = "SimpleFIN";

  ImportService(std::shared_ptr<Navigator> navigator, std::shared_ptr<IBus> bus,
                std::shared_ptr<IJournalService> journals,
                std::shared_ptr<ICurrencyFormatter> currency_formatter,
                std::shared_ptr<BankFileImportViewModel> bank_file_import,
                std::shared_ptr<IDialogService> dialogs = nullptr,
                std::shared_ptr<IHledgerImportService> hledger = nullptr,
                std::shared_ptr<HledgerImportViewModel> hledger_import = nullptr,
                QObject* parent = nullptr);
  ~ImportService() override;

  const std::optional<QString>& ErrorMessage() const { return error_message_; }
  QString ErrorMessageText() const { return error_message_.value_or(QString()); }
  bool IsLoading() const { return is_loading_; }

  AsyncCommand* NavigateToImportCommand();
  AsyncCommand* NewJournalFromFileCommand();
  Command* NavigateToHledgerImportCommand();
  AsyncCommand* NewJournalFromHledgerCommand();
  AsyncCommand* ImportFromYnabCommand();
  AsyncCommand* ImportFromYnab4Command();
  AsyncCommand* IncrementalImportFromYnabCommand();
  AsyncCommand* IncrementalImportFromYnab4Command();

  void SetYnabServices(YnabServices services) { ynab_ = std::move(services); }
  // Where the incremental imports read their filter from (the YNAB web-API page's settings once
  // that page is set, for every YNAB source); none filters nothing.
  void SetYnabFilterSource(std::function<YnabFilter()> source) { ynab_filter_ = std::move(source); }

  // A new journal from a YNAB export archive or a YNAB 4 folder (picked here), through the
  // account review.
  QCoro::Task<> ImportFromYnabAsync();
  QCoro::Task<> ImportFromYnab4Async();
  // The same sources into the open journal, through the YNAB wizard.
  QCoro::Task<> IncrementalImportFromYnabAsync();
  QCoro::Task<> IncrementalImportFromYnab4Async();
  // Opens the YNAB import wizard over `result` (already read from `source`), diffed against the
  // open journal: filters it, reads the journal, shows the wizard titled "Import Review". A
  // failed read sets ErrorMessage and shows nothing. The web-API screen's Import ends here.
  QCoro::Task<> NavigateToYnabReviewAsync(YnabImportResult result, YnabImportSource source);
  // The source label "YNAB 4" when `commit_label` names YNAB 4, else "YNAB"; then the account
  // review of a new journal made from `result`.
  void CreateNewJournalFromYnab(const YnabImportResult& result, const QString& commit_label);
  static YnabImportResult ApplyYnabFilters(const YnabImportResult& result,
                                           const YnabFilter& filter);
  YnabImportWizardViewModel* YnabWizard() const { return ynab_wizard_; }
  Command* NavigateToSimpleFinCommand();
  AsyncCommand* NewJournalFromSimpleFinCommand();
  AsyncCommand* ImportFromYnabApiCommand();
  AsyncCommand* IncrementalImportFromYnabApiCommand();

  QCoro::Task<> NavigateToImportAsync();
  QCoro::Task<> NewJournalFromFileAsync();
  // Resets the hledger page and shows it.
  void NavigateToHledgerImport();
  // Picks and reads an hledger journal and opens the account review of the journal it makes.
  QCoro::Task<> NewJournalFromHledgerAsync();

  // The SimpleFIN and YNAB web-API pages this service shows (single instances of the
  // application). A cancelled YNAB wizard of the web API returns to its page.
  void SetSimpleFinScreen(std::shared_ptr<SimpleFinViewModel> simplefin);
  void SetYnabApiScreen(std::shared_ptr<YnabApiViewModel> ynab_api);
  // Shows the SimpleFIN page and starts its load for the open journal.
  void NavigateToSimpleFin();
  // Shows the SimpleFIN page for a new journal made from its rows.
  QCoro::Task<> NewJournalFromSimpleFinAsync();
  // The SimpleFIN page's new-journal handler.
  QCoro::Task<> CreateJournalFromSimpleFinAsync(
      std::vector<std::pair<QString, std::vector<BankRecord>>> accounts);
  // Shows the YNAB web-API page for a new journal made from a budget.
  QCoro::Task<> ImportFromYnabApiAsync();
  // Shows the YNAB web-API page for a budget added to the open journal through the YNAB wizard.
  QCoro::Task<> IncrementalImportFromYnabApiAsync();
  // A YNAB budget read for a new journal goes through the account review; "YNAB 4" in the label
  // makes its source "YNAB 4", anything else "YNAB".
  QCoro::Task<> CreateNewJournalFromYnabAsync(YnabImportResult result, QString commit_label);
  // The YNAB web-API page, titled "YNAB API" (the wizard's cancel comes back to it).
  void ShowYnabApiScreen();
  // Clears the error, runs `operation` while busy; its exception becomes `prefix` + ": " + the
  // message.
  QCoro::Task<> RunBusyAsync(QString prefix, std::function<QCoro::Task<>()> operation);
  // Shows a new account review over the accounts of a journal made from `records`; confirming
  // it creates that journal (postings following each row the user renamed) and shows the
  // register.
  void ShowAccountReview(QStringList account_paths, QStringList category_paths,
                         std::vector<Record> records, QString source_label);
  NewJournalAccountReviewViewModel* AccountReview() const { return account_review_; }
  // The bank-file screen's new-journal handler: the rows of one account become a new journal.
  QCoro::Task<> CreateJournalFromBankFileAsync(std::vector<BankRecord> rows, QString account,
                                               QString source_label);

 signals:
  void errorMessageChanged();
  void isLoadingChanged();

 private:
  void ShowBankFileScreen();
  void Show(ViewModelBase* screen, const QString& title);
  QCoro::Task<> NewJournalFromHledgerStepsAsync();
  QCoro::Task<> ConfirmNewJournalAsync(std::vector<Record> records, QStringList source_paths,
                                       QStringList confirmed_paths, QStringList category_paths,
                                       QString source_label);
  QCoro::Task<> ShowRecordsAsync();
  QCoro::Task<std::optional<YnabImportResult>> ReadYnabAsync(YnabImportSource source);
  QCoro::Task<> NewJournalFromYnabStepsAsync(YnabImportSource source);
  QCoro::Task<> IncrementalYnabStepsAsync(YnabImportSource source);
  // A YNAB export or YNAB 4 folder, into a new journal or onto the open one, as one busy run.
  QCoro::Task<> RunYnabAsync(YnabImportSource source, bool incremental);
  void SetErrorMessage(std::optional<QString> message);
  void SetIsLoading(bool loading);

  std::shared_ptr<Navigator> navigator_;
  std::shared_ptr<IBus> bus_;
  std::shared_ptr<IJournalService> journals_;
  std::shared_ptr<ICurrencyFormatter> currency_formatter_;
  std::shared_ptr<BankFileImportViewModel> bank_file_import_;
  std::shared_ptr<IDialogService> dialogs_;
  std::shared_ptr<IHledgerImportService> hledger_;
  std::shared_ptr<HledgerImportViewModel> hledger_import_;
  std::shared_ptr<SimpleFinViewModel> simplefin_;
  std::shared_ptr<YnabApiViewModel> ynab_api_;

  std::optional<QString> error_message_;
  bool is_loading_ = false;
  QPointer<NewJournalAccountReviewViewModel> account_review_;
  AsyncCommand* navigate_to_import_command_ = nullptr;
  AsyncCommand* new_journal_from_file_command_ = nullptr;
  Command* navigate_to_hledger_import_command_ = nullptr;
  AsyncCommand* new_journal_from_hledger_command_ = nullptr;
  YnabServices ynab_;
  std::function<YnabFilter()> ynab_filter_;
  QPointer<YnabImportWizardViewModel> ynab_wizard_;
  AsyncCommand* import_from_ynab_command_ = nullptr;
  AsyncCommand* import_from_ynab4_command_ = nullptr;
  AsyncCommand* incremental_import_from_ynab_command_ = nullptr;
  AsyncCommand* incremental_import_from_ynab4_command_ = nullptr;
  Command* navigate_to_simplefin_command_ = nullptr;
  AsyncCommand* new_journal_from_simplefin_command_ = nullptr;
  AsyncCommand* import_from_ynab_api_command_ = nullptr;
  AsyncCommand* incremental_import_from_ynab_api_command_ = nullptr;
};

}  // namespace quintavel
