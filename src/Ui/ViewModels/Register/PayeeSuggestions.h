#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "Common/Decimal.h"
#include "Ui/ViewModels/AutoCompleteRow.h"
#include "Ui/ViewModels/Register/RecordContext.h"

namespace quintavel {

// The payee box's suggestions for a register row: the transfers and payments to the user's
// other accounts, then the known payees (the row account's most used first, or those matching
// what was typed).
class PayeeSuggestions final {
 public:
  PayeeSuggestions() = delete;

  // For a row in `account` with `amount` (none for 0) and `text` typed so far; safe on a worker
  // thread over a context snapshot.
  static std::vector<AutoCompleteRow> For(const RecordContext& context, const QString& account,
                                          const std::optional<Decimal>& amount, const QString& text,
                                          const QDate& today);
};

}  // namespace quintavel
