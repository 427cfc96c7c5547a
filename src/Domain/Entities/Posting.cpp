#include "Domain/Entities/Posting.h"

#include "Common/RecordText.h"

namespace quintavel {

bool Posting::IsHolding() const { return !IsVirtual() && Account.InferType().IsTransferable(); }

bool Posting::IsAssetOrLiability() const {
  if (IsVirtual()) return false;
  const AccountType type = Account.InferType();
  return type == AccountType::Asset() || type == AccountType::Liability();
}

bool Posting::KeepsWrittenAmount() const {
  if (!Written) return false;
  const std::optional<Money>& amount = IsInferred ? std::nullopt : Amount;
  return amount == Written->Amount && Price == Written->Price && Cost == Written->Cost &&
         BalanceAssertion == Written->BalanceAssertion;
}

bool Posting::operator==(const Posting& other) const {
  return Account == other.Account && Amount == other.Amount && IsInferred == other.IsInferred &&
         Comment == other.Comment && Price == other.Price && Cost == other.Cost &&
         ImportTag == other.ImportTag && BalanceAssertion == other.BalanceAssertion &&
         CommentLines == other.CommentLines;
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
