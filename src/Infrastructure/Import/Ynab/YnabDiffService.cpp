#include "Infrastructure/Import/Ynab/YnabDiffService.h"

#include <QHash>
#include <unordered_set>
#include <utility>

#include "Application/Contracts/Roles/YnabRecordPairs.h"
#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/ValueObjects/AccountType.h"
#include "Domain/ValueObjects/ClearedStatus.h"

namespace quintavel {

namespace {

struct TransactionMatchKey {
  QDate Date;
  QString Payee;
  QString PrimaryAccount;
  Decimal PrimaryAmount;
  bool operator==(const TransactionMatchKey&) const = default;
};

struct LooseTransactionMatchKey {
  QDate Date;
  QString PrimaryAccount;
  Decimal PrimaryAmount;
  bool operator==(const LooseTransactionMatchKey&) const = default;
};

struct BudgetMatchKey {
  QDate Month;
  QString BudgetAccountPath;
  bool operator==(const BudgetMatchKey&) const = default;
};

std::size_t qHash(const TransactionMatchKey& key, std::size_t seed = 0) noexcept {
  return qHashMulti(seed, key.Date, key.Payee, key.PrimaryAccount, key.PrimaryAmount);
}
std::size_t qHash(const LooseTransactionMatchKey& key, std::size_t seed = 0) noexcept {
  return qHashMulti(seed, key.Date, key.PrimaryAccount, key.PrimaryAmount);
}
// A transaction whose amount changed in YNAB: same day, payee and account.
struct AmountFreeMatchKey {
  QDate Date;
  QString Payee;
  QString PrimaryAccount;
  bool operator==(const AmountFreeMatchKey&) const = default;
};

std::size_t qHash(const AmountFreeMatchKey& key, std::size_t seed = 0) noexcept {
  return qHashMulti(seed, key.Date, key.Payee, key.PrimaryAccount);
}
std::size_t qHash(const BudgetMatchKey& key, std::size_t seed = 0) noexcept {
  return qHashMulti(seed, key.Month, key.BudgetAccountPath);
}

QString PrimaryAccountText(const Record& record) {
  const std::optional<AccountPath> account = record.PrimaryAccount();
  return account ? account->ToString() : QString();
}

Decimal PrimaryAmount(const Record& record) {
  for (const Posting& posting : *record.Postings) {
    if (posting.IsVirtual()) continue;
    return posting.Amount ? posting.Amount->Amount : Decimal::Zero;
  }
  return Decimal::Zero;
}

TransactionMatchKey MakeTransactionKey(const Record& record) {
  return {record.Date, record.Payee, PrimaryAccountText(record), PrimaryAmount(record)};
}

LooseTransactionMatchKey MakeLooseTransactionKey(const Record& record) {
  return {record.Date, PrimaryAccountText(record), PrimaryAmount(record)};
}

AmountFreeMatchKey MakeAmountFreeKey(const Record& record) {
  return {record.Date, record.Payee, PrimaryAccountText(record)};
}

// The first virtual posting on a budget account: the envelope of an allocation.
const Posting* EnvelopePosting(const Record& record) {
  for (const Posting& posting : *record.Postings) {
    if (posting.IsVirtual() && posting.Account.InferType() == AccountType::Budget()) {
      return &posting;
    }
  }
  return nullptr;
}

std::optional<BudgetMatchKey> MakeBudgetKey(const Record& record) {
  const Posting* envelope = EnvelopePosting(record);
  if (!envelope) return std::nullopt;
  return BudgetMatchKey{record.Date, envelope->Account.ToString()};
}

Money GetBudgetAmount(const Record& record) {
  const Posting* envelope = EnvelopePosting(record);
  if (!envelope || !envelope->Amount) return Money::Zero();
  return *envelope->Amount;
}

// A commodity of symbols goes before the number, one with letters after it.
QString AmountText(const Money& money) {
  bool letters = false;
  for (const QChar c : money.Commodity.Symbol) letters = letters || c.isLetter();
  return money.ToHledger(letters ? SymbolPosition::After : SymbolPosition::Before);
}

QSet<QString> Folded(const QStringList& texts) {
  QSet<QString> folded;
  folded.reserve(texts.size());
  for (const QString& text : texts) folded.insert(text.toCaseFolded());
  return folded;
}

QStringList Missing(const QStringList& wanted, const QSet<QString>& present) {
  QStringList missing;
  for (const QString& text : wanted) {
    if (!present.contains(text.toCaseFolded())) missing.append(text);
  }
  return missing;
}

Error Failure(const std::vector<Error>& failures) {
  QStringList messages;
  for (const Error& error : failures) messages.append(error.Message);
  return Error{failures.front().Code, messages.join(QStringLiteral("; "))};
}

}  // namespace

YnabDiffService::YnabDiffService(std::shared_ptr<const JournalSerializer> serializer)
    : serializer_(std::move(serializer)) {}

ParsedBlock YnabDiffService::BuildParsedBlock(const Record& record) const {
  auto postings = std::make_shared<std::vector<ParsedPosting>>();
  postings->reserve(record.Postings->size());
  for (const Posting& posting : *record.Postings) {
    postings->push_back(ParsedPosting{posting.Account.ToString(),
                                      posting.Amount ? AmountText(*posting.Amount) : QString()});
  }
  ParsedBlock block;
  block.Kind = ParsedBlockKind::Transaction;
  block.RawText = serializer_ ? serializer_->Serialize(record) : QString();
  block.Transaction = ParsedTransaction{record.Date.toString(QStringLiteral("yyyy-MM-dd")),
                                        ToText(record.Status), record.Payee, std::move(postings)};
  return block;
}

YnabDiffResult YnabDiffService::ComputeDiff(const YnabImportResult& import,
                                            const RecordList& journal_records,
                                            const QStringList& journal_accounts,
                                            const QStringList& journal_categories) const {
  static const std::vector<Record> kNone;
  const std::vector<Record>& imported = import.Transactions ? *import.Transactions : kNone;

  QHash<TransactionMatchKey, std::vector<const Record*>> by_key;
  QHash<LooseTransactionMatchKey, std::vector<const Record*>> by_loose_key;
  QHash<AmountFreeMatchKey, std::vector<const Record*>> by_amount_free_key;
  QHash<BudgetMatchKey, std::vector<const Record*>> by_budget_key;
  for (const Record& record : journal_records) {
    if (record.IsVirtual()) {
      if (const std::optional<BudgetMatchKey> key = MakeBudgetKey(record)) {
        by_budget_key[*key].push_back(&record);
      }
    } else {
      by_key[MakeTransactionKey(record)].push_back(&record);
      by_loose_key[MakeLooseTransactionKey(record)].push_back(&record);
      by_amount_free_key[MakeAmountFreeKey(record)].push_back(&record);
    }
  }

  std::vector<Record> new_transactions;
  std::vector<Record> new_allocations;
  std::vector<YnabModification> modifications;
  std::vector<YnabBudgetConflict> conflicts;
  std::vector<YnabMatchedPair> matched;

  // Journal records already matched, by identity.
  std::unordered_set<const Record*> taken;
  const auto first_free = [&taken](const std::vector<const Record*>* candidates) -> const Record* {
    if (!candidates) return nullptr;
    for (const Record* record : *candidates) {
      if (!taken.contains(record)) return record;
    }
    return nullptr;
  };
  const auto find = [](auto& index, const auto& key) -> const std::vector<const Record*>* {
    const auto it = index.constFind(key);
    return it == index.constEnd() ? nullptr : &*it;
  };

  // Exact and loose matches first, for every imported transaction; only then may a transaction
  // whose amount changed in YNAB take the journal's record of its day, payee and account, so an
  // unchanged twin is never taken away from its own match.
  std::vector<std::pair<const Record*, const Record*>> pairs;
  for (const Record& record : imported) {
    if (record.IsVirtual()) continue;
    const Record* existing = first_free(find(by_key, MakeTransactionKey(record)));
    if (!existing) existing = first_free(find(by_loose_key, MakeLooseTransactionKey(record)));
    if (existing) taken.insert(existing);
    pairs.emplace_back(&record, existing);
  }
  for (auto& [record, existing] : pairs) {
    if (existing) continue;
    // The amount changed: a conflict on the old record, not a second record beside it.
    existing = first_free(find(by_amount_free_key, MakeAmountFreeKey(*record)));
    if (existing) taken.insert(existing);
  }
  for (const auto& [imported_record, existing] : pairs) {
    const Record& record = *imported_record;
    if (!existing) {
      new_transactions.push_back(record);
      continue;
    }
    std::vector<FieldDiff> changes =
        FieldDiff::Compute(BuildParsedBlock(*existing), BuildParsedBlock(record));
    if (changes.empty()) {
      matched.push_back(YnabMatchedPair{*existing, record});
    } else {
      modifications.push_back(YnabModification{
          *existing, record, std::make_shared<const std::vector<FieldDiff>>(std::move(changes))});
    }
  }

  std::unordered_set<const Record*> taken_allocations;
  for (const Record& record : imported) {
    if (!record.IsVirtual()) continue;
    const std::optional<BudgetMatchKey> key = MakeBudgetKey(record);
    const Record* existing = nullptr;
    if (key) {
      if (const auto* candidates = find(by_budget_key, *key)) {
        for (const Record* candidate : *candidates) {
          if (!taken_allocations.contains(candidate)) {
            existing = candidate;
            break;
          }
        }
      }
    }
    if (!existing) {
      new_allocations.push_back(record);
      continue;
    }
    taken_allocations.insert(existing);
    const Money journal_amount = GetBudgetAmount(*existing);
    const Money ynab_amount = GetBudgetAmount(record);
    if (journal_amount == ynab_amount) {
      matched.push_back(YnabMatchedPair{*existing, record});
    } else if (journal_amount.IsZero()) {
      new_allocations.push_back(record);
    } else {
      conflicts.push_back(YnabBudgetConflict{*existing, record, journal_amount, ynab_amount});
    }
  }

  const QStringList none;
  return YnabDiffResult(
      std::make_shared<const std::vector<Record>>(std::move(new_transactions)),
      std::make_shared<const std::vector<Record>>(std::move(new_allocations)),
      std::make_shared<const std::vector<YnabModification>>(std::move(modifications)),
      std::make_shared<const std::vector<YnabBudgetConflict>>(std::move(conflicts)),
      std::make_shared<const std::vector<YnabMatchedPair>>(std::move(matched)),
      std::make_shared<const QStringList>(
          Missing(import.Accounts ? *import.Accounts : none, Folded(journal_accounts))),
      std::make_shared<const QStringList>(
          Missing(import.Categories ? *import.Categories : none, Folded(journal_categories))));
}

ConflictHunk YnabDiffService::BuildConflictHunk(const YnabModification& modification,
                                                int index) const {
  ParsedBlock ours = BuildParsedBlock(modification.ExistingRecord);
  ParsedBlock theirs = BuildParsedBlock(modification.YnabRecord);
  ConflictHunk hunk;
  hunk.Index = index;
  hunk.Type = ConflictHunkType::EditEdit;
  hunk.OursText = ours.RawText;
  hunk.TheirsText = theirs.RawText;
  hunk.OursParsed = std::move(ours);
  hunk.TheirsParsed = std::move(theirs);
  return hunk;
}

Record YnabDiffService::WithEnvelopeAmount(const Record& allocation, const Money& amount) {
  const Posting* envelope = EnvelopePosting(allocation);
  if (!envelope) return allocation;
  std::vector<Posting> postings(allocation.Postings->begin(), allocation.Postings->end());
  Posting& changed = postings[static_cast<std::size_t>(envelope - allocation.Postings->data())];
  const std::optional<Money> before = changed.Amount;
  changed.Amount = amount;
  changed.SetInferred(false);

  // What the envelope gained must leave Ready to Assign, where that posting has a written amount.
  static const AccountPath kReadyToAssign(QStringLiteral("Income:Ready to Assign"), true);
  const auto rebalance = [&](const Money& delta) {
    if (delta.IsZero()) return;
    for (Posting& posting : postings) {
      if (&posting == &changed || posting.Account != kReadyToAssign) continue;
      if (!posting.Amount || posting.IsInferred()) return;  // the journal works it out again
      if (posting.Amount->Commodity == delta.Commodity) {
        posting.Amount = Money(posting.Amount->Amount - delta.Amount, delta.Commodity);
        return;
      }
    }
  };
  if (before && before->Commodity == amount.Commodity) {
    rebalance(Money(amount.Amount - before->Amount, amount.Commodity));
  } else {
    if (before) rebalance(Money(-before->Amount, before->Commodity));
    rebalance(amount);
  }
  return allocation.WithPostings(std::move(postings));
}

YnabDiffService::BaseChanges YnabDiffService::BaseChangesOf(
    const YnabDiffResult& diff, const QSet<YnabBudgetConflict>& accepted_conflicts) const {
  return BuildBaseChanges(diff, accepted_conflicts);
}

YnabDiffService::BaseChanges YnabDiffService::BuildBaseChanges(
    const YnabDiffResult& diff, const QSet<YnabBudgetConflict>& accepted_conflicts) {
  BaseChanges base;
  for (const YnabTextList& paths : {diff.NewAccounts, diff.NewCategories}) {
    if (!paths) continue;
    for (const QString& path : *paths) base.Declarations.emplace_back(path, false);
  }
  if (diff.NewBudgetAllocations) base.Additions = *diff.NewBudgetAllocations;
  if (diff.BudgetConflicts) {
    for (const YnabBudgetConflict& conflict : *diff.BudgetConflicts) {
      if (!accepted_conflicts.contains(conflict)) continue;
      base.Updates.emplace_back(
          conflict.ExistingAllocation,
          WithEnvelopeAmount(conflict.ExistingAllocation, conflict.YnabAmount));
    }
  }
  return base;
}

QCoro::Task<Result<Unit>> YnabDiffService::ApplyBaseAsync(
    YnabDiffResult diff, QSet<YnabBudgetConflict> accepted_conflicts,
    std::shared_ptr<IAccountRepo> accounts, std::shared_ptr<IRecordWriter> records,
    CancellationToken cancel) {
  std::vector<Error> failures;
  const auto declare_all = [&](YnabTextList paths) -> QCoro::Task<> {
    if (!paths) co_return;
    for (const QString& path : *paths) {
      Account account;
      account.Path = AccountPath(path, false);
      account.IsActive = true;
      const Result<Account> added = co_await accounts->AddAsync(account, cancel);
      if (!added.IsOk()) {
        failures.push_back(Error{added.Error().Code, QStringLiteral("Failed to add account ") +
                                                         path + QStringLiteral(": ") +
                                                         added.Error().Message});
      }
    }
  };
  co_await declare_all(diff.NewAccounts);
  co_await declare_all(diff.NewCategories);

  if (diff.NewBudgetAllocations && !diff.NewBudgetAllocations->empty()) {
    std::vector<Record> allocations = *diff.NewBudgetAllocations;
    const Result<int> added = co_await records->AddManyAsync(std::move(allocations), cancel);
    if (!added.IsOk()) {
      failures.push_back(
          Error{added.Error().Code,
                QStringLiteral("Failed to add the new allocations: ") + added.Error().Message});
    }
  }

  if (diff.BudgetConflicts) {
    for (const YnabBudgetConflict& conflict : *diff.BudgetConflicts) {
      if (!accepted_conflicts.contains(conflict)) continue;
      // The journal's own allocation changes in place; only its envelope amount takes YNAB's.
      Record updated = WithEnvelopeAmount(conflict.ExistingAllocation, conflict.YnabAmount);
      std::optional<Record> stored = conflict.ExistingAllocation;
      const Result<Record> saved = co_await records->UpdateAsync(
          std::move(updated), std::move(stored), /*publish=*/false, std::nullopt, cancel);
      if (!saved.IsOk()) {
        const Posting* envelope = EnvelopePosting(conflict.ExistingAllocation);
        failures.push_back(Error{
            saved.Error().Code,
            QStringLiteral("Failed to update the allocation of %1 on %2: %3")
                .arg(envelope ? envelope->Account.ToString() : conflict.ExistingAllocation.Payee,
                     conflict.ExistingAllocation.Date.toString(QStringLiteral("yyyy-MM-dd")),
                     saved.Error().Message)});
      }
    }
  }

  if (!failures.empty()) co_return Failure(failures);
  co_return Unit{};
}

}  // namespace quintavel
