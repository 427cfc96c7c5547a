/*
 * Keeps two user choices in step with the settings file and turns them into the buffering figures.
 * A load reads the choices and then prepares a calculation; a change by the user saves them first
 * and then calculates through the same PrepareCalculationAsync. The preparation gathers the inputs
 * and returns work for a worker thread, and that work returns a swap that sets the properties.
 * calculation_generation_ ties these steps together: a swap whose number is no longer the newest
 * does nothing.
 */
#include "Ui/ViewModels/Reports/BufferDaysViewModel.h"

#include <QLocale>
#include <array>
#include <functional>
#include <utility>

#include "Application/Contracts/IRecordRepo.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Common/Exceptions.h"
#include "Common/OffThread.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/Services/DailyBalances.h"
#include "Ui/ViewModels/Reports/ReportAmountText.h"

namespace quintavel {

namespace {

struct LookbackOption {
  const char* text;
  int months;
};

// The position in this table is the index the screen selects, while the settings hold the months,
// so reordering entries does not change what a stored value means. "All Time" has to stay first,
// because index 0 is both the initial choice and the fallback of IndexForMonths.
constexpr std::array<LookbackOption, 5> kLookbackOptions{{
    {"All Time", 0},
    {"1 Year", 12},
    {"6 Months", 6},
    {"3 Months", 3},
    {"1 Month", 1},
}};

// The first entry with that many months; "All Time" for a number no entry has.
int IndexForMonths(int months) {
  for (std::size_t i = 0; i < kLookbackOptions.size(); ++i) {
    if (kLookbackOptions[i].months == months) return static_cast<int>(i);
  }
  return 0;
}

// What one calculation reads, gathered before the work starts, so that the worker thread does not
// read the view model's fields while the user changes them.
struct BufferingInputs {
  IRecordRepo::SharedRecords records;
  std::shared_ptr<const std::vector<Account>> accounts;
  QDate today;
  int months = 0;
  bool exclude_credit_cards = false;
  ReportCurrency currency;
};

}  // namespace

// The repositories, the settings and the currency context are used without a null check, so they
// must be given; only the clock may be absent.
BufferDaysViewModel::BufferDaysViewModel(std::shared_ptr<IRecordRepo> records,
                                         std::shared_ptr<IAccountRepo> accounts,
                                         std::shared_ptr<ISettingsService> settings,
                                         std::shared_ptr<ReportCurrencyContext> currency,
                                         std::shared_ptr<IClock> clock, QObject* parent)
    : ReportViewModelBase(LoadingLasts::UntilTheNewestEnds, parent),
      records_(std::move(records)),
      accounts_(std::move(accounts)),
      settings_(std::move(settings)),
      currency_(std::move(currency)),
      clock_(clock ? std::move(clock) : IClock::System()) {}

BufferDaysViewModel::~BufferDaysViewModel() = default;

// The range check comes before the cast to an unsigned index, so -1 (nothing selected) gives 0
// like any other index outside the list.
int BufferDaysViewModel::MonthsFor(int index) {
  if (index < 0 || index >= static_cast<int>(kLookbackOptions.size())) return 0;
  return kLookbackOptions[static_cast<std::size_t>(index)].months;
}

// The labels are fixed English text, while the number and the month name follow the default
// locale. The date pattern fixes the order of its parts, as in "Mar 5, 2024".
QString BufferDaysViewModel::DetailFor(const BufferingResult& result,
                                       const ICurrencyFormatter& formatter) {
  const QLocale locale;
  return QStringLiteral("Total outflow: ") + formatter.FormatDisplay(result.TotalOutflow) +
         QStringLiteral("\nDays analyzed: ") +
         ReportAmountText::FormatNumber(Decimal(result.TotalDays), 0, locale) +
         QStringLiteral("\nAvg daily outflow: ") +
         formatter.FormatDisplay(result.AverageDailyOutflow) +
         QStringLiteral("\nMoney runs out: ") +
         locale.toString(result.DateOfBuffering, QStringLiteral("MMM d, yyyy"));
}

QStringList BufferDaysViewModel::LookbackOptions() const {
  QStringList texts;
  for (const LookbackOption& option : kLookbackOptions)
    texts.append(QString::fromUtf8(option.text));
  return texts;
}

// Setting the value already held does nothing, so a binding that writes the same index back starts
// no save. An index outside the list is accepted and saved as 0 months.
void BufferDaysViewModel::SetSelectedLookbackIndex(int index) {
  if (selected_lookback_index_ == index) return;
  OnPropertyChanging(QStringLiteral("SelectedLookbackIndex"));
  selected_lookback_index_ = index;
  OnChoiceChanged();
  OnPropertyChanged(QStringLiteral("SelectedLookbackIndex"));
}

void BufferDaysViewModel::SetExcludeCreditCards(bool exclude) {
  if (exclude_credit_cards_ == exclude) return;
  OnPropertyChanging(QStringLiteral("ExcludeCreditCards"));
  exclude_credit_cards_ = exclude;
  OnChoiceChanged();
  OnPropertyChanged(QStringLiteral("ExcludeCreditCards"));
}

// Both choices are passed by value, so a save writes the pair as it stood at this change even if
// the user changes one again while it is waiting.
void BufferDaysViewModel::OnChoiceChanged() {
  if (loading_settings_) return;
  StartAsync(
      SaveSettingsAndRecalculateAsync(MonthsFor(selected_lookback_index_), exclude_credit_cards_));
}

// The flag covers both setters: without it the first would save the new index together with the
// old credit-card choice. The setters still notify, so the screen follows, and the earlier flag
// value is put back so that a nested call does not end an outer one's protection.
void BufferDaysViewModel::ShowChoices(int lookback_index, bool exclude) {
  const bool was_loading = loading_settings_;
  loading_settings_ = true;
  SetSelectedLookbackIndex(lookback_index);
  SetExcludeCreditCards(exclude);
  loading_settings_ = was_loading;
}

// The settings come first, because the calculation reads the choices they fill in. The generation
// passed in is not used; calculation_generation_ also counts the calculations that changed choices
// start.
QCoro::Task<Result<ReportWork>> BufferDaysViewModel::PrepareLoadAsync(int) {
  co_await LoadSettingsAsync();
  Result<ReportWork> prepared = co_await PrepareCalculationAsync();
  co_return prepared;
}

QCoro::Task<> BufferDaysViewModel::LoadSettingsAsync() {
  const Settings settings = co_await WhileAlive(settings_->LoadAsync(LifetimeToken()));
  const int index = IndexForMonths(settings.BufferingLookbackMonths);
  stored_lookback_index_ = index;
  stored_exclude_credit_cards_ = settings.BufferingExcludeCreditCards;
  // A choice the user has just made is on its way to the file; what was read may be older.
  if (changes_in_flight_ == 0) ShowChoices(index, settings.BufferingExcludeCreditCards);
}

QCoro::Task<> BufferDaysViewModel::SaveSettingsAndRecalculateAsync(int months, bool exclude) {
  // Raised before the first await, so a load that finishes reading during the save sees it and
  // leaves the user's choice on the screen.
  ++changes_in_flight_;
  SetErrorMessage(QString());
  bool saved = false;
  try {
    // Changes the two buffering fields of the settings it is given and hands the rest back
    // untouched.
    std::function<Settings(Settings)> change = [months, exclude](Settings settings) {
      settings.BufferingLookbackMonths = months;
      settings.BufferingExcludeCreditCards = exclude;
      return settings;
    };
    co_await WhileAlive(settings_->UpdateAsync(std::move(change), LifetimeToken()));
    // Marks the point after which a failure belongs to the calculation: the choices are then
    // stored, so the screen keeps them and shows only the error.
    saved = true;
    stored_lookback_index_ = IndexForMonths(months);
    stored_exclude_credit_cards_ = exclude;
    co_await CalculateBufferingAsync();
  } catch (const OperationCancelled&) {
    co_return;
  } catch (...) {
    SetErrorMessage(ExceptionMessage(std::current_exception()));
    // The screen goes back to what the settings file holds, so what it shows is what is stored.
    if (!saved) ShowChoices(stored_lookback_index_, stored_exclude_credit_cards_);
  }
  --changes_in_flight_;
}

QCoro::Task<> BufferDaysViewModel::CalculateBufferingAsync() {
  // Foretells the number PrepareCalculationAsync is about to take. This holds because a QCoro task
  // runs at once up to its first suspension, and the increment comes before any await there. With
  // the counter at 4 this run is 5; if another change has made it 6 meanwhile, a failed read of
  // run 5 is not shown.
  const int generation = calculation_generation_ + 1;
  Result<ReportWork> prepared = co_await WhileAlive(PrepareCalculationAsync());
  if (!prepared.IsOk()) {
    if (generation == calculation_generation_) SetErrorMessage(prepared.Error().Message);
    co_return;
  }
  // The pool only computes. The swap it returns is called here after the await, so the properties
  // are not changed from inside the work.
  QCoro::Task<ReportSwap> computing = RunOnPoolAsync(std::move(prepared).Value());
  const ReportSwap swap = co_await WhileAlive(std::move(computing));
  swap();
}

QCoro::Task<Result<ReportWork>> BufferDaysViewModel::PrepareCalculationAsync() {
  // Taken before the first await, so the order of the numbers is the order in which calculations
  // were started, not the order in which their reads end.
  const int generation = ++calculation_generation_;
  Result<IRecordRepo::SharedRecords> records =
      co_await WhileAlive(records_->GetAllAsync(LifetimeToken()));
  if (!records.IsOk()) co_return Result<ReportWork>::Fail(std::move(records).Error());
  BufferingInputs inputs;
  inputs.records = std::move(records).Value();
  inputs.accounts = co_await WhileAlive(accounts_->GetAllAsync(LifetimeToken()));
  // Both choices are read with no await between them, so they are a pair from the same moment.
  inputs.months = MonthsFor(selected_lookback_index_);
  inputs.exclude_credit_cards = exclude_credit_cards_;
  inputs.currency = co_await WhileAlive(currency_->LoadAsync(LifetimeToken()));
  // The day is the user's local one, not the UTC one: 23:30 UTC is already 01:30 of the next day
  // at UTC+2.
  inputs.today = clock_->UtcNow().ToQDateTime().toLocalTime().date();
  std::shared_ptr<ICurrencyFormatter> formatter = currency_->Formatter();
  if (!formatter) formatter = std::make_shared<CurrencyFormatter>();
  // Owns its inputs and the formatter, so it can outlive this coroutine. It only passes `this` on
  // to the swap and does not read through it on the worker thread.
  ReportWork work = [this, generation, inputs = std::move(inputs),
                     formatter = std::move(formatter)]() -> ReportSwap {
    // Empty lists to refer to when the records or accounts pointer is null.
    static const RecordList kNoRecords;
    static const std::vector<Account> kNoAccounts;
    // Converted only when the journal has prices; otherwise only the reporting currency counts.
    const ReportCurrency& currency = inputs.currency;
    // The balance from the day totals the other reports share.
    const std::shared_ptr<const DailyBalances> daily = DailyBalances::Of(inputs.records);
    const std::optional<BufferingResult> result = BufferingCalculator::Calculate(
        inputs.records ? *inputs.records : kNoRecords, *daily,
        inputs.accounts ? *inputs.accounts : kNoAccounts, inputs.today, inputs.months,
        inputs.exclude_credit_cards, currency.HasHistoricalRates, currency.ReportingCurrency.Symbol,
        currency.ValuationRates());
    return [this, generation, result, formatter]() {
      // A calculation for newer choices has started meanwhile: its figures are the ones to show.
      if (generation != calculation_generation_) return;
      SetProperty(has_buffering_data_, result.has_value(), QStringLiteral("HasBufferingData"));
      // Without a result only HasBufferingData changes. The earlier days and details stay in
      // place, so a view has to look at that flag before showing them.
      if (!result) return;
      SetProperty(days_of_buffering_, result->DaysOfBuffering, QStringLiteral("DaysOfBuffering"));
      SetProperty(buffering_detail_, DetailFor(*result, *formatter),
                  QStringLiteral("BufferingDetail"));
    };
  };
  co_return Result<ReportWork>::Ok(std::move(work));
}

}  // namespace quintavel
