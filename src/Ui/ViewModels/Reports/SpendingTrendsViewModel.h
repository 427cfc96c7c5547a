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
#include "Ui/ViewModels/Reports/FlowReportViewModelBase.h"
#include "Ui/ViewModels/Reports/ReportAmountText.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"
#include "Ui/ViewModels/Reports/SpendingChartSeries.h"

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
class SpendingTrendsViewModel : public quintavel::FlowReportViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(quintavel::ReportFilterBarViewModel* filterBar READ FilterBar CONSTANT FINAL)
  // Whether the last load found nothing to show in its range.
  Q_PROPERTY(bool isEmpty READ IsEmpty NOTIFY isEmptyChanged FINAL)
  // SpendingChartSeries values.
  Q_PROPERTY(QVariantList chartSeries READ ChartSeriesList NOTIFY chartSeriesChanged FINAL)
  // SpendingChartAxis values.
  Q_PROPERTY(QVariantList xAxes READ XAxesList NOTIFY xAxesChanged FINAL)
  Q_PROPERTY(QVariantList yAxes READ YAxesList NOTIFY yAxesChanged FINAL)
  // Roles month, totalSpending and comparedToAverage (Decimals).
  Q_PROPERTY(QAbstractItemModel* trendRows READ TrendRowsModel CONSTANT FINAL)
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
  bool IsEmpty() const { return is_empty_; }
  const std::vector<SpendingChartSeries>& ChartSeries() const { return chart_series_; }
  QVariantList ChartSeriesList() const { return ToVariantList(chart_series_); }
  const std::vector<SpendingChartAxis>& XAxes() const { return x_axes_; }
  const std::vector<SpendingChartAxis>& YAxes() const { return y_axes_; }
  QVariantList XAxesList() const { return ToVariantList(x_axes_); }
  QVariantList YAxesList() const { return ToVariantList(y_axes_); }
  const ValueListModel<SpendingTrendRowViewModel>& TrendRows() const { return *trend_rows_; }
  QAbstractItemModel* TrendRowsModel() const { return trend_rows_; }
  const Decimal& AverageMonthlySpending() const { return average_monthly_spending_; }
  const Decimal& TotalSpending() const { return total_spending_; }
  QVariant AverageMonthlySpendingValue() const {
    return QVariant::fromValue(average_monthly_spending_);
  }
  QVariant TotalSpendingValue() const { return QVariant::fromValue(total_spending_); }

 signals:
  void isEmptyChanged();
  void chartSeriesChanged();
  void xAxesChanged();
  void yAxesChanged();
  void averageMonthlySpendingChanged();
  void totalSpendingChanged();

 private:
  QCoro::Task<Result<ReportWork>> PrepareLoadAsync(int generation) override;
  struct Computed {
    std::vector<MonthlySpendingSnapshot> Snapshots;
    QStringList Unpriced;
  };

  void Apply(const std::vector<MonthlySpendingSnapshot>& snapshots);
  void BuildChart(const std::vector<MonthlySpendingSnapshot>& snapshots);

  std::shared_ptr<IRecordRepo> records_;
  std::shared_ptr<ReportCurrencyContext> currency_;
  std::vector<SpendingChartSeries> chart_series_;
  std::vector<SpendingChartAxis> x_axes_;
  std::vector<SpendingChartAxis> y_axes_;
  ValueListModel<SpendingTrendRowViewModel>* trend_rows_;
  ReportFilterBarViewModel* filter_bar_;

  bool is_empty_ = false;
  Decimal average_monthly_spending_;
  Decimal total_spending_;
};

}  // namespace quintavel
