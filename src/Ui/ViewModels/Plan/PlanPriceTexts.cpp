/*
 * Turns a price fetch's result into the price bar's texts; the first status that fits wins.
 */
#include "Ui/ViewModels/Plan/PlanPriceTexts.h"

#include <QStringList>

#include "Application/Contracts/IPriceFetchService.h"

namespace quintavel {

QString PlanPriceTexts::FetchStatus(const PriceFetchResult& result) {
  // Tested first, so a gap is told even when Added is 0.
  if (!result.StillUnpriced.isEmpty()) {
    return QStringLiteral("Added ") + QString::number(result.Added) +
           QStringLiteral("; still missing a rate for ") +
           result.StillUnpriced.join(QStringLiteral(", ")) + u'.';
  }
  if (result.Added > 0) return Added(result.Added);
  if (result.Errors.empty()) return QStringLiteral("Prices are up to date.");
  // Nothing was added and there are errors: FetchErrors has the text for them, so the status stays
  // empty.
  return {};
}

QString PlanPriceTexts::FetchErrors(const PriceFetchResult& result) {
  QStringList messages;
  for (const Error& error : result.Errors) messages.append(error.Message);
  return messages.join(QStringLiteral("; "));
}

QString PlanPriceTexts::Added(int added) {
  if (added <= 0) return {};
  return QStringLiteral("Added ") + QString::number(added) + QStringLiteral(" price(s).");
}

}  // namespace quintavel
