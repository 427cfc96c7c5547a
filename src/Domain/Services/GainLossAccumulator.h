#pragma once

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <deque>
#include <utility>
#include <vector>

#include "Domain/Entities/RecordFwd.h"
#include "Domain/Services/CostBasisMethod.h"
#include "Domain/Services/GainLossCalculator.h"
#include "Domain/Services/GainLossReport.h"
#include "Domain/Services/LotInventory.h"
#include "Domain/Services/Pricing/IRateSource.h"

namespace quintavel {

// The lots and sales of the commodities held in the chosen accounts, built record after record
// in date order. A plain value: a caller that asks for many periods of one journal keeps copies at
// chosen points and goes on from there instead of starting over.
class GainLossAccumulator {
 public:
  struct Options {
    // Keeps every sale for Report's realized figures; without it Report shows none, and copies
    // stay small.
    bool RecordSales = true;
    // Keeps Holdings() up to date record by record.
    bool TrackHoldings = false;
  };

  // What is held of one commodity and its cost, as Report's row would show them.
  struct Holding {
    QString Commodity;
    Decimal Held{};
    Decimal Basis{};
    // A lot came in without a cost: the holding gets no market value.
    bool CostMissing = false;
  };

  // `cost_based`: the commodities whose lots are matched by `method`; the others are averaged.
  GainLossAccumulator(QString reporting_currency, CostBasisMethod method, QSet<QString> cost_based,
                      Options options);
  GainLossAccumulator(QString reporting_currency, CostBasisMethod method, QSet<QString> cost_based)
      : GainLossAccumulator(std::move(reporting_currency), std::move(method), std::move(cost_based),
                            Options{}) {}

  // Takes in one record, dated on or after every record taken before. The record's own prices
  // answer before `rates`.
  void Add(const Record& record, const IRateSource& rates,
           const GainLossCalculator::AccountFilter& account_filter);

  // The sales dated from `from` to `to` and the open lots valued at `to` through `rates`, one row
  // per commodity in the order first met; the reporting currency has no row.
  GainLossReport Report(const IRateSource& rates, const QDate& from, const QDate& to) const;

  // With TrackHoldings: one entry per commodity in the order of Report's rows (the reporting
  // currency included), and the positions of those the last Add changed.
  const std::vector<Holding>& Holdings() const { return holdings_; }
  const std::vector<std::size_t>& Changed() const { return changed_; }

 private:
  std::size_t InventoryIndex(const QString& commodity);
  LotInventory& InventoryOf(const QString& commodity) {
    return inventories_[InventoryIndex(commodity)].second;
  }
  void NoteChanged(std::size_t index);
  // The reporting currency has no row, so without holdings to keep its cash needs no lots (a
  // journal's every payment in or out would be one).
  bool IsUnreported(const QString& commodity);

  QString reporting_currency_;
  CostBasisMethod method_;
  QSet<QString> cost_based_;
  // In the order first needed, which is the order of the report's rows. A deque, so an inventory
  // handed out stays put when later ones are added.
  std::deque<std::pair<QString, LotInventory>> inventories_;
  QHash<QString, std::size_t> index_;
  QHash<QString, std::vector<RealizedEvent>> events_;
  QSet<QString> missing_cost_;
  Options options_;
  std::vector<Holding> holdings_;
  std::vector<std::size_t> changed_;
  // Reused from record to record.
  std::vector<const Posting*> counted_;
  std::vector<std::pair<QString, Decimal>> net_;
  // Each commodity met, and whether it is the reporting currency.
  std::vector<std::pair<QString, bool>> reporting_currency_likes_;
};

}  // namespace quintavel
