#include "Domain/ImportReview/FilterWindow.h"

namespace quintavel {

bool FilterWindow::Contains(const QDate& date) const {
  if (Start && date < *Start) return false;
  return !End || date <= *End;
}

}  // namespace quintavel
