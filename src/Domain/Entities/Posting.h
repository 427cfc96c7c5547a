#pragma once

#include <QSharedData>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <utility>

#include "Common/CompactOptional.h"
#include "Common/OutOfLine.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/CostBasis.h"
#include "Domain/ValueObjects/Money.h"
#include "Domain/ValueObjects/PostingPrice.h"
#include "Domain/ValueObjects/SymbolPosition.h"

namespace quintavel {

// A posting's amount text exactly as the journal holds it (amount, cost, price and balance
// assertion, trimmed) and a key of what was read from it. While the posting still carries what
// was read, the text is written back as it was: a number form, commodity spelling or amount the
// program does not read survives every rewrite of its record.
// What was read is kept as a 64-bit key, not as copies: every posting read has one of these.
class WrittenAmount : public QSharedData {
 public:
  // The text is kept in the same block as the rest, as Latin-1 when it can be (most amounts are
  // short and ASCII, and then fit the smallest blocks). Null for a text too long to keep.
  static QExplicitlySharedDataPointer<WrittenAmount> Create(QStringView text);
  WrittenAmount(const WrittenAmount&) = delete;
  WrittenAmount& operator=(const WrittenAmount&) = delete;
  ~WrittenAmount() = default;
  static void operator delete(void* block) { ::operator delete(block); }

  QString Text() const;

  // The amount read, when there was one.
  bool HasAmount : 1 = false;
  // The text holds an amount that could not be read.
  bool Unread : 1 = false;

 private:
  // The text is held as UTF-16, not Latin-1.
  bool wide_ : 1 = false;
  std::uint32_t text_size_ : 29 = 0;

 public:
  // The longest text kept.
  static constexpr qsizetype kMaxTextSize = (qsizetype{1} << 29) - 1;

  // ReadKey(amount, price, cost, assertion) of what was read.
  std::uint64_t Key = 0;

  // A 64-bit key of an amount (numerically, by commodity text; null for none) and of the rarely
  // present parts: equal parts give equal keys.
  static std::uint64_t ReadKey(const Money* amount, const OutOfLine<PostingPrice>& price,
                               const OutOfLine<CostBasis>& cost,
                               const OutOfLine<QString>& balance_assertion);

 private:
  WrittenAmount(qsizetype text_size, bool wide)
      : wide_(wide), text_size_(static_cast<std::uint32_t>(text_size)) {}
};
static_assert(sizeof(void*) != 8 || sizeof(WrittenAmount) <= 16);

// What a posting read from a file keeps of its amount text. Most amounts are written exactly as
// the program writes what was read from them ("$1,234.50", "12.00 EUR"): for those only the key of
// what was read and the form are kept, in place, and the text is spelled again from the amount
// when it is wanted, so reading one allocates nothing. Any other text is kept as written in a
// shared WrittenAmount. Null for a posting not read from a file.
class WrittenAmountRef {
 public:
  WrittenAmountRef() noexcept = default;
  // NOLINTNEXTLINE(google-explicit-constructor): a kept text is a written amount.
  WrittenAmountRef(QExplicitlySharedDataPointer<const WrittenAmount> kept) noexcept
      : bits_(reinterpret_cast<std::uintptr_t>(kept.take())) {}
  // NOLINTNEXTLINE(google-explicit-constructor)
  WrittenAmountRef(QExplicitlySharedDataPointer<WrittenAmount> kept) noexcept
      : bits_(reinterpret_cast<std::uintptr_t>(kept.take())) {}
  WrittenAmountRef(const WrittenAmountRef& other) noexcept : bits_(other.bits_) {
    if (const WrittenAmount* kept = Kept()) kept->ref.ref();
  }
  WrittenAmountRef(WrittenAmountRef&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
  WrittenAmountRef& operator=(WrittenAmountRef other) noexcept {
    std::swap(bits_, other.bits_);
    return *this;
  }
  ~WrittenAmountRef() { reset(); }

  // An amount text that `amount.ToHledger(position, decimal_comma ? ',' : none)` spells, where
  // `key` is the WrittenAmount::ReadKey of what was read from it. After and None spell alike.
  static WrittenAmountRef Spelled(std::uint64_t key, SymbolPosition position,
                                  bool decimal_comma) noexcept {
    WrittenAmountRef spelled;
    spelled.bits_ = (static_cast<std::uintptr_t>(key) & ~kTagBits) | kSpelledTag |
                    (position == SymbolPosition::Before ? 0 : kAfterTag) |
                    (decimal_comma ? kCommaTag : 0);
    return spelled;
  }

  explicit operator bool() const noexcept { return bits_ != 0; }
  void reset() noexcept {
    if (const WrittenAmount* kept = Kept(); kept && !kept->ref.deref()) delete kept;
    bits_ = 0;
  }

  // The members below are for a non-null text only.
  // The text held an amount (a spelled one always did).
  bool HasAmount() const noexcept { return IsSpelled() || Kept()->HasAmount; }
  // The text holds an amount that could not be read (never a spelled one).
  bool Unread() const noexcept { return !IsSpelled() && Kept()->Unread; }
  // Whether `key` is the WrittenAmount::ReadKey of what was read (a spelled text keeps all but the
  // key's lowest three bits).
  bool IsKeyOf(std::uint64_t key) const noexcept {
    return IsSpelled() ? ((key ^ bits_) & ~kTagBits) == 0 : Kept()->Key == key;
  }
  // The text as written. A spelled text is spelled from `amount`, which must then be the amount
  // read from it: the posting's amount while it still carries what was read.
  QString Text(const Money* amount) const;

  // The block of a text kept as written; null for a spelled one (and for none).
  const WrittenAmount* Kept() const noexcept {
    return IsSpelled() ? nullptr : reinterpret_cast<const WrittenAmount*>(bits_);
  }
  bool IsSpelled() const noexcept { return (bits_ & kSpelledTag) != 0; }

 private:
  // A block's address has its three lowest bits clear (it holds a 64-bit key).
  static constexpr std::uintptr_t kSpelledTag = 1;
  static constexpr std::uintptr_t kAfterTag = 2;
  static constexpr std::uintptr_t kCommaTag = 4;
  static constexpr std::uintptr_t kTagBits = 7;
  static_assert(alignof(WrittenAmount) > kTagBits);

  std::uintptr_t bits_ = 0;
};

// The members of a posting that most postings leave empty (comment, price, cost, import tag,
// balance assertion and indented comment lines), kept together in one block behind one pointer
// that is null while all of them are empty. The block is shared between copies and copied before
// a change. The pointer's lowest bit, free in any block's address, holds the posting's inferred
// flag (a posting is 64 bytes, not 72). Posting reads and sets them; this type only holds them.
class PostingDetails {
 public:
  PostingDetails() noexcept = default;
  PostingDetails(const PostingDetails& other) noexcept : bits_(other.bits_) {
    if (const Block* block = Held()) block->ref.ref();
  }
  PostingDetails(PostingDetails&& other) noexcept : bits_(std::exchange(other.bits_, 0)) {}
  PostingDetails& operator=(PostingDetails other) noexcept {
    std::swap(bits_, other.bits_);
    return *this;
  }
  ~PostingDetails() {
    if (const Block* block = Held(); block && !block->ref.deref()) delete block;
  }

 private:
  friend struct Posting;
  struct Block : QSharedData {
    OutOfLine<QString> Comment{};
    OutOfLine<PostingPrice> Price{};
    OutOfLine<CostBasis> Cost{};
    OutOfLine<QString> ImportTag{};
    OutOfLine<QString> BalanceAssertion{};
    OutOfLineList<QStringList> CommentLines{};
    OutOfLine<QString> StatusMark{};

    bool IsEmpty() const noexcept {
      return !Comment && !Price && !Cost && !ImportTag && !BalanceAssertion &&
             CommentLines.isEmpty() && !StatusMark;
    }
  };
  static constexpr std::uintptr_t kInferredBit = 1;
  static_assert(alignof(Block) > kInferredBit);

  Block* Held() const noexcept { return reinterpret_cast<Block*>(bits_ & ~kInferredBit); }
  const Block& Get() const noexcept {
    static const Block none;
    const Block* block = Held();
    return block ? *block : none;
  }
  bool Inferred() const noexcept { return (bits_ & kInferredBit) != 0; }
  void SetInferred(bool inferred) noexcept {
    bits_ = (bits_ & ~kInferredBit) | (inferred ? kInferredBit : 0);
  }

  // Lends the block to the shared helpers as a shared pointer, and takes back what they leave
  // (a new block, a copy, or none), even when they throw.
  template <class Change>
  void ChangeBlock(Change&& change) {
    struct Lent {
      PostingDetails& details;
      std::uintptr_t flag;
      QExplicitlySharedDataPointer<Block> block;
      ~Lent() { details.bits_ = reinterpret_cast<std::uintptr_t>(block.take()) | flag; }
    } lent{*this, bits_ & kInferredBit,
           QExplicitlySharedDataPointer<Block>(Held(), QAdoptSharedDataTag{})};
    bits_ = 0;
    change(lent.block);
  }

  static bool IsAbsent(const auto& value) noexcept {
    if constexpr (requires { value.isEmpty(); }) {
      return value.isEmpty();
    } else {
      return !value.has_value();
    }
  }
  // Setting an empty value on a posting without the block allocates nothing; emptying the last
  // member drops the block.
  template <class Member>
  void Set(Member Block::*member, Member value) {
    ChangeBlock([&](QExplicitlySharedDataPointer<Block>& block) {
      SetBlockMember(block, member, std::move(value),
                     [](const Member& member_value) { return IsAbsent(member_value); });
    });
  }

  std::uintptr_t bits_ = 0;
};

// One line of a record: an amount moved to or from an account.
struct Posting {
  AccountPath Account{};
  // Absent when the journal leaves the amount to be inferred (an empty amount takes no flag of
  // its own).
  CompactOptional<Money> Amount{};
  // Comment, price, cost, import tag, balance assertion, comment lines and the inferred flag:
  // read and set through the members below. A public member only so that postings can be built
  // with designated initialisers.
  PostingDetails Details{};
  // For a posting read from a file, its amount text as written; shared between copies.
  WrittenAmountRef Written{};

  // The amount was filled in by Record::WithInferredAmounts, not written; the serializer writes
  // no amount for such a posting.
  bool IsInferred() const noexcept { return Details.Inferred(); }
  void SetInferred(bool inferred) noexcept { Details.SetInferred(inferred); }

  // The posting's comment without the import tag.
  const OutOfLine<QString>& Comment() const noexcept { return Details.Get().Comment; }
  const OutOfLine<PostingPrice>& Price() const noexcept { return Details.Get().Price; }
  const OutOfLine<CostBasis>& Cost() const noexcept { return Details.Get().Cost; }
  // The id after "import:" in the comment: the imported bank row this posting came from.
  const OutOfLine<QString>& ImportTag() const noexcept { return Details.Get().ImportTag; }
  // Journal text that the program does not interpret but must write back unchanged: a balance
  // assertion after the amount ("= $40.00", "==* 5 EUR") and the indented comment lines that
  // follow the posting line (each line verbatim, indentation included).
  const OutOfLine<QString>& BalanceAssertion() const noexcept {
    return Details.Get().BalanceAssertion;
  }
  const OutOfLineList<QStringList>& CommentLines() const noexcept {
    return Details.Get().CommentLines;
  }
  // The posting's own cleared ("*") or pending ("!") mark before its account, kept for hledger;
  // the program clears whole records.
  const OutOfLine<QString>& StatusMark() const noexcept { return Details.Get().StatusMark; }

  void SetComment(OutOfLine<QString> comment) {
    Details.Set(&PostingDetails::Block::Comment, std::move(comment));
  }
  void SetPrice(OutOfLine<PostingPrice> price) {
    Details.Set(&PostingDetails::Block::Price, std::move(price));
  }
  void SetCost(OutOfLine<CostBasis> cost) {
    Details.Set(&PostingDetails::Block::Cost, std::move(cost));
  }
  void SetImportTag(OutOfLine<QString> import_tag) {
    Details.Set(&PostingDetails::Block::ImportTag, std::move(import_tag));
  }
  void SetBalanceAssertion(OutOfLine<QString> assertion) {
    Details.Set(&PostingDetails::Block::BalanceAssertion, std::move(assertion));
  }
  void SetCommentLines(OutOfLineList<QStringList> lines) {
    Details.Set(&PostingDetails::Block::CommentLines, std::move(lines));
  }
  void AppendCommentLine(const QString& line);
  void SetStatusMark(OutOfLine<QString> mark) {
    Details.Set(&PostingDetails::Block::StatusMark, std::move(mark));
  }

  // Whether the posting still carries what was read from its written amount text, which is then
  // written back unchanged.
  bool KeepsWrittenAmount() const;
  // The amount text as written; only while KeepsWrittenAmount().
  QString WrittenText() const { return Written.Text(IsInferred() || !Amount ? nullptr : &*Amount); }
  // Holds amount text that the program could not read: the record's totals are incomplete.
  bool HasUnreadAmount() const { return Written && Written.Unread(); }

  // A budget posting that moves no real money.
  bool IsVirtual() const { return Account.IsVirtual(); }
  // A real posting to an account money can be transferred from or to (asset, liability or
  // tracking, by the path's root).
  bool IsHolding() const;
  // A real posting to an asset or liability account (by the path's root).
  bool IsAssetOrLiability() const;

  // Every member but Written; amounts numerically.
  bool operator==(const Posting& other) const;
  QString ToString() const;
};

// A record's postings are many: each one stays within 64 bytes.
static_assert(sizeof(void*) != 8 || sizeof(Posting) <= 64);

}  // namespace quintavel
