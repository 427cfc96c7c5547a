#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/Roles/YnabImportResults.h"
#include "Application/ValueObjects/AccountMap.h"
#include "Domain/Entities/BankRecord.h"
#include "Domain/Entities/Record.h"
#include "Ui/ViewModels/Import/NewJournalAccountReviewViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class BankFileImportViewModel;
class HledgerImportViewModel;
class IBus;
class ICurrencyFormatter;
class IDialogService;
class IHledgerImportService;
class IJournalService;
class Navigator;
class SimpleFinViewModel;
class YnabApiViewModel;

// The view model behind the import menu of an open journal and the new-journal-from-import
// entries: it shows the import screens through the navigator and itself writes a new journal
// made from a bank file. One instance for the application's life; the main view model exposes
// it. The menu entries of the sources that have no command here stay disabled.
class ImportService : public ViewModelBase {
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
  static constexpr const char* kSimpleFinTitle = "SimpleFIN";
  static constexpr const char* kYnabApiTitle = "YNAB API";

  // Turns one row of an account-mapping step (source account key, display name, chosen journal
  // account) into the account map of the import's source.
  using AccountMapFactory = std::function<AccountMap(QString source_key, QString display_name,
                                                     std::optional<QString> quintavel_account)>;
  template <class T>
  static AccountMapFactory AccountMapFactoryOf() {
    return [](QString key, QString name, std::optional<QString> account) -> AccountMap {
      return T{.SourceAccountKey = std::move(key),
               .DisplayName = std::move(name),
               .QuintavelAccount = std::move(account)};
    };
  }
  // Opens the YNAB import wizard over a budget to be added to the open journal (already filtered
  // by the YNAB web-API page's date range and allocation choice where that applies), with the
  // factory of the source's account maps. Filled by whoever builds the wizard.
  using YnabReviewOpener =
      std::function<QCoro::Task<>(YnabImportResult result, AccountMapFactory map_factory)>;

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
  // application).
  void SetSimpleFinScreen(std::shared_ptr<SimpleFinViewModel> simplefin);
  void SetYnabApiScreen(std::shared_ptr<YnabApiViewModel> ynab_api);
  void SetYnabReviewOpener(YnabReviewOpener opener);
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
  // Hands a budget for the open journal to the YNAB wizard (see YnabReviewOpener).
  QCoro::Task<> NavigateToYnabReviewAsync(YnabImportResult result, AccountMapFactory map_factory);
  // The YNAB web-API page, titled "YNAB API" (the wizard's cancel comes back to it).
  void ShowYnabApiScreen();
  // Clears the error, runs `operation` while busy; its exception becomes `prefix` + ": " + the
  // message.
  QCoro::Task<> RunBusyAsync(QString prefix, std::function<QCoro::Task<>()> operation);
  // Shows a new account review over the accounts of a journal made from `records`; confirming it
  // creates that journal (postings following each row the user renamed) and shows the register.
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
  YnabReviewOpener ynab_review_opener_;

  std::optional<QString> error_message_;
  bool is_loading_ = false;
  QPointer<NewJournalAccountReviewViewModel> account_review_;
  AsyncCommand* navigate_to_import_command_ = nullptr;
  AsyncCommand* new_journal_from_file_command_ = nullptr;
  Command* navigate_to_hledger_import_command_ = nullptr;
  AsyncCommand* new_journal_from_hledger_command_ = nullptr;
  Command* navigate_to_simplefin_command_ = nullptr;
  AsyncCommand* new_journal_from_simplefin_command_ = nullptr;
  AsyncCommand* import_from_ynab_api_command_ = nullptr;
  AsyncCommand* incremental_import_from_ynab_api_command_ = nullptr;
};

}  // namespace quintavel
