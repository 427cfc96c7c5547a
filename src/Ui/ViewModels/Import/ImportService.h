#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "Domain/Entities/BankRecord.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class BankFileImportViewModel;
class IBus;
class ICurrencyFormatter;
class IJournalService;
class Navigator;

// The view model behind the import menu of an open journal and the new-journal-from-import
// entries: it shows the import screens through the navigator and itself writes a new journal
// made from a bank file. One instance for the application's life; the main view model exposes
// it. Only the bank-file roads exist so far: the menu entries of the other sources find no
// command here and stay disabled.
class ImportService : public ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(QString errorMessage READ ErrorMessageText NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(bool isLoading READ IsLoading NOTIFY isLoadingChanged FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* navigateToImportCommand READ NavigateToImportCommand CONSTANT
                 FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* newJournalFromFileCommand READ NewJournalFromFileCommand
                 CONSTANT FINAL)

 public:
  static constexpr const char* kImportTitle = "Import";

  ImportService(std::shared_ptr<Navigator> navigator, std::shared_ptr<IBus> bus,
                std::shared_ptr<IJournalService> journals,
                std::shared_ptr<ICurrencyFormatter> currency_formatter,
                std::shared_ptr<BankFileImportViewModel> bank_file_import,
                QObject* parent = nullptr);
  ~ImportService() override;

  const std::optional<QString>& ErrorMessage() const { return error_message_; }
  QString ErrorMessageText() const { return error_message_.value_or(QString()); }
  bool IsLoading() const { return is_loading_; }

  AsyncCommand* NavigateToImportCommand();
  AsyncCommand* NewJournalFromFileCommand();

  QCoro::Task<> NavigateToImportAsync();
  QCoro::Task<> NewJournalFromFileAsync();
  // The bank-file screen's new-journal handler: the rows of one account become a new journal.
  QCoro::Task<> CreateJournalFromBankFileAsync(std::vector<BankRecord> rows, QString account,
                                               QString source_label);

 signals:
  void errorMessageChanged();
  void isLoadingChanged();

 private:
  void ShowBankFileScreen();
  QCoro::Task<> ShowRecordsAsync();
  void SetErrorMessage(std::optional<QString> message);
  void SetIsLoading(bool loading);

  std::shared_ptr<Navigator> navigator_;
  std::shared_ptr<IBus> bus_;
  std::shared_ptr<IJournalService> journals_;
  std::shared_ptr<ICurrencyFormatter> currency_formatter_;
  std::shared_ptr<BankFileImportViewModel> bank_file_import_;

  std::optional<QString> error_message_;
  bool is_loading_ = false;
  AsyncCommand* navigate_to_import_command_ = nullptr;
  AsyncCommand* new_journal_from_file_command_ = nullptr;
};

}  // namespace quintavel
