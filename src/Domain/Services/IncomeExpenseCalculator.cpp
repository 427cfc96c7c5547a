#include "Domain/Services/IncomeExpenseCalculator.h"

#include <QHash>
#include <algorithm>
#include <utility>

#include "Domain/Entities/RecordList.h"

namespace quintavel {

namespace {

void SortByTotal(std::vector<PivotRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const PivotRow& a, const PivotRow& b) { return a.Total > b.Total; });
}

// Labels in first-met order, each with one slot per month.
class LabelTable {
 public:
  explicit LabelTable(std::size_t months) : months_(months) {}

  IncomeExpenseCalculator::LabelAmounts& At(const QString& label) {
    auto found = index_.constFind(label);
    if (found != index_.cend()) return labels_[*found];
    index_.insert(label, labels_.size());
    labels_.push_back({label, std::vector<Decimal>(months_), UnitTracker()});
    return labels_.back();
  }
  const std::vector<IncomeExpenseCalculator::LabelAmounts>& Labels() const { return labels_; }

 private:
  std::size_t months_;
  QHash<QString, std::size_t> index_;
  std::vector<IncomeExpenseCalculator::LabelAmounts> labels_;
};

}  // namespace

bool IncomeExpenseCalculator::IsRealValued(const Posting& posting) {
  return !posting.IsVirtual() && posting.Amount.has_value();
}

bool IncomeExpenseCalculator::IsReadyToAssign(const Posting& posting) {
  return posting.Account.DisplayName().compare(QStringLiteral("Ready to Assign"),
                                               Qt::CaseInsensitive) == 0;
}

bool IncomeExpenseCalculator::IsIncome(const Posting& posting) {
  return IsReadyToAssign(posting) || posting.Account.InferType() == AccountType::Income();
}

bool IncomeExpenseCalculator::IsExpense(const Posting& posting) {
  return posting.Account.InferType() == AccountType::Expense() && !IsReadyToAssign(posting);
}

std::vector<QDate> IncomeExpenseCalculator::GenerateMonthSequence(const QDate& from,
                                                                  const QDate& to) {
  std::vector<QDate> months;
  const QDate last(to.year(), to.month(), 1);
  for (QDate month(from.year(), from.month(), 1); month.isValid() && month <= last;
       month = month.addMonths(1)) {
    months.push_back(month);
  }
  return months;
}

int IncomeExpenseCalculator::GetMonthIndex(const std::vector<QDate>& months, const QDate& day) {
  if (months.empty()) return -1;
  const QDate& first = months.front();
  const int index = (day.year() - first.year()) * 12 + (day.month() - first.month());
  return index >= 0 && index < static_cast<int>(months.size()) ? index : -1;
}

std::vector<Decimal> IncomeExpenseCalculator::ColumnSums(const std::vector<PivotRow>& rows,
                                                         std::size_t count) {
  std::vector<Decimal> sums(count);
  for (const PivotRow& row : rows) {
    for (std::size_t i = 0; i < count && i < row.MonthlyAmounts.size(); ++i) {
      sums[i] += row.MonthlyAmounts[i];
    }
  }
  return sums;
}

std::vector<PivotRow> IncomeExpenseCalculator::LeafRows(const std::vector<LabelAmounts>& labels) {
  std::vector<PivotRow> rows;
  rows.reserve(labels.size());
  for (const LabelAmounts& label : labels) {
    Decimal total;
    for (const Decimal& amount : label.Amounts) total += amount;
    rows.push_back(
        PivotRow{label.Label, label.Amounts, total, std::nullopt, label.Units.IsMixed()});
  }
  SortByTotal(rows);
  return rows;
}

PivotRow IncomeExpenseCalculator::ParentRow(const QString& label, std::vector<PivotRow> children,
                                            std::size_t count, bool unconverted) {
  Decimal total;
  for (const PivotRow& child : children) total += child.Total;
  std::vector<Decimal> sums = ColumnSums(children, count);
  return PivotRow{label, std::move(sums), total, std::move(children), unconverted};
}

PivotTable IncomeExpenseCalculator::BuildTable(std::vector<QDate> months,
                                               std::vector<PivotRow> rows, bool unconverted) {
  std::vector<Decimal> sums = ColumnSums(rows, months.size());
  Decimal total;
  for (const PivotRow& row : rows) total += row.Total;
  return PivotTable{std::move(months), std::move(rows), std::move(sums), total, unconverted};
}

PivotTable IncomeExpenseCalculator::CalculateIncomeByPayee(const RecordList& records,
                                                           const QDate& from, const QDate& to,
                                                           const Currency& currency,
                                                           const IRateSource* rates) {
  std::vector<QDate> months = GenerateMonthSequence(from, to);
  LabelTable payees(months.size());
  UnitTracker all;
  for (const Record& record : records) {
    if (record.Date < from || record.Date > to) continue;
    const int index = GetMonthIndex(months, record.Date);
    if (index < 0) continue;
    Decimal amount;
    UnitTracker units;
    for (const Posting& posting : *record.Postings) {
      if (!IsRealValued(posting) || !IsIncome(posting)) continue;
      const ExpenseFlow flow = SpendingCalculator::FlowOf(record, posting, currency, rates);
      // Income postings are negative; a loss booked to income (positive) lowers it.
      amount -= flow.Value;
      units.Add(flow.Unit);
    }
    if (amount.IsZero()) continue;
    LabelAmounts& payee = payees.At(PayeeLabel(record.Payee));
    payee.Amounts[static_cast<std::size_t>(index)] += amount;
    payee.Units.Add(units);
    all.Add(units);
  }
  return BuildTable(std::move(months), LeafRows(payees.Labels()), all.IsMixed());
}

PivotTable IncomeExpenseCalculator::CalculateExpenseByGroup(const RecordList& records,
                                                            const QDate& from, const QDate& to,
                                                            const Currency& currency,
                                                            const IRateSource* rates) {
  std::vector<QDate> months = GenerateMonthSequence(from, to);
  struct Group {
    QString Name;
    LabelTable Categories;
    UnitTracker Units;
  };
  std::vector<Group> groups;
  QHash<QString, std::size_t> group_index;
  UnitTracker all;
  for (const Record& record : records) {
    if (record.Date < from || record.Date > to) continue;
    const int index = GetMonthIndex(months, record.Date);
    if (index < 0) continue;
    for (const Posting& posting : *record.Postings) {
      if (!IsRealValued(posting) || !IsExpense(posting)) continue;
      const ExpenseFlow flow = SpendingCalculator::FlowOf(record, posting, currency, rates);
      const QString name = SpendingCalculator::GetGroupName(posting.Account);
      auto found = group_index.constFind(name);
      if (found == group_index.cend()) {
        found = group_index.insert(name, groups.size());
        groups.push_back(Group{name, LabelTable(months.size()), UnitTracker()});
      }
      Group& group = groups[*found];
      LabelAmounts& category = group.Categories.At(posting.Account.DisplayName());
      category.Amounts[static_cast<std::size_t>(index)] += flow.Value;
      category.Units.Add(flow.Unit);
      group.Units.Add(flow.Unit);
      all.Add(flow.Unit);
    }
  }
  std::vector<PivotRow> rows;
  rows.reserve(groups.size());
  for (const Group& group : groups) {
    rows.push_back(ParentRow(group.Name, LeafRows(group.Categories.Labels()), months.size(),
                             group.Units.IsMixed()));
  }
  SortByTotal(rows);
  return BuildTable(std::move(months), std::move(rows), all.IsMixed());
}

}  // namespace quintavel
