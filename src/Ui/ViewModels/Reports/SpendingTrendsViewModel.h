#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <vector>

#include "Application/Contracts/IAccountRepo.h"
#include "Common/Clock.h"
#include "Common/Decimal.h"
#include "Domain/Services/SpendingCalculator.h"
#include "Ui/Models/ValueListModel.h"
#include "Ui/ViewModels/Reports/IReportViewModel.h"
#include "Ui/ViewModels/Reports/ReportAmountText.h"
#include "Ui/ViewModels/Reports/ReportComputation.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"
#include "Ui/ViewModels/Reports/SpendingChartSeries.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

class IRecordRepo;
class ReportCurrencyContext;

// One month of the trends table.
struct SpendingTrendRowViewModel {
  QString Month;
  Decimal TotalSpending;
  // TotalSpending minus the average month; positive above it.
  Decimal ComparedToAverage;
};

// How spending moves from month to month over the filter bar's range: a stacked column per month
// split into the categories (or groups) with the most spending and "Other", a line through the
// monthly totals, the range's total and average, and a table of the months.
class SpendingTrendsViewModel : public ViewModelBase, public IReportViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(quintavel::ReportFilterBarViewModel* filterBar READ FilterBar CONSTANT FINAL)
  Q_PROPERTY(QString errorMessage READ ErrorMessage NOTIFY errorMessageChanged FINAL)
  // The commodities the figures leave out for want of a price, and the line that says so.
  Q_PROPERTY(QStringList unpricedCommodities READ UnpricedCommodities NOTIFY
                 unpricedCommoditiesChanged FINAL)
  Q_PROPERTY(QString unpricedCommoditiesText READ UnpricedCommoditiesText NOTIFY
                 unpricedCommoditiesTextChanged FINAL)
  Q_PROPERTY(bool hasUnpricedCommodities READ HasUnpricedCommodities NOTIFY
                 hasUnpricedCommoditiesChanged FINAL)
  Q_PROPERTY(QString missingPricesText READ MissingPricesText NOTIFY missingPricesTextChanged FINAL)
  // Whether the last load found nothing to show in its range.
  Q_PROPERTY(bool isEmpty READ IsEmpty NOTIFY isEmptyChanged FINAL)
  // SpendingChartSeries values.
  Q_PROPERTY(QVariantList chartSeries READ ChartSeriesList NOTIFY chartSeriesChanged FINAL)
  // SpendingChartAxis values.
  Q_PROPERTY(QVariantList xAxes READ XAxesList NOTIFY xAxesChanged FINAL)
  Q_PROPERTY(QVariantList yAxes READ YAxesList NOTIFY yAxesChanged FINAL)
  // Roles month, totalSpending and comparedToAverage (Decimals).
  Q_PROPERTY(QAbstractItemModel* trendRows READ TrendRowsModel CONSTANT FINAL)
  Q_PROPERTY(bool isLoading READ IsLoading NOTIFY isLoadingChanged FINAL)
  Q_PROPERTY(QVariant averageMonthlySpending READ AverageMonthlySpendingValue NOTIFY
                 averageMonthlySpendingChanged FINAL)
  Q_PROPERTY(QVariant totalSpending READ TotalSpendingValue NOTIFY totalSpendingChanged FINAL)

 public:
  // `clock` gives the filter bar its today (the system clock when absent).
  SpendingTrendsViewModel(std::shared_ptr<IRecordRepo> records,
                          std::shared_ptr<IAccountRepo> accounts,
                          std::shared_ptr<ReportCurrencyContext> currency,
                          std::shared_ptr<IClock> clock = {}, QObject* parent = nullptr);

  ReportFilterBarViewModel* FilterBar() const { return filter_bar_; }
  const QString& ErrorMessage() const { return error_message_; }
  const QStringList& UnpricedCommodities() const { return unpriced_commodities_; }
  QString UnpricedCommoditiesText() const {
    return unpriced_commodities_.join(QStringLiteral(", "));
  }
  bool HasUnpricedCommodities() const { return !unpriced_commodities_.isEmpty(); }
  bool IsEmpty() const { return is_empty_; }
  QString MissingPricesText() const {
    return ReportAmountText::MissingPrices(UnpricedCommoditiesText());
  }
  const std::vector<SpendingChartSeries>& ChartSeries() const { return chart_series_; }
  QVariantList ChartSeriesList() const { return ToVariantList(chart_series_); }
  const std::vector<SpendingChartAxis>& XAxes() const { return x_axes_; }
  const std::vector<SpendingChartAxis>& YAxes() const { return y_axes_; }
  QVariantList XAxesList() const { return ToVariantList(x_axes_); }
  QVariantList YAxesList() const { return ToVariantList(y_axes_); }
  const ValueListModel<SpendingTrendRowViewModel>& TrendRows() const { return *trend_rows_; }
  QAbstractItemModel* TrendRowsModel() const { return trend_rows_; }
  bool IsLoading() const { return is_loading_; }
  const Decimal& AverageMonthlySpending() const { return average_monthly_spending_; }
  const Decimal& TotalSpending() const { return total_spending_; }
  QVariant AverageMonthlySpendingValue() const {
    return QVariant::fromValue(average_monthly_spending_);
  }
  QVariant TotalSpendingValue() const { return QVariant::fromValue(total_spending_); }

  // Reads, filters and values the records and works out the months on the thread pool, then
  // refills the table and the chart. A load that a later one overtook leaves the later one's
  // results; IsLoading stays set until the last load ends. A failure shows in ErrorMessage and
  // keeps the previous chart and rows.
  QCoro::Task<> LoadAsync() override;

  void SetComputeObserver(ReportComputeObserver observer) {
    compute_observer_ = std::move(observer);
  }

 signals:
  void errorMessageChanged();
  void unpricedCommoditiesChanged();
  void unpricedCommoditiesTextChanged();
  void hasUnpricedCommoditiesChanged();
  void missingPricesTextChanged();
  void isEmptyChanged();
  void chartSeriesChanged();
  void xAxesChanged();
  void yAxesChanged();
  void isLoadingChanged();
  void averageMonthlySpendingChanged();
  void totalSpendingChanged();

 private:
  void SetIsLoading(bool loading);
  void SetErrorMessage(QString message);
  void SetUnpricedCommodities(QStringList commodities);
  struct Computed {
    std::vector<MonthlySpendingSnapshot> Snapshots;
    QStringList Unpriced;
  };

  void Apply(const std::vector<MonthlySpendingSnapshot>& snapshots);
  void BuildChart(const std::vector<MonthlySpendingSnapshot>& snapshots);
  void EndLoad();

  std::shared_ptr<IRecordRepo> records_;
  std::shared_ptr<ReportCurrencyContext> currency_;
  std::vector<SpendingChartSeries> chart_series_;
  std::vector<SpendingChartAxis> x_axes_;
  std::vector<SpendingChartAxis> y_axes_;
  ValueListModel<SpendingTrendRowViewModel>* trend_rows_;
  ReportFilterBarViewModel* filter_bar_;
  ReportComputeObserver compute_observer_;

  QString error_message_;
  QStringList unpriced_commodities_;
  bool is_empty_ = false;
  bool is_loading_ = false;
  Decimal average_monthly_spending_;
  Decimal total_spending_;

  int load_generation_ = 0;
  int running_loads_ = 0;
};

}  // namespace quintavel
