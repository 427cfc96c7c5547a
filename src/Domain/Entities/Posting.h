#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "Domain/ValueObjects/AccountPath.h"
#include "Domain/ValueObjects/CostBasis.h"
#include "Domain/ValueObjects/Money.h"
#include "Domain/ValueObjects/PostingPrice.h"

namespace quintavel {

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

  // A budget posting that moves no real money.
  bool IsVirtual() const { return Account.IsVirtual(); }
  // A real posting to an account money can be transferred from or to (asset, liability or
  // tracking, by the path's root).
  bool IsHolding() const;
  // A real posting to an asset or liability account (by the path's root).
  bool IsAssetOrLiability() const;

  // Every member; amounts numerically.
  bool operator==(const Posting&) const = default;
  QString ToString() const;
};

}  // namespace quintavel
