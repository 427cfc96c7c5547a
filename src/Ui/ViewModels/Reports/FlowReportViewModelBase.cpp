/*
 * Stores the commodities that lack a price and names the texts and the flag derived from them in
 * the same announcement.
 */
#include "Ui/ViewModels/Reports/FlowReportViewModelBase.h"

#include <utility>

namespace quintavel {

void FlowReportViewModelBase::SetUnpricedCommodities(QStringList commodities) {
  SetProperty(unpriced_commodities_, std::move(commodities), QStringLiteral("UnpricedCommodities"),
              {QStringLiteral("UnpricedCommoditiesText"), QStringLiteral("HasUnpricedCommodities"),
               QStringLiteral("MissingPricesText")});
}

}  // namespace quintavel
