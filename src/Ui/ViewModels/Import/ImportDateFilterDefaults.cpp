#include "Ui/ViewModels/Import/ImportDateFilterDefaults.h"

namespace quintavel {

QDate ImportDateFilterDefaults::ComputeIgnoreBeforeDate(std::optional<QDate> earliest_record,
                                                        QDate today) {
  const QDate candidate = today.addDays(-kDaysBack);
  if (earliest_record && earliest_record->isValid() && candidate < *earliest_record) {
    return *earliest_record;
  }
  return candidate;
}

}  // namespace quintavel
