#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/Roles/YnabImportResults.h"
#include "Application/ValueObjects/AccountMap.h"
#include "Common/OutOfLine.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/ImportReview/AccountReviewData.h"
#include "Domain/ValueObjects/Money.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/ConflictHunkViewModel.h"
#include "Ui/ViewModels/Import/AccountMappingStepViewModel.h"
#include "Ui/ViewModels/ImportReview/ImportReviewServices.h"
#include "Ui/ViewModels/ImportReview/ImportReviewViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class IBus;
class ICurrencyFormatter;
class IFileSystem;
class IRecordRepo;
class IRulesRepo;
class IJournalConfigService;
class IYnabDiffService;

// Where a YNAB import comes from: it decides the kind of the saved account maps.
enum class YnabImportSource { CsvExport, Ynab4Folder, WebApi };

// One budget allocation whose amount differs between the journal and YNAB; the user keeps the
// journal's amount (the default) or takes YNAB's.
class YnabBudgetConflictViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the YNAB review")
  Q_PROPERTY(QString month READ Month CONSTANT FINAL)
  Q_PROPERTY(QString categoryName READ CategoryName CONSTANT FINAL)
  Q_PROPERTY(QString currentAmount READ CurrentAmountText CONSTANT FINAL)
  Q_PROPERTY(QString ynabAmount READ YnabAmountText CONSTANT FINAL)
  Q_PROPERTY(bool useYnab READ UseYnab WRITE SetUseYnab NOTIFY useYnabChanged FINAL)

 public:
  explicit YnabBudgetConflictViewModel(YnabBudgetConflict conflict, QObject* parent = nullptr);
  ~YnabBudgetConflictViewModel() override;

  const YnabBudgetConflict& Conflict() const;
  // "MMM yyyy" of the journal's allocation, in the current locale.
  const QString& Month() const { return month_; }
  // The envelope's name without its root; "Unknown" without a virtual budget posting.
  const QString& CategoryName() const { return category_name_; }
  const Money& CurrentAmount() const;
  const Money& YnabAmount() const;
  QString CurrentAmountText() const;
  QString YnabAmountText() const;
  bool UseYnab() const { return use_ynab_; }
  void SetUseYnab(bool use_ynab);

 signals:
  void useYnabChanged();

 private:
  // Out of line, so that this header does without the record type.
  const OutOfLine<YnabBudgetConflict> conflict_;
  QString month_;
  QString category_name_;
  bool use_ynab_ = false;
};

// The wizard's second step: what the re-import changes, the records YNAB modified as conflict
// cards, and the budget allocations that differ. Made once per wizard, so its choices survive
// Back and Next.
class YnabImportReviewViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the YNAB import wizard")
  Q_PROPERTY(int newTransactionCount READ NewTransactionCount CONSTANT FINAL)
  Q_PROPERTY(int newBudgetAllocationCount READ NewBudgetAllocationCount CONSTANT FINAL)
  Q_PROPERTY(int skippedCount READ SkippedCount CONSTANT FINAL)
  Q_PROPERTY(int newAccountCount READ NewAccountCount CONSTANT FINAL)
  Q_PROPERTY(int newCategoryCount READ NewCategoryCount CONSTANT FINAL)
  Q_PROPERTY(bool hasNewRecords READ HasNewRecords CONSTANT FINAL)
  Q_PROPERTY(bool hasChanges READ HasChanges CONSTANT FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* modifications READ ModificationsModel CONSTANT FINAL)
  Q_PROPERTY(bool hasModifications READ HasModifications CONSTANT FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* budgetConflicts READ BudgetConflictsModel CONSTANT FINAL)
  Q_PROPERTY(bool hasBudgetConflicts READ HasBudgetConflicts CONSTANT FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessageText NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(bool isCancelArmed READ IsCancelArmed WRITE SetIsCancelArmed NOTIFY
                 isCancelArmedChanged FINAL)
  Q_PROPERTY(quintavel::Command* nextCommand READ NextCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* backCommand READ BackCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* cancelCommand READ CancelCommand CONSTANT FINAL)

 public:
  static constexpr const char* kModifiedLabel = "Modified in YNAB";

  YnabImportReviewViewModel(YnabDiffResult diff, const IYnabDiffService& diff_service,
                            std::shared_ptr<IBus> bus, QObject* parent = nullptr);

  const YnabDiffResult& Diff() const { return diff_; }
  int NewTransactionCount() const { return new_transaction_count_; }
  int NewBudgetAllocationCount() const { return new_budget_allocation_count_; }
  int SkippedCount() const { return skipped_count_; }
  int NewAccountCount() const { return new_account_count_; }
  int NewCategoryCount() const { return new_category_count_; }
  bool HasNewRecords() const {
    return new_transaction_count_ > 0 || new_budget_allocation_count_ > 0;
  }
  bool HasChanges() const;
  const ObjectList<ConflictHunkViewModel>& Modifications() const { return modifications_; }
  ObjectListModel* ModificationsModel() { return &modifications_; }
  bool HasModifications() const { return modifications_.Count() > 0; }
  const ObjectList<YnabBudgetConflictViewModel>& BudgetConflicts() const {
    return budget_conflicts_;
  }
  ObjectListModel* BudgetConflictsModel() { return &budget_conflicts_; }
  bool HasBudgetConflicts() const { return budget_conflicts_.Count() > 0; }
  // The conflicts switched to YNAB's amount.
  QSet<YnabBudgetConflict> AcceptedConflicts() const;

  const std::optional<QString>& ErrorMessage() const { return error_message_; }
  QString ErrorMessageText() const { return error_message_.value_or(QString()); }
  void SetErrorMessage(std::optional<QString> message);
  bool IsCancelArmed() const { return is_cancel_armed_; }
  void SetIsCancelArmed(bool armed);

  void Next();
  void Back();
  // The first press arms; the second raises CancelConfirmed (and stays armed).
  void Cancel();
  Command* NextCommand();
  Command* BackCommand();
  Command* CancelCommand();

 signals:
  void errorMessageChanged();
  void isCancelArmedChanged();
  void NextRequested(QObject* sender);
  void BackRequested(QObject* sender);
  void CancelConfirmed(QObject* sender);

 private:
  const YnabDiffResult diff_;
  std::shared_ptr<IBus> bus_;
  const int new_transaction_count_;
  const int new_budget_allocation_count_;
  const int skipped_count_;
  const int new_account_count_;
  const int new_category_count_;
  ObjectList<ConflictHunkViewModel> modifications_;
  ObjectList<YnabBudgetConflictViewModel> budget_conflicts_;
  std::optional<QString> error_message_;
  bool is_cancel_armed_ = false;
  Command* next_command_ = nullptr;
  Command* back_command_ = nullptr;
  Command* cancel_command_ = nullptr;
};

// The incremental YNAB import after the diff: account mapping, the YNAB review, then the import
// review of the pre-reconciled rows, whose apply writes the YNAB base (declarations, new and
// accepted allocations) and the records as one journal operation.
class YnabImportWizardViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the import service")
  Q_PROPERTY(quintavel::ViewModelBase* currentStep READ CurrentStep NOTIFY currentStepChanged FINAL)

 public:
  using CreateMapFn = AccountMappingStepViewModel::CreateMapFn;
  using CancelFn = std::function<void()>;

  static constexpr const char* kSourceName = "YNAB";
  static constexpr const char* kBankId = "ynab";
  static constexpr const char* kNewRecordTooltip = "New record from YNAB";
  static constexpr const char* kChangeMessage = "Import from YNAB";

  YnabImportWizardViewModel(YnabDiffResult diff, std::shared_ptr<IYnabDiffService> diff_service,
                            ImportReviewServices services, YnabImportSource source,
                            QStringList journal_account_names, QObject* parent = nullptr);
  ~YnabImportWizardViewModel() override;

  // The map of the source's kind for one mapping row.
  static CreateMapFn MapFactory(YnabImportSource source);

  ViewModelBase* CurrentStep() const { return current_step_; }
  AccountMappingStepViewModel* MappingStep() const { return mapping_step_; }
  YnabImportReviewViewModel* YnabReview() const { return ynab_review_; }
  // The full review shown now or last; none before the first Next of the YNAB review.
  ImportReviewViewModel* FullReview() const { return full_review_; }
  void SetCancelOperation(CancelFn cancel) { cancel_ = std::move(cancel); }
  // Done when the mapping step has its rows.
  bool IsMappingStepReady() const { return mapping_ready_; }

  // The transitions the steps' events start; public so callers and tests can await them.
  QCoro::Task<> ShowYnabReviewAsync();
  QCoro::Task<> ShowFullReviewAsync();

  // The mapped text of a source account: none for none, the mapping's value for a key held
  // exactly, else the text itself.
  static std::optional<QString> ApplyMapping(const std::optional<QString>& source,
                                             const QHash<QString, QString>& mapping);
  // The primary account's journal text, or none.
  static std::optional<QString> AccountText(const Record& record);
  // Discovered accounts: matched pairs' journal records, new transactions, modifications' journal
  // records; each text once ignoring case; sorted ignoring case.
  static std::vector<DiscoveredAccount> DiscoverAccounts(const YnabDiffResult& diff);
  // One review page per mapped account holding a row that is not plainly matched.
  static std::vector<AccountReviewData> BuildAccountReviewData(
      const YnabDiffResult& diff, const std::vector<bool>& takes_ynab,
      const QHash<QString, QString>& mapping, const RecordList& journal_records);
  // The "Summary" raw-data tab's text.
  static QString BuildSummary(const YnabDiffResult& diff, const ICurrencyFormatter* formatter);

 signals:
  void currentStepChanged();
  void mappingStepReady();

 private:
  QCoro::Task<> InitializeMappingAsync(std::vector<DiscoveredAccount> accounts, QStringList names);
  QCoro::Task<> ApplyAsync(QPointer<ImportReviewViewModel> review);
  void SetCurrentStep(ViewModelBase* step);
  void RunCancel();

  const YnabDiffResult diff_;
  std::shared_ptr<IYnabDiffService> diff_service_;
  ImportReviewServices services_;
  AccountMappingStepViewModel* mapping_step_ = nullptr;
  YnabImportReviewViewModel* ynab_review_ = nullptr;
  QPointer<ImportReviewViewModel> full_review_;
  ViewModelBase* current_step_ = nullptr;
  CancelFn cancel_;
  bool mapping_ready_ = true;
};

}  // namespace quintavel
