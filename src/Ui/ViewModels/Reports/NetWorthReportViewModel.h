#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <vector>

#include "Application/Contracts/IAccountRepo.h"
#include "Application/Contracts/IPriceFetchService.h"
#include "Application/Services/ReportCurrencyContext.h"
#include "Common/Bus/IBus.h"
#include "Common/Clock.h"
#include "Common/Decimal.h"
#include "Domain/Entities/RecordFwd.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/Models/ValueListModel.h"
#include "Ui/ViewModels/Reports/PricedReportViewModelBase.h"
#include "Ui/ViewModels/Reports/ReportPostingFilter.h"

namespace quintavel {

class IRecordRepo;
class ReportFilterBarViewModel;

// One month of the net-worth history: the figures at the month's last day.
class NetWorthSnapshotViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the net-worth report")
  Q_PROPERTY(QDate month READ Month CONSTANT FINAL)
  Q_PROPERTY(QString monthDisplay READ MonthDisplay CONSTANT FINAL)
  Q_PROPERTY(QVariant assets READ AssetsValue NOTIFY assetsChanged FINAL)
  Q_PROPERTY(QVariant debts READ DebtsValue NOTIFY debtsChanged FINAL)
  Q_PROPERTY(QVariant netWorth READ NetWorthValue NOTIFY netWorthChanged FINAL)

 public:
  NetWorthSnapshotViewModel(QDate month, Decimal assets, Decimal debts, Decimal net_worth,
                            QObject* parent = nullptr);

  QDate Month() const { return month_; }
  // "MMM yyyy" in the current locale.
  QString MonthDisplay() const;
  Decimal Assets() const { return assets_; }
  Decimal Debts() const { return debts_; }
  Decimal NetWorth() const { return net_worth_; }
  void SetAssets(Decimal value);
  void SetDebts(Decimal value);
  void SetNetWorth(Decimal value);
  QVariant AssetsValue() const { return QVariant::fromValue(assets_); }
  QVariant DebtsValue() const { return QVariant::fromValue(debts_); }
  QVariant NetWorthValue() const { return QVariant::fromValue(net_worth_); }

 signals:
  void assetsChanged();
  void debtsChanged();
  void netWorthChanged();

 private:
  QDate month_;
  Decimal assets_;
  Decimal debts_;
  Decimal net_worth_;
};

// One commodity of the latest holdings: its own amount ("12.50 EUR") and its value in the
// reporting currency ("—" without a rate). Shown through the roles "native" and "converted".
struct CommodityBreakdownRow {
  QString Native;
  QString Converted;

  friend bool operator==(const CommodityBreakdownRow&, const CommodityBreakdownRow&) = default;
};

// Everything one load of the net-worth report works out, made on a worker thread.
struct NetWorthReportResult {
  struct Month {
    QDate Date;
    Decimal Assets;
    Decimal Debts;
    Decimal NetWorth;
  };
  // Oldest first.
  std::vector<Month> Months;
  // Converted through the journal's prices (else the plain figures of the reporting currency).
  bool Valued = false;
  QStringList Unpriced;
  // The part of the change over the range that comes from rates alone.
  Decimal CurrencyChange;
  std::vector<CommodityBreakdownRow> Breakdown;

  // Narrows `records` to the ticked accounts' postings and computes the months from `start`'s to
  // `end`'s. Without price directives only the reporting currency is added up (a journal held in
  // a single commodity is added up in that one); other commodities are named as unpriced, since
  // adding shares to dollars would mean nothing. Any thread.
  static NetWorthReportResult Compute(std::shared_ptr<const RecordList> records,
                                      const ReportAccountSelection& accounts, QDate start,
                                      QDate end, const ReportCurrency& currency);
};

// The net-worth report: assets, debts and net worth month by month over the filter bar's range,
// valued in the reporting currency when the journal has prices.
//
// Loads compute on a worker thread; a load started while another runs supersedes it: only the
// newest load's figures are shown and IsLoading stays set until it ends. A load never throws:
// what goes wrong is shown in ErrorMessage.
class NetWorthReportViewModel : public quintavel::PricedReportViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(quintavel::ReportFilterBarViewModel* filterBar READ FilterBar CONSTANT FINAL)
  Q_PROPERTY(bool canFetchPrices READ CanFetchPrices CONSTANT FINAL)
  Q_PROPERTY(QVariant totalAssets READ TotalAssetsValue NOTIFY totalAssetsChanged FINAL)
  Q_PROPERTY(QVariant totalDebts READ TotalDebtsValue NOTIFY totalDebtsChanged FINAL)
  Q_PROPERTY(QVariant currentNetWorth READ CurrentNetWorthValue NOTIFY currentNetWorthChanged FINAL)
  Q_PROPERTY(bool isNetWorthNegative READ IsNetWorthNegative NOTIFY isNetWorthNegativeChanged FINAL)
  Q_PROPERTY(QVariant netWorthChange READ NetWorthChangeValue NOTIFY netWorthChangeChanged FINAL)
  Q_PROPERTY(bool isNetWorthChangeNegative READ IsNetWorthChangeNegative NOTIFY
                 isNetWorthChangeNegativeChanged FINAL)
  Q_PROPERTY(bool hasCurrencyChange READ HasCurrencyChange NOTIFY hasCurrencyChangeChanged FINAL)
  Q_PROPERTY(QVariant currencyChangeAmount READ CurrencyChangeAmountValue NOTIFY
                 currencyChangeAmountChanged FINAL)
  Q_PROPERTY(bool isCurrencyChangeNegative READ IsCurrencyChangeNegative NOTIFY
                 isCurrencyChangeNegativeChanged FINAL)
  Q_PROPERTY(bool showBreakdown READ ShowBreakdown NOTIFY showBreakdownChanged FINAL)
  // CommodityBreakdownRow rows.
  Q_PROPERTY(quintavel::ListModelBase* breakdown READ BreakdownModel CONSTANT FINAL)
  // NetWorthSnapshotViewModel items, newest month first.
  Q_PROPERTY(quintavel::ObjectListModel* history READ HistoryModel CONSTANT FINAL)
  // ChartSeriesData and ChartAxisData values.
  Q_PROPERTY(QVariantList chartSeries READ ChartSeries NOTIFY chartSeriesChanged FINAL)
  Q_PROPERTY(QVariantList xAxes READ XAxes NOTIFY xAxesChanged FINAL)
  Q_PROPERTY(QVariantList yAxes READ YAxes NOTIFY yAxesChanged FINAL)

 public:
  // `prices` may be null (no fetching). `clock` gives the filter bar's today (the system clock
  // when absent).
  NetWorthReportViewModel(std::shared_ptr<IRecordRepo> records,
                          std::shared_ptr<IAccountRepo> accounts,
                          std::shared_ptr<ReportCurrencyContext> currency,
                          std::shared_ptr<IPriceFetchService> prices, std::shared_ptr<IBus> bus,
                          std::shared_ptr<IClock> clock = {}, QObject* parent = nullptr);
  ~NetWorthReportViewModel() override;

  ReportFilterBarViewModel* FilterBar() const { return filter_bar_; }
  bool CanFetchPrices() const { return HasPriceFetching(); }
  Decimal TotalAssets() const { return total_assets_; }
  Decimal TotalDebts() const { return total_debts_; }
  Decimal CurrentNetWorth() const { return current_net_worth_; }
  bool IsNetWorthNegative() const { return current_net_worth_ < Decimal(0); }
  Decimal NetWorthChange() const { return net_worth_change_; }
  bool IsNetWorthChangeNegative() const { return net_worth_change_ < Decimal(0); }
  bool HasCurrencyChange() const { return has_currency_change_; }
  Decimal CurrencyChangeAmount() const { return currency_change_amount_; }
  bool IsCurrencyChangeNegative() const { return currency_change_amount_ < Decimal(0); }
  bool ShowBreakdown() const { return show_breakdown_; }
  const std::vector<CommodityBreakdownRow>& Breakdown() const { return breakdown_->Rows(); }
  ObjectList<NetWorthSnapshotViewModel>& History() { return *history_; }
  QVariantList ChartSeries() const { return chart_series_; }
  QVariantList XAxes() const { return x_axes_; }
  QVariantList YAxes() const { return y_axes_; }

  QVariant TotalAssetsValue() const { return QVariant::fromValue(total_assets_); }
  QVariant TotalDebtsValue() const { return QVariant::fromValue(total_debts_); }
  QVariant CurrentNetWorthValue() const { return QVariant::fromValue(current_net_worth_); }
  QVariant NetWorthChangeValue() const { return QVariant::fromValue(net_worth_change_); }
  QVariant CurrencyChangeAmountValue() const {
    return QVariant::fromValue(currency_change_amount_);
  }
  ListModelBase* BreakdownModel() const { return breakdown_; }
  ObjectListModel* HistoryModel() const { return history_; }

 signals:
  void totalAssetsChanged();
  void totalDebtsChanged();
  void currentNetWorthChanged();
  void isNetWorthNegativeChanged();
  void netWorthChangeChanged();
  void isNetWorthChangeNegativeChanged();
  void hasCurrencyChangeChanged();
  void currencyChangeAmountChanged();
  void isCurrencyChangeNegativeChanged();
  void showBreakdownChanged();
  void chartSeriesChanged();
  void xAxesChanged();
  void yAxesChanged();

 private:
  QCoro::Task<Result<ReportWork>> PrepareLoadAsync(int generation) override;
  void Apply(NetWorthReportResult result);
  void BuildChart(const std::vector<NetWorthReportResult::Month>& months);

  std::shared_ptr<IRecordRepo> records_;
  std::shared_ptr<ReportCurrencyContext> currency_;
  ReportFilterBarViewModel* filter_bar_;
  ObjectList<NetWorthSnapshotViewModel>* history_;

  Decimal total_assets_;
  Decimal total_debts_;
  Decimal current_net_worth_;
  Decimal net_worth_change_;
  bool has_currency_change_ = false;
  Decimal currency_change_amount_;
  bool show_breakdown_ = false;
  ValueListModel<CommodityBreakdownRow>* breakdown_;
  QVariantList chart_series_;
  QVariantList x_axes_;
  QVariantList y_axes_;
};

}  // namespace quintavel
