/*
 * Works out realized and unrealized gains per commodity and shows them as rows that open into lots
 * and sales. A load reads the records through the filter bar, then the stored cost basis method;
 * Compute does the sums in the work item, and Apply puts the result into the rows and totals in
 * the swap. Choosing another method saves it first and then loads again, so the stored method, not
 * the selector, decides what is calculated. The row objects are built anew for each result and
 * make their lot and sale lists only when asked.
 */
#include "Ui/ViewModels/Reports/GainLossReportViewModel.h"

#include <algorithm>
#include <utility>

#include "Application/Contracts/IRecordRepo.h"
#include "Common/Bus/Commands.h"
#include "Domain/Services/GainLossCalculator.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Ui/ViewModels/Reports/ReportAmountText.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

namespace quintavel {

namespace {

QString Quantity4(Decimal quantity) { return ReportAmountText::FormatNumber(quantity, 4); }

// An absent amount gets its own text, so that a value nobody could work out is not mistaken for 0.
QString MoneyOrMissing(const std::optional<Money>& money) {
  return money ? ReportAmountText::FormatMoney(money->Amount) : ReportAmountText::Missing();
}

QString DecimalOrMissing(const std::optional<Decimal>& amount) {
  return amount ? ReportAmountText::FormatMoney(*amount) : ReportAmountText::Missing();
}

// Handed to the calculator to tell it which accounts can hold a commodity; the type is inferred
// from the path.
bool IsHoldingAccount(const AccountPath& account) {
  const AccountType type = account.InferType();
  return type == AccountType::Asset() || type == AccountType::Tracking();
}

}  // namespace

// ---- rows ----

QString OpenLotRowViewModel::Acquired() const {
  return lot_.Acquired ? lot_.Acquired->toString(QStringLiteral("yyyy-MM-dd"))
                       : ReportAmountText::Missing();
}

QString OpenLotRowViewModel::Quantity() const { return Quantity4(lot_.Quantity); }

QString OpenLotRowViewModel::UnitCost() const {
  return ReportAmountText::FormatMoney(lot_.UnitCost.Amount);
}

QString OpenLotRowViewModel::MarketValue() const { return MoneyOrMissing(lot_.MarketValue); }

QString OpenLotRowViewModel::GainLoss() const { return MoneyOrMissing(lot_.GainLoss()); }

QString RealizedEventRowViewModel::Date() const {
  return sale_.Date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString RealizedEventRowViewModel::Quantity() const { return Quantity4(sale_.Quantity); }

QString RealizedEventRowViewModel::Cost() const {
  return ReportAmountText::FormatMoney(sale_.Cost.Amount);
}

QString RealizedEventRowViewModel::Proceeds() const {
  return ReportAmountText::FormatMoney(sale_.Proceeds.Amount);
}

QString RealizedEventRowViewModel::Gain() const {
  return ReportAmountText::FormatMoney(sale_.Gain().Amount);
}

// Lists each lot the sale drew on as quantity @ unit cost, in the order they are stored.
QString RealizedEventRowViewModel::ConsumedLots() const {
  QStringList lots;
  if (sale_.From) {
    for (const LotConsumption& lot : *sale_.From) {
      lots.append(Quantity4(lot.Quantity) + QStringLiteral(" @ ") +
                  ReportAmountText::FormatMoney(lot.UnitCost.Amount));
    }
  }
  return QStringLiteral("from ") + lots.join(QStringLiteral(", "));
}

CommodityGainLossRowViewModel::CommodityGainLossRowViewModel(const CommodityGainLoss& row,
                                                             QObject* parent)
    : QObject(parent),
      commodity_(row.Commodity),
      held_quantity_(row.HeldQuantity),
      realized_(row.Realized.Amount),
      lots_(row.OpenLots),
      sales_(row.RealizedEvents) {
  // Flatten brings the different kinds of valuation down to one shape. The basis is there in each
  // case; market value and gain may be absent, and are then left unset so that the display methods
  // show them as missing.
  const Valuation::Flat flat = Valuation::Flatten(row.Unrealized);
  basis_ = flat.Basis.Amount;
  if (flat.MarketValue) market_value_ = flat.MarketValue->Amount;
  if (flat.GainLoss) unrealized_ = flat.GainLoss->Amount;
}

// Builds the list on the first call and returns the same one afterwards, so rows that are never
// opened cost no lot objects. The const_cast is there because the list needs a non-const parent,
// and this row, as that parent, owns it.
ObjectListModel* CommodityGainLossRowViewModel::OpenLotsModel() const {
  if (!open_lots_) {
    auto* self = const_cast<CommodityGainLossRowViewModel*>(this);
    open_lots_ = new ObjectList<OpenLotRowViewModel>(ObjectListModel::Ownership::Owning, self);
    std::vector<OpenLotRowViewModel*> lots;
    // Without lots the list is still created and reset to empty, so callers get a model rather
    // than null.
    if (lots_) {
      lots.reserve(lots_->size());
      for (const OpenLot& lot : *lots_) lots.push_back(new OpenLotRowViewModel(lot));
    }
    open_lots_->Reset(std::move(lots));
  }
  return open_lots_;
}

// Built on first use in the same way as the open lots, from the sales.
ObjectListModel* CommodityGainLossRowViewModel::RealizedEventsModel() const {
  if (!realized_events_) {
    auto* self = const_cast<CommodityGainLossRowViewModel*>(this);
    realized_events_ =
        new ObjectList<RealizedEventRowViewModel>(ObjectListModel::Ownership::Owning, self);
    std::vector<RealizedEventRowViewModel*> sales;
    if (sales_) {
      sales.reserve(sales_->size());
      for (const RealizedEvent& sale : *sales_)
        sales.push_back(new RealizedEventRowViewModel(sale));
    }
    realized_events_->Reset(std::move(sales));
  }
  return realized_events_;
}

ObjectList<OpenLotRowViewModel>& CommodityGainLossRowViewModel::OpenLots() {
  // Called for its effect: the pointer below is null until the model has been built.
  OpenLotsModel();
  return *open_lots_;
}

ObjectList<RealizedEventRowViewModel>& CommodityGainLossRowViewModel::RealizedEvents() {
  RealizedEventsModel();
  return *realized_events_;
}

QString CommodityGainLossRowViewModel::HeldDisplay() const { return Quantity4(held_quantity_); }

QString CommodityGainLossRowViewModel::RealizedDisplay() const {
  return ReportAmountText::FormatMoney(realized_);
}

QString CommodityGainLossRowViewModel::BasisDisplay() const {
  return ReportAmountText::FormatMoney(basis_);
}

QString CommodityGainLossRowViewModel::MarketValueDisplay() const {
  return DecimalOrMissing(market_value_);
}

QString CommodityGainLossRowViewModel::UnrealizedDisplay() const {
  return DecimalOrMissing(unrealized_);
}

// ---- the computation ----

GainLossReportResult GainLossReportResult::Compute(std::shared_ptr<const RecordList> records,
                                                   const ReportAccountSelection& accounts,
                                                   QDate start, QDate end,
                                                   const ReportCurrency& currency,
                                                   const CostBasisMethod& method) {
  // Shares moved to an unticked account leave the ticked one; cash a sale pays into an unticked
  // account still makes it a sale.
  const std::shared_ptr<const RecordList> counted = ReportPostingFilter::Apply(
      std::move(records), accounts, ReportPostingFilter::UntickedLegs::DropSameCommodity);
  // The gains report values with the journal's rates whether or not there are any.
  const GainLossReport report =
      GainLossCalculator::Calculate(*counted, currency.ReportingCurrency.Symbol, *currency.Rates,
                                    method, start, end, &IsHoldingAccount);
  GainLossReportResult result;
  // The totals are taken over before the early return, so a report without rows still carries
  // them.
  result.TotalRealized = report.TotalRealized.Amount;
  result.TotalUnrealized = report.TotalUnrealized.Amount;
  if (!report.Rows) return result;
  result.Rows = *report.Rows;
  // Collected before the sort, so the unpriced names keep the calculator's order, not that of the
  // rows on screen.
  for (const CommodityGainLoss& row : result.Rows) {
    if (row.Unrealized.Is<UnpricedValuation>()) result.Unpriced.append(row.Commodity);
  }
  // Cost-based rows come first, within them the priced before the unpriced, then by symbol. A
  // cost-based unpriced AAA, a cost-based priced ZZZ and a BBB that is not cost-based end up as
  // ZZZ, AAA, BBB.
  std::stable_sort(result.Rows.begin(), result.Rows.end(),
                   [](const CommodityGainLoss& a, const CommodityGainLoss& b) {
                     if (a.IsCostBased != b.IsCostBased) return a.IsCostBased;
                     const bool a_unpriced = a.Unrealized.Is<UnpricedValuation>();
                     const bool b_unpriced = b.Unrealized.Is<UnpricedValuation>();
                     // Here exactly one of the two is unpriced, so b being unpriced means a is
                     // priced and goes first.
                     if (a_unpriced != b_unpriced) return b_unpriced;
                     return a.Commodity.compare(b.Commodity, Qt::CaseSensitive) < 0;
                   });
  return result;
}

// ---- GainLossReportViewModel ----

GainLossReportViewModel::GainLossReportViewModel(
    std::shared_ptr<IRecordRepo> records, std::shared_ptr<IJournalConfigService> config,
    std::shared_ptr<ReportCurrencyContext> currency, std::shared_ptr<IPriceFetchService> prices,
    std::unique_ptr<ReportFilterBarViewModel> filter_bar, std::shared_ptr<IBus> bus,
    QObject* parent)
    : PricedReportViewModelBase(std::move(prices), std::move(bus), parent),
      records_(std::move(records)),
      config_(std::move(config)),
      currency_(std::move(currency)),
      filter_bar_(filter_bar.release()),
      rows_(
          new ObjectList<CommodityGainLossRowViewModel>(ObjectListModel::Ownership::Owning, this)) {
  // The bar was released from its unique_ptr in the initializer list, so nothing owns it until
  // this line. The callback is set last, after the two display choices.
  filter_bar_->setParent(this);
  filter_bar_->SetShowCategoryFilter(false);
  filter_bar_->SetShowTableViewToggle(false);
  filter_bar_->SetOnFilterChanged([this]() { return LoadAsync(); });
}

GainLossReportViewModel::~GainLossReportViewModel() = default;

// The names follow the order of CostBasisMethod::All(), because the selected index is used to look
// up the method in that same list.
QStringList GainLossReportViewModel::CostBasisMethods() const {
  QStringList names;
  for (const CostBasisMethod& method : CostBasisMethod::All()) names.append(method.Name());
  return names;
}

void GainLossReportViewModel::SetSelectedCostBasisMethodIndex(int index) {
  if (index < 0 || index >= CostBasisMethod::All().size()) {
    // The index stays as it was, but is announced again so that a view showing the rejected one
    // reads the valid one back.
    OnPropertyChanged(QStringLiteral("SelectedCostBasisMethodIndex"));
    return;
  }
  // An unchanged index neither saves nor reloads. This also stops a view that writes back the
  // index ShowStoredMethod has just announced.
  if (!SetProperty(selected_cost_basis_method_index_, index,
                   QStringLiteral("SelectedCostBasisMethodIndex"))) {
    return;
  }
  StartAsync(ChangeCostBasisMethodAsync());
}

// Sets the property directly and not through the public setter, which would save the method and
// start another load. A method that is not in the list shows as the first one.
void GainLossReportViewModel::ShowStoredMethod(const CostBasisMethod& method) {
  const qsizetype found = CostBasisMethod::All().indexOf(method);
  SetProperty(selected_cost_basis_method_index_, found < 0 ? 0 : static_cast<int>(found),
              QStringLiteral("SelectedCostBasisMethodIndex"));
}

QCoro::Task<Result<ReportWork>> GainLossReportViewModel::PrepareLoadAsync(int generation) {
  Result<ReportReading> read = co_await ReadThroughBarAsync(filter_bar_, records_, currency_);
  if (!read.IsOk()) co_return Result<ReportWork>::Fail(std::move(read).Error());
  // The ticked accounts are copied out of the bar here, so the work item does not have to read a
  // UI object.
  ReportAccountSelection accounts = ReportAccountSelection::From(*filter_bar_);
  const CostBasisMethod method =
      co_await WhileAlive(config_->LoadCostBasisMethodAsync(LifetimeToken()));
  // An older load must not move the selector after a newer one has started; it still calculates
  // with the method it read.
  if (IsNewestLoad(generation)) ShowStoredMethod(method);
  ReportWork work = [this, reading = std::move(read).Value(), accounts = std::move(accounts),
                     method]() -> ReportSwap {
    GainLossReportResult result = GainLossReportResult::Compute(
        reading.Records, accounts, reading.Start, reading.End, reading.Currency, method);
    return [this, reporting = reading.Currency.ReportingCurrency.Symbol,
            result = std::move(result)]() mutable {
      SetReportingCurrency(reporting);
      Apply(std::move(result));
    };
  };
  co_return Result<ReportWork>::Ok(std::move(work));
}

// Makes every row before the single Reset, so the list changes once. The rows are created without
// a parent because rows_ takes them over.
void GainLossReportViewModel::Apply(GainLossReportResult result) {
  std::vector<CommodityGainLossRowViewModel*> rows;
  rows.reserve(result.Rows.size());
  for (const CommodityGainLoss& row : result.Rows) {
    rows.push_back(new CommodityGainLossRowViewModel(row));
  }
  rows_->Reset(std::move(rows));
  SetProperty(total_realized_, result.TotalRealized, QStringLiteral("TotalRealized"));
  SetProperty(total_unrealized_, result.TotalUnrealized, QStringLiteral("TotalUnrealized"));
  SetUnpricedCommodities(result.Unpriced);
}

QCoro::Task<> GainLossReportViewModel::ChangeCostBasisMethodAsync() {
  const QList<CostBasisMethod>& methods = CostBasisMethod::All();
  // Copied before the first wait, since the selected index can change while the save is running.
  const CostBasisMethod method = methods.at(selected_cost_basis_method_index_);
  Result<Unit> saved =
      co_await WhileAlive(config_->SaveCostBasisMethodAsync(method, LifetimeToken()));
  // The reload reads the stored method back, so a save that failed puts the selector back.
  co_await WhileAlive(LoadAsync());
  // Set after the reload, so that whatever the load does to the message comes first and the failed
  // save is what stays reported.
  if (!saved.IsOk()) SetErrorMessage(saved.Error().Message);
}

}  // namespace quintavel
