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
#include "Ui/ViewModels/Reports/FlowReportViewModelBase.h"
#include "Ui/ViewModels/Reports/ReportAmountText.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"
#include "Ui/ViewModels/Reports/SpendingChartSeries.h"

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
class SpendingBreakdownViewModel : public quintavel::FlowReportViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(quintavel::ReportFilterBarViewModel* filterBar READ FilterBar CONSTANT FINAL)
  // Roles categoryName, amount (a Decimal) and percentage (a number).
  Q_PROPERTY(QAbstractItemModel* categories READ CategoriesModel CONSTANT FINAL)
  Q_PROPERTY(QVariant totalSpending READ TotalSpendingValue NOTIFY totalSpendingChanged FINAL)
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
  bool IsEmpty() const { return is_empty_; }
  const std::vector<SpendingChartSeries>& ChartSeries() const { return chart_series_; }
  QVariantList ChartSeriesList() const { return ToVariantList(chart_series_); }

  // Opens the register on a pressed slice: its category, its group's categories or its payee.
  QCoro::Task<> NavigateToCategory(QString name);
  Command* NavigateToCategoryCommand();

  // Each group's categories (display names) in the order the records first name them.
  static QHash<QString, QStringList> BuildGroupToCategoryMap(const RecordList& records);

 signals:
  void totalSpendingChanged();
  void isEmptyChanged();
  void chartSeriesChanged();

 private:
  QCoro::Task<Result<ReportWork>> PrepareLoadAsync(int generation) override;
  struct Computed {
    std::vector<CategorySpending> Entries;
    QHash<QString, QStringList> GroupCategories;
    QStringList Unpriced;
  };

  void SetTotalSpending(Decimal total);
  void Apply(Computed computed);
  void BuildChart(const std::vector<CategorySpending>& positive);

  std::shared_ptr<IRecordRepo> records_;
  std::shared_ptr<IBus> bus_;
  std::shared_ptr<ReportCurrencyContext> currency_;
  QHash<QString, QStringList> group_categories_;
  ValueListModel<CategorySpendingViewModel>* categories_;
  ReportFilterBarViewModel* filter_bar_;

  Decimal total_spending_;
  bool is_empty_ = false;
  std::vector<SpendingChartSeries> chart_series_;
  AsyncCommand* navigate_to_category_command_ = nullptr;
};

}  // namespace quintavel
