#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

#include "Application/Services/ReportCurrencyContext.h"
#include "Common/Result.h"
#include "Ui/ViewModels/Reports/IReportViewModel.h"
#include "Ui/ViewModels/Reports/ReportComputation.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class RecordList;
class IRecordRepo;

// What a load computes on the thread pool: it returns how its figures go onto the screen, which
// runs on the UI thread, and only when no newer load has started meanwhile.
using ReportSwap = std::function<void()>;
using ReportWork = std::function<ReportSwap()>;

// What a report reads through its filter bar before it computes: the journal's records, the bar's
// record filter (with its date range) and dates as they stood once the records were in, and the
// report currency.
struct ReportReading {
  std::shared_ptr<const RecordList> Records;
  ReportRecordFilter Filter;
  QDate Start;
  QDate End;
  ReportCurrency Currency;
};

// The load every report shares: the journal and the screen's choices are read on the UI thread
// into a work item, the work item runs on the thread pool, and its figures are swapped in unless
// a newer load has started. A failure is shown in ErrorMessage with the previous figures kept;
// a report destroyed meanwhile ends its load quietly. A load never throws.
class ReportViewModelBase : public quintavel::ViewModelBase, public IReportViewModel {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(bool isLoading READ IsLoading NOTIFY isLoadingChanged FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY errorMessageChanged FINAL)

 public:
  // Whether IsLoading clears when the newest load ends, or only once every load started has.
  enum class LoadingLasts { UntilTheNewestEnds, UntilTheLastEnds };

  QCoro::Task<> LoadAsync() final;

  bool IsLoading() const { return is_loading_; }
  const QString& ErrorMessage() const { return error_message_; }

  // Called on the pool thread just before a load's work item runs.
  void SetComputeObserver(ReportComputeObserver observer) {
    compute_observer_ = std::move(observer);
  }

 signals:
  void isLoadingChanged();
  void errorMessageChanged();

 protected:
  explicit ReportViewModelBase(LoadingLasts loading, QObject* parent = nullptr);

  // The load's part on the UI thread: reads what the work item needs (the records, the filter's
  // choices, the currency) into a work item that owns it. A failed read is the error shown.
  virtual QCoro::Task<Result<ReportWork>> PrepareLoadAsync(int generation) = 0;
  // Called as each load starts, after the error message is cleared.
  virtual void OnLoadStarting() {}

  // Refreshes the bar's choices, then reads the records and the currency. A failed record read
  // is the error.
  QCoro::Task<Result<ReportReading>> ReadThroughBarAsync(
      ReportFilterBarViewModel* bar, std::shared_ptr<IRecordRepo> records,
      std::shared_ptr<ReportCurrencyContext> currency);

  bool IsNewestLoad(int generation) const { return generation == load_generation_; }
  void SetIsLoading(bool loading);
  void SetErrorMessage(const QString& message);

 private:
  void EndLoad(int generation);

  LoadingLasts loading_lasts_;
  ReportComputeObserver compute_observer_;
  bool is_loading_ = false;
  QString error_message_;
  // Counts loads started, so an overtaken load leaves the later one's results.
  int load_generation_ = 0;
  int running_loads_ = 0;
};

}  // namespace quintavel
