/*
 * Backs one row of the account mapping: it holds the user's target and works out from the shared
 * name set whether that account is new.
 */
#include "Ui/ViewModels/Import/AccountMappingRowViewModel.h"

#include <utility>

namespace quintavel {

AccountMappingRowViewModel::AccountMappingRowViewModel(QString source_account, QString source_key,
                                                       QString target_account, NameSet existing,
                                                       QObject* parent)
    : ViewModelBase(parent),
      source_account_(std::move(source_account)),
      source_key_(std::move(source_key)),
      target_account_(std::move(target_account)),
      existing_(existing ? std::move(existing) : std::make_shared<const QSet<QString>>()) {}

void AccountMappingRowViewModel::SetTargetAccount(const QString& target) {
  SetProperty(target_account_, target, QStringLiteral("TargetAccount"), {QStringLiteral("IsNew")});
}

bool AccountMappingRowViewModel::IsNew() const {
  if (target_account_.trimmed().isEmpty()) return false;
  // The set holds case-folded names, so the target is folded as well: "assets:Bank" matches an
  // existing "Assets:bank" and is not new.
  return !existing_->contains(target_account_.toCaseFolded());
}

}  // namespace quintavel
