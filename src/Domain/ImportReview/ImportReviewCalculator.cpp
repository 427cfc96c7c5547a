#include "Domain/ImportReview/ImportReviewCalculator.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cstddef>

#include "Domain/Entities/RecordList.h"
#include "Domain/ImportReview/AccountText.h"
#include "Domain/ImportReview/PostingChainReconstructor.h"

namespace quintavel {
namespace {

bool IsOursOnly(const ReviewRow& row) { return row.Classification == RecordMergeType::OursOnly; }

// A row whose bank row counts on the bank side.
bool HasCountedBankRow(const ReviewRow& row) { return !IsOursOnly(row) && row.BankRecord; }

std::vector<ImportReviewCalculator::DayRun> CutIntoDays(std::span<const ReviewRow> rows) {
  std::vector<ImportReviewCalculator::DayRun> days;
  std::optional<QDate> previous;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const std::optional<QDate> date = ImportReviewCalculator::GetRowDate(rows[i]);
    // Rows without any date stand alone.
    if (days.empty() || !date || !previous || *date != *previous) {
      days.push_back({i, 0});
    }
    ++days.back().Count;
    previous = date;
  }
  return days;
}

std::vector<Decimal> RunFromStart(std::span<const ReviewRow> rows,
                                  std::span<const Decimal> bank_amounts, Decimal balance) {
  std::vector<Decimal> balances;
  balances.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!IsOursOnly(rows[i])) balance += bank_amounts[i];
    balances.push_back(balance);
  }
  return balances;
}

const QDate kMinDate(1, 1, 1);
const QDate kMaxDate(9999, 12, 31);

}  // namespace

ImportReviewCalculator::ChainAwareBalances ImportReviewCalculator::ComputeWithContext(
    std::span<const ReviewRow> rows, Decimal starting_balance, const Choices& choices,
    const QString& account) {
  std::optional<QDate> earliest_bank_date;
  for (const ReviewRow& row : rows) {
    if (row.BankRecord && (!earliest_bank_date || row.BankRecord->Date < *earliest_bank_date)) {
      earliest_bank_date = row.BankRecord->Date;
    }
  }

  std::vector<Decimal> bank_amounts;
  std::vector<std::optional<Decimal>> resolved;
  bank_amounts.reserve(rows.size());
  resolved.reserve(rows.size());
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const ReviewRow& row = rows[i];
    Decimal bank_amount = GetBankAmount(row);
    std::optional<Decimal> ours =
        GetResolvedOurAmount(row, choices.value(i, ResolveChoice::Bank), account);
    // A pair reached back through the fuzzy-match days to a record before the bank data: the
    // starting balance already holds that record, so neither side may count it again.
    const bool agreed = row.Classification == RecordMergeType::Matched ||
                        row.Classification == RecordMergeType::StatusChanged;
    if (ours && agreed && earliest_bank_date && row.OurRecord &&
        row.OurRecord->Date < *earliest_bank_date) {
      ours.reset();
      bank_amount = Decimal::Zero;
    }
    bank_amounts.push_back(bank_amount);
    resolved.push_back(ours);
  }

  BankContext bank = ComputeBankContext(rows, bank_amounts, starting_balance);

  ChainAwareBalances result;
  result.Balanced.reserve(rows.size());
  Decimal our_balance = starting_balance;
  std::optional<int> last_batch;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    if (bank.Chain) {
      const std::optional<int> batch = bank.Chain->RowBatchIndex[i];
      if (batch && last_batch && *batch != *last_batch) {
        our_balance = bank.Chain->Batches[*batch].StartOfBatchBalance;
      }
      if (batch) last_batch = batch;
    }
    if (resolved[i]) our_balance += *resolved[i];
    result.Balanced.push_back(
        {rows[i], bank_amounts[i], resolved[i], bank.BankBalances[i], our_balance});
  }
  result.Chain = std::move(bank.Chain);
  return result;
}

Decimal ImportReviewCalculator::ComputeStartingBalance(const RecordList& records,
                                                       const QString& account, const QDate& date) {
  Decimal total;
  for (const Record& record : records) {
    if (record.Date >= date) continue;
    for (const Posting& posting : *record.Postings) {
      if (posting.Amount && IsReviewedAccount(posting.Account, account)) {
        total += posting.Amount->Amount;
      }
    }
  }
  return total;
}

ImportReviewCalculator::BankContext ImportReviewCalculator::ComputeBankContext(
    std::span<const ReviewRow> rows, std::span<const Decimal> bank_amounts,
    Decimal starting_balance) {
  std::vector<int> chained_rows;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    if (HasCountedBankRow(rows[i])) chained_rows.push_back(i);
  }
  const auto fallback = [&] {
    return BankContext{FallbackComputeBankBalances(rows, bank_amounts, starting_balance),
                       std::nullopt};
  };
  if (chained_rows.empty() || chained_rows.size() > PostingChainReconstructor::kMaxRows) {
    return fallback();
  }
  std::vector<BankRecord> bank_rows;
  bank_rows.reserve(chained_rows.size());
  for (const int i : chained_rows) bank_rows.push_back(*rows[i].BankRecord);

  const std::optional<PostingChainResult> chain =
      PostingChainReconstructor::Reconstruct(bank_rows, &GetBankAmountFromRecord);
  if (!chain) return fallback();
  for (int j = 0; j < static_cast<int>(bank_rows.size()); ++j) {
    if (bank_rows[j].RunningBalance && !chain->Positions.contains(j)) return fallback();
  }

  BankContext context;
  context.BankBalances.reserve(rows.size());
  const Decimal sign(chain->Sign);
  Decimal balance = starting_balance;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ReviewRow& row = rows[i];
    if (row.BankRecord && row.BankRecord->RunningBalance) {
      balance = *row.BankRecord->RunningBalance * sign;
    } else if (HasCountedBankRow(row)) {
      balance += bank_amounts[i];
    }
    context.BankBalances.push_back(balance);
  }

  ChainContext chain_context;
  chain_context.Batches = PostingBatchCarver::Carve(*chain, bank_rows, &GetBankAmountFromRecord);
  chain_context.RowBatchIndex.assign(rows.size(), std::nullopt);
  for (int k = 0; k < static_cast<int>(chain_context.Batches.size()); ++k) {
    for (const int j : chain_context.Batches[k].ChainIndices) {
      chain_context.RowBatchIndex[chained_rows[j]] = k;
    }
  }
  context.Chain = std::move(chain_context);
  return context;
}

std::vector<Decimal> ImportReviewCalculator::FallbackComputeBankBalances(
    std::span<const ReviewRow> rows, std::span<const Decimal> bank_amounts,
    Decimal starting_balance) {
  const std::vector<DayRun> days = CutIntoDays(rows);
  std::optional<std::size_t> anchor;
  for (std::size_t d = 0; d < days.size() && !anchor; ++d) {
    int counted = 0;
    bool all_have_balance = true;
    for (int i = days[d].First; i < days[d].First + days[d].Count; ++i) {
      if (!HasCountedBankRow(rows[i])) continue;
      ++counted;
      all_have_balance = all_have_balance && rows[i].BankRecord->RunningBalance.has_value();
    }
    if (counted > 0 && all_have_balance) anchor = d;
  }
  if (!anchor) return RunFromStart(rows, bank_amounts, starting_balance);

  const int sign = DetectSignConvention(rows, bank_amounts, days[*anchor], starting_balance);
  std::vector<Decimal> openings(days.size());
  openings[*anchor] = ComputeStartOfDay(rows, bank_amounts, days[*anchor], sign);
  for (std::size_t d = *anchor; d-- > 0;) {
    openings[d] = openings[d + 1] - ComputeDayBankTotal(days[d], rows, bank_amounts);
  }
  for (std::size_t d = *anchor + 1; d < days.size(); ++d) {
    openings[d] = openings[d - 1] + ComputeDayBankTotal(days[d - 1], rows, bank_amounts);
  }

  std::vector<Decimal> balances(rows.size());
  for (std::size_t d = 0; d < days.size(); ++d) {
    Decimal balance = openings[d];
    for (int i = days[d].First; i < days[d].First + days[d].Count; ++i) {
      if (!IsOursOnly(rows[i])) balance += bank_amounts[i];
      balances[i] = balance;
    }
  }
  return balances;
}

int ImportReviewCalculator::DetectSignConvention(std::span<const ReviewRow> rows,
                                                 std::span<const Decimal> bank_amounts,
                                                 DayRun anchor_day, Decimal starting_balance) {
  std::optional<int> anchor_row;
  for (int i = anchor_day.First; i < anchor_day.First + anchor_day.Count; ++i) {
    if (HasCountedBankRow(rows[i]) && rows[i].BankRecord->RunningBalance) {
      anchor_row = i;
      break;
    }
  }
  if (!anchor_row) return 1;
  Decimal computed = starting_balance;
  for (int i = 0; i <= *anchor_row; ++i) {
    if (!IsOursOnly(rows[i])) computed += bank_amounts[i];
  }
  const Decimal running = *rows[*anchor_row].BankRecord->RunningBalance;
  const bool opposite = computed.Sign() * running.Sign() < 0;
  return !starting_balance.IsZero() && opposite ? -1 : 1;
}

Decimal ImportReviewCalculator::ComputeStartOfDay(std::span<const ReviewRow> rows,
                                                  std::span<const Decimal> bank_amounts, DayRun day,
                                                  int sign) {
  std::vector<int> day_rows;
  for (int i = day.First; i < day.First + day.Count; ++i) {
    if (HasCountedBankRow(rows[i])) day_rows.push_back(i);
  }
  // The bank's own order within the day, whatever order the rows are listed in.
  std::stable_sort(day_rows.begin(), day_rows.end(), [&rows](int left, int right) {
    return rows[left].BankRecord->Order < rows[right].BankRecord->Order;
  });
  Decimal accumulated;
  for (const int i : day_rows) {
    accumulated += bank_amounts[i];
    if (const auto& running = rows[i].BankRecord->RunningBalance) {
      return *running * Decimal(sign) - accumulated;
    }
  }
  return Decimal::Zero;
}

Decimal ImportReviewCalculator::ComputeDayBankTotal(DayRun day, std::span<const ReviewRow> rows,
                                                    std::span<const Decimal> bank_amounts) {
  Decimal total;
  for (int i = day.First; i < day.First + day.Count; ++i) {
    if (!IsOursOnly(rows[i])) total += bank_amounts[i];
  }
  return total;
}

std::optional<Decimal> ImportReviewCalculator::GetResolvedOurAmount(const ReviewRow& row,
                                                                    ResolveChoice choice,
                                                                    const QString& account) {
  const auto ours = [&]() -> Decimal {
    return row.OurRecord ? GetOurPostingAmount(*row.OurRecord, account) : Decimal::Zero;
  };
  switch (row.Classification) {
    case RecordMergeType::Matched:
    case RecordMergeType::StatusChanged:
      return ours();
    case RecordMergeType::Conflict:
      return choice == ResolveChoice::Bank ? GetBankAmount(row) : ours();
    case RecordMergeType::OursOnly:
      // Taking the bank's side deletes the record.
      if (choice == ResolveChoice::Bank) return std::nullopt;
      return ours();
    case RecordMergeType::BankOnly:
      // Taking the bank's side adds the row.
      if (choice == ResolveChoice::Bank) return GetBankAmount(row);
      return std::nullopt;
  }
  return std::nullopt;
}

Decimal ImportReviewCalculator::GetBankAmount(const ReviewRow& row) {
  return row.BankRecord ? GetBankAmountFromRecord(*row.BankRecord) : Decimal::Zero;
}

Decimal ImportReviewCalculator::GetBankAmountFromRecord(const BankRecord& bank_row) {
  if (bank_row.Outflow) return -*bank_row.Outflow;
  return bank_row.Inflow.value_or(Decimal::Zero);
}

Decimal ImportReviewCalculator::GetOurPostingAmount(const Record& record, const QString& account) {
  for (const Posting& posting : *record.Postings) {
    if (IsReviewedAccount(posting.Account, account)) {
      return posting.Amount ? posting.Amount->Amount : Decimal::Zero;
    }
  }
  return Decimal::Zero;
}

std::vector<ReviewGroup> ImportReviewCalculator::GroupByPeriod(std::span<const ReviewRow> rows,
                                                               const ChainAwareBalances& balances,
                                                               ReviewPeriod period) {
  std::span<const PostingBatch> batches;
  std::span<const std::optional<int>> row_batch_index;
  if (balances.Chain) {
    batches = balances.Chain->Batches;
    row_batch_index = balances.Chain->RowBatchIndex;
  }
  const std::size_t count = std::min(rows.size(), balances.Balanced.size());

  std::vector<ReviewGroup> groups;
  QString previous_label;
  std::vector<BalancedRow> pending;
  std::vector<std::optional<int>> pending_indices;
  for (std::size_t i = 0; i < count; ++i) {
    QString label = GetPeriodLabel(GetRowDate(rows[i]), period);
    if (!pending.empty() && label != previous_label) {
      groups.push_back(MakeGroup(previous_label, std::move(pending), pending_indices, batches));
      pending.clear();
      pending_indices.clear();
    }
    pending.push_back(balances.Balanced[i]);
    pending_indices.push_back(i < row_batch_index.size() ? row_batch_index[i] : std::nullopt);
    previous_label = std::move(label);
  }
  if (!pending.empty()) {
    groups.push_back(MakeGroup(previous_label, std::move(pending), pending_indices, batches));
  }
  return groups;
}

std::optional<QDate> ImportReviewCalculator::GetRowDate(const ReviewRow& row) {
  if (row.BankRecord) return row.BankRecord->Date;
  if (row.OurRecord) return row.OurRecord->Date;
  return std::nullopt;
}

QString ImportReviewCalculator::GetPeriodLabel(std::optional<QDate> date, ReviewPeriod period) {
  if (!date) return QString();
  switch (period) {
    case ReviewPeriod::Day:
      return QLocale().toString(*date, QStringLiteral("yyyy-MM-dd"));
    case ReviewPeriod::Week:
      return GetWeekLabel(*date);
    case ReviewPeriod::Month:
      return QLocale().toString(*date, QStringLiteral("MMM yyyy"));
  }
  return QString();
}

QString ImportReviewCalculator::GetWeekLabel(const QDate& date) {
  // ISO 8601: the week belongs to the year of its Thursday.
  const QDate thursday = date.addDays(4 - date.dayOfWeek());
  const int week = (thursday.dayOfYear() - 1) / 7 + 1;
  return QStringLiteral("%1-W%2").arg(thursday.year()).arg(week, 2, 10, QChar(u'0'));
}

QString ImportReviewCalculator::GetWeekTooltip(const QString& label) {
  const QStringList parts = label.split(QStringLiteral("-W"));
  if (parts.size() != 2) return label;
  QLocale locale;
  locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
  bool year_ok = false;
  bool week_ok = false;
  const int year = locale.toInt(parts[0].trimmed(), &year_ok);
  const int week = locale.toInt(parts[1].trimmed(), &week_ok);
  if (!year_ok || !week_ok || year < 1 || year > 9999) return label;

  const QDate january_fourth(year, 1, 4);
  const QDate first_monday = january_fourth.addDays(1 - january_fourth.dayOfWeek());
  const QDate monday = first_monday.addDays(7 * (static_cast<qint64>(week) - 1));
  const QDate sunday = monday.addDays(6);
  // A week number far outside the year's weeks can leave the calendar; show the label then.
  if (!monday.isValid() || !sunday.isValid() || monday < kMinDate || sunday > kMaxDate) {
    return label;
  }
  const QLocale current;
  return current.toString(monday, QStringLiteral("MMM d")) + QStringLiteral(" - ") +
         current.toString(sunday, QStringLiteral("MMM d"));
}

ReviewGroup ImportReviewCalculator::MakeGroup(QString label, std::vector<BalancedRow> rows,
                                              std::span<const std::optional<int>> batch_indices,
                                              std::span<const PostingBatch> batches) {
  ReviewGroup group;
  group.Label = std::move(label);
  group.Batches = BuildReviewBatches(rows, batch_indices, batches);
  if (group.Batches.size() >= 2) {
    QStringList labels;
    for (const ReviewBatch& batch : group.Batches) {
      if (batch.LeadingInterleavedLabel && !labels.contains(*batch.LeadingInterleavedLabel)) {
        labels.append(*batch.LeadingInterleavedLabel);
      }
    }
    if (!labels.isEmpty()) group.InterleavedDatesLabel = labels.join(QStringLiteral(", "));
  }
  if (!rows.empty()) {
    group.BankEndBalance = rows.back().BankBalance;
    group.OurEndBalance = rows.back().OurBalance;
  }
  group.Rows = std::move(rows);
  return group;
}

std::vector<ReviewBatch> ImportReviewCalculator::BuildReviewBatches(
    std::span<const BalancedRow> rows, std::span<const std::optional<int>> batch_indices,
    std::span<const PostingBatch> batches) {
  if (rows.empty()) return {};
  const auto index_of = [&](std::size_t i) -> std::optional<int> {
    return i < batch_indices.size() ? batch_indices[i] : std::nullopt;
  };
  bool any_index = false;
  for (std::size_t i = 0; i < rows.size(); ++i) any_index = any_index || index_of(i).has_value();

  struct Run {
    std::size_t first;
    std::size_t count;
    std::optional<int> batch;
  };
  std::vector<Run> runs;
  if (!any_index || batches.empty()) {
    runs.push_back({0, rows.size(), std::nullopt});
  } else {
    runs.push_back({0, 1, index_of(0)});
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const std::optional<int> batch = index_of(i);
      Run& run = runs.back();
      if (batch && run.batch && *batch != *run.batch) {
        runs.push_back({i, 1, batch});
        continue;
      }
      ++run.count;
      if (!run.batch) run.batch = batch;
    }
  }

  std::vector<ReviewBatch> result;
  result.reserve(runs.size());
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const Run& run = runs[r];
    ReviewBatch batch;
    batch.Rows.assign(rows.begin() + run.first, rows.begin() + run.first + run.count);
    batch.BankEndBalance = batch.Rows.back().BankBalance;
    batch.OurEndBalance = batch.Rows.back().OurBalance;
    if (r > 0 && run.batch && *run.batch >= 0 && *run.batch < static_cast<int>(batches.size())) {
      const PostingBatch& source = batches[*run.batch];
      batch.LeadingInterleavedLabel = source.LeadingInterleavedLabel;
      batch.LeadingInterleavedAmount = source.LeadingInterleavedAmount;
      batch.LeadingInterleavedItems = source.LeadingInterleavedItems;
    }
    result.push_back(std::move(batch));
  }
  return result;
}

}  // namespace quintavel
