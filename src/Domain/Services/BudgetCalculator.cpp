#include "Domain/Services/BudgetCalculator.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "Domain/Services/CostBasisMethod.h"
#include "Domain/Services/CurrencyCatalog.h"
#include "Domain/Services/GainLossCalculator.h"
#include "Domain/Services/Pricing/FlowValuation.h"
#include "Domain/ValueObjects/AccountType.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel {

namespace {

using MonthAmounts = std::map<YearMonth, Decimal>;

const QString kUsd = QStringLiteral("USD");
const QString kBudgetPrefix = QStringLiteral("[Budget:");

QString CurrencyOrUsd(const QString& currency) { return currency.isEmpty() ? kUsd : currency; }

bool HasRealPosting(const Record& record) {
  return std::any_of(record.Postings->begin(), record.Postings->end(),
                     [](const Posting& posting) { return !posting.IsVirtual(); });
}

QDate Cutoff(const YearMonth& month, const std::optional<QDate>& as_of) {
  const QDate last = month.LastDay();
  return as_of && *as_of < last ? *as_of : last;
}

// The records dated on or before `cutoff`, in their order: `records` itself when all are, so the
// usual query (the current month) copies nothing; otherwise copies kept in `storage`.
const std::vector<Record>& KeepUpTo(const std::vector<Record>& records, const QDate& cutoff,
                                    std::vector<Record>& storage) {
  const auto later = [&](const Record& record) { return record.Date > cutoff; };
  if (std::none_of(records.begin(), records.end(), later)) return records;
  storage.reserve(records.size());
  for (const Record& record : records) {
    if (!later(record)) storage.push_back(record);
  }
  return storage;
}

// Values one posting, which must be an element of `record.Postings`.
Decimal Value(const Record& record, const Posting& posting, const QString& currency,
              const IRateSource* rates, QStringList* unpriced) {
  // Most postings are already in the reporting currency; converting them would give the amount
  // back after building the record's rates.
  if (posting.Amount && CurrencyEquivalence::AreSame(posting.Amount->Commodity.Symbol, currency)) {
    return posting.Amount->Amount;
  }
  ConversionResult result = FlowValuation::CalculateValue(record, posting, currency, rates);
  if (unpriced) *unpriced += result.Unpriced;
  return result.Value.Amount;
}

// The category's spending in a record: only the first real posting that belongs to it.
const Posting* FirstBelonging(const Record& record, const QString& category) {
  for (const Posting& posting : *record.Postings) {
    if (posting.IsVirtual()) continue;
    if (BudgetCalculator::BelongsToCategory(posting.Account.ToString(), category)) return &posting;
  }
  return nullptr;
}

// BelongsToCategory on the paths' segments (which never hold ":"), sparing the joined texts in
// the loop over every posting and category.
bool UnderSegments(const QStringList& account, const QStringList& category) {
  if (category.isEmpty() || account.size() < category.size()) return false;
  for (qsizetype i = 0; i < category.size(); ++i) {
    if (account[i].compare(category[i], Qt::CaseInsensitive) != 0) return false;
  }
  return true;
}

Decimal AmountIn(const MonthAmounts& amounts, const YearMonth& month) {
  const auto it = amounts.find(month);
  return it == amounts.end() ? Decimal() : it->second;
}

// Assigned minus spent month by month; an overspending of a finished month is not carried (the
// shortfall is taken from Ready to Assign instead), but the requested month shows its own.
Decimal Accumulate(const MonthAmounts& assigned, const MonthAmounts& spent, YearMonth start,
                   const YearMonth& month) {
  Decimal available;
  for (YearMonth m = start; m <= month; m = m.Next()) {
    available += AmountIn(assigned, m) - AmountIn(spent, m);
    if (m < month && available < Decimal()) available = Decimal();
  }
  return available;
}

// What the budget needs to know about one account. A journal repeats a few hundred accounts over
// all its postings, so these are worked out once per account rather than from the account's text
// for every posting.
struct AccountFacts {
  bool on_budget = false;
  bool expense = false;
  // Liability or credit card: spending through it is paid with borrowed money.
  bool borrowed = false;
  // The first category whose budget account this is, or -1.
  int assigned_to = -1;
  // The categories the account is or is below, in the categories' order.
  std::vector<int> under;
  // The envelope a budget posting to this account allocates to, or -1.
  int allocation_key = -1;
  // The envelope an expense posting to this account spends from, or -1.
  int spending_key = -1;
};

// Hashes a path by its segments' lengths and a few of their characters: much cheaper than
// hashing every character, and a journal's accounts seldom collide on it (equal paths are still
// compared in full).
struct QuickPathHash {
  std::size_t operator()(const AccountPath& path) const noexcept {
    std::size_t hash = path.IsVirtual() ? 1 : 0;
    for (const QString& segment : path.Segments()) {
      hash = hash * 1000003 + static_cast<std::size_t>(segment.size());
      if (segment.isEmpty()) continue;
      hash = hash * 1000003 + segment.front().unicode();
      hash = hash * 1000003 + segment[segment.size() / 2].unicode();
      hash = hash * 1000003 + segment.back().unicode();
    }
    return hash;
  }
};

class AccountIndex {
 public:
  explicit AccountIndex(const std::vector<AccountPath>& categories) {
    segments_.reserve(categories.size());
    budget_texts_.reserve(categories.size());
    for (const AccountPath& category : categories) {
      segments_.push_back(category.Segments());
      budget_texts_.push_back(BudgetCalculator::GetBudgetPath(category));
    }
  }

  // The reference stays valid while the index lives (the map's nodes never move).
  const AccountFacts& For(const AccountPath& path) {
    const auto found = facts_.find(path);
    if (found != facts_.end()) return found->second;
    return facts_.emplace(path, Compute(path)).first->second;
  }

  // Envelope keys are numbered from 0 as first met.
  int KeyCount() const { return static_cast<int>(keys_.size()); }

 private:
  AccountFacts Compute(const AccountPath& path) {
    AccountFacts facts;
    const AccountType::Kind kind = path.InferType().GetKind();
    facts.on_budget = kind == AccountType::Kind::Asset || kind == AccountType::Kind::Liability;
    facts.expense = kind == AccountType::Kind::Expense;
    facts.borrowed = kind == AccountType::Kind::Liability || path.IsCreditCard();
    const QString text = path.ToString();
    for (std::size_t i = 0; i < budget_texts_.size(); ++i) {
      if (text.compare(budget_texts_[i], Qt::CaseInsensitive) == 0) {
        facts.assigned_to = static_cast<int>(i);
        break;
      }
    }
    for (std::size_t i = 0; i < segments_.size(); ++i) {
      if (UnderSegments(path.Segments(), segments_[i])) facts.under.push_back(static_cast<int>(i));
    }
    if (path.IsVirtual() && text.startsWith(kBudgetPrefix, Qt::CaseInsensitive) &&
        text.endsWith(u']')) {
      facts.allocation_key =
          KeyId(QStringLiteral("Expenses:") +
                text.mid(kBudgetPrefix.size(), text.size() - kBudgetPrefix.size() - 1));
    }
    if (facts.expense) facts.spending_key = KeyId(text);
    return facts;
  }

  int KeyId(const QString& account) {
    const QString key = account.toCaseFolded();
    const auto found = keys_.constFind(key);
    if (found != keys_.cend()) return found.value();
    const int id = static_cast<int>(keys_.size());
    keys_.insert(key, id);
    return id;
  }

  std::vector<QStringList> segments_;
  std::vector<QString> budget_texts_;
  std::unordered_map<AccountPath, AccountFacts, QuickPathHash> facts_;
  QHash<QString, int> keys_;
};

// One posting as the passes below read it. The journal's postings lie scattered in memory and
// each pass reads all of them, so what the passes need is gathered once into a compact table.
struct PostingEntry {
  const Posting* posting = nullptr;
  const AccountFacts* facts = nullptr;
  // The amount, when it is already in the reporting currency (most postings are).
  Decimal direct{};
  bool is_virtual = false;
  bool has_amount = false;
  bool is_direct = false;
};

struct RecordEntry {
  const Record* record = nullptr;
  QDate date{};
  YearMonth month{};
  bool has_real = false;
  // The record can change a holding other than the reporting currency, or shows which
  // commodities are currencies (a price or cost); no other record alters the exposures.
  bool for_exposures = false;
  // The record's postings in the table: [first, end).
  std::size_t first = 0;
  std::size_t end = 0;
};

struct Journal {
  Journal(const std::vector<Record>& records, AccountIndex& index, const QString& currency) {
    entries.reserve(records.size());
    for (const Record& record : records) {
      RecordEntry entry{.record = &record,
                        .date = record.Date,
                        .month = YearMonth::From(record.Date),
                        .first = postings.size()};
      for (const Posting& posting : *record.Postings) {
        PostingEntry p{.posting = &posting, .facts = &index.For(posting.Account)};
        p.is_virtual = posting.IsVirtual();
        p.has_amount = posting.Amount.has_value();
        if (p.has_amount &&
            CurrencyEquivalence::AreSame(posting.Amount->Commodity.Symbol, currency)) {
          p.is_direct = true;
          p.direct = posting.Amount->Amount;
        }
        if (!p.is_virtual) {
          entry.has_real = true;
          if (posting.Price || posting.Cost ||
              (p.has_amount && !p.is_direct && p.facts->on_budget)) {
            entry.for_exposures = true;
          }
        }
        postings.push_back(p);
      }
      entry.end = postings.size();
      entries.push_back(entry);
    }
  }

  std::vector<RecordEntry> entries;
  std::vector<PostingEntry> postings;
};

// Values postings for one query. A posting valued twice (as spending of a category and again in
// its envelope) is converted once: a conversion rebuilds the record's rates, and its unpriced
// commodities were already listed the first time.
class Valuer {
 public:
  Valuer(const QString& currency, const IRateSource* rates, QStringList* unpriced)
      : currency_(currency), rates_(rates), unpriced_(unpriced) {}

  Decimal operator()(const RecordEntry& record, const PostingEntry& posting) {
    if (posting.is_direct) return posting.direct;
    const auto found = converted_.find(posting.posting);
    if (found != converted_.end()) return found->second;
    const Decimal value = Value(*record.record, *posting.posting, currency_, rates_, unpriced_);
    converted_.emplace(posting.posting, value);
    return value;
  }

  const QString& Currency() const { return currency_; }

 private:
  QString currency_;
  const IRateSource* rates_;
  QStringList* unpriced_;
  std::unordered_map<const Posting*, Decimal> converted_;
};

std::vector<CategoryState> ComputeCategoryStates(const Journal& journal,
                                                 const std::vector<AccountPath>& categories,
                                                 const YearMonth& month, Valuer& value) {
  const QString& currency = value.Currency();
  const Money zero(Decimal(), currency);
  std::vector<CategoryState> states;
  states.reserve(categories.size());
  if (categories.empty() || journal.entries.empty()) {
    for (const AccountPath& category : categories) states.push_back({category, zero, zero, zero});
    return states;
  }

  std::vector<MonthAmounts> assigned(categories.size());
  std::vector<MonthAmounts> spent(categories.size());
  // Per category, whether the record being read has already spent from it.
  std::vector<char> taken(categories.size(), 0);
  // (category, posting): each category's first real posting in the record.
  std::vector<std::pair<int, std::size_t>> matches;
  QDate earliest = journal.entries.front().date;

  for (const RecordEntry& record : journal.entries) {
    earliest = std::min(earliest, record.date);
    const YearMonth m = record.month;
    if (!record.has_real) {
      for (std::size_t p = record.first; p < record.end; ++p) {
        const int i = journal.postings[p].facts->assigned_to;
        if (i >= 0) assigned[i][m] += value(record, journal.postings[p]);
      }
    }
    matches.clear();
    for (std::size_t p = record.first; p < record.end; ++p) {
      if (journal.postings[p].is_virtual) continue;
      for (const int i : journal.postings[p].facts->under) {
        if (taken[i]) continue;
        taken[i] = 1;
        matches.emplace_back(i, p);
      }
    }
    // By category, so that unpriced commodities are met in the same order as always.
    std::sort(matches.begin(), matches.end());
    for (const auto& [i, p] : matches) {
      spent[i][m] += value(record, journal.postings[p]);
      taken[i] = 0;
    }
  }

  const YearMonth start = YearMonth::From(earliest);
  for (std::size_t i = 0; i < categories.size(); ++i) {
    states.push_back({categories[i], Money(AmountIn(assigned[i], month), currency),
                      Money(-AmountIn(spent[i], month), currency),
                      Money(Accumulate(assigned[i], spent[i], start, month), currency)});
  }
  return states;
}

// Per expense account (not per category), what the envelopes hold, month by month. Cash
// overspending is cleared when its month ends, since the money has already left the budget's
// accounts; the part paid with borrowed money stays negative until it is covered.
class CategoryLedger {
 public:
  CategoryLedger(const Journal& journal, const AccountIndex& index, Valuer& value)
      : journal_(journal), index_(index), value_(value) {}

  void ApplyAllocations(const RecordEntry& record) {
    for (std::size_t p = record.first; p < record.end; ++p) {
      const PostingEntry& posting = journal_.postings[p];
      if (!posting.is_virtual || !posting.has_amount) continue;
      const int key = posting.facts->allocation_key;
      if (key < 0) continue;
      Balance(key) += value_(record, posting);
    }
  }

  void ApplySpending(const RecordEntry& record) {
    bool credit_funded = false;
    for (std::size_t p = record.first; p < record.end && !credit_funded; ++p) {
      credit_funded = !journal_.postings[p].is_virtual && journal_.postings[p].facts->borrowed;
    }
    for (std::size_t p = record.first; p < record.end; ++p) {
      const PostingEntry& posting = journal_.postings[p];
      if (posting.is_virtual || !posting.has_amount) continue;
      const int key = posting.facts->spending_key;
      if (key < 0) continue;
      const Decimal v = value_(record, posting);
      Decimal& balance = Balance(key);
      if (credit_funded && v > Decimal()) {
        const Decimal covered = std::max(balance, Decimal());
        if (v > covered) credit_funded_[key] += v - covered;
      }
      balance -= v;
    }
  }

  void FoldCompletedMonth() {
    for (std::size_t key = 0; key < balances_.size(); ++key) {
      Decimal& balance = balances_[key];
      Decimal& credit = credit_funded_[key];
      if (balance < Decimal()) {
        const Decimal kept = std::min(credit, -balance);
        balance = -kept;
        credit = kept;
      } else {
        credit = Decimal();
      }
    }
  }

  Decimal Held() const {
    Decimal held;
    for (const Decimal& balance : balances_) held += balance;
    return held;
  }

 private:
  // An envelope never touched holds nothing, so one met only now starts at zero.
  Decimal& Balance(int key) {
    if (static_cast<std::size_t>(key) >= balances_.size()) {
      balances_.resize(index_.KeyCount());
      credit_funded_.resize(index_.KeyCount());
    }
    return balances_[key];
  }

  const Journal& journal_;
  const AccountIndex& index_;
  Valuer& value_;
  std::vector<Decimal> balances_;
  std::vector<Decimal> credit_funded_;
};

// `in_range` are positions in the journal's records, in order.
Decimal SumCategoryAvailable(const Journal& journal, const std::vector<std::size_t>& in_range,
                             const YearMonth& month, const AccountIndex& index, Valuer& value) {
  std::map<YearMonth, std::vector<std::size_t>> by_month;
  for (const std::size_t r : in_range) by_month[journal.entries[r].month].push_back(r);
  CategoryLedger ledger(journal, index, value);
  for (auto& [m, month_records] : by_month) {
    std::stable_sort(month_records.begin(), month_records.end(), [&](std::size_t a, std::size_t b) {
      return journal.entries[a].date < journal.entries[b].date;
    });
    for (const std::size_t r : month_records) ledger.ApplyAllocations(journal.entries[r]);
    for (const std::size_t r : month_records) ledger.ApplySpending(journal.entries[r]);
    if (m < month) ledger.FoldCompletedMonth();
  }
  return ledger.Held();
}

Decimal CalculateReadyToAssignCore(const Journal& journal, const YearMonth& month,
                                   const AccountIndex& index, Valuer& value) {
  std::vector<std::size_t> in_range;
  in_range.reserve(journal.entries.size());
  Decimal cash;
  for (std::size_t r = 0; r < journal.entries.size(); ++r) {
    const RecordEntry& record = journal.entries[r];
    if (month < record.month) continue;
    in_range.push_back(r);
    for (std::size_t p = record.first; p < record.end; ++p) {
      const PostingEntry& posting = journal.postings[p];
      if (posting.is_virtual || !posting.has_amount || !posting.facts->on_budget) continue;
      cash += value(record, posting);
    }
  }
  return cash - SumCategoryAvailable(journal, in_range, month, index, value);
}

// The reporting currency on the budget's accounts, as SumHeldReportingCash, from the table.
Decimal HeldReportingCash(const Journal& journal) {
  Decimal sum;
  for (const PostingEntry& posting : journal.postings) {
    if (posting.is_virtual || !posting.is_direct || !posting.facts->on_budget) continue;
    sum += posting.direct;
  }
  return sum;
}

std::vector<CurrencyExposure> Exposures(const std::vector<Record>& records,
                                        const QString& reporting_currency,
                                        const IRateSource& market_rates, const QDate& as_of,
                                        const Decimal& cash);

QStringList Distinct(const QStringList& texts) {
  QStringList distinct;
  for (const QString& text : texts) {
    if (!distinct.contains(text)) distinct.push_back(text);
  }
  return distinct;
}

}  // namespace

QDate AsOf::Resolve(AsOfMode mode, const YearMonth& month, const QDate& today) {
  const QDate last = month.LastDay();
  const QDate day = mode == AsOfMode::Today ? today : last;
  return std::min(day, last);
}

QString BudgetCalculator::GetBudgetPath(const AccountPath& category) {
  static const QString kExpenses = QStringLiteral("Expenses:");
  QString text = category.ToString();
  if (text.size() > kExpenses.size() && text.startsWith(kExpenses, Qt::CaseInsensitive)) {
    text = text.mid(kExpenses.size());
  }
  return kBudgetPrefix + text + u']';
}

bool BudgetCalculator::BelongsToCategory(QStringView account, QStringView category) {
  if (account.size() == category.size()) {
    return account.compare(category, Qt::CaseInsensitive) == 0;
  }
  return account.size() > category.size() && account[category.size()] == u':' &&
         account.startsWith(category, Qt::CaseInsensitive);
}

BudgetState BudgetCalculator::GetBudgetState(const std::vector<Record>& records,
                                             const std::vector<AccountPath>& categories,
                                             const YearMonth& month, const QString& currency,
                                             const IRateSource* rates,
                                             const std::optional<QDate>& as_of) {
  const QString reporting = CurrencyOrUsd(currency);
  const QDate cutoff = Cutoff(month, as_of);
  std::vector<Record> storage;
  const std::vector<Record>& kept = KeepUpTo(records, cutoff, storage);

  QStringList unpriced;
  AccountIndex index(categories);
  const Journal journal(kept, index, reporting);
  Valuer value(reporting, rates, &unpriced);
  const std::vector<CategoryState> states =
      ComputeCategoryStates(journal, categories, month, value);
  const Decimal ready = CalculateReadyToAssignCore(journal, month, index, value);

  BudgetState state;
  state.Month = month;
  state.ReadyToAssign = Money(ready, reporting);
  for (const CategoryState& category : states) {
    if (!state.Categories.contains(category.Path)) state.Categories.insert(category.Path, category);
  }
  state.Unpriced = Distinct(unpriced);
  if (rates) {
    std::vector<Record> holding;
    for (const RecordEntry& entry : journal.entries) {
      if (entry.for_exposures) holding.push_back(*entry.record);
    }
    state.CurrencyExposures =
        Exposures(holding, reporting, *rates, cutoff, HeldReportingCash(journal));
  }
  return state;
}

CategoryState BudgetCalculator::GetUncategorizedState(const std::vector<Record>& records,
                                                      const YearMonth& month,
                                                      const QString& currency,
                                                      const IRateSource* rates,
                                                      const std::optional<QDate>& as_of) {
  const QString reporting = CurrencyOrUsd(currency);
  std::vector<Record> storage;
  const std::vector<Record>& kept = KeepUpTo(records, Cutoff(month, as_of), storage);
  const AccountPath category(QStringLiteral("Expenses:Uncategorized"), false);
  return {category, Money(Decimal(), reporting),
          CalculateMonthlyActivity(kept, category, month, reporting, rates),
          CalculateCategoryAvailable(kept, category, month, reporting, rates)};
}

Money BudgetCalculator::CalculateCategoryAvailable(const std::vector<Record>& records,
                                                   const AccountPath& category,
                                                   const YearMonth& month, const QString& currency,
                                                   const IRateSource* rates) {
  const QString reporting = CurrencyOrUsd(currency);
  const QString text = category.ToString();
  const QString budget_text = GetBudgetPath(category);
  MonthAmounts assigned;
  MonthAmounts spent;
  std::optional<YearMonth> start;
  for (const Record& record : records) {
    const YearMonth m = YearMonth::From(record.Date);
    if (month < m) continue;
    if (!start || m < *start) start = m;
    if (!HasRealPosting(record)) {
      for (const Posting& posting : *record.Postings) {
        if (posting.Account.ToString().compare(budget_text, Qt::CaseInsensitive) == 0) {
          assigned[m] += Value(record, posting, reporting, rates, nullptr);
        }
      }
    }
    if (const Posting* posting = FirstBelonging(record, text)) {
      spent[m] += Value(record, *posting, reporting, rates, nullptr);
    }
  }
  if (!start) return Money(Decimal(), reporting);
  return Money(Accumulate(assigned, spent, *start, month), reporting);
}

Money BudgetCalculator::CalculateMonthlyActivity(const std::vector<Record>& records,
                                                 const AccountPath& category,
                                                 const YearMonth& month, const QString& currency,
                                                 const IRateSource* rates) {
  const QString reporting = CurrencyOrUsd(currency);
  const QString text = category.ToString();
  Decimal spent;
  for (const Record& record : records) {
    if (!month.Contains(record.Date)) continue;
    if (const Posting* posting = FirstBelonging(record, text)) {
      spent += Value(record, *posting, reporting, rates, nullptr);
    }
  }
  return Money(-spent, reporting);
}

bool BudgetCalculator::IsOnBudget(const AccountPath& path) {
  const AccountType::Kind kind = path.InferType().GetKind();
  return kind == AccountType::Kind::Asset || kind == AccountType::Kind::Liability;
}

Decimal BudgetCalculator::SumHeldReportingCash(const std::vector<Record>& records,
                                               const QString& reporting_currency,
                                               const QDate& as_of) {
  Decimal sum;
  for (const Record& record : records) {
    if (record.Date > as_of) continue;
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual() || !posting.Amount || !IsOnBudget(posting.Account)) continue;
      if (!CurrencyEquivalence::AreSame(posting.Amount->Commodity.Symbol, reporting_currency)) {
        continue;
      }
      sum += posting.Amount->Amount;
    }
  }
  return sum;
}

std::vector<CurrencyExposure> BudgetCalculator::CalculateCurrencyExposures(
    const std::vector<Record>& records, const QString& reporting_currency,
    const IRateSource& market_rates, const QDate& as_of) {
  return Exposures(records, reporting_currency, market_rates, as_of,
                   SumHeldReportingCash(records, reporting_currency, as_of));
}

namespace {

// `cash` is SumHeldReportingCash on `as_of`. Records moving only the reporting currency and
// telling nothing about currencies may be left out of `records`: they change no row.
std::vector<CurrencyExposure> Exposures(const std::vector<Record>& records,
                                        const QString& reporting_currency,
                                        const IRateSource& market_rates, const QDate& as_of,
                                        const Decimal& cash) {
  // Exposure is about what is held, so the journal's own cost-basis method does not matter here.
  const GainLossReport lots = GainLossCalculator::Calculate(
      records, reporting_currency, market_rates, CostBasisMethod::AverageCost(), QDate(1, 1, 1),
      as_of, &BudgetCalculator::IsOnBudget);
  const CurrencyCatalog catalog = CurrencyCatalog::FromJournal(records, reporting_currency);

  std::vector<CurrencyExposure> rows;
  if (!cash.IsZero()) {
    const Money held(cash, reporting_currency);
    rows.push_back({reporting_currency, held, held, std::nullopt, std::nullopt, false, true});
  }
  for (const CommodityGainLoss& row : *lots.Rows) {
    if (row.HeldQuantity.IsZero()) continue;
    const Valuation::Flat flat = Valuation::Flatten(row.Unrealized);
    rows.push_back({row.Commodity, Money(row.HeldQuantity, row.Commodity), flat.Basis,
                    flat.MarketValue, flat.GainLoss, flat.Unpriced,
                    catalog.IsCurrency(row.Commodity)});
  }

  const auto is_reporting = [&](const CurrencyExposure& row) {
    return CurrencyEquivalence::AreSame(row.Commodity, reporting_currency);
  };
  if (std::all_of(rows.begin(), rows.end(), is_reporting)) return {};
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const CurrencyExposure& a, const CurrencyExposure& b) {
                     const bool a_first = is_reporting(a);
                     const bool b_first = is_reporting(b);
                     if (a_first != b_first) return a_first;
                     return QString::compare(a.Commodity, b.Commodity, Qt::CaseSensitive) < 0;
                   });
  return rows;
}

}  // namespace

}  // namespace quintavel
