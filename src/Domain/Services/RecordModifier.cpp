/*
 * Carries out rule actions by building changed copies; the record passed in is never altered.
 * ApplyActions chains the actions, ApplyAction picks the operation for each, and the two
 * operations that change accounts share MovePostings. An empty result means "unchanged" at every
 * level, which is how a caller learns whether there is anything to store.
 */
#include "Domain/Services/RecordModifier.h"

#include <functional>
#include <vector>

#include "Domain/Entities/Record.h"
#include "Domain/ValueObjects/AccountType.h"
#include "Domain/ValueObjects/CategoryPath.h"

namespace quintavel {

namespace {

// The record with every posting moved to the account `target_of` gives it (nothing keeps the
// posting where it is); nothing when no posting moves.
std::optional<Record> MovePostings(
    const Record& record,
    const std::function<std::optional<AccountPath>(const Posting&)>& target_of) {
  if (!record.Postings) return std::nullopt;
  std::vector<Posting> postings = record.Postings.ToVector();
  bool changed = false;
  for (Posting& posting : postings) {
    std::optional<AccountPath> target = target_of(posting);
    // A posting already on its target is no change, so applying the same action a second time
    // answers nothing. Only the account is replaced; the posting's other members stay.
    if (target && posting.Account != *target) {
      posting.Account = std::move(*target);
      changed = true;
    }
  }
  if (!changed) return std::nullopt;
  return record.WithPostings(std::move(postings));
}

bool IsOneOf(AccountType type, AccountType first, AccountType second) {
  return type == first || type == second;
}

}  // namespace

std::optional<Record> RecordModifier::ApplyActions(const Record& record,
                                                   std::span<const RuleAction> actions) {
  // Stays empty until an action changes something. From then on it holds the latest copy, and an
  // action without effect leaves it as it is.
  std::optional<Record> current;
  for (const RuleAction& action : actions) {
    if (std::optional<Record> changed = ApplyAction(current ? *current : record, action)) {
      current = std::move(changed);
    }
  }
  return current;
}

std::optional<Record> RecordModifier::ApplyAction(const Record& record, const RuleAction& action) {
  // Handled before the value check, because Clear needs no value.
  if (action.Type == RuleActionType::Clear) {
    if (record.Status == ClearedStatus::Cleared) return std::nullopt;
    return record.WithStatus(ClearedStatus::Cleared);
  }
  if (!action.Value) return std::nullopt;
  const QString& value = *action.Value;
  switch (action.Type) {
    case RuleActionType::RenamePayee:
      if (record.Payee == value) return std::nullopt;
      return record.WithPayee(value);
    case RuleActionType::SetCategory:
      return SetCategory(record, value);
    case RuleActionType::SetAccount:
      return SetAccount(record, value);
    case RuleActionType::AddTag:
      return AddTag(record, value);
    // Already answered above; listed so that the switch names this action too.
    case RuleActionType::Clear:
      break;
  }
  return std::nullopt;
}

std::optional<Record> RecordModifier::SetCategory(const Record& record, const QString& name) {
  const AccountPath expense = CategoryPath::ForTarget(name, false);
  const AccountPath virtual_expense = CategoryPath::ForTarget(name, true);
  const AccountPath budget(QStringLiteral("Budget:") + name, true);
  // Budget postings are recognised only among the virtual ones. A posting of another type, such as
  // the asset side, gets no target and stays where it is.
  return MovePostings(record, [&](const Posting& posting) -> std::optional<AccountPath> {
    const AccountType type = posting.Account.InferType();
    const bool category_side = IsOneOf(type, AccountType::Expense(), AccountType::Income());
    if (!posting.IsVirtual()) {
      if (category_side) return expense;
    } else if (type == AccountType::Budget()) {
      return budget;
    } else if (category_side) {
      return virtual_expense;
    }
    return std::nullopt;
  });
}

std::optional<Record> RecordModifier::SetAccount(const Record& record, const QString& name) {
  const AccountPath account(name, false);
  return MovePostings(record, [&](const Posting& posting) -> std::optional<AccountPath> {
    if (posting.IsVirtual()) return std::nullopt;
    if (!IsOneOf(posting.Account.InferType(), AccountType::Asset(), AccountType::Liability())) {
      return std::nullopt;
    }
    // Returns a copy for each posting, so MovePostings can move from it without emptying `account`
    // for the next one.
    return account;
  });
}

std::optional<Record> RecordModifier::AddTag(const Record& record, const QString& tag) {
  const QString comment = record.Comment().value_or(QString());
  // A plain, case-sensitive text search: "Food" is still added to a comment "food", giving "food,
  // Food". An empty tag is found in any comment and changes nothing.
  if (comment.contains(tag)) return std::nullopt;
  return record.WithComment(comment.isEmpty() ? tag : comment + QStringLiteral(", ") + tag);
}

}  // namespace quintavel
