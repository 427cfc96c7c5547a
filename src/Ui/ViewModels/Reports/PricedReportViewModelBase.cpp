/*
 * Keeps the price side of a report: which commodities lack a price, and one status line that shows
 * either the last outcome or a warning about them. Fetching and adding by hand both end in a
 * reload, and write their outcome only after it, because a starting load clears that text.
 */
#include "Ui/ViewModels/Reports/PricedReportViewModelBase.h"

#include <utility>

#include "Common/Bus/Commands.h"
#include "Common/Exceptions.h"
#include "Ui/ViewModels/Modals/ShowAddPriceCommand.h"
#include "Ui/ViewModels/Reports/ReportAmountText.h"

namespace quintavel {

PricedReportViewModelBase::PricedReportViewModelBase(std::shared_ptr<IPriceFetchService> prices,
                                                     std::shared_ptr<IBus> bus, QObject* parent)
    : ReportViewModelBase(LoadingLasts::UntilTheNewestEnds, parent),
      prices_(std::move(prices)),
      bus_(std::move(bus)) {}

QString PricedReportViewModelBase::UnpricedCommoditiesText() const {
  return unpriced_commodities_.join(QStringLiteral(", "));
}

QString PricedReportViewModelBase::PriceStatus() const {
  // An outcome hides the missing-price warning until the next load clears it.
  if (!fetch_status_.isEmpty()) return fetch_status_;
  return HasUnpricedCommodities() ? ReportAmountText::MissingPrices(UnpricedCommoditiesText())
                                  : QString();
}

void PricedReportViewModelBase::OnLoadStarting() { SetFetchStatus(QString()); }

void PricedReportViewModelBase::SetFetchStatus(const QString& status) {
  SetProperty(fetch_status_, status, QStringLiteral("FetchStatus"),
              {QStringLiteral("PriceStatus"), QStringLiteral("HasPriceStatus")});
}

void PricedReportViewModelBase::SetUnpricedCommodities(const QStringList& commodities) {
  // The status line and its warning flag are computed from this list, so their names are announced
  // along with it.
  SetProperty(unpriced_commodities_, commodities, QStringLiteral("UnpricedCommodities"),
              {QStringLiteral("UnpricedCommoditiesText"), QStringLiteral("HasUnpricedCommodities"),
               QStringLiteral("PriceStatus"), QStringLiteral("HasPriceStatus"),
               QStringLiteral("IsPriceStatusWarning")});
}

QCoro::Task<> PricedReportViewModelBase::FetchPrices() {
  // Leaves before the loading flag is raised, so nothing has to be undone.
  if (!prices_) co_return;
  SetIsLoading(true);
  // The local pointer keeps the service alive while the coroutine is suspended, even if this
  // object and its member go.
  std::shared_ptr<IPriceFetchService> prices = prices_;
  PriceFetchResult fetched;
  try {
    fetched = co_await WhileAlive(prices->FetchMissingAsync(LifetimeToken()));
    // A load ends quietly when the report goes; the wait says so before anything is touched.
    co_await WhileAlive(LoadAsync());
  } catch (const OperationCancelled&) {
    // Passed on without touching a member, since the cancellation may mean that this object is
    // gone.
    throw;
  } catch (...) {
    // Without this the report would look busy forever after a failed fetch or reload.
    SetIsLoading(false);
    throw;
  }
  SetFetchStatus(ReportAmountText::FetchOutcome(fetched));
  // Prices that could not be stored, or a service that could not be asked, are said plainly.
  if (!fetched.Errors.empty()) SetErrorMessage(ReportAmountText::FetchErrors(fetched));
  SetIsLoading(false);
}

QCoro::Task<> PricedReportViewModelBase::AddPrice() {
  // Lives in the coroutine's frame across both waits: the first sends it, the second reads the
  // count from it.
  ShowAddPriceCommand command(MakeTextList(unpriced_commodities_), reporting_currency_);
  co_await WhileAlive(bus_->SendAsync(command));
  const int added = co_await WhileAlive(command.Result());
  co_await WhileAlive(LoadAsync());
  // The reload above runs even for 0 added; then no outcome is set and a missing-price warning can
  // still show. With 2 added the line reads "Added 2 price(s)."
  if (added > 0) {
    SetFetchStatus(QStringLiteral("Added ") + QString::number(added) +
                   QStringLiteral(" price(s)."));
  }
}

AsyncCommand* PricedReportViewModelBase::FetchPricesCommand() {
  return EnsureAsyncCommand(fetch_prices_command_, [this] { return FetchPrices(); });
}

AsyncCommand* PricedReportViewModelBase::AddPriceCommand() {
  return EnsureAsyncCommand(add_price_command_, [this] { return AddPrice(); });
}

}  // namespace quintavel
