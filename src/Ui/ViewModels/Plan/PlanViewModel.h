#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/IAccountRepo.h"
#include "Application/Contracts/IBudgetRepo.h"
#include "Application/Contracts/IPriceFetchService.h"
#include "Common/AsyncLock.h"
#include "Common/Bus/Events.h"
#include "Common/Bus/IBus.h"
#include "Common/Bus/Subscriber.h"
#include "Domain/Services/BudgetCalculator.h"
#include "Domain/ValueObjects/Money.h"
#include "Domain/ValueObjects/YearMonth.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/Plan/CategoryGroupViewModel.h"
#include "Ui/ViewModels/Plan/CategoryRowViewModel.h"
#include "Ui/ViewModels/Plan/CurrencyExposureViewModel.h"
#include "Ui/ViewModels/Plan/UncategorizedRowViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// The Plan section: the monthly envelope budget. For one month at a time it shows Ready to
// Assign, the budget categories by group, the uncategorized spending and the currency exposure
// panel, and it assigns money, moves it between categories, adds, renames and deletes
// categories and groups, fetches and adds prices, and opens a category's records.
//
// Everything runs on the UI thread; the budget computation itself runs on the thread pool inside
// the budget repository. A load superseded by a later one (two quick month changes) is
// discarded, so what is shown belongs to the month and mode asked for last. Writes run one after
// another, each followed by its reload.
class PlanViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The plan is made by the composition root")
  // A YearMonth; the month picker binds it both ways.
  Q_PROPERTY(QVariant currentMonth READ CurrentMonthValue WRITE SetCurrentMonthValue NOTIFY
                 currentMonthChanged FINAL)
  Q_PROPERTY(QString currentMonthText READ CurrentMonthText NOTIFY currentMonthChanged FINAL)
  // An AsOfMode: 0 end of month, 1 today.
  Q_PROPERTY(int asOfMode READ AsOfModeValue WRITE SetAsOfModeValue NOTIFY asOfModeChanged FINAL)
  Q_PROPERTY(QVariantList asOfModes READ AsOfModes CONSTANT FINAL)
  Q_PROPERTY(QVariant readyToAssign READ ReadyToAssignValue NOTIFY readyToAssignChanged FINAL)
  Q_PROPERTY(QString readyToAssignText READ ReadyToAssignText NOTIFY readyToAssignChanged FINAL)
  Q_PROPERTY(bool isOverassigned READ IsOverassigned NOTIFY isOverassignedChanged FINAL)
  Q_PROPERTY(QString planCurrency READ PlanCurrency NOTIFY readyToAssignChanged FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* categoryGroups READ CategoryGroupsModel CONSTANT FINAL)
  Q_PROPERTY(
      QObject* uncategorizedRow READ UncategorizedRowObject NOTIFY uncategorizedRowChanged FINAL)
  // UncategorizedRowViewModel, CategoryGroupViewModel and CategoryRowViewModel objects.
  Q_PROPERTY(quintavel::ObjectListModel* flatRows READ FlatRowsModel CONSTANT FINAL)
  Q_PROPERTY(QObject* selectedRow READ SelectedRow NOTIFY selectedRowChanged FINAL)
  Q_PROPERTY(bool canRenameSelected READ CanRenameSelected NOTIFY canRenameSelectedChanged FINAL)
  Q_PROPERTY(bool canDeleteSelected READ CanDeleteSelected NOTIFY canDeleteSelectedChanged FINAL)
  Q_PROPERTY(bool isLoading READ IsLoading NOTIFY isLoadingChanged FINAL)
  Q_PROPERTY(bool isSaving READ IsSaving NOTIFY isSavingChanged FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY errorMessageChanged FINAL)
  Q_PROPERTY(QString fetchStatus READ FetchStatus NOTIFY fetchStatusChanged FINAL)
  Q_PROPERTY(bool hasFetchStatus READ HasFetchStatus NOTIFY hasFetchStatusChanged FINAL)
  Q_PROPERTY(bool showDeleteBanner READ ShowDeleteBanner WRITE SetShowDeleteBanner NOTIFY
                 showDeleteBannerChanged FINAL)
  Q_PROPERTY(QString deleteBannerText READ DeleteBannerText NOTIFY deleteBannerTextChanged FINAL)
  Q_PROPERTY(bool isNarrow READ IsNarrow WRITE SetIsNarrow NOTIFY isNarrowChanged FINAL)
  Q_PROPERTY(bool isWide READ IsWide NOTIFY isWideChanged FINAL)
  Q_PROPERTY(bool isHeaderStacked READ IsHeaderStacked WRITE SetIsHeaderStacked NOTIFY
                 isHeaderStackedChanged FINAL)
  Q_PROPERTY(
      quintavel::CurrencyExposureViewModel* currencyExposure READ CurrencyExposure CONSTANT FINAL)
  Q_PROPERTY(bool canFetchPrices READ CanFetchPrices CONSTANT FINAL)
  Q_PROPERTY(bool showPriceActions READ ShowPriceActions NOTIFY showPriceActionsChanged FINAL)
  Q_PROPERTY(quintavel::Command* previousMonthCommand READ PreviousMonthCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* nextMonthCommand READ NextMonthCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* dismissErrorCommand READ DismissErrorCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* viewCategoryActivityCommand READ ViewCategoryActivityCommand
                 CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* renameSelectedCommand READ RenameSelectedCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* deleteSelectedCommand READ DeleteSelectedCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* confirmDeleteCommand READ ConfirmDeleteCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* cancelDeleteCommand READ CancelDeleteCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* addCategoryGroupCommand READ AddCategoryGroupCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* addCategoryToGroupCommand READ AddCategoryToGroupCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* deleteSelectedCategoriesCommand READ
                 DeleteSelectedCategoriesCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* fetchPricesCommand READ FetchPricesCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* addPriceCommand READ AddPriceCommand CONSTANT FINAL)

 public:
  // `prices` may be null: then no price actions are offered.
  PlanViewModel(std::shared_ptr<IBudgetRepo> budget, std::shared_ptr<IAccountRepo> accounts,
                std::shared_ptr<IBus> bus, std::shared_ptr<IPriceFetchService> prices,
                QObject* parent = nullptr);
  ~PlanViewModel() override;

  // ---- month and mode ----
  const YearMonth& CurrentMonth() const { return current_month_; }
  // A different month starts a load.
  void SetCurrentMonth(const YearMonth& month);
  QVariant CurrentMonthValue() const { return QVariant::fromValue(current_month_); }
  void SetCurrentMonthValue(const QVariant& value);
  QString CurrentMonthText() const;
  AsOfMode GetAsOfMode() const { return as_of_mode_; }
  // A different mode starts a load.
  void SetAsOfMode(AsOfMode mode);
  int AsOfModeValue() const { return static_cast<int>(as_of_mode_); }
  void SetAsOfModeValue(int value);
  QVariantList AsOfModes() const;

  // ---- figures ----
  const Money& ReadyToAssign() const { return ready_to_assign_; }
  QVariant ReadyToAssignValue() const { return QVariant::fromValue(ready_to_assign_.Amount); }
  QString ReadyToAssignText() const;
  bool IsOverassigned() const { return ready_to_assign_.Amount.Sign() < 0; }
  // The commodity of the loaded month's Ready to Assign; "USD" before the first load.
  QString PlanCurrency() const { return plan_currency_; }

  // ---- rows ----
  ObjectList<CategoryGroupViewModel>& CategoryGroups() { return *category_groups_; }
  ObjectListModel* CategoryGroupsModel() const { return category_groups_; }
  UncategorizedRowViewModel* UncategorizedRow() const { return uncategorized_row_; }
  QObject* UncategorizedRowObject() const { return uncategorized_row_; }
  ObjectListModel& FlatRows() { return *flat_rows_; }
  ObjectListModel* FlatRowsModel() const { return flat_rows_; }
  // The category rows of every group, group after group.
  std::vector<CategoryRowViewModel*> AllCategoryRows() const;
  QObject* SelectedRow() const { return selected_row_; }
  bool CanRenameSelected() const;
  bool CanDeleteSelected() const { return CanRenameSelected(); }
  std::vector<QPointer<CategoryRowViewModel>>& SelectedCategories() { return selected_categories_; }

  // ---- state ----
  bool IsLoading() const { return is_loading_; }
  bool IsSaving() const { return is_saving_; }
  QString ErrorMessage() const { return error_message_; }
  void SetErrorMessage(const QString& message);
  QString FetchStatus() const { return fetch_status_; }
  bool HasFetchStatus() const { return !fetch_status_.isEmpty(); }
  bool ShowDeleteBanner() const { return show_delete_banner_; }
  void SetShowDeleteBanner(bool show);
  QString DeleteBannerText() const { return delete_banner_text_; }
  bool IsNarrow() const { return is_narrow_; }
  void SetIsNarrow(bool narrow);
  bool IsWide() const { return !is_narrow_; }
  bool IsHeaderStacked() const { return is_header_stacked_; }
  void SetIsHeaderStacked(bool stacked);
  CurrencyExposureViewModel* CurrencyExposure() const { return currency_exposure_; }
  bool CanFetchPrices() const { return prices_ != nullptr; }
  bool ShowPriceActions() const;

  // ---- operations ----
  // Loads CurrentMonth under the as-of mode into the rows.
  QCoro::Task<> LoadAsync();
  void RebuildFlatRows();
  // Makes a group or category row (or the uncategorized row) the selected one.
  Q_INVOKABLE void select(QObject* row) { Select(row); }
  void Select(QObject* row);
  // The group part and the category part of a category's display name.
  static QString GetMasterCategory(const QString& name);
  static QString GetSubcategoryName(const QString& name);
  QCoro::Task<> ViewCategoryActivityAsync(CategoryRowViewModel* row);
  QCoro::Task<> ViewUncategorizedActivityAsync();
  QCoro::Task<> OnJournalLoaded(JournalLoadedEvent event);

  // Assignments and moves. Neither lets a failure escape: it is shown in ErrorMessage.
  QCoro::Task<> OnBudgetedChangedAsync(CategoryRowViewModel* row, Money old_value, Money new_value);
  QCoro::Task<> MoveMoneyAsync(CategoryRowViewModel* source, CategoryRowViewModel* target,
                               Decimal amount);
  void ApplyOptimisticAssignment(CategoryRowViewModel* row, Decimal difference);
  void ApplyOptimisticMove(CategoryRowViewModel* source, CategoryRowViewModel* target,
                           Decimal amount);
  void NotifyGroupTotals(CategoryRowViewModel* row);
  // A row's amount box held text that is not a number: nothing is written, and the plan says so.
  void ReportUnreadableAmount(const QString& text);

  // Categories and groups.
  void AddCategoryGroup();
  void AddCategoryToGroup(CategoryGroupViewModel* group);
  void RenameSelected();
  void DeleteSelected();
  void CancelDelete() { SetShowDeleteBanner(false); }
  QCoro::Task<> ConfirmDeleteAsync();
  QCoro::Task<> DeleteSelectedCategoriesAsync();
  QCoro::Task<> DeleteCategoryGroupAsync(CategoryGroupViewModel* group);
  void RemoveCategoryFromGroup(CategoryRowViewModel* row);
  QCoro::Task<bool> CommitCategoryNameAsync(CategoryRowViewModel* row, QString name);
  QCoro::Task<bool> RenameCategoryGroupAsync(CategoryGroupViewModel* group, QString name);
  // Why a category or group name cannot be written as given, or nothing when it can.
  static std::optional<QString> NameProblem(const QString& name, const QString& kind);

  // Prices.
  QCoro::Task<> FetchPricesAsync();
  QCoro::Task<> AddPriceAsync();

  // ---- commands ----
  Command* PreviousMonthCommand();
  Command* NextMonthCommand();
  Command* DismissErrorCommand();
  Command* ViewCategoryActivityCommand();
  Command* RenameSelectedCommand();
  Command* DeleteSelectedCommand();
  Command* ConfirmDeleteCommand();
  Command* CancelDeleteCommand();
  Command* AddCategoryGroupCommand();
  Command* AddCategoryToGroupCommand();
  Command* DeleteSelectedCategoriesCommand();
  Command* FetchPricesCommand();
  Command* AddPriceCommand();

 signals:
  void currentMonthChanged();
  void asOfModeChanged();
  void readyToAssignChanged();
  void isOverassignedChanged();
  void uncategorizedRowChanged();
  void selectedRowChanged();
  void canRenameSelectedChanged();
  void canDeleteSelectedChanged();
  void isLoadingChanged();
  void isSavingChanged();
  void errorMessageChanged();
  void fetchStatusChanged();
  void hasFetchStatusChanged();
  void showDeleteBannerChanged();
  void deleteBannerTextChanged();
  void isNarrowChanged();
  void isWideChanged();
  void isHeaderStackedChanged();
  void showPriceActionsChanged();
  // Around a reload that replaces every row, so a view can keep its scroll position.
  void rowsReloading();
  void rowsReloaded();

 private:
  void SetReadyToAssign(const Money& value);
  void SetIsLoading(bool loading);
  void SetIsSaving(bool saving);
  void SetFetchStatus(const QString& status);
  void SetDeleteBannerText(const QString& text);
  void SetSelectedRow(QObject* row);
  void SetUncategorizedRow(UncategorizedRowViewModel* row);
  void StartLoad();
  // Counts running writes: IsSaving stays on until the last one ends.
  void BeginSaving();
  void EndSaving();
  CategoryGroupViewModel* GroupOf(const CategoryRowViewModel* row) const;
  CategoryRowViewModel* NewCategoryRow(CategoryGroupViewModel* group);
  QCoro::Task<> WriteAssignmentAsync(QPointer<CategoryRowViewModel> row, Money old_value,
                                     Money new_value);

  std::shared_ptr<IBudgetRepo> budget_;
  std::shared_ptr<IAccountRepo> accounts_;
  std::shared_ptr<IBus> bus_;
  std::shared_ptr<IPriceFetchService> prices_;
  Subscriber journal_loaded_subscription_;

  YearMonth current_month_;
  AsOfMode as_of_mode_ = AsOfMode::EndOfMonth;
  Money ready_to_assign_ = Money::Zero();
  QString plan_currency_ = QStringLiteral("USD");
  ObjectList<CategoryGroupViewModel>* category_groups_;
  ObjectListModel* flat_rows_;
  UncategorizedRowViewModel* uncategorized_row_ = nullptr;
  QPointer<QObject> selected_row_;
  std::vector<QPointer<CategoryRowViewModel>> selected_categories_;
  bool is_loading_ = false;
  bool is_saving_ = false;
  int saving_count_ = 0;
  QString error_message_;
  QString fetch_status_;
  bool show_delete_banner_ = false;
  QString delete_banner_text_;
  bool is_narrow_ = false;
  bool is_header_stacked_ = false;
  CurrencyExposureViewModel* currency_exposure_;
  // Each load takes the next number; a load whose number is no longer the latest is discarded.
  quint64 load_generation_ = 0;
  // Assignments and moves write one after another, in the order the user made them.
  AsyncLock write_lock_;

  Command* previous_month_command_ = nullptr;
  Command* next_month_command_ = nullptr;
  Command* dismiss_error_command_ = nullptr;
  AsyncCommand* view_category_activity_command_ = nullptr;
  Command* rename_selected_command_ = nullptr;
  Command* delete_selected_command_ = nullptr;
  AsyncCommand* confirm_delete_command_ = nullptr;
  Command* cancel_delete_command_ = nullptr;
  Command* add_category_group_command_ = nullptr;
  Command* add_category_to_group_command_ = nullptr;
  AsyncCommand* delete_selected_categories_command_ = nullptr;
  AsyncCommand* fetch_prices_command_ = nullptr;
  AsyncCommand* add_price_command_ = nullptr;
};

}  // namespace quintavel
