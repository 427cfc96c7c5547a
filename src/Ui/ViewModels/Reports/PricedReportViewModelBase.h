#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <memory>

#include "Application/Contracts/IPriceFetchService.h"
#include "Common/Bus/IBus.h"
#include "Ui/ViewModels/Reports/ReportViewModelBase.h"

namespace quintavel {

class AsyncCommand;

// A report that values holdings at market prices (net worth, gains and losses): beside the shared
// load, the commodities left without a price, the line about them or about the last fetch, and
// the two ways to mend them: fetching the missing prices, or adding one by hand.
class PricedReportViewModelBase : public quintavel::ReportViewModelBase {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QString fetchStatus READ FetchStatus NOTIFY fetchStatusChanged FINAL)
  Q_PROPERTY(QStringList unpricedCommodities READ UnpricedCommodities NOTIFY
                 unpricedCommoditiesChanged FINAL)
  Q_PROPERTY(QString unpricedCommoditiesText READ UnpricedCommoditiesText NOTIFY
                 unpricedCommoditiesTextChanged FINAL)
  Q_PROPERTY(bool hasUnpricedCommodities READ HasUnpricedCommodities NOTIFY
                 hasUnpricedCommoditiesChanged FINAL)
  Q_PROPERTY(
      bool isPriceStatusWarning READ IsPriceStatusWarning NOTIFY isPriceStatusWarningChanged FINAL)
  Q_PROPERTY(QString priceStatus READ PriceStatus NOTIFY priceStatusChanged FINAL)
  Q_PROPERTY(bool hasPriceStatus READ HasPriceStatus NOTIFY hasPriceStatusChanged FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* fetchPricesCommand READ FetchPricesCommand CONSTANT FINAL)
  Q_PROPERTY(quintavel::AsyncCommand* addPriceCommand READ AddPriceCommand CONSTANT FINAL)

 public:
  // Fetches the missing prices (nothing without a fetch service), reloads and says the outcome.
  QCoro::Task<> FetchPrices();
  // Asks for a price of an unpriced commodity by hand, reloads and says how many were added.
  QCoro::Task<> AddPrice();

  const QString& FetchStatus() const { return fetch_status_; }
  const QStringList& UnpricedCommodities() const { return unpriced_commodities_; }
  QString UnpricedCommoditiesText() const;
  bool HasUnpricedCommodities() const { return !unpriced_commodities_.isEmpty(); }
  bool IsPriceStatusWarning() const { return HasUnpricedCommodities(); }
  // The last fetch's outcome, else the missing-price warning, else nothing.
  QString PriceStatus() const;
  bool HasPriceStatus() const { return !PriceStatus().isEmpty(); }
  // The currency of the last load ("USD" before the first).
  const QString& ReportingCurrency() const { return reporting_currency_; }

  AsyncCommand* FetchPricesCommand();
  AsyncCommand* AddPriceCommand();

 signals:
  void fetchStatusChanged();
  void unpricedCommoditiesChanged();
  void unpricedCommoditiesTextChanged();
  void hasUnpricedCommoditiesChanged();
  void isPriceStatusWarningChanged();
  void priceStatusChanged();
  void hasPriceStatusChanged();

 protected:
  // `prices` may be null (no fetching).
  PricedReportViewModelBase(std::shared_ptr<IPriceFetchService> prices, std::shared_ptr<IBus> bus,
                            QObject* parent);

  void OnLoadStarting() override;
  bool HasPriceFetching() const { return prices_ != nullptr; }
  void SetUnpricedCommodities(const QStringList& commodities);
  void SetReportingCurrency(QString currency) { reporting_currency_ = std::move(currency); }

 private:
  void SetFetchStatus(const QString& status);

  std::shared_ptr<IPriceFetchService> prices_;
  std::shared_ptr<IBus> bus_;
  QString reporting_currency_ = QStringLiteral("USD");
  QString fetch_status_;
  QStringList unpriced_commodities_;
  AsyncCommand* fetch_prices_command_ = nullptr;
  AsyncCommand* add_price_command_ = nullptr;
};

}  // namespace quintavel
