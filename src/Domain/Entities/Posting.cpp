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
  if (text.size() > kMaxTextSize) return {};
  const bool wide =
      std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xff; });
  const std::size_t size = static_cast<std::size_t>(text.size());
  void* block = ::operator new(sizeof(WrittenAmount) + (wide ? size * sizeof(char16_t) : size));
  auto* written = new (block) WrittenAmount(text.size(), wide);
  if (wide) {
    std::copy(text.utf16(), text.utf16() + size, reinterpret_cast<char16_t*>(written + 1));
  } else {
    std::transform(text.begin(), text.end(), reinterpret_cast<char*>(written + 1),
                   [](QChar c) { return static_cast<char>(c.unicode()); });
  }
  return QExplicitlySharedDataPointer<WrittenAmount>(written);
}

QString WrittenAmount::Text() const {
  const qsizetype size = text_size_;
  if (wide_) return QString(reinterpret_cast<const QChar*>(this + 1), size);
  return QString::fromLatin1(reinterpret_cast<const char*>(this + 1), size);
}

std::uint64_t WrittenAmount::ReadKey(const Money* amount, const OutOfLine<PostingPrice>& price,
                                     const OutOfLine<CostBasis>& cost,
                                     const OutOfLine<QString>& balance_assertion) {
  constexpr std::size_t kSeed = 0x51ed2701;
  std::uint64_t key = 0x9e3779b97f4a7c15ULL;
  if (amount) key = qHashMulti(kSeed, amount->Amount, amount->Commodity.Symbol);
  if (!price && !cost && !balance_assertion) return key;
  // Each rare part in a fixed form with its numbers normalised, so numerically equal amounts
  // give the same text.
  QString rest;
  const auto add_money = [&rest](const Money& money) {
    rest += QString::number(qHash(money.Amount, 0));
    rest += u'\x1f';
    rest += money.Commodity.Symbol;
    rest += u'\x1e';
  };
  if (price) {
    rest += price->IsTotal ? u"P2" : u"P1";
    add_money(price->Amount);
  }
  if (cost) {
    rest += cost->IsTotal ? u"C2" : u"C1";
    add_money(cost->Amount);
    if (cost->Acquired) rest += QString::number(cost->Acquired->toJulianDay());
    rest += u'\x1e';
  }
  if (balance_assertion) {
    rest += u'A';
    rest += *balance_assertion;
  }
  return qHashMulti(kSeed, key, rest);
}

bool Posting::KeepsWrittenAmount() const {
  if (!Written) return false;
  const Money* const amount = IsInferred() || !Amount ? nullptr : &*Amount;
  return Written.HasAmount() == (amount != nullptr) &&
         Written.IsKeyOf(WrittenAmount::ReadKey(amount, Price(), Cost(), BalanceAssertion()));
}

QString WrittenAmountRef::Text(const Money* amount) const {
  if (const WrittenAmount* kept = Kept()) return kept->Text();
  if (!amount) return {};
  return amount->ToHledger(
      (bits_ & kAfterTag) != 0 ? SymbolPosition::After : SymbolPosition::Before,
      (bits_ & kCommaTag) != 0 ? std::optional<QChar>(u',') : std::nullopt);
}

void Posting::AppendCommentLine(const QString& line) {
  Details.ChangeBlock([&](QExplicitlySharedDataPointer<PostingDetails::Block>& block) {
    EditBlock(block).CommentLines.append(line);
  });
}

bool Posting::operator==(const Posting& other) const {
  if (!(Account == other.Account && Amount == other.Amount && IsInferred() == other.IsInferred())) {
    return false;
  }
  if (Details.Held() == other.Details.Held()) return true;
  const PostingDetails::Block& mine = Details.Get();
  const PostingDetails::Block& theirs = other.Details.Get();
  return mine.Comment == theirs.Comment && mine.Price == theirs.Price && mine.Cost == theirs.Cost &&
         mine.ImportTag == theirs.ImportTag && mine.BalanceAssertion == theirs.BalanceAssertion &&
         mine.CommentLines == theirs.CommentLines && mine.StatusMark == theirs.StatusMark;
}

QString Posting::ToString() const {
  return RecordText(u"Posting", {{u"Account", ToText(Account)},
                                 {u"Amount", ToText(Amount)},
                                 {u"IsInferred", ToText(IsInferred())},
                                 {u"Comment", ToText(Comment())},
                                 {u"Price", ToText(Price())},
                                 {u"Cost", ToText(Cost())},
                                 {u"ImportTag", ToText(ImportTag())},
                                 {u"IsVirtual", ToText(IsVirtual())},
                                 {u"IsHolding", ToText(IsHolding())},
                                 {u"IsAssetOrLiability", ToText(IsAssetOrLiability())}});
}

}  // namespace quintavel
