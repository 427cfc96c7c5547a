#include "Domain/ImportReview/ImportReconciler.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

#include "Common/Exceptions.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/ImportReview/AccountText.h"
#include "Domain/ImportReview/FilterWindow.h"
#include "Domain/ImportReview/ImportTagGenerator.h"
#include "Domain/ImportReview/MatchVisibility.h"
#include "Domain/ImportReview/PostingChainKey.h"
#include "Domain/ImportReview/ReviewRow.h"

namespace quintavel {
namespace {

const QDate kMinDate(1, 1, 1);
const QDate kMaxDate(9999, 12, 31);

// The account's candidate records under one key (an import tag or an amount), by date, so that a
// bank row looks only at the few records its key and date window allow rather than scanning the
// journal. Built once per reconciliation in flat arrays: the entries sorted by key, date and
// candidate order, cut into runs of one key and date, each run with a cursor that skips the
// candidates already taken; taking is permanent, so the cursors only move forward.
template <class Key>
class CandidateIndex {
 public:
  void Add(const Key& key, const QDate& date, int candidate) {
    auto group = groups_.constFind(key);
    if (group == groups_.constEnd()) group = groups_.insert(key, static_cast<int>(groups_.size()));
    entries_.push_back({*group, date.toJulianDay(), candidate});
  }

  void Build() {
    std::sort(entries_.begin(), entries_.end());
    group_runs_.assign(groups_.size(), {0, 0});
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const Entry& entry = entries_[i];
      const bool same_run =
          i > 0 && entries_[i - 1].group == entry.group && entries_[i - 1].day == entry.day;
      if (same_run) {
        // A record with two postings stamped with one tag is listed once.
        if (entries_[i - 1].candidate != entry.candidate) candidates_.push_back(entry.candidate);
        runs_.back().end = candidates_.size();
        continue;
      }
      if (i == 0 || entries_[i - 1].group != entry.group) {
        group_runs_[entry.group].first = runs_.size();
      }
      candidates_.push_back(entry.candidate);
      runs_.push_back({entry.day, candidates_.size() - 1, candidates_.size()});
      group_runs_[entry.group].second = runs_.size();
    }
    entries_.clear();
    entries_.shrink_to_fit();
  }

  // Takes the candidate under `key` dated nearest to `date`, the first in candidate order among
  // equally near ones; only those within `days` days when `days` is given.
  std::optional<int> TakeNearest(const Key& key, const QDate& date, std::optional<int> days,
                                 std::vector<char>& taken) {
    if ((days && *days < 0) || !date.isValid()) return std::nullopt;
    const auto group = groups_.constFind(key);
    if (group == groups_.constEnd()) return std::nullopt;
    const auto [first, last] = group_runs_[*group];
    const qint64 day = date.toJulianDay();
    auto run = runs_.begin() + first;
    const auto end = runs_.begin() + last;
    if (days) {
      run = std::lower_bound(run, end, day - *days,
                             [](const Run& run, qint64 from) { return run.day < from; });
    }
    std::optional<int> best;
    qint64 best_distance = 0;
    for (; run != end && (!days || run->day <= day + *days); ++run) {
      while (run->cursor < run->end && taken[candidates_[run->cursor]]) ++run->cursor;
      if (run->cursor == run->end) continue;
      const int candidate = candidates_[run->cursor];
      const qint64 distance = run->day > day ? run->day - day : day - run->day;
      if (!best || distance < best_distance || (distance == best_distance && candidate < *best)) {
        best = candidate;
        best_distance = distance;
      }
    }
    if (best) taken[*best] = 1;
    return best;
  }

 private:
  struct Entry {
    int group;
    qint64 day;
    int candidate;
    auto operator<=>(const Entry&) const = default;
  };
  struct Run {
    qint64 day;
    std::size_t cursor;
    std::size_t end;
  };
  QHash<Key, int> groups_;
  std::vector<Entry> entries_;
  std::vector<int> candidates_;
  std::vector<Run> runs_;
  // Per group, its runs [first, second) in `runs_`, by date.
  std::vector<std::pair<std::size_t, std::size_t>> group_runs_;
};

struct BankItem {
  std::shared_ptr<const BankRecord> row;
  QString tag;
  Decimal amount;
};

struct Match {
  std::shared_ptr<const BankRecord> bank_row;
  int candidate;
  Decimal bank_amount;
};

QDate RowDate(const ReviewRow& row) {
  return row.BankRecord ? row.BankRecord->Date : row.OurRecord->Date;
}

QString RowPayee(const ReviewRow& row) {
  if (row.BankRecord && !row.BankRecord->Payee.isNull()) return row.BankRecord->Payee;
  if (row.OurRecord) return row.OurRecord->Payee;
  return QString();
}

QString RowMemo(const ReviewRow& row) {
  if (row.BankRecord && !row.BankRecord->Memo.isNull()) return row.BankRecord->Memo;
  if (row.OurRecord && row.OurRecord->Memo()) return *row.OurRecord->Memo();
  return QString();
}

std::optional<QDate> MoveDate(std::optional<QDate> date, qint64 days) {
  if (!date) return std::nullopt;
  const QDate moved = date->addDays(days);
  if (!moved.isValid() || moved < kMinDate || moved > kMaxDate) {
    throw OutOfRangeError(
        QStringLiteral("The added or subtracted value results in an un-representable DateTime."));
  }
  return moved;
}

// The records with a posting to the account, in the order given, indexed by the import tags on
// their postings to the account and by their amount on it.
struct Candidates {
  std::vector<const Record*> records;
  CandidateIndex<QString> by_tag;
  CandidateIndex<Decimal> by_amount;
};

Candidates IndexCandidates(const RecordList& journal_records, const QString& account) {
  Candidates candidates;
  for (const Record& record : journal_records) {
    bool on_account = false;
    std::optional<Decimal> amount;
    const int c = static_cast<int>(candidates.records.size());
    for (const Posting& posting : *record.Postings) {
      if (!IsReviewedAccount(posting.Account, account)) continue;
      on_account = true;
      if (!amount && posting.Amount) amount = posting.Amount->Amount;
      if (posting.ImportTag()) candidates.by_tag.Add(*posting.ImportTag(), record.Date, c);
    }
    if (!on_account) continue;
    candidates.records.push_back(&record);
    candidates.by_amount.Add(amount.value_or(Decimal::Zero), record.Date, c);
  }
  candidates.by_tag.Build();
  candidates.by_amount.Build();
  return candidates;
}

std::vector<BankItem> ReadBankItems(std::span<const BankRecord> bank_rows) {
  std::vector<BankItem> items;
  items.reserve(bank_rows.size());
  for (const BankRecord& row : bank_rows) {
    items.push_back({std::make_shared<const BankRecord>(row), ImportTagGenerator::Generate(row),
                     ImportReconciler::GetBankAmount(row)});
  }
  return items;
}

// The bank rows paired with the records they took, and the rows that took none.
struct Pairing {
  std::vector<Match> matches;
  std::vector<const BankItem*> unmatched;
};

// Pass one by import tag, pass two by amount over what is left; payee and memo play no part.
// A record stamped with a row's tag is that row's record however far the user re-dated it (it
// would otherwise be imported a second time). By amount, the record nearest in date wins: the
// first one in journal order could be another purchase of the same amount a few days earlier,
// leaving the right one to show as missing from the bank and be deleted.
Pairing PairRows(const std::vector<BankItem>& items, Candidates& candidates, int fuzzy_match_days,
                 std::vector<char>& taken) {
  Pairing pairing;
  std::vector<const BankItem*> after_tags;
  for (const BankItem& item : items) {
    if (const auto c =
            candidates.by_tag.TakeNearest(item.tag, item.row->Date, std::nullopt, taken)) {
      pairing.matches.push_back({item.row, *c, item.amount});
    } else {
      after_tags.push_back(&item);
    }
  }
  for (const BankItem* item : after_tags) {
    if (const auto c = candidates.by_amount.TakeNearest(item->amount, item->row->Date,
                                                        fuzzy_match_days, taken)) {
      pairing.matches.push_back({item->row, *c, item->amount});
    } else {
      pairing.unmatched.push_back(item);
    }
  }
  return pairing;
}

// The pairs the window shows, classified, then the bank rows in the window no record matched.
void AppendBankRows(const Pairing& pairing, const std::vector<const Record*>& candidates,
                    const QString& account, const FilterWindow& window,
                    std::vector<ReviewRow>& rows) {
  std::vector<MatchVisibility::Pair> pairs;
  pairs.reserve(pairing.matches.size());
  for (const Match& match : pairing.matches) {
    pairs.emplace_back(match.bank_row.get(), candidates[match.candidate]);
  }
  const MatchVisibility visibility(window, pairs);
  for (const Match& match : pairing.matches) {
    const Record& record = *candidates[match.candidate];
    if (!visibility.ShouldRender(*match.bank_row, record)) continue;
    rows.push_back(ImportReconciler::ClassifyPair(match.bank_row, record, account,
                                                  match.bank_amount,
                                                  ImportReconciler::GetOurAmount(record, account)));
  }
  for (const BankItem* item : pairing.unmatched) {
    if (!window.Contains(item->row->Date)) continue;
    rows.push_back({RecordMergeType::BankOnly, item->row, std::nullopt, account,
                    QStringLiteral("This record does not exist in Quintavel")});
  }
}

// Journal-only records count only within the span the bank data covers: before or after it the
// bank simply has not said anything.
void AppendJournalOnlyRows(const std::vector<BankItem>& items,
                           const std::vector<const Record*>& candidates,
                           const std::vector<char>& taken, const QString& account,
                           std::optional<QDate> start, std::optional<QDate> end,
                           std::vector<ReviewRow>& rows) {
  if (items.empty()) return;
  const auto [earliest, latest] = std::minmax_element(
      items.begin(), items.end(),
      [](const BankItem& left, const BankItem& right) { return left.row->Date < right.row->Date; });
  const QDate lower = start && *start > earliest->row->Date ? *start : earliest->row->Date;
  const QDate upper = end && *end < latest->row->Date ? *end : latest->row->Date;
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    const Record& record = *candidates[c];
    if (taken[c] || record.Date < lower || record.Date > upper) continue;
    rows.push_back({RecordMergeType::OursOnly, nullptr, record, account,
                    QStringLiteral("This record does not exist in your bank")});
  }
}

// The rows by date, bank chain position, absolute amount, payee and memo.
std::vector<ReviewRow> InReviewOrder(std::vector<ReviewRow> rows, const QString& account) {
  const PostingChainKey chain_key = PostingChainKey::Build(rows, &ImportReconciler::GetBankAmount);
  struct SortKey {
    QDate date;
    int chain_position;
    Decimal absolute_amount;
    QString payee;
    QString memo;
  };
  std::vector<SortKey> keys;
  keys.reserve(rows.size());
  for (const ReviewRow& row : rows) {
    const Decimal amount = row.BankRecord ? ImportReconciler::GetBankAmount(*row.BankRecord)
                                          : ImportReconciler::GetOurAmount(*row.OurRecord, account);
    keys.push_back(
        {RowDate(row), chain_key.KeyFor(row), amount.Abs(), RowPayee(row), RowMemo(row)});
  }
  const QCollator collator{QLocale()};
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t left, std::size_t right) {
    const SortKey& a = keys[left];
    const SortKey& b = keys[right];
    if (a.date != b.date) return a.date < b.date;
    if (a.chain_position != b.chain_position) return a.chain_position < b.chain_position;
    if (a.absolute_amount != b.absolute_amount) return a.absolute_amount < b.absolute_amount;
    if (const int payee = collator.compare(a.payee, b.payee); payee != 0) return payee < 0;
    return collator.compare(a.memo, b.memo) < 0;
  });

  std::vector<ReviewRow> ordered;
  ordered.reserve(rows.size());
  for (const std::size_t index : order) ordered.push_back(std::move(rows[index]));
  return ordered;
}

}  // namespace

ReviewResult ImportReconciler::Reconcile(std::span<const BankRecord> bank_rows,
                                         const RecordList& journal_records, const QString& account,
                                         std::optional<QDate> start, std::optional<QDate> end,
                                         int fuzzy_match_days) {
  Candidates candidates = IndexCandidates(journal_records, account);
  std::vector<char> taken(candidates.records.size(), 0);
  const std::vector<BankItem> items = ReadBankItems(bank_rows);
  const Pairing pairing = PairRows(items, candidates, fuzzy_match_days, taken);
  std::vector<ReviewRow> rows;
  AppendBankRows(pairing, candidates.records, account, FilterWindow{start, end}, rows);
  AppendJournalOnlyRows(items, candidates.records, taken, account, start, end, rows);
  ReviewResult result;
  result.AccountPath = account;
  result.Rows = InReviewOrder(std::move(rows), account);
  return result;
}

std::optional<QDate> ImportReconciler::WidenStart(std::optional<QDate> date, int days) {
  return MoveDate(date, -static_cast<qint64>(days));
}

std::optional<QDate> ImportReconciler::WidenEnd(std::optional<QDate> date, int days) {
  return MoveDate(date, days);
}

ReviewRow ImportReconciler::ClassifyPair(std::shared_ptr<const BankRecord> bank_row,
                                         const Record& record, const QString& account,
                                         Decimal bank_amount, Decimal our_amount) {
  std::optional<QString> tooltip;
  RecordMergeType classification = RecordMergeType::Matched;
  if (bank_amount != our_amount) {
    classification = RecordMergeType::Conflict;
    tooltip = QStringLiteral("Your bank shows ") + FormatAmount(bank_amount) +
              QStringLiteral(", but Quintavel shows ") + FormatAmount(our_amount);
  } else if (HasStatusMismatch(*bank_row, record)) {
    classification = RecordMergeType::StatusChanged;
    tooltip = QStringLiteral("Status changed: ") + ToText(record.Status) + QStringLiteral(" → ") +
              (*bank_row->IsPending ? QStringLiteral("Pending") : QStringLiteral("Cleared"));
  }
  return {classification, std::move(bank_row), record, account, std::move(tooltip)};
}

bool ImportReconciler::HasStatusMismatch(const BankRecord& bank_row, const Record& record) {
  if (!bank_row.IsPending) return false;
  if (*bank_row.IsPending) return record.Status == ClearedStatus::Cleared;
  return record.Status == ClearedStatus::Uncleared || record.Status == ClearedStatus::Pending;
}

Decimal ImportReconciler::GetBankAmount(const BankRecord& bank_row) {
  if (bank_row.Outflow) return -*bank_row.Outflow;
  return bank_row.Inflow.value_or(Decimal::Zero);
}

Decimal ImportReconciler::GetOurAmount(const Record& record, const QString& account) {
  for (const Posting& posting : *record.Postings) {
    if (posting.Amount && IsReviewedAccount(posting.Account, account)) {
      return posting.Amount->Amount;
    }
  }
  return Decimal::Zero;
}

QString ImportReconciler::FormatAmount(Decimal amount) {
  QString digits = amount.Abs().ToFixed(2, MidpointRounding::AwayFromZero);
  digits.replace(u'.', QLocale().decimalPoint());
  return (amount.Sign() < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + digits;
}

}  // namespace quintavel
