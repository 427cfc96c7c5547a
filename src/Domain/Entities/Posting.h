#pragma once

#include <QSharedData>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

#include "Common/OutOfLine.h"
#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/CostBasis.h"
#include "Domain/ValueObjects/Money.h"
#include "Domain/ValueObjects/PostingPrice.h"

namespace quintavel {

// A posting's amount text exactly as the journal holds it (amount, cost, price and balance
// assertion, trimmed) and a key of what was read from it. While the posting still carries what
// was read, the text is written back as it was: a number form, commodity spelling or amount the
// program does not read survives every rewrite of its record.
// What was read is kept as a 64-bit key, not as copies: every posting read has one of these.
class WrittenAmount : public QSharedData {
 public:
  // The text is kept in the same block as the rest.
  static QExplicitlySharedDataPointer<WrittenAmount> Create(QStringView text);
  WrittenAmount(const WrittenAmount&) = delete;
  WrittenAmount& operator=(const WrittenAmount&) = delete;
  ~WrittenAmount() = default;
  static void operator delete(void* block) { ::operator delete(block); }

  QStringView Text() const noexcept {
    return QStringView(reinterpret_cast<const char16_t*>(this + 1), text_size_);
  }

  // The amount read, when there was one.
  bool HasAmount = false;
  // The text holds an amount that could not be read.
  bool Unread = false;
  // ReadKey(amount, price, cost, assertion) of what was read.
  std::uint64_t Key = 0;

  // A 64-bit key of an amount (numerically, by commodity text) and of the rarely present parts:
  // equal parts give equal keys.
  static std::uint64_t ReadKey(const std::optional<Money>& amount,
                               const OutOfLine<PostingPrice>& price,
                               const OutOfLine<CostBasis>& cost,
                               const OutOfLine<QString>& balance_assertion);

 private:
  explicit WrittenAmount(qsizetype text_size) : text_size_(text_size) {}
  qsizetype text_size_ = 0;
};

// One line of a record: an amount moved to or from an account.
struct Posting {
  AccountPath Account{};
  // Absent when the journal leaves the amount to be inferred.
  std::optional<Money> Amount{};
  // The amount was filled in by Record::WithInferredAmounts, not written; the serializer writes
  // no amount for such a posting.
  bool IsInferred = false;
  // The members below are absent from most postings, so they are kept out of line.
  // The posting's comment without the import tag.
  OutOfLine<QString> Comment{};
  OutOfLine<PostingPrice> Price{};
  OutOfLine<CostBasis> Cost{};
  // The id after "import:" in the comment: the imported bank row this posting came from.
  OutOfLine<QString> ImportTag{};
  // Journal text that the program does not interpret but must write back unchanged: a balance
  // assertion after the amount ("= $40.00", "==* 5 EUR") and the indented comment lines that
  // follow the posting line (each line verbatim, indentation included).
  OutOfLine<QString> BalanceAssertion{};
  OutOfLineList<QStringList> CommentLines{};
  // For a posting read from a file, its amount text as written; shared between copies.
  QExplicitlySharedDataPointer<const WrittenAmount> Written{};

  // Whether the posting still carries what was read from its written amount text, which is then
  // written back unchanged.
  bool KeepsWrittenAmount() const;
  // Holds amount text that the program could not read: the record's totals are incomplete.
  bool HasUnreadAmount() const { return Written && Written->Unread; }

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

}  // namespace quintavel
