#include "Domain/Entities/Posting.h"

#include "Common/RecordText.h"

namespace quintavel {

bool Posting::IsHolding() const { return !IsVirtual() && Account.InferType().IsTransferable(); }

bool Posting::IsAssetOrLiability() const {
  if (IsVirtual()) return false;
  const AccountType type = Account.InferType();
  return type == AccountType::Asset() || type == AccountType::Liability();
}

QString Posting::ToString() const {
  return RecordText(u"Posting", {{u"Account", ToText(Account)},
                                 {u"Amount", ToText(Amount)},
                                 {u"IsInferred", ToText(IsInferred)},
                                 {u"Comment", ToText(Comment)},
                                 {u"Price", ToText(Price)},
                                 {u"Cost", ToText(Cost)},
                                 {u"ImportTag", ToText(ImportTag)},
                                 {u"IsVirtual", ToText(IsVirtual())},
                                 {u"IsHolding", ToText(IsHolding())},
                                 {u"IsAssetOrLiability", ToText(IsAssetOrLiability())}});
}

}  // namespace quintavel
