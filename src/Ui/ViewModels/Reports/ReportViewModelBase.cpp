/*
 * Runs a report's load from start to finish and keeps its loading flag and error message.
 * LoadAsync numbers the load, awaits the subclass's PrepareLoadAsync, sends the resulting work to
 * the pool and runs the swap it returns. Overlapping loads are allowed, and the number decides
 * whose outcome is shown.
 */
#include "Ui/ViewModels/Reports/ReportViewModelBase.h"

#include <exception>
#include <utility>

#include "Application/Contracts/IRecordRepo.h"
#include "Common/Exceptions.h"

namespace quintavel {

ReportViewModelBase::ReportViewModelBase(LoadingLasts loading, QObject* parent)
    : ViewModelBase(parent), loading_lasts_(loading) {}

QCoro::Task<> ReportViewModelBase::LoadAsync() {
  // If load 2 starts while load 1 waits, the counter is 2, so load 1 drops both its swap and its
  // error.
  const int generation = ++load_generation_;
  ++running_loads_;
  try {
    SetIsLoading(true);
    SetErrorMessage(QString());
    OnLoadStarting();
    Result<ReportWork> prepared = co_await WhileAlive(PrepareLoadAsync(generation));
    if (!prepared.IsOk()) {
      if (IsNewestLoad(generation)) SetErrorMessage(prepared.Error().Message);
    } else {
      // Named apart from the wait: g++ 12 destroys a temporary inside co_await twice.
      QCoro::Task<ReportSwap> computing =
          ComputeOnPoolAsync(std::move(prepared).Value(), compute_observer_);
      const ReportSwap swap = co_await WhileAlive(std::move(computing));
      // An empty swap is skipped, because calling an empty std::function throws.
      if (IsNewestLoad(generation) && swap) swap();
    }
  } catch (const OperationCancelled&) {
    // The report is gone; nothing is left to show the outcome on.
    co_return;
  } catch (...) {
    if (IsNewestLoad(generation)) SetErrorMessage(ExceptionMessage(std::current_exception()));
  }
  // Reached after success, a failed read or a caught error, to balance the increment above.
  EndLoad(generation);
}

QCoro::Task<Result<ReportReading>> ReportViewModelBase::ReadThroughBarAsync(
    ReportFilterBarViewModel* bar, std::shared_ptr<IRecordRepo> records,
    std::shared_ptr<ReportCurrencyContext> currency) {
  co_await WhileAlive(bar->LoadFilterOptionsAsync());
  Result<IRecordRepo::SharedRecords> all =
      co_await WhileAlive(records->GetAllAsync(LifetimeToken()));
  if (!all.IsOk()) co_return Result<ReportReading>::Fail(std::move(all).Error());
  ReportReading reading;
  reading.Records = std::move(all).Value();
  // The bar's choices as they stand now; the user may change them while the work runs, which
  // starts a newer load.
  reading.Filter = bar->RecordFilter(true);
  // No wait separates these from the filter, so the dates and the filter's range describe the same
  // choice.
  reading.Start = bar->EffectiveStartDate();
  reading.End = bar->EffectiveEndDate();
  reading.Currency = co_await WhileAlive(currency->LoadAsync(LifetimeToken()));
  co_return Result<ReportReading>::Ok(std::move(reading));
}

void ReportViewModelBase::EndLoad(int generation) {
  --running_loads_;
  // With loads 1 and 2 running and 2 ending first, UntilTheNewestEnds clears the flag at once,
  // while UntilTheLastEnds sees the count go from 2 to 1 and waits for load 1.
  const bool ends = loading_lasts_ == LoadingLasts::UntilTheLastEnds ? running_loads_ == 0
                                                                     : IsNewestLoad(generation);
  if (ends) SetIsLoading(false);
}

void ReportViewModelBase::SetIsLoading(bool loading) {
  SetProperty(is_loading_, loading, QStringLiteral("IsLoading"));
}

void ReportViewModelBase::SetErrorMessage(const QString& message) {
  SetProperty(error_message_, message, QStringLiteral("ErrorMessage"));
}

}  // namespace quintavel
