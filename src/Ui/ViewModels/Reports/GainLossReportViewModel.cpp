#include "Ui/ViewModels/Reports/GainLossReportViewModel.h"

#include <algorithm>
#include <utility>

#include "Application/Contracts/IRecordRepo.h"
#include "Common/Bus/Commands.h"
#include "Common/Exceptions.h"
#include "Common/OffThread.h"
#include "Domain/Services/GainLossCalculator.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Ui/ViewModels/Modals/ShowAddPriceCommand.h"
#include "Ui/ViewModels/Reports/ReportAmountText.h"
#include "Ui/ViewModels/Reports/ReportFilterBarViewModel.h"

namespace quintavel {

namespace {

QString Quantity4(Decimal quantity) { return ReportAmountText::FormatNumber(quantity, 4); }

QString MoneyOrMissing(const std::optional<Money>& money) {
  return money ? ReportAmountText::FormatMoney(money->Amount) : ReportAmountText::Missing();
}

QString DecimalOrMissing(const std::optional<Decimal>& amount) {
  return amount ? ReportAmountText::FormatMoney(*amount) : ReportAmountText::Missing();
}

bool IsHoldingAccount(const AccountPath& account) {
  const AccountType type = account.InferType();
  return type == AccountType::Asset() || type == AccountType::Tracking();
}

QCoro::Task<GainLossReportResult> ComputeAsync(std::shared_ptr<const RecordList> records,
                                               ReportAccountSelection accounts, QDate start,
                                               QDate end, ReportCurrency currency,
                                               CostBasisMethod method) {
  auto work = [records = std::move(records), accounts = std::move(accounts), start, end,
               currency = std::move(currency), method = std::move(method)]() mutable {
    return GainLossReportResult::Compute(std::move(records), accounts, start, end, currency,
                                         method);
  };
  return RunOnPoolAsync(std::move(work));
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
      open_lots_(new ObjectList<OpenLotRowViewModel>(ObjectListModel::Ownership::Owning, this)),
      realized_events_(
          new ObjectList<RealizedEventRowViewModel>(ObjectListModel::Ownership::Owning, this)) {
  const Valuation::Flat flat = Valuation::Flatten(row.Unrealized);
  basis_ = flat.Basis.Amount;
  if (flat.MarketValue) market_value_ = flat.MarketValue->Amount;
  if (flat.GainLoss) unrealized_ = flat.GainLoss->Amount;
  std::vector<OpenLotRowViewModel*> lots;
  if (row.OpenLots) {
    lots.reserve(row.OpenLots->size());
    for (const OpenLot& lot : *row.OpenLots) lots.push_back(new OpenLotRowViewModel(lot));
  }
  open_lots_->Reset(std::move(lots));
  std::vector<RealizedEventRowViewModel*> sales;
  if (row.RealizedEvents) {
    sales.reserve(row.RealizedEvents->size());
    for (const RealizedEvent& sale : *row.RealizedEvents) {
      sales.push_back(new RealizedEventRowViewModel(sale));
    }
  }
  realized_events_->Reset(std::move(sales));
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
  result.TotalRealized = report.TotalRealized.Amount;
  result.TotalUnrealized = report.TotalUnrealized.Amount;
  if (!report.Rows) return result;
  result.Rows = *report.Rows;
  for (const CommodityGainLoss& row : result.Rows) {
    if (row.Unrealized.Is<UnpricedValuation>()) result.Unpriced.append(row.Commodity);
  }
  std::stable_sort(result.Rows.begin(), result.Rows.end(),
                   [](const CommodityGainLoss& a, const CommodityGainLoss& b) {
                     if (a.IsCostBased != b.IsCostBased) return a.IsCostBased;
                     const bool a_unpriced = a.Unrealized.Is<UnpricedValuation>();
                     const bool b_unpriced = b.Unrealized.Is<UnpricedValuation>();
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
    : ViewModelBase(parent),
      records_(std::move(records)),
      config_(std::move(config)),
      currency_(std::move(currency)),
      prices_(std::move(prices)),
      bus_(std::move(bus)),
      filter_bar_(filter_bar.release()),
      rows_(
          new ObjectList<CommodityGainLossRowViewModel>(ObjectListModel::Ownership::Owning, this)) {
  filter_bar_->setParent(this);
  filter_bar_->SetShowCategoryFilter(false);
  filter_bar_->SetShowTableViewToggle(false);
  filter_bar_->SetOnFilterChanged([this]() { return LoadAsync(); });
}

GainLossReportViewModel::~GainLossReportViewModel() = default;

QStringList GainLossReportViewModel::CostBasisMethods() const {
  QStringList names;
  for (const CostBasisMethod& method : CostBasisMethod::All()) names.append(method.Name());
  return names;
}

void GainLossReportViewModel::SetSelectedCostBasisMethodIndex(int index) {
  if (index < 0 || index >= CostBasisMethod::All().size()) {
    OnPropertyChanged(QStringLiteral("SelectedCostBasisMethodIndex"));
    return;
  }
  if (!SetProperty(selected_cost_basis_method_index_, index,
                   QStringLiteral("SelectedCostBasisMethodIndex"))) {
    return;
  }
  StartAsync(ChangeCostBasisMethodAsync());
}

void GainLossReportViewModel::ShowStoredMethod(const CostBasisMethod& method) {
  const qsizetype found = CostBasisMethod::All().indexOf(method);
  SetProperty(selected_cost_basis_method_index_, found < 0 ? 0 : static_cast<int>(found),
              QStringLiteral("SelectedCostBasisMethodIndex"));
}

QString GainLossReportViewModel::UnpricedCommoditiesText() const {
  return unpriced_commodities_.join(QStringLiteral(", "));
}

QString GainLossReportViewModel::PriceStatus() const {
  if (!fetch_status_.isEmpty()) return fetch_status_;
  return HasUnpricedCommodities() ? ReportAmountText::MissingPrices(UnpricedCommoditiesText())
                                  : QString();
}

void GainLossReportViewModel::SetIsLoading(bool loading) {
  SetProperty(is_loading_, loading, QStringLiteral("IsLoading"));
}

void GainLossReportViewModel::SetErrorMessage(const QString& message) {
  SetProperty(error_message_, message, QStringLiteral("ErrorMessage"));
}

void GainLossReportViewModel::SetFetchStatus(const QString& status) {
  SetProperty(fetch_status_, status, QStringLiteral("FetchStatus"),
              {QStringLiteral("PriceStatus"), QStringLiteral("HasPriceStatus")});
}

void GainLossReportViewModel::SetUnpricedCommodities(const QStringList& commodities) {
  SetProperty(unpriced_commodities_, commodities, QStringLiteral("UnpricedCommodities"),
              {QStringLiteral("UnpricedCommoditiesText"), QStringLiteral("HasUnpricedCommodities"),
               QStringLiteral("PriceStatus"), QStringLiteral("HasPriceStatus"),
               QStringLiteral("IsPriceStatusWarning")});
}

QCoro::Task<> GainLossReportViewModel::LoadAsync() {
  const int generation = ++load_generation_;
  try {
    SetIsLoading(true);
    SetErrorMessage(QString());
    SetFetchStatus(QString());
    co_await WhileAlive(filter_bar_->LoadFilterOptionsAsync());
    Result<IRecordRepo::SharedRecords> records =
        co_await WhileAlive(records_->GetAllAsync(LifetimeToken()));
    if (!records.IsOk()) {
      if (generation == load_generation_) SetErrorMessage(records.Error().Message);
    } else {
      const ReportAccountSelection accounts = ReportAccountSelection::From(*filter_bar_);
      const QDate start = filter_bar_->EffectiveStartDate();
      const QDate end = filter_bar_->EffectiveEndDate();
      ReportCurrency currency = co_await WhileAlive(currency_->LoadAsync(LifetimeToken()));
      const QString reporting = currency.ReportingCurrency.Symbol;
      const CostBasisMethod method =
          co_await WhileAlive(config_->LoadCostBasisMethodAsync(LifetimeToken()));
      if (generation == load_generation_) ShowStoredMethod(method);
      GainLossReportResult result = co_await WhileAlive(
          ComputeAsync(records.Value(), accounts, start, end, std::move(currency), method));
      if (generation == load_generation_) {
        reporting_currency_ = reporting;
        Apply(std::move(result));
      }
    }
  } catch (const OperationCancelledException&) {
    // The report is gone; nothing is left to show the outcome on.
    co_return;
  } catch (...) {
    if (generation == load_generation_) SetErrorMessage(ExceptionMessage(std::current_exception()));
  }
  if (generation == load_generation_) SetIsLoading(false);
}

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
  const CostBasisMethod method = methods.at(selected_cost_basis_method_index_);
  Result<Unit> saved =
      co_await WhileAlive(config_->SaveCostBasisMethodAsync(method, LifetimeToken()));
  // The reload reads the stored method back, so a save that failed puts the selector back.
  co_await LoadAsync();
  if (!saved.IsOk()) SetErrorMessage(saved.Error().Message);
}

QCoro::Task<> GainLossReportViewModel::FetchPrices() {
  if (!prices_) co_return;
  SetIsLoading(true);
  std::shared_ptr<IPriceFetchService> prices = prices_;
  PriceFetchResult fetched;
  try {
    fetched = co_await WhileAlive(prices->FetchMissingAsync(LifetimeToken()));
    co_await LoadAsync();
  } catch (const OperationCancelledException&) {
    throw;
  } catch (...) {
    SetIsLoading(false);
    throw;
  }
  SetFetchStatus(ReportAmountText::FetchOutcome(fetched));
  // Prices that could not be stored, or a service that could not be asked, are said plainly.
  if (!fetched.Errors.empty()) SetErrorMessage(ReportAmountText::FetchErrors(fetched));
  SetIsLoading(false);
}

QCoro::Task<> GainLossReportViewModel::AddPrice() {
  ShowAddPriceCommand command(MakeTextList(unpriced_commodities_), reporting_currency_);
  co_await WhileAlive(bus_->SendAsync(command));
  const int added = co_await WhileAlive(command.Result());
  co_await LoadAsync();
  if (added > 0) {
    SetFetchStatus(QStringLiteral("Added ") + QString::number(added) +
                   QStringLiteral(" price(s)."));
  }
}

AsyncCommand* GainLossReportViewModel::FetchPricesCommand() {
  return EnsureAsyncCommand(fetch_prices_command_, [this] { return FetchPrices(); });
}

AsyncCommand* GainLossReportViewModel::AddPriceCommand() {
  return EnsureAsyncCommand(add_price_command_, [this] { return AddPrice(); });
}

}  // namespace quintavel
