#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <vector>

#include "Application/Contracts/IAccountRepo.h"
#include "Common/Bus/IBus.h"
#include "Common/Clock.h"
#include "Common/Decimal.h"
#include "Domain/Entities/RecordFwd.h"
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

// One row of the breakdown table.
struct CategorySpendingViewModel {
  QString CategoryName;
  Decimal Amount;
  // Of TotalSpending, exact; 0 when TotalSpending is not above 0.
  Decimal Percentage;
};

// Where the money of a period went: the spending of the filter bar's range by category, group or
// payee, as a doughnut (the largest slices and "Everything Else") and a table with shares.
// Pressing a slice opens the register on what it stands for.
class SpendingBreakdownViewModel : public ViewModelBase, public IReportViewModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(quintavel::ReportFilterBarViewModel* filterBar READ FilterBar CONSTANT FINAL)
  // Roles categoryName, amount (a Decimal) and percentage (a number).
  Q_PROPERTY(QAbstractItemModel* categories READ CategoriesModel CONSTANT FINAL)
  Q_PROPERTY(QVariant totalSpending READ TotalSpendingValue NOTIFY totalSpendingChanged FINAL)
  Q_PROPERTY(bool isLoading READ IsLoading NOTIFY isLoadingChanged FINAL)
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
  Q_PROPERTY(
      quintavel::Command* navigateToCategoryCommand READ NavigateToCategoryCommand CONSTANT FINAL)

 public:
  static constexpr int kMinimumSlices = 7;

  // `clock` gives the filter bar its today (the system clock when absent).
  SpendingBreakdownViewModel(std::shared_ptr<IRecordRepo> records,
                             std::shared_ptr<IAccountRepo> accounts, std::shared_ptr<IBus> bus,
                             std::shared_ptr<ReportCurrencyContext> currency,
                             std::shared_ptr<IClock> clock = {}, QObject* parent = nullptr);

  ReportFilterBarViewModel* FilterBar() const { return filter_bar_; }
  const ValueListModel<CategorySpendingViewModel>& Categories() const { return *categories_; }
  QAbstractItemModel* CategoriesModel() const { return categories_; }
  const Decimal& TotalSpending() const { return total_spending_; }
  QVariant TotalSpendingValue() const { return QVariant::fromValue(total_spending_); }
  bool IsLoading() const { return is_loading_; }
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

  // Reads, filters and values the records and ranks them on the thread pool, then refills the
  // rows and the chart. A load that a later one overtook leaves the later one's results;
  // IsLoading stays set until the last load ends. A failure shows in ErrorMessage and keeps the
  // previous rows and chart.
  QCoro::Task<> LoadAsync() override;
  // Opens the register on a pressed slice: its category, its group's categories or its payee.
  QCoro::Task<> NavigateToCategory(QString name);
  Command* NavigateToCategoryCommand();

  void SetComputeObserver(ReportComputeObserver observer) {
    compute_observer_ = std::move(observer);
  }

  // Each group's categories (display names) in the order the records first name them.
  static QHash<QString, QStringList> BuildGroupToCategoryMap(const RecordList& records);

 signals:
  void totalSpendingChanged();
  void isLoadingChanged();
  void errorMessageChanged();
  void unpricedCommoditiesChanged();
  void unpricedCommoditiesTextChanged();
  void hasUnpricedCommoditiesChanged();
  void missingPricesTextChanged();
  void isEmptyChanged();
  void chartSeriesChanged();

 private:
  struct Computed {
    std::vector<CategorySpending> Entries;
    QHash<QString, QStringList> GroupCategories;
    QStringList Unpriced;
  };

  void SetIsLoading(bool loading);
  void SetErrorMessage(QString message);
  void SetUnpricedCommodities(QStringList commodities);
  void SetTotalSpending(Decimal total);
  void Apply(Computed computed);
  void BuildChart(const std::vector<CategorySpending>& positive);
  void EndLoad();

  std::shared_ptr<IRecordRepo> records_;
  std::shared_ptr<IBus> bus_;
  std::shared_ptr<ReportCurrencyContext> currency_;
  QHash<QString, QStringList> group_categories_;
  ValueListModel<CategorySpendingViewModel>* categories_;
  ReportFilterBarViewModel* filter_bar_;
  ReportComputeObserver compute_observer_;

  Decimal total_spending_;
  bool is_loading_ = false;
  QString error_message_;
  QStringList unpriced_commodities_;
  bool is_empty_ = false;
  std::vector<SpendingChartSeries> chart_series_;

  int load_generation_ = 0;
  int running_loads_ = 0;
  AsyncCommand* navigate_to_category_command_ = nullptr;
};

}  // namespace quintavel
