#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "Domain/Entities/Account.h"
#include "Domain/Entities/RecordFwd.h"
#include "Domain/ValueObjects/RecordId.h"

namespace quintavel {

class RecordRowViewModel;

// Which categories a register edit uses, and whether a category is still used by the journal
// (so that a save or a delete may remove it).
class RegisterCategoryUse final {
 public:
  RegisterCategoryUse() = delete;

  // The categories a row's edit posts to: its category, or the lines of an allocation split.
  static QStringList EditCategoryNames(const RecordRowViewModel& row);
  // A category of the plan (a budget declaration), or one that a record other than `excluded`
  // posts to or allocates to, is in use.
  static bool IsInUse(const QString& name, const std::vector<Account>& accounts,
                      const RecordList& records, std::optional<RecordId> excluded);
};

}  // namespace quintavel
