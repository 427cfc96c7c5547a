#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace quintavel {

class RecordRowViewModel;

// The order of the register's rows by the column the user chose ("Date", "Amount", "Status",
// "Payee", "Memo", "Account", "Category"; empty for the register's own order, newest first),
// so that a saved row lands where a fresh sort would put it.
class RegisterRowOrder {
 public:
  RegisterRowOrder(QString column, bool ascending)
      : column_(std::move(column)), ascending_(ascending) {}

  // By the column's value; equal values keep the order the rows were made in.
  bool SortsBefore(const RecordRowViewModel& a, const RecordRowViewModel& b) const;
  // Where `row`, now at `current` in `rows`, belongs; a row whose sort value did not change
  // stays where it is.
  int SortedIndexOf(const std::vector<RecordRowViewModel*>& rows, const RecordRowViewModel& row,
                    int current) const;

 private:
  QString column_;
  bool ascending_;
};

}  // namespace quintavel
