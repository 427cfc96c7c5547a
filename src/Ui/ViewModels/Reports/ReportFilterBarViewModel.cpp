/*
 * Holds the date range, account and category choices of a report and turns them into a filter over
 * journal records. Setters store a value, refresh the properties derived from it and then call the
 * owner's callback, whose reload runs without being awaited. LoadFilterOptionsAsync fills the two
 * option lists from the repositories, doing the pass over the records on a worker and sharing its
 * result between bars. RecordFilter copies the current choices into a ReportRecordFilter, which
 * applies them without going back to the bar.
 */
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "Application/Contracts/IRecordRepo.h"
#include "Common/OffThread.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/ValueObjects/AsciiCase.h"
#include "Ui/Commands/UnhandledUiException.h"

namespace quintavel {

namespace {

// Upper bound of the range checks on preset numbers, so Custom has to stay the highest value of
// the enum.
constexpr int kLastPreset = static_cast<int>(DateRangePreset::Custom);

// Indexed by the preset's number: the order must match the enum, with one name for each value up
// to kLastPreset.
const char* const kPresetNames[] = {"ThisMonth",  "Last3Months", "Last6Months", "Last12Months",
                                    "YearToDate", "LastYear",    "AllDates",    "Custom"};

// The owner's reload runs on without an awaiter; its failure goes to the UI's handler.
QCoro::Task<> ObserveOwnerReload(QCoro::Task<> reload) {
  try {
    co_await std::move(reload);
  } catch (...) {
    ReportUnhandledUiException(std::current_exception());
  }
}

QDate FirstOfMonth(const QDate& date) { return QDate(date.year(), date.month(), 1); }
QDate LastOfMonth(const QDate& date) {
  return QDate(date.year(), date.month(), date.daysInMonth());
}

// Dates a YearMonth (and so a month picker) can hold.
bool InPickerRange(const QDate& date) {
  return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

// How many months one shift moves a preset's range. Year to date and last year move by 12, which
// lands on the same months of a neighbouring year. AllDates and Custom give 0; ShiftDateRange
// deals with both before it asks.
int MonthsOf(DateRangePreset preset) {
  switch (preset) {
    case DateRangePreset::ThisMonth:
      return 1;
    case DateRangePreset::Last3Months:
      return 3;
    case DateRangePreset::Last6Months:
      return 6;
    case DateRangePreset::Last12Months:
    case DateRangePreset::YearToDate:
    case DateRangePreset::LastYear:
      return 12;
    case DateRangePreset::AllDates:
    case DateRangePreset::Custom:
      break;
  }
  return 0;
}

// Names in the order people expect from their language. Without a user locale ("C") the
// collator would compare code points and put "Bank" before "apple"; the neutral English order
// stands in for it.
QCollator DisplayCollator() {
  QLocale locale;
  if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
  return QCollator(locale);
}

QStringList SortedDistinct(const QSet<QString>& names) {
  QStringList sorted(names.begin(), names.end());
  const QCollator collator = DisplayCollator();
  std::sort(sorted.begin(), sorted.end(), [&collator](const QString& a, const QString& b) {
    // Names the collator ranks as equal are ordered by code units, so the result does not depend
    // on the iteration order of the hash set.
    const int order = collator.compare(a, b);
    return order != 0 ? order < 0 : a < b;
  });
  return sorted;
}

bool IsCategoryType(AccountType type) {
  return type == AccountType::Income() || type == AccountType::Expense();
}

struct FilterChoices {
  QStringList Accounts;
  QStringList Categories;
};

// The account and category names of the records, with the budget category names, sorted. Runs on
// a worker: it reads only the immutable record list.
FilterChoices BuildChoices(const std::shared_ptr<const RecordList>& records,
                           const QStringList& budget_names) {
  // Names are derived once per distinct account, not once per posting.
  QSet<AccountPath> seen;
  QSet<QString> accounts;
  QSet<QString> categories(budget_names.begin(), budget_names.end());
  for (const Record& record : *records) {
    for (const Posting& posting : *record.Postings) {
      if (seen.contains(posting.Account)) continue;
      seen.insert(posting.Account);
      const AccountType type = posting.Account.InferType();
      if (type.IsTransferable()) accounts.insert(posting.Account.DisplayName());
      if (!posting.IsVirtual() && IsCategoryType(type)) {
        categories.insert(posting.Account.DisplayName());
      }
    }
  }
  return {SortedDistinct(accounts), SortedDistinct(categories)};
}

struct BuiltChoices {
  FilterChoices Choices;
  QDate Earliest;
};

// The choices of the last record list a bar built them for. Every report has a bar of its own
// over the same list: the pass over every record is made once per list, not once per report.
class SharedChoices {
 public:
  // A hit needs the very same list object, not an equal one, and the same budget names in the same
  // order. The result is a copy taken under the lock, so the caller may move from it.
  std::optional<BuiltChoices> Find(const std::shared_ptr<const RecordList>& records,
                                   const QStringList& budget_names) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    // A list that is gone never matches, even when a new one takes its address.
    if (built_ && records_.lock() == records && budget_names_ == budget_names) return built_;
    return std::nullopt;
  }

  // Holds one entry: keeping the choices of a new list replaces those of the previous one. The
  // list itself is held weakly, so this cache does not prolong its life.
  void Keep(const std::shared_ptr<const RecordList>& records, QStringList budget_names,
            BuiltChoices built) {
    const std::lock_guard<std::mutex> lock(mutex_);
    records_ = records;
    budget_names_ = std::move(budget_names);
    built_ = std::move(built);
  }

 private:
  mutable std::mutex mutex_;
  std::weak_ptr<const RecordList> records_;
  QStringList budget_names_;
  std::optional<BuiltChoices> built_;
};

// One instance for the whole process, made on first use; this is what lets separate bars find each
// other's result.
SharedChoices& LastChoices() {
  static SharedChoices choices;
  return choices;
}

// Whether any posting of the record is of a kind `wanted` accepts and has a display name in
// `names`. Answers are remembered per account for the length of one filtering.
class PostingNameTest {
 public:
  PostingNameTest(QSet<QString> names, bool (*wanted)(AccountType))
      : names_(std::move(names)), wanted_(wanted) {}

  bool AnyPasses(const Record& record) {
    for (const Posting& posting : *record.Postings) {
      auto found = memo_.constFind(posting.Account);
      if (found == memo_.cend()) {
        // Kind and name must both match, because accounts of different kinds can share a display
        // name and the name alone would let the wrong one through.
        const bool passes =
            wanted_(posting.Account.InferType()) && names_.contains(posting.Account.DisplayName());
        found = memo_.insert(posting.Account, passes);
      }
      if (*found) return true;
    }
    return false;
  }

 private:
  QSet<QString> names_;
  bool (*wanted_)(AccountType);
  QHash<AccountPath, bool> memo_;
};

bool IsTransferableType(AccountType type) { return type.IsTransferable(); }

}  // namespace

// An absent part places no restriction. An empty set is different: no name is in it, so it lets no
// record through.
ReportRecordFilter::ReportRecordFilter(std::optional<std::pair<QDate, QDate>> range,
                                       std::optional<QSet<QString>> accounts,
                                       std::optional<QSet<QString>> categories)
    : range_(std::move(range)),
      accounts_(std::move(accounts)),
      categories_(std::move(categories)) {}

// A record is kept when it passes every restriction that is set; within one restriction a single
// matching posting is enough. Kept records are copied in their original order.
std::vector<Record> ReportRecordFilter::Keep(const RecordList& records) const {
  std::optional<PostingNameTest> account_test;
  if (accounts_) account_test.emplace(*accounts_, &IsTransferableType);
  std::optional<PostingNameTest> category_test;
  if (categories_) category_test.emplace(*categories_, &IsCategoryType);

  // A list in date order (as journals mostly are) holds the range in one run: only its records
  // are read.
  std::size_t from = 0;
  std::size_t to = records.size();
  if (range_ && std::is_sorted(records.begin(), records.end(),
                               [](const Record& a, const Record& b) { return a.Date < b.Date; })) {
    // Both ends of the range are inclusive. For 1 to 31 March, `from` is the first record dated 1
    // March or later and `to` the first one dated after 31 March. The binary searches are valid
    // only because the order was checked just before.
    from = std::partition_point(records.begin(), records.end(),
                                [this](const Record& r) { return r.Date < range_->first; }) -
           records.begin();
    to = std::partition_point(records.begin(), records.end(),
                              [this](const Record& r) { return r.Date <= range_->second; }) -
         records.begin();
  }
  std::vector<Record> kept;
  for (std::size_t i = from; i < to; ++i) {
    const Record& record = records[i];
    // This does the date filtering for a list that is not in date order, where the loop covers all
    // records. Within a run found above it rejects nothing.
    if (range_ && (record.Date < range_->first || record.Date > range_->second)) continue;
    if (account_test && !account_test->AnyPasses(record)) continue;
    if (category_test && !category_test->AnyPasses(record)) continue;
    kept.push_back(record);
  }
  return kept;
}

// Without a clock the system clock is used, so clock_ can be read without a null check. The record
// cache starts as an empty list rather than null.
ReportFilterBarViewModel::ReportFilterBarViewModel(std::shared_ptr<IRecordRepo> records,
                                                   std::shared_ptr<IAccountRepo> accounts,
                                                   FilterChangedCallback on_filter_changed,
                                                   std::shared_ptr<IClock> clock, QObject* parent)
    : ViewModelBase(parent),
      records_(std::move(records)),
      accounts_(std::move(accounts)),
      clock_(clock ? std::move(clock) : IClock::System()),
      on_filter_changed_(std::move(on_filter_changed)),
      record_cache_(std::make_shared<const RecordList>()),
      available_accounts_(new ObjectList<FilterItem>(ObjectListModel::Ownership::Owning, this)),
      available_categories_(new ObjectList<FilterItem>(ObjectListModel::Ownership::Owning, this)) {
  const QDate today = Today();
  // The fields are written directly, not through the setters, whose handlers would switch the
  // preset to Custom and call the owner while the bar is still being built.
  custom_start_date_ = today.addMonths(-12);
  custom_end_date_ = today;
  UpdateDateRangeLabel();
}

// Accepts an int, a preset name in its exact case, or a number written as text: 3, "Last12Months"
// and "3" all mean the same preset. Variants of other types give nothing, even if they could be
// converted to a number.
std::optional<DateRangePreset> ReportFilterBarViewModel::ParsePreset(const QVariant& tag) {
  if (tag.metaType() == QMetaType::fromType<int>()) {
    const int value = tag.toInt();
    if (value >= 0 && value <= kLastPreset) return static_cast<DateRangePreset>(value);
    return std::nullopt;
  }
  if (tag.metaType() != QMetaType::fromType<QString>()) return std::nullopt;
  const QString text = tag.toString();
  for (int value = 0; value <= kLastPreset; ++value) {
    if (text == QLatin1String(kPresetNames[value])) return static_cast<DateRangePreset>(value);
  }
  bool is_number = false;
  const int value = text.toInt(&is_number);
  // The flag is needed because toInt returns 0 for text that is no number, and 0 is itself a valid
  // preset.
  if (is_number && value >= 0 && value <= kLastPreset) return static_cast<DateRangePreset>(value);
  return std::nullopt;
}

QDate ReportFilterBarViewModel::Today() const {
  // The clock gives UTC; the conversion makes the day change at local midnight, so presets follow
  // the user's calendar.
  return clock_->UtcNow().ToQDateTime().toLocalTime().date();
}

void ReportFilterBarViewModel::SetSelectedPreset(DateRangePreset preset) {
  SetObservable(selected_preset_, preset, QStringLiteral("SelectedPreset"),
                [this] { OnSelectedPresetChanged(); });
}

void ReportFilterBarViewModel::SetSelectedPresetValue(int value) {
  if (value < 0 || value > kLastPreset) return;
  SetSelectedPreset(static_cast<DateRangePreset>(value));
}

// Returns false and leaves the preset alone when the tag names none.
bool ReportFilterBarViewModel::selectPresetTag(const QVariant& tag) {
  const auto preset = ParsePreset(tag);
  if (!preset) return false;
  SetSelectedPreset(*preset);
  return true;
}

void ReportFilterBarViewModel::SetCustomStartDate(const QDate& date) {
  // Invalid dates and years outside 1 to 9999 are dropped silently, so the custom dates stay
  // usable for the month arithmetic and the month pickers.
  if (!InPickerRange(date)) return;
  SetObservable(custom_start_date_, date, QStringLiteral("CustomStartDate"),
                [this] { OnCustomStartDateChanged(); });
}

void ReportFilterBarViewModel::SetCustomEndDate(const QDate& date) {
  if (!InPickerRange(date)) return;
  SetObservable(custom_end_date_, date, QStringLiteral("CustomEndDate"),
                [this] { OnCustomEndDateChanged(); });
}

void ReportFilterBarViewModel::SetCustomStartMonth(const YearMonth& month) {
  // Picking the month already held changes nothing, so a start of 15 May is not moved to 1 May by
  // choosing May again.
  if (month == CustomStartMonth()) return;
  SetCustomStartDate(month.FirstDay());
}

void ReportFilterBarViewModel::SetCustomEndMonth(const YearMonth& month) {
  if (month == CustomEndMonth()) return;
  // A newly picked end month runs to its last day, so that the whole month is included.
  SetCustomEndDate(month.LastDay());
}

void ReportFilterBarViewModel::SetCustomStartMonthValue(const QVariant& value) {
  if (!value.canConvert<YearMonth>()) return;
  const auto month = value.value<YearMonth>();
  // Checked before the month is turned into a date, so FirstDay and LastDay are reached only with
  // a real month and year.
  if (month.Month < 1 || month.Month > 12 || month.Year < 1 || month.Year > 9999) return;
  SetCustomStartMonth(month);
}

void ReportFilterBarViewModel::SetCustomEndMonthValue(const QVariant& value) {
  if (!value.canConvert<YearMonth>()) return;
  const auto month = value.value<YearMonth>();
  if (month.Month < 1 || month.Month > 12 || month.Year < 1 || month.Year > 9999) return;
  SetCustomEndMonth(month);
}

// The "last N months" presets start on the first day of the month N months back and so include the
// running month as well: on 15 May, Last3Months begins on 1 February. The dates are worked out
// from the clock on each call, not stored.
QDate ReportFilterBarViewModel::EffectiveStartDate() const {
  const QDate today = Today();
  switch (selected_preset_) {
    case DateRangePreset::ThisMonth:
      return FirstOfMonth(today);
    case DateRangePreset::Last3Months:
      return FirstOfMonth(today.addMonths(-3));
    case DateRangePreset::Last6Months:
      return FirstOfMonth(today.addMonths(-6));
    case DateRangePreset::Last12Months:
      return FirstOfMonth(today.addMonths(-12));
    case DateRangePreset::YearToDate:
      return QDate(today.year(), 1, 1);
    case DateRangePreset::LastYear:
      return QDate(today.year() - 1, 1, 1);
    case DateRangePreset::AllDates:
      // The earliest date is invalid until options have been loaded, and stays so for an empty
      // journal; 1 January of this year is used then.
      return earliest_record_date_.isValid() ? earliest_record_date_ : QDate(today.year(), 1, 1);
    case DateRangePreset::Custom:
      return custom_start_date_;
  }
  return today;
}

QDate ReportFilterBarViewModel::EffectiveEndDate() const {
  const QDate today = Today();
  switch (selected_preset_) {
    case DateRangePreset::LastYear:
      return QDate(today.year() - 1, 12, 31);
    case DateRangePreset::Custom:
      return custom_end_date_;
    default:
      // The remaining presets end today, AllDates included, so a record dated after today lies
      // outside their range.
      return today;
  }
}

QSet<QString> ReportFilterBarViewModel::SelectedAccountNames() const {
  const QStringList names = FilterItemExtensions::SelectedNames(*available_accounts_);
  return QSet<QString>(names.begin(), names.end());
}

QSet<QString> ReportFilterBarViewModel::SelectedCategoryNames() const {
  const QStringList names = FilterItemExtensions::SelectedNames(*available_categories_);
  return QSet<QString>(names.begin(), names.end());
}

// True for an empty list as well, so before the options are loaded no account restriction is
// applied.
bool ReportFilterBarViewModel::AllAccountsSelected() const {
  for (int row = 0; row < available_accounts_->Count(); ++row) {
    if (!available_accounts_->At(row)->IsSelected()) return false;
  }
  return true;
}

bool ReportFilterBarViewModel::AllCategoriesSelected() const {
  for (int row = 0; row < available_categories_->Count(); ++row) {
    if (!available_categories_->At(row)->IsSelected()) return false;
  }
  return true;
}

void ReportFilterBarViewModel::SetShowCategoryFilter(bool show) {
  SetObservable(show_category_filter_, show, QStringLiteral("ShowCategoryFilter"), [] {});
}

void ReportFilterBarViewModel::SetSelectedGroupModeIndex(int index) {
  SetObservable(selected_group_mode_index_, index, QStringLiteral("SelectedGroupModeIndex"),
                [this] {
                  // GroupByGroup is announced before the owner is called, so bindings to it are
                  // told of the new mode before a reload begins.
                  OnPropertyChanged(QStringLiteral("GroupByGroup"));
                  NotifyFilterChanged();
                });
}

void ReportFilterBarViewModel::SetShowTableViewToggle(bool show) {
  SetObservable(show_table_view_toggle_, show, QStringLiteral("ShowTableViewToggle"), [] {});
}

// Unlike a change of group mode, this does not call the owner's callback; it only announces the
// value and its opposite, IsChartView.
void ReportFilterBarViewModel::SetIsTableView(bool table) {
  SetObservable(is_table_view_, table, QStringLiteral("IsTableView"),
                [this] { OnPropertyChanged(QStringLiteral("IsChartView")); });
}

void ReportFilterBarViewModel::SetIsCustomRange(bool custom) {
  SetObservable(is_custom_range_, custom, QStringLiteral("IsCustomRange"), [] {});
}

void ReportFilterBarViewModel::SetDateRangeLabel(const QString& label) {
  SetObservable(date_range_label_, label, QStringLiteral("DateRangeLabel"), [] {});
}

// The label is worked out when the bar is built and when the preset or a custom date changes; the
// passing of a day does not refresh it by itself. Month names come from the default locale, the
// fixed phrases do not.
void ReportFilterBarViewModel::UpdateDateRangeLabel() {
  const QDate today = Today();
  const QLocale locale;
  switch (selected_preset_) {
    case DateRangePreset::ThisMonth:
      SetDateRangeLabel(locale.toString(today, QStringLiteral("MMMM yyyy")));
      return;
    case DateRangePreset::Last3Months:
      SetDateRangeLabel(QStringLiteral("Last 3 Months"));
      return;
    case DateRangePreset::Last6Months:
      SetDateRangeLabel(QStringLiteral("Last 6 Months"));
      return;
    case DateRangePreset::Last12Months:
      SetDateRangeLabel(QStringLiteral("Last 12 Months"));
      return;
    case DateRangePreset::YearToDate:
      SetDateRangeLabel(QStringLiteral("Year to Date (") + QString::number(today.year()) + u')');
      return;
    case DateRangePreset::LastYear:
      SetDateRangeLabel(QStringLiteral("Last Year (") + QString::number(today.year() - 1) + u')');
      return;
    case DateRangePreset::AllDates:
      SetDateRangeLabel(QStringLiteral("All Dates"));
      return;
    case DateRangePreset::Custom:
      SetDateRangeLabel(locale.toString(custom_start_date_, QStringLiteral("MMM yyyy")) +
                        QStringLiteral(" - ") +
                        locale.toString(custom_end_date_, QStringLiteral("MMM yyyy")));
      return;
  }
}

// The owner is called last, because its reload may read the range and label, and those must
// already belong to the new preset.
void ReportFilterBarViewModel::OnSelectedPresetChanged() {
  SetIsCustomRange(selected_preset_ == DateRangePreset::Custom);
  UpdateDateRangeLabel();
  OnPropertyChanged(QStringLiteral("EffectiveStartDate"));
  OnPropertyChanged(QStringLiteral("EffectiveEndDate"));
  NotifyFilterChanged();
}

void ReportFilterBarViewModel::OnCustomStartDateChanged() {
  // Keeps start at or before end by pulling the end along. The nested call runs its own handler in
  // full; the dates are equal by then, so that handler does not move the start back and the
  // recursion stops.
  if (custom_end_date_ < custom_start_date_) SetCustomEndDate(custom_start_date_);
  OnPropertyChanged(QStringLiteral("CustomStartMonth"));
  if (selected_preset_ != DateRangePreset::Custom) {
    // Editing a date turns any preset into Custom. The preset's own handler then refreshes the
    // label, announces both effective dates and calls the owner, so returning here avoids doing it
    // all twice.
    SetSelectedPreset(DateRangePreset::Custom);
    return;
  }
  UpdateDateRangeLabel();
  OnPropertyChanged(QStringLiteral("EffectiveStartDate"));
  NotifyFilterChanged();
}

void ReportFilterBarViewModel::OnCustomEndDateChanged() {
  // The mirror of the start date's rule: an end set before the start takes the start back with it.
  if (custom_start_date_ > custom_end_date_) SetCustomStartDate(custom_end_date_);
  OnPropertyChanged(QStringLiteral("CustomEndMonth"));
  if (selected_preset_ != DateRangePreset::Custom) {
    SetSelectedPreset(DateRangePreset::Custom);
    return;
  }
  UpdateDateRangeLabel();
  OnPropertyChanged(QStringLiteral("EffectiveEndDate"));
  NotifyFilterChanged();
}

// Moves the range by its own length, back for -1 and forward for 1, and leaves it as a Custom
// range of whole months. AllDates has no length to move by and is left alone.
void ReportFilterBarViewModel::ShiftDateRange(int direction) {
  QDate start;
  QDate end;
  if (selected_preset_ == DateRangePreset::AllDates) return;
  if (selected_preset_ == DateRangePreset::Custom) {
    // The span counts calendar months, both ends included: 1 January to 31 March is 3 - 1 + 1 = 3,
    // so one step forward gives 1 April to 30 June.
    const int span =
        std::max(1, (custom_end_date_.year() * 12 + custom_end_date_.month()) -
                        (custom_start_date_.year() * 12 + custom_start_date_.month()) + 1);
    start = FirstOfMonth(custom_start_date_.addMonths(direction * span));
    end = LastOfMonth(custom_end_date_.addMonths(direction * span));
  } else {
    // On 15 May 2024, Last3Months covers 1 February to 15 May; one step back gives 1 November 2023
    // to 29 February 2024, the end being widened to its whole month. The result is Custom, so the
    // next shift goes by the span of those months.
    const int step = direction * MonthsOf(selected_preset_);
    start = FirstOfMonth(EffectiveStartDate().addMonths(step));
    end = LastOfMonth(EffectiveEndDate().addMonths(step));
  }
  // Past the years a date picker can show there is nothing to look at; stay put.
  if (!InPickerRange(start) || !InPickerRange(end)) return;
  // Start goes first. On a forward shift it can pass the old end and drag it along; the second
  // call then sets the real end, which is not before the new start and so leaves the start in
  // place.
  SetCustomStartDate(start);
  SetCustomEndDate(end);
  // Still needed when the custom dates already held these values, since setting them again would
  // then not bring about the switch to Custom.
  SetSelectedPreset(DateRangePreset::Custom);
}

QCoro::Task<> ReportFilterBarViewModel::LoadFilterOptionsAsync() {
  // Each call takes a new number. Loads can overlap, and one that finds a newer number after its
  // waits drops its result instead of overwriting fresher options.
  const int generation = ++load_generation_;
  // Local copies keep both repositories alive for as long as this coroutine is suspended.
  const std::shared_ptr<IRecordRepo> records_repo = records_;
  const std::shared_ptr<IAccountRepo> accounts_repo = accounts_;

  Result<IRecordRepo::SharedRecords> loaded = co_await WhileAlive(records_repo->GetAllAsync());
  // A failed load leaves the options and selections as they were.
  if (!loaded.IsOk()) co_return;
  std::shared_ptr<const RecordList> records = std::move(loaded).Value();
  if (!records) records = std::make_shared<const RecordList>();

  QStringList budget_names;
  const std::vector<Account> budget_accounts =
      co_await WhileAlive(accounts_repo->GetByTypeAsync(AccountType::Budget()));
  for (const Account& account : budget_accounts) {
    if (!account.IsActive) continue;
    // The payment categories of credit cards are kept by the program, not chosen by users.
    if (StartsWithIgnoringAsciiCase(account.Path.ToString(), u"budget:credit card payments:")) {
      continue;
    }
    budget_names.append(account.Path.DisplayName());
  }

  std::optional<BuiltChoices> known = LastChoices().Find(records, budget_names);
  BuiltChoices built;
  if (known) {
    built = std::move(*known);
  } else {
    // Captures the list pointer and the names by value: the worker then owns what it reads,
    // whatever happens to the bar meanwhile.
    auto work = [records, budget_names] {
      BuiltChoices result{BuildChoices(records, budget_names), QDate()};
      for (const Record& record : *records) {
        // Takes the minimum over all records, as the list need not be in date order. With no
        // records the date stays invalid.
        if (!result.Earliest.isValid() || record.Date < result.Earliest) {
          result.Earliest = record.Date;
        }
      }
      return result;
    };
    // Named apart from the wait: g++ 12 destroys a temporary inside co_await twice.
    QCoro::Task<BuiltChoices> building = RunOnPoolAsync(std::move(work));
    built = co_await WhileAlive(std::move(building));
    // Kept before the check for a newer load: the choices are right for this list even if this bar
    // no longer wants them, and another bar may.
    LastChoices().Keep(records, budget_names, built);
  }
  if (generation != load_generation_) co_return;

  // There is no wait from here to the end, so the cache, the earliest date and the names change
  // together and come from one load.
  record_cache_ = std::move(records);
  earliest_record_date_ = built.Earliest;
  budget_category_names_ = std::move(budget_names);
  account_names_ = std::move(built.Choices.Accounts);
  category_names_ = std::move(built.Choices.Categories);
  PopulateAccountOptions();
  PopulateCategoryOptions();
}

void ReportFilterBarViewModel::PopulateAccountOptions() {
  Refill(*available_accounts_, account_names_);
}

void ReportFilterBarViewModel::PopulateCategoryOptions() {
  Refill(*available_categories_, category_names_);
}

// Rebuilds a list for new names while carrying over what the user had deselected, matched by name.
// If B was deselected in A, B and the new names are B and C, B stays deselected and C starts in
// FilterItem's initial state. The deselection of a name that drops out is not remembered.
void ReportFilterBarViewModel::Refill(ObjectList<FilterItem>& list, const QStringList& names) {
  const bool had_items = !list.IsEmpty();
  QSet<QString> unselected;
  for (int row = 0; row < list.Count(); ++row) {
    if (!list.At(row)->IsSelected()) unselected.insert(list.At(row)->Name());
  }
  std::vector<FilterItem*> items;
  items.reserve(static_cast<std::size_t>(names.size()));
  for (const QString& name : names) {
    auto* item = new FilterItem(name, [this] { OnFilterItemChanged(); });
    // The silent setter is used because restoring a choice is not a change by the user and should
    // not start a reload.
    if (had_items && unselected.contains(name)) item->SetIsSelectedSilently(false);
    items.push_back(item);
  }
  // The list was created as owning, so the new items are handed over here. The old ones must have
  // been read before this point.
  list.Reset(std::move(items));
}

void ReportFilterBarViewModel::SetAll(ObjectList<FilterItem>& list, bool selected) {
  FilterItemExtensions::SetSelection(list, [selected](const FilterItem&) { return selected; });
  // Comes after the whole list is set, so that the owner's reload sees the finished selection.
  NotifyFilterChanged();
}

std::vector<Record> ReportFilterBarViewModel::FilterRecords(const RecordList& records,
                                                            bool apply_date_range) const {
  return RecordFilter(apply_date_range).Keep(records);
}

// Copies dates and names into a value, so later changes in the bar do not affect a filtering that
// uses it.
ReportRecordFilter ReportFilterBarViewModel::RecordFilter(bool apply_date_range) const {
  std::optional<std::pair<QDate, QDate>> range;
  if (apply_date_range) range.emplace(EffectiveStartDate(), EffectiveEndDate());
  std::optional<QSet<QString>> accounts;
  // All selected has to mean no restriction, not a set of all names: such a set would still drop a
  // record in which no posting is to a transferable account. Categories follow the same rule, and
  // their selection counts only while the category filter is shown.
  if (!AllAccountsSelected()) accounts.emplace(SelectedAccountNames());
  std::optional<QSet<QString>> categories;
  if (show_category_filter_ && !AllCategoriesSelected())
    categories.emplace(SelectedCategoryNames());
  return ReportRecordFilter(std::move(range), std::move(accounts), std::move(categories));
}

// Starts the owner's reload and returns without waiting for it, so quick changes can leave several
// reloads running at once. Without a callback it does nothing.
void ReportFilterBarViewModel::NotifyFilterChanged() {
  if (!on_filter_changed_) return;
  // A copy: the owner may replace its callback while its reload runs.
  const FilterChangedCallback callback = on_filter_changed_;
  try {
    ObserveOwnerReload(callback());
  } catch (...) {
    ReportUnhandledUiException(std::current_exception());
  }
}

// Each command getter hands EnsureCommand a member of its own to hold the command, so two getters
// must not share one. The action calls the same method that code would call directly.
Command* ReportFilterBarViewModel::ShiftDateRangeBackCommand() {
  return EnsureCommand(shift_back_command_, [this] { ShiftDateRangeBack(); });
}

Command* ReportFilterBarViewModel::ShiftDateRangeForwardCommand() {
  return EnsureCommand(shift_forward_command_, [this] { ShiftDateRangeForward(); });
}

Command* ReportFilterBarViewModel::SelectAllAccountsCommand() {
  return EnsureCommand(select_all_accounts_command_, [this] { SelectAllAccounts(); });
}

Command* ReportFilterBarViewModel::UnselectAllAccountsCommand() {
  return EnsureCommand(unselect_all_accounts_command_, [this] { UnselectAllAccounts(); });
}

Command* ReportFilterBarViewModel::SelectAllCategoriesCommand() {
  return EnsureCommand(select_all_categories_command_, [this] { SelectAllCategories(); });
}

Command* ReportFilterBarViewModel::UnselectAllCategoriesCommand() {
  return EnsureCommand(unselect_all_categories_command_, [this] { UnselectAllCategories(); });
}

}  // namespace quintavel
