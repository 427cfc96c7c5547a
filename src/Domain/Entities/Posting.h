#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/CostBasis.h"
#include "Domain/ValueObjects/Money.h"
#include "Domain/ValueObjects/PostingPrice.h"

namespace quintavel {

// A posting's amount text exactly as the journal holds it (amount, cost, price and balance
// assertion, trimmed) and what was read from it. While the posting still carries what was read,
// the text is written back as it was: a number form, commodity spelling or amount the program
// does not read survives every rewrite of its record.
struct WrittenAmount {
  QString Text;
  std::optional<Money> Amount;
  std::optional<PostingPrice> Price;
  std::optional<CostBasis> Cost;
  std::optional<QString> BalanceAssertion;
  // The text holds an amount that could not be read.
  bool Unread = false;
};

// One line of a record: an amount moved to or from an account.
struct Posting {
  AccountPath Account{};
  // Absent when the journal leaves the amount to be inferred.
  std::optional<Money> Amount{};
  // The amount was filled in by Record::WithInferredAmounts, not written; the serializer writes
  // no amount for such a posting.
  bool IsInferred = false;
  // The posting's comment without the import tag.
  std::optional<QString> Comment{};
  std::optional<PostingPrice> Price{};
  std::optional<CostBasis> Cost{};
  // The id after "import:" in the comment: the imported bank row this posting came from.
  std::optional<QString> ImportTag{};
  // Journal text that the program does not interpret but must write back unchanged: a balance
  // assertion after the amount ("= $40.00", "==* 5 EUR") and the indented comment lines that
  // follow the posting line (each line verbatim, indentation included).
  std::optional<QString> BalanceAssertion{};
  QStringList CommentLines{};
  // For a posting read from a file, its amount text as written; shared between copies.
  std::shared_ptr<const WrittenAmount> Written{};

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
