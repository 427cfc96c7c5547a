#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

#include "Application/Contracts/IJournalConfigService.h"
#include "Application/Contracts/IPriceFetchService.h"
#include "Application/Services/ReportCurrencyContext.h"
#include "Common/Bus/IBus.h"
#include "Common/Decimal.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/Services/CostBasisMethod.h"
#include "Domain/Services/GainLossReport.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/Reports/PricedReportViewModelBase.h"
#include "Ui/ViewModels/Reports/ReportPostingFilter.h"

namespace quintavel {

class IRecordRepo;
class ReportFilterBarViewModel;

// A lot still held; its texts are made when read.
class OpenLotRowViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the gain and loss report")
  Q_PROPERTY(QString acquired READ Acquired CONSTANT FINAL)
  Q_PROPERTY(QString quantity READ Quantity CONSTANT FINAL)
  Q_PROPERTY(QString unitCost READ UnitCost CONSTANT FINAL)
  Q_PROPERTY(QString marketValue READ MarketValue CONSTANT FINAL)
  Q_PROPERTY(QString gainLoss READ GainLoss CONSTANT FINAL)

 public:
  explicit OpenLotRowViewModel(OpenLot lot, QObject* parent = nullptr)
      : QObject(parent), lot_(std::move(lot)) {}

  const OpenLot& Lot() const { return lot_; }
  QString Acquired() const;
  QString Quantity() const;
  QString UnitCost() const;
  QString MarketValue() const;
  QString GainLoss() const;

 private:
  OpenLot lot_;
};

// One sale; its texts are made when read.
class RealizedEventRowViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the gain and loss report")
  Q_PROPERTY(QString date READ Date CONSTANT FINAL)
  Q_PROPERTY(QString quantity READ Quantity CONSTANT FINAL)
  Q_PROPERTY(QString cost READ Cost CONSTANT FINAL)
  Q_PROPERTY(QString proceeds READ Proceeds CONSTANT FINAL)
  Q_PROPERTY(QString gain READ Gain CONSTANT FINAL)
  Q_PROPERTY(QString consumedLots READ ConsumedLots CONSTANT FINAL)

 public:
  explicit RealizedEventRowViewModel(RealizedEvent sale, QObject* parent = nullptr)
      : QObject(parent), sale_(std::move(sale)) {}

  const RealizedEvent& Sale() const { return sale_; }
  QString Date() const;
  QString Quantity() const;
  QString Cost() const;
  QString Proceeds() const;
  QString Gain() const;
  // "from 1.0000 @ $10.00, 2.0000 @ $12.00".
  QString ConsumedLots() const;

 private:
  RealizedEvent sale_;
};

// One commodity of the report, fixed once built. Its lots and sales become rows when first read
// (only the selected commodity shows them), so a report of many lots swaps in one row per
// commodity.
class CommodityGainLossRowViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the gain and loss report")
  Q_PROPERTY(QString commodity READ Commodity CONSTANT FINAL)
  Q_PROPERTY(QString heldDisplay READ HeldDisplay CONSTANT FINAL)
  Q_PROPERTY(QString realizedDisplay READ RealizedDisplay CONSTANT FINAL)
  Q_PROPERTY(QString basisDisplay READ BasisDisplay CONSTANT FINAL)
  Q_PROPERTY(QString marketValueDisplay READ MarketValueDisplay CONSTANT FINAL)
  Q_PROPERTY(QString unrealizedDisplay READ UnrealizedDisplay CONSTANT FINAL)
  Q_PROPERTY(bool hasOpenLots READ HasOpenLots CONSTANT FINAL)
  Q_PROPERTY(bool hasRealizedEvents READ HasRealizedEvents CONSTANT FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* openLots READ OpenLotsModel CONSTANT FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* realizedEvents READ RealizedEventsModel CONSTANT FINAL)

 public:
  explicit CommodityGainLossRowViewModel(const CommodityGainLoss& row, QObject* parent = nullptr);

  QString Commodity() const { return commodity_; }
  Decimal HeldQuantity() const { return held_quantity_; }
  Decimal Realized() const { return realized_; }
  Decimal Basis() const { return basis_; }
  std::optional<Decimal> MarketValue() const { return market_value_; }
  std::optional<Decimal> Unrealized() const { return unrealized_; }
  QString HeldDisplay() const;
  QString RealizedDisplay() const;
  QString BasisDisplay() const;
  QString MarketValueDisplay() const;
  QString UnrealizedDisplay() const;
  bool HasOpenLots() const { return lots_ && !lots_->empty(); }
  bool HasRealizedEvents() const { return sales_ && !sales_->empty(); }
  ObjectList<OpenLotRowViewModel>& OpenLots();
  ObjectList<RealizedEventRowViewModel>& RealizedEvents();
  ObjectListModel* OpenLotsModel() const;
  ObjectListModel* RealizedEventsModel() const;

 private:
  QString commodity_;
  Decimal held_quantity_;
  Decimal realized_;
  Decimal basis_;
  std::optional<Decimal> market_value_;
  std::optional<Decimal> unrealized_;
  GainLossList<OpenLot> lots_;
  GainLossList<RealizedEvent> sales_;
  // Made on first read; the row owns them.
  mutable ObjectList<OpenLotRowViewModel>* open_lots_ = nullptr;
  mutable ObjectList<RealizedEventRowViewModel>* realized_events_ = nullptr;
};

// What one load of the gain and loss report works out, on a worker thread.
struct GainLossReportResult {
  // In display order: cost-based commodities first, then priced before unpriced, then by name
  // (ordinal).
  std::vector<CommodityGainLoss> Rows;
  Decimal TotalRealized;
  Decimal TotalUnrealized;
  // The unpriced commodities in the calculator's order.
  QStringList Unpriced;

  // Narrows `records` to the ticked accounts' postings and matches lots in asset and tracking
  // accounts. Any thread.
  static GainLossReportResult Compute(std::shared_ptr<const RecordList> records,
                                      const ReportAccountSelection& accounts, QDate start,
                                      QDate end, const ReportCurrency& currency,
                                      const CostBasisMethod& method);
};

// The gain and loss report: per commodity held, the quantity, realised gains of the sales in the
// range, and the unrealised gain at its end, with lots matched by the method stored in the
// journal folder's configuration.
//
// Loads compute on a worker thread; a newer load supersedes an older one, and a load never
// throws: what goes wrong is shown in ErrorMessage.
class GainLossReportViewModel : public quintavel::PricedReportViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(quintavel::ReportFilterBarViewModel* filterBar READ FilterBar CONSTANT FINAL)
  Q_PROPERTY(QStringList costBasisMethods READ CostBasisMethods CONSTANT FINAL)
  Q_PROPERTY(int selectedCostBasisMethodIndex READ SelectedCostBasisMethodIndex WRITE
                 SetSelectedCostBasisMethodIndex NOTIFY selectedCostBasisMethodIndexChanged FINAL)
  Q_PROPERTY(QVariant totalRealized READ TotalRealizedValue NOTIFY totalRealizedChanged FINAL)
  Q_PROPERTY(QVariant totalUnrealized READ TotalUnrealizedValue NOTIFY totalUnrealizedChanged FINAL)
  // CommodityGainLossRowViewModel items.
  Q_PROPERTY(quintavel::ObjectListModel* rows READ RowsModel CONSTANT FINAL)

 public:
  // Takes the filter bar over: hides its category filter and table switch and makes this report
  // its listener. `prices` may be null (no fetching).
  GainLossReportViewModel(std::shared_ptr<IRecordRepo> records,
                          std::shared_ptr<IJournalConfigService> config,
                          std::shared_ptr<ReportCurrencyContext> currency,
                          std::shared_ptr<IPriceFetchService> prices,
                          std::unique_ptr<ReportFilterBarViewModel> filter_bar,
                          std::shared_ptr<IBus> bus, QObject* parent = nullptr);
  ~GainLossReportViewModel() override;

  // Stores the selected method and reloads.
  QCoro::Task<> ChangeCostBasisMethodAsync();

  ReportFilterBarViewModel* FilterBar() const { return filter_bar_; }
  // "FIFO", "LIFO", "HIFO", "Average cost".
  QStringList CostBasisMethods() const;
  int SelectedCostBasisMethodIndex() const { return selected_cost_basis_method_index_; }
  // 0 to 3: a different method is stored and the report reloads. Anything else (a selector that
  // lost its selection) changes nothing but is announced, so the selector shows the method again.
  void SetSelectedCostBasisMethodIndex(int index);
  Decimal TotalRealized() const { return total_realized_; }
  Decimal TotalUnrealized() const { return total_unrealized_; }
  QVariant TotalRealizedValue() const { return QVariant::fromValue(total_realized_); }
  QVariant TotalUnrealizedValue() const { return QVariant::fromValue(total_unrealized_); }
  ObjectList<CommodityGainLossRowViewModel>& Rows() { return *rows_; }
  ObjectListModel* RowsModel() const { return rows_; }

 signals:
  void selectedCostBasisMethodIndexChanged();
  void totalRealizedChanged();
  void totalUnrealizedChanged();

 private:
  QCoro::Task<Result<ReportWork>> PrepareLoadAsync(int generation) override;
  // Shows the stored method without saving it again.
  void ShowStoredMethod(const CostBasisMethod& method);
  void Apply(GainLossReportResult result);

  std::shared_ptr<IRecordRepo> records_;
  std::shared_ptr<IJournalConfigService> config_;
  std::shared_ptr<ReportCurrencyContext> currency_;
  ReportFilterBarViewModel* filter_bar_;
  ObjectList<CommodityGainLossRowViewModel>* rows_;

  int selected_cost_basis_method_index_ = 0;
  Decimal total_realized_;
  Decimal total_unrealized_;
};

}  // namespace quintavel
