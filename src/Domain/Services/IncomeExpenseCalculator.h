#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "Common/Decimal.h"
#include "Common/Option.h"
#include "Domain/Entities/Posting.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/Services/Pricing/IRateSource.h"
#include "Domain/Services/SpendingCalculator.h"

namespace quintavel {

// One row of a month-by-month table: a payee, a group or a category.
struct PivotRow {
  QString Label{};
  std::vector<Decimal> MonthlyAmounts{};
  // Of a leaf, the sum of its months; of a parent, the sum of its children's totals.
  Decimal Total{};
  // Absent for a leaf.
  std::optional<std::vector<PivotRow>> Children{};
  // Without a valuation currency, the row adds amounts of different commodities as plain
  // numbers: its figures are not money.
  bool Unconverted = false;

  bool IsExpandable() const { return Children.has_value() && !Children->empty(); }

  friend bool operator==(const PivotRow&, const PivotRow&) = default;
};

struct PivotTable {
  // The first day of each month, ascending.
  std::vector<QDate> Months{};
  // By total, largest first.
  std::vector<PivotRow> Rows{};
  std::vector<Decimal> MonthTotals{};
  Decimal GrandTotal{};
  // As PivotRow::Unconverted, for the column and grand totals.
  bool Unconverted = false;

  friend bool operator==(const PivotTable&, const PivotTable&) = default;
};

// Income by payee and expenses by group and category, month by month. Stateless; any thread.
class IncomeExpenseCalculator {
 public:
  IncomeExpenseCalculator() = delete;

  using Currency = Option<QString>;

  // Income is the negated sum of the income postings: a loss booked to income lowers it.
  static PivotTable CalculateIncomeByPayee(const RecordList& records, const QDate& from,
                                           const QDate& to, const Currency& currency,
                                           const IRateSource* rates);
  // One parent row per group with its categories as children; refunds lower their cell.
  static PivotTable CalculateExpenseByGroup(const RecordList& records, const QDate& from,
                                            const QDate& to, const Currency& currency,
                                            const IRateSource* rates);

  static bool IsRealValued(const Posting& posting);
  // The budget's inflow account, under any root and in any letter case.
  static bool IsReadyToAssign(const Posting& posting);
  static bool IsIncome(const Posting& posting);
  static bool IsExpense(const Posting& posting);

  // The first day of each month from `from`'s to `to`'s; empty when `from`'s month is later.
  static std::vector<QDate> GenerateMonthSequence(const QDate& from, const QDate& to);
  // The column of `day`'s month, or -1 outside the table.
  static int GetMonthIndex(const std::vector<QDate>& months, const QDate& day);
  static std::vector<Decimal> ColumnSums(const std::vector<PivotRow>& rows, std::size_t count);

  // The amounts of one label, with the units added into them.
  struct LabelAmounts {
    QString Label;
    std::vector<Decimal> Amounts;
    UnitTracker Units;
  };
  // One leaf per label, by total, largest first; equal totals keep first-met order.
  static std::vector<PivotRow> LeafRows(const std::vector<LabelAmounts>& labels);
  static PivotRow ParentRow(const QString& label, std::vector<PivotRow> children, std::size_t count,
                            bool unconverted = false);
  static PivotTable BuildTable(std::vector<QDate> months, std::vector<PivotRow> rows,
                               bool unconverted = false);
};

}  // namespace quintavel
