#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Application/Contracts/IAccountRepo.h"
#include "Common/Clock.h"
#include "Domain/ValueObjects/YearMonth.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/FilterItem.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class RecordList;
struct Record;
class IRecordRepo;

// The date ranges the filter bar offers, in menu order. Stored as these numbers.
enum class DateRangePreset {
  ThisMonth = 0,
  Last3Months = 1,
  Last6Months = 2,
  Last12Months = 3,
  YearToDate = 4,
  LastYear = 5,
  AllDates = 6,
  Custom = 7,
};

// The records a filter bar's choices keep, as they stood when it was made: a date range (when
// asked), the accounts and the categories to narrow to. A value of its own, so that the records
// can be filtered on the thread pool while the user goes on changing the bar.
class ReportRecordFilter {
 public:
  ReportRecordFilter() = default;
  ReportRecordFilter(std::optional<std::pair<QDate, QDate>> range,
                     std::optional<QSet<QString>> accounts,
                     std::optional<QSet<QString>> categories);

  // The records that pass, in their input order.
  std::vector<Record> Keep(const RecordList& records) const;

 private:
  std::optional<std::pair<QDate, QDate>> range_;
  std::optional<QSet<QString>> accounts_;
  std::optional<QSet<QString>> categories_;
};

// The filter the register and the report screens share: a date range (a preset, or two custom
// dates), the accounts and categories to narrow to, and two view options some reports show
// beside it. The owner reads the effective dates, passes records through FilterRecords (or reads
// the choice lists itself), and is told through one callback whenever the user changes something
// that changes the answer.
//
// Setters raise PropertyChanging, store, run their reactions, and only then announce the
// property itself; setting an equal value does nothing. Today is the local calendar date of the
// injected clock at the moment a value is computed.
class ReportFilterBarViewModel : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Filter bars are made by their screens")
  // A DateRangePreset.
  Q_PROPERTY(int selectedPreset READ SelectedPresetValue WRITE SetSelectedPresetValue NOTIFY
                 selectedPresetChanged FINAL)
  Q_PROPERTY(QDate customStartDate READ CustomStartDate WRITE SetCustomStartDate NOTIFY
                 customStartDateChanged FINAL)
  Q_PROPERTY(QDate customEndDate READ CustomEndDate WRITE SetCustomEndDate NOTIFY
                 customEndDateChanged FINAL)
  // YearMonth values, for the month pickers.
  Q_PROPERTY(QVariant customStartMonth READ CustomStartMonthValue WRITE SetCustomStartMonthValue
                 NOTIFY customStartMonthChanged FINAL)
  Q_PROPERTY(QVariant customEndMonth READ CustomEndMonthValue WRITE SetCustomEndMonthValue NOTIFY
                 customEndMonthChanged FINAL)
  Q_PROPERTY(
      QDate effectiveStartDate READ EffectiveStartDate NOTIFY effectiveStartDateChanged FINAL)
  Q_PROPERTY(QDate effectiveEndDate READ EffectiveEndDate NOTIFY effectiveEndDateChanged FINAL)
  Q_PROPERTY(bool isCustomRange READ IsCustomRange NOTIFY isCustomRangeChanged FINAL)
  Q_PROPERTY(QString dateRangeLabel READ DateRangeLabel NOTIFY dateRangeLabelChanged FINAL)
  Q_PROPERTY(
      quintavel::ObjectListModel* availableAccounts READ AvailableAccountsModel CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::ObjectListModel* availableCategories READ AvailableCategoriesModel CONSTANT FINAL)
  Q_PROPERTY(bool showCategoryFilter READ ShowCategoryFilter WRITE SetShowCategoryFilter NOTIFY
                 showCategoryFilterChanged FINAL)
  // Set once by an owner that offers a grouping, before its view binds; never re-announced.
  Q_PROPERTY(QStringList groupModeOptions READ GroupModeOptions CONSTANT FINAL)
  Q_PROPERTY(bool showGroupModeSelector READ ShowGroupModeSelector CONSTANT FINAL)
  Q_PROPERTY(int selectedGroupModeIndex READ SelectedGroupModeIndex WRITE SetSelectedGroupModeIndex
                 NOTIFY selectedGroupModeIndexChanged FINAL)
  Q_PROPERTY(bool groupByGroup READ GroupByGroup NOTIFY groupByGroupChanged FINAL)
  Q_PROPERTY(bool showTableViewToggle READ ShowTableViewToggle WRITE SetShowTableViewToggle NOTIFY
                 showTableViewToggleChanged FINAL)
  Q_PROPERTY(bool isTableView READ IsTableView WRITE SetIsTableView NOTIFY isTableViewChanged FINAL)
  Q_PROPERTY(bool isChartView READ IsChartView NOTIFY isChartViewChanged FINAL)
  Q_PROPERTY(
      quintavel::Command* shiftDateRangeBackCommand READ ShiftDateRangeBackCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* shiftDateRangeForwardCommand READ ShiftDateRangeForwardCommand
                 CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* selectAllAccountsCommand READ SelectAllAccountsCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* unselectAllAccountsCommand READ UnselectAllAccountsCommand CONSTANT FINAL)
  Q_PROPERTY(
      quintavel::Command* selectAllCategoriesCommand READ SelectAllCategoriesCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::Command* unselectAllCategoriesCommand READ UnselectAllCategoriesCommand
                 CONSTANT FINAL)

 public:
  // Starts the owner's reload; the bar lets it run and never awaits it.
  using FilterChangedCallback = std::function<QCoro::Task<>()>;

  // Loads nothing and calls nobody. `clock` gives today (the system clock when absent).
  ReportFilterBarViewModel(std::shared_ptr<IRecordRepo> records,
                           std::shared_ptr<IAccountRepo> accounts,
                           FilterChangedCallback on_filter_changed = {},
                           std::shared_ptr<IClock> clock = {}, QObject* parent = nullptr);

  // The preset a menu button's tag names: a member name ("Last3Months", letter case
  // significant) or its number. Nothing for anything else, numbers outside the presets included.
  static std::optional<DateRangePreset> ParsePreset(const QVariant& tag);

  // The local calendar date now.
  QDate Today() const;

  DateRangePreset SelectedPreset() const { return selected_preset_; }
  void SetSelectedPreset(DateRangePreset preset);
  int SelectedPresetValue() const { return static_cast<int>(selected_preset_); }
  void SetSelectedPresetValue(int value);
  // What a preset button does: selects the preset its tag names and answers true, or answers
  // false (changing nothing) for a tag that names none.
  Q_INVOKABLE bool selectPresetTag(const QVariant& tag);

  QDate CustomStartDate() const { return custom_start_date_; }
  void SetCustomStartDate(const QDate& date);
  QDate CustomEndDate() const { return custom_end_date_; }
  void SetCustomEndDate(const QDate& date);

  YearMonth CustomStartMonth() const { return YearMonth::From(custom_start_date_); }
  // The month's first day becomes the start. The month the start already lies in changes
  // nothing (a month picker writes back what it was given).
  void SetCustomStartMonth(const YearMonth& month);
  YearMonth CustomEndMonth() const { return YearMonth::From(custom_end_date_); }
  // The month's last day becomes the end; the month the end already lies in changes nothing.
  void SetCustomEndMonth(const YearMonth& month);
  QVariant CustomStartMonthValue() const { return QVariant::fromValue(CustomStartMonth()); }
  void SetCustomStartMonthValue(const QVariant& value);
  QVariant CustomEndMonthValue() const { return QVariant::fromValue(CustomEndMonth()); }
  void SetCustomEndMonthValue(const QVariant& value);

  QDate EffectiveStartDate() const;
  QDate EffectiveEndDate() const;
  bool IsCustomRange() const { return is_custom_range_; }
  QString DateRangeLabel() const { return date_range_label_; }

  ObjectList<FilterItem>& AvailableAccounts() { return *available_accounts_; }
  ObjectList<FilterItem>& AvailableCategories() { return *available_categories_; }
  ObjectListModel* AvailableAccountsModel() const { return available_accounts_; }
  ObjectListModel* AvailableCategoriesModel() const { return available_categories_; }
  // The names of the ticked items (ordinal).
  QSet<QString> SelectedAccountNames() const;
  QSet<QString> SelectedCategoryNames() const;
  bool AllAccountsSelected() const;
  bool AllCategoriesSelected() const;

  bool ShowCategoryFilter() const { return show_category_filter_; }
  void SetShowCategoryFilter(bool show);
  const QStringList& GroupModeOptions() const { return group_mode_options_; }
  void SetGroupModeOptions(QStringList options) { group_mode_options_ = std::move(options); }
  bool ShowGroupModeSelector() const { return !group_mode_options_.isEmpty(); }
  int SelectedGroupModeIndex() const { return selected_group_mode_index_; }
  void SetSelectedGroupModeIndex(int index);
  bool GroupByGroup() const { return selected_group_mode_index_ == 1; }
  bool ShowTableViewToggle() const { return show_table_view_toggle_; }
  void SetShowTableViewToggle(bool show);
  bool IsTableView() const { return is_table_view_; }
  void SetIsTableView(bool table);
  bool IsChartView() const { return !is_table_view_; }

  const FilterChangedCallback& OnFilterChanged() const { return on_filter_changed_; }
  void SetOnFilterChanged(FilterChangedCallback callback) {
    on_filter_changed_ = std::move(callback);
  }

  // Refreshes the record cache, the budget category names and both choice lists, keeping the
  // names the user unticked unticked. A failed record query leaves everything as it was. Never
  // calls the owner.
  QCoro::Task<> LoadFilterOptionsAsync();

  // The records that pass the date range (when asked), the account filter and the category
  // filter, in their input order.
  std::vector<Record> FilterRecords(const RecordList& records, bool apply_date_range) const;
  // The same choices as a value that filters records anywhere.
  ReportRecordFilter RecordFilter(bool apply_date_range) const;

  void ShiftDateRangeBack() { ShiftDateRange(-1); }
  void ShiftDateRangeForward() { ShiftDateRange(1); }
  void SelectAllAccounts() { SetAll(*available_accounts_, true); }
  void UnselectAllAccounts() { SetAll(*available_accounts_, false); }
  void SelectAllCategories() { SetAll(*available_categories_, true); }
  void UnselectAllCategories() { SetAll(*available_categories_, false); }

  Command* ShiftDateRangeBackCommand();
  Command* ShiftDateRangeForwardCommand();
  Command* SelectAllAccountsCommand();
  Command* UnselectAllAccountsCommand();
  Command* SelectAllCategoriesCommand();
  Command* UnselectAllCategoriesCommand();

 signals:
  void selectedPresetChanged();
  void customStartDateChanged();
  void customEndDateChanged();
  void customStartMonthChanged();
  void customEndMonthChanged();
  void effectiveStartDateChanged();
  void effectiveEndDateChanged();
  void isCustomRangeChanged();
  void dateRangeLabelChanged();
  void showCategoryFilterChanged();
  void selectedGroupModeIndexChanged();
  void groupByGroupChanged();
  void showTableViewToggleChanged();
  void isTableViewChanged();
  void isChartViewChanged();

 private:
  // Stores `value` between PropertyChanging and PropertyChanged of `name`, running `reactions`
  // before the last announcement. False (and nothing raised) for an equal value.
  template <class T, class F>
  bool SetObservable(T& field, const T& value, const QString& name, F reactions) {
    if (field == value) return false;
    OnPropertyChanging(name);
    field = value;
    reactions();
    OnPropertyChanged(name);
    return true;
  }

  void ShiftDateRange(int direction);
  void UpdateDateRangeLabel();
  void SetDateRangeLabel(const QString& label);
  void SetIsCustomRange(bool custom);
  void PopulateAccountOptions();
  void PopulateCategoryOptions();
  void Refill(ObjectList<FilterItem>& list, const QStringList& names);
  void SetAll(ObjectList<FilterItem>& list, bool selected);
  void NotifyFilterChanged();
  void OnFilterItemChanged() { NotifyFilterChanged(); }
  void OnSelectedPresetChanged();
  void OnCustomStartDateChanged();
  void OnCustomEndDateChanged();

  std::shared_ptr<IRecordRepo> records_;
  std::shared_ptr<IAccountRepo> accounts_;
  std::shared_ptr<IClock> clock_;
  FilterChangedCallback on_filter_changed_;

  std::shared_ptr<const RecordList> record_cache_;
  // The earliest date of the cache; invalid while it is empty.
  QDate earliest_record_date_;
  QStringList budget_category_names_;
  // The sorted names of the last load, which the choice lists are refilled from.
  QStringList account_names_;
  QStringList category_names_;
  // Counts loads, so a load overtaken by a later one leaves the later one's answer in place.
  int load_generation_ = 0;

  DateRangePreset selected_preset_ = DateRangePreset::Last12Months;
  QDate custom_start_date_;
  QDate custom_end_date_;
  bool is_custom_range_ = false;
  QString date_range_label_;
  ObjectList<FilterItem>* available_accounts_;
  ObjectList<FilterItem>* available_categories_;
  bool show_category_filter_ = true;
  QStringList group_mode_options_;
  int selected_group_mode_index_ = 0;
  bool show_table_view_toggle_ = false;
  bool is_table_view_ = false;

  Command* shift_back_command_ = nullptr;
  Command* shift_forward_command_ = nullptr;
  Command* select_all_accounts_command_ = nullptr;
  Command* unselect_all_accounts_command_ = nullptr;
  Command* select_all_categories_command_ = nullptr;
  Command* unselect_all_categories_command_ = nullptr;
};

}  // namespace quintavel
