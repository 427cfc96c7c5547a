#include "Domain/Entities/Posting.h"

#include <algorithm>
#include <new>

#include "Common/RecordText.h"

namespace quintavel {

bool Posting::IsHolding() const { return !IsVirtual() && Account.InferType().IsTransferable(); }

bool Posting::IsAssetOrLiability() const {
  if (IsVirtual()) return false;
  const AccountType type = Account.InferType();
  return type == AccountType::Asset() || type == AccountType::Liability();
}

QExplicitlySharedDataPointer<WrittenAmount> WrittenAmount::Create(QStringView text) {
  static_assert(alignof(WrittenAmount) >= alignof(char16_t));
  void* block = ::operator new(sizeof(WrittenAmount) +
                               static_cast<std::size_t>(text.size()) * sizeof(char16_t));
  auto* written = new (block) WrittenAmount(text.size());
  std::copy(text.utf16(), text.utf16() + text.size(), reinterpret_cast<char16_t*>(written + 1));
  return QExplicitlySharedDataPointer<WrittenAmount>(written);
}

bool WrittenAmount::ReadAmountEquals(const std::optional<Money>& amount) const {
  if (!amount) return !HasAmount;
  return HasAmount && amount->Amount == Quantity && amount->Commodity.Symbol == Commodity;
}

std::uint64_t WrittenAmount::ReadKey(const OutOfLine<PostingPrice>& price,
                                     const OutOfLine<CostBasis>& cost,
                                     const OutOfLine<QString>& balance_assertion) {
  if (!price && !cost && !balance_assertion) return 0;
  // Each part in a fixed form with its numbers normalised, so numerically equal amounts give
  // the same text; the text is hashed with a fixed seed.
  QString key;
  const auto add_money = [&key](const Money& money) {
    key += QString::number(qHash(money.Amount, 0));
    key += u'\x1f';
    key += money.Commodity.Symbol;
    key += u'\x1e';
  };
  if (price) {
    key += price->IsTotal ? u"P2" : u"P1";
    add_money(price->Amount);
  }
  if (cost) {
    key += cost->IsTotal ? u"C2" : u"C1";
    add_money(cost->Amount);
    if (cost->Acquired) key += QString::number(cost->Acquired->toJulianDay());
    key += u'\x1e';
  }
  if (balance_assertion) {
    key += u'A';
    key += *balance_assertion;
  }
  const std::uint64_t hashed = qHash(key, std::size_t{0x51ed2701});
  return hashed == 0 ? 1 : hashed;
}

bool Posting::KeepsWrittenAmount() const {
  if (!Written) return false;
  return Written->ReadAmountEquals(IsInferred ? std::nullopt : Amount) &&
         Written->RestKey == WrittenAmount::ReadKey(Price(), Cost(), BalanceAssertion());
}

void Posting::AppendCommentLine(const QString& line) {
  if (Details.block_) {
    Details.block_.detach();
  } else {
    Details.block_ = new PostingDetails::Block;
  }
  Details.block_->CommentLines.append(line);
}

bool Posting::operator==(const Posting& other) const {
  if (!(Account == other.Account && Amount == other.Amount && IsInferred == other.IsInferred)) {
    return false;
  }
  if (Details.block_ == other.Details.block_) return true;
  const PostingDetails::Block& mine = Details.Get();
  const PostingDetails::Block& theirs = other.Details.Get();
  return mine.Comment == theirs.Comment && mine.Price == theirs.Price && mine.Cost == theirs.Cost &&
         mine.ImportTag == theirs.ImportTag && mine.BalanceAssertion == theirs.BalanceAssertion &&
         mine.CommentLines == theirs.CommentLines;
}

QString Posting::ToString() const {
  return RecordText(u"Posting", {{u"Account", ToText(Account)},
                                 {u"Amount", ToText(Amount)},
                                 {u"IsInferred", ToText(IsInferred)},
                                 {u"Comment", ToText(Comment())},
                                 {u"Price", ToText(Price())},
                                 {u"Cost", ToText(Cost())},
                                 {u"ImportTag", ToText(ImportTag())},
                                 {u"IsVirtual", ToText(IsVirtual())},
                                 {u"IsHolding", ToText(IsHolding())},
                                 {u"IsAssetOrLiability", ToText(IsAssetOrLiability())}});
}

}  // namespace quintavel
