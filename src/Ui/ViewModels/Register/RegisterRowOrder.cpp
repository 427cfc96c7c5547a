/*
 * Compares two register rows by the chosen column and works out where one changed row belongs
 * among the others. SortedIndexOf counts the rows that SortsBefore puts ahead, so one row can be
 * placed without sorting the whole list again.
 */
#include "Ui/ViewModels/Register/RegisterRowOrder.h"

#include "Ui/ViewModels/Register/RecordRowViewModel.h"

namespace quintavel {

bool RegisterRowOrder::SortsBefore(const RecordRowViewModel& a, const RecordRowViewModel& b) const {
  int order = 0;
  const auto compare = [](const auto& left, const auto& right) {
    return left < right ? -1 : (right < left ? 1 : 0);
  };
  const auto text = [](const QString& left, const QString& right) {
    return QString::compare(left, right, Qt::CaseInsensitive);
  };
  if (column_.isEmpty()) {
    // Negated so that the later date comes first: 5 March against 3 March compares as 1, becomes
    // -1 and sorts before.
    order = -compare(a.Date(), b.Date());
  } else if (column_ == QStringLiteral("Date")) {
    order = compare(a.Date(), b.Date());
  } else if (column_ == QStringLiteral("Amount")) {
    order = compare(a.Amount(), b.Amount());
  } else if (column_ == QStringLiteral("Status")) {
    order = compare(a.StatusValue(), b.StatusValue());
  } else if (column_ == QStringLiteral("Payee")) {
    order = text(a.Payee(), b.Payee());
  } else if (column_ == QStringLiteral("Memo")) {
    order = text(a.Memo(), b.Memo());
  } else if (column_ == QStringLiteral("Account")) {
    order = text(a.AccountName(), b.AccountName());
  } else if (column_ == QStringLiteral("Category")) {
    order = text(a.CategoryName(), b.CategoryName());
  }
  // Only the column's order is turned round. Ties still go by ascending OriginalOrder, and a
  // column name not listed above leaves it all to that order.
  if (!column_.isEmpty() && !ascending_) order = -order;
  if (order != 0) return order < 0;
  return a.OriginalOrder() < b.OriginalOrder();
}

int RegisterRowOrder::SortedIndexOf(const std::vector<RecordRowViewModel*>& rows,
                                    const RecordRowViewModel& row, int current) const {
  // The count is the row's index once it has been taken out of the list: with ascending amounts
  // 50, 10, 20 and the 50 at index 0, two rows go before it and the result is 2.
  int before = 0;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    if (i == current) continue;
    const RecordRowViewModel& other = *rows[static_cast<std::size_t>(i)];
    // Exact ties (the two rows of one transfer) keep their places.
    if (SortsBefore(other, row) || (i < current && !SortsBefore(row, other))) ++before;
  }
  return before;
}

}  // namespace quintavel
