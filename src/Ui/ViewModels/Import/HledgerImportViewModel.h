#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QHash>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "Domain/Entities/RecordFwd.h"
#include "Domain/ImportReview/AccountReviewData.h"
#include "Ui/ViewModels/Import/AccountMappingStepViewModel.h"
#include "Ui/ViewModels/Import/DiscoveredAccount.h"
#include "Ui/ViewModels/Import/HostedImportReview.h"
#include "Ui/ViewModels/ImportReview/ImportReviewServices.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class IDialogService;
class IHledgerImportService;

// The import of an existing hledger journal into the open one, on one page in three stages: the
// file choice, the account-mapping step (each asset and liability account of the hledger journal
// to a journal account, remembered as hledger account maps) and the import review of the mapped
// accounts. The page also turns an hledger CSV rules file into automation rules. One instance for
// the application; the import service resets and shows it.
class HledgerImportViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(bool isMappingStepOpen READ IsMappingStepOpen NOTIFY isMappingStepOpenChanged FINAL)
  Q_PROPERTY(quintavel::AccountMappingStepViewModel* mappingStepViewModel READ MappingStepViewModel
                 NOTIFY mappingStepViewModelChanged FINAL)
  Q_PROPERTY(bool isReviewOpen READ IsReviewOpen NOTIFY isReviewOpenChanged FINAL)
  Q_PROPERTY(quintavel::ImportReviewViewModel* reviewViewModel READ ReviewViewModel NOTIFY
                 reviewViewModelChanged FINAL)
  Q_PROPERTY(bool isLoading READ IsLoading NOTIFY isLoadingChanged FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessageText NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(int importedRulesCount READ ImportedRulesCount NOTIFY importedRulesCountChanged FINAL)
  Q_PROPERTY(bool hasImportedRules READ HasImportedRules NOTIFY hasImportedRulesChanged FINAL)
  Q_PROPERTY(
      QString rulesErrorMessage READ RulesErrorMessageText NOTIFY rulesErrorMessageChanged FINAL)
  Q_PROPERTY(quintavel::Command* resetCommand READ ResetCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* selectFileCommand READ SelectFileCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::AsyncCommand* selectRulesFileCommand READ SelectRulesFileCommand CONSTANT FINAL)

 public:
  static constexpr const char* kSourceName = "hledger";
  static constexpr const char* kNoImportableAccounts =
      "No importable accounts found (only Asset and Liability accounts are imported).";

  HledgerImportViewModel(std::shared_ptr<IHledgerImportService> hledger,
                         std::shared_ptr<IDialogService> dialogs, ImportReviewServices services,
                         QObject* parent = nullptr);
  ~HledgerImportViewModel() override;

  // Back to the file choice with nothing open and the rules count cleared.
  void Reset();
  QCoro::Task<> SelectFileAsync();
  QCoro::Task<> SelectRulesFileAsync();
  // Reads the journal at `path` (its includes too) and opens the mapping step over its accounts.
  QCoro::Task<> ImportAsync(QString path);
  QCoro::Task<> ShowMappingStepAsync(std::shared_ptr<const std::vector<Record>> records,
                                     QString path);
  QCoro::Task<> OpenReviewAsync(std::shared_ptr<const std::vector<Record>> records, QString path,
                                QHash<QString, QString> mappings);
  QCoro::Task<> ImportRulesAsync(QString path);

  // The asset and liability accounts the records' real postings use, once each whatever the
  // letter case (the first spelling met), sorted ignoring letter case.
  static std::vector<DiscoveredAccount> ExtractDiscoveredAccounts(std::span<const Record> records);
  // One review per journal account the asset and liability postings go to (through `mappings`,
  // source accounts looked up ignoring letter case; unmapped ones go to their own path), sorted
  // by account; a record with postings on two such accounts is a row of each. A row whose
  // amount is in another commodity than `journal_currency` (shares, another money) carries it.
  static std::vector<AccountReviewData> BuildAccountReviewData(
      std::span<const Record> hledger_records, std::shared_ptr<const RecordList> journal_records,
      const QString& bank_id, const std::optional<QHash<QString, QString>>& mappings,
      const QString& journal_currency = QString());

  bool IsMappingStepOpen() const { return is_mapping_step_open_; }
  AccountMappingStepViewModel* MappingStepViewModel() const { return mapping_step_; }
  bool IsReviewOpen() const { return review_.IsOpen(); }
  ImportReviewViewModel* ReviewViewModel() const { return review_.Review(); }
  bool IsLoading() const { return is_loading_; }
  const std::optional<QString>& ErrorMessage() const { return error_message_; }
  QString ErrorMessageText() const { return error_message_.value_or(QString()); }
  int ImportedRulesCount() const { return imported_rules_count_; }
  bool HasImportedRules() const { return imported_rules_count_ > 0; }
  const std::optional<QString>& RulesErrorMessage() const { return rules_error_message_; }
  QString RulesErrorMessageText() const { return rules_error_message_.value_or(QString()); }

  Command* ResetCommand();
  AsyncCommand* SelectFileCommand();
  AsyncCommand* SelectRulesFileCommand();

 signals:
  void isMappingStepOpenChanged();
  void mappingStepViewModelChanged();
  void isReviewOpenChanged();
  void reviewViewModelChanged();
  void isLoadingChanged();
  void errorMessageChanged();
  void importedRulesCountChanged();
  void hasImportedRulesChanged();
  void rulesErrorMessageChanged();

 private:
  QCoro::Task<QStringList> TargetNamesAsync();
  QCoro::Task<> ApplyReviewAsync(QString file_name);
  void CloseReview() { review_.Close(); }
  void DropMappingStep();
  void SetIsMappingStepOpen(bool open);
  void SetMappingStep(AccountMappingStepViewModel* step);
  void SetIsLoading(bool loading);
  void SetErrorMessage(std::optional<QString> message);
  void SetImportedRulesCount(int count);
  void SetRulesErrorMessage(std::optional<QString> message);

  std::shared_ptr<IHledgerImportService> hledger_;
  std::shared_ptr<IDialogService> dialogs_;
  ImportReviewServices services_;

  bool is_mapping_step_open_ = false;
  QPointer<AccountMappingStepViewModel> mapping_step_;
  HostedImportReview review_{*this};
  bool is_loading_ = false;
  std::optional<QString> error_message_;
  int imported_rules_count_ = 0;
  std::optional<QString> rules_error_message_;

  Command* reset_command_ = nullptr;
  AsyncCommand* select_file_command_ = nullptr;
  AsyncCommand* select_rules_file_command_ = nullptr;
};

}  // namespace quintavel
