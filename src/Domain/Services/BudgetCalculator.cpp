#include "Domain/Services/BudgetCalculator.h"

#include <algorithm>
#include <map>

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

YearMonth EarliestMonth(const std::vector<Record>& records) {
  QDate earliest = records.front().Date;
  for (const Record& record : records) earliest = std::min(earliest, record.Date);
  return YearMonth::From(earliest);
}

std::vector<CategoryState> ComputeCategoryStates(const std::vector<Record>& records,
                                                 const std::vector<AccountPath>& categories,
                                                 const YearMonth& month, const QString& currency,
                                                 const IRateSource* rates, QStringList* unpriced) {
  const Money zero(Decimal(), currency);
  std::vector<CategoryState> states;
  states.reserve(categories.size());
  if (categories.empty() || records.empty()) {
    for (const AccountPath& category : categories) states.push_back({category, zero, zero, zero});
    return states;
  }

  std::vector<QStringList> segments;
  std::vector<QString> budget_texts;
  for (const AccountPath& category : categories) {
    segments.push_back(category.Segments());
    budget_texts.push_back(BudgetCalculator::GetBudgetPath(category));
  }
  std::vector<std::optional<Decimal>> values;
  std::vector<MonthAmounts> assigned(categories.size());
  std::vector<MonthAmounts> spent(categories.size());

  for (const Record& record : records) {
    const YearMonth m = YearMonth::From(record.Date);
    const std::vector<Posting>& postings = *record.Postings;
    if (!HasRealPosting(record)) {
      for (const Posting& posting : postings) {
        const QString account = posting.Account.ToString();
        for (std::size_t i = 0; i < categories.size(); ++i) {
          if (account.compare(budget_texts[i], Qt::CaseInsensitive) != 0) continue;
          assigned[i][m] += Value(record, posting, currency, rates, unpriced);
          break;
        }
      }
    }
    // A posting can belong to several categories (a category and one below it); value it once.
    values.assign(postings.size(), std::nullopt);
    for (std::size_t i = 0; i < categories.size(); ++i) {
      for (std::size_t p = 0; p < postings.size(); ++p) {
        if (postings[p].IsVirtual()) continue;
        if (!UnderSegments(postings[p].Account.Segments(), segments[i])) continue;
        if (!values[p]) values[p] = Value(record, postings[p], currency, rates, unpriced);
        spent[i][m] += *values[p];
        break;
      }
    }
  }

  const YearMonth start = EarliestMonth(records);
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
  CategoryLedger(const QString& currency, const IRateSource* rates, QStringList* unpriced)
      : currency_(currency), rates_(rates), unpriced_(unpriced) {}

  void ApplyAllocations(const Record& record) {
    for (const Posting& posting : *record.Postings) {
      if (!posting.IsVirtual() || !posting.Amount) continue;
      const QString text = posting.Account.ToString();
      if (!text.startsWith(kBudgetPrefix, Qt::CaseInsensitive) || !text.endsWith(u']')) continue;
      const QString key = QStringLiteral("Expenses:") +
                          text.mid(kBudgetPrefix.size(), text.size() - kBudgetPrefix.size() - 1);
      balances_[Key(key)] += Value(record, posting, currency_, rates_, unpriced_);
    }
  }

  void ApplySpending(const Record& record) {
    const std::vector<Posting>& postings = *record.Postings;
    const bool credit_funded = std::any_of(postings.begin(), postings.end(), [](const Posting& p) {
      return !p.IsVirtual() && (p.Account.InferType().GetKind() == AccountType::Kind::Liability ||
                                p.Account.IsCreditCard());
    });
    for (const Posting& posting : postings) {
      if (posting.IsVirtual() || !posting.Amount) continue;
      if (posting.Account.InferType().GetKind() != AccountType::Kind::Expense) continue;
      const Decimal v = Value(record, posting, currency_, rates_, unpriced_);
      const QString key = Key(posting.Account.ToString());
      Decimal& balance = balances_[key];
      if (credit_funded && v > Decimal()) {
        const Decimal covered = std::max(balance, Decimal());
        if (v > covered) credit_funded_[key] += v - covered;
      }
      balance -= v;
    }
  }

  void FoldCompletedMonth() {
    for (auto it = balances_.begin(); it != balances_.end(); ++it) {
      Decimal& credit = credit_funded_[it.key()];
      if (it.value() < Decimal()) {
        const Decimal kept = std::min(credit, -it.value());
        it.value() = -kept;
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
  static QString Key(const QString& account) { return account.toCaseFolded(); }

  QString currency_;
  const IRateSource* rates_;
  QStringList* unpriced_;
  QHash<QString, Decimal> balances_;
  QHash<QString, Decimal> credit_funded_;
};

Decimal SumCategoryAvailable(const std::vector<const Record*>& records, const YearMonth& month,
                             const QString& currency, const IRateSource* rates,
                             QStringList* unpriced) {
  std::map<YearMonth, std::vector<const Record*>> by_month;
  for (const Record* record : records) by_month[YearMonth::From(record->Date)].push_back(record);
  CategoryLedger ledger(currency, rates, unpriced);
  for (auto& [m, month_records] : by_month) {
    std::stable_sort(month_records.begin(), month_records.end(),
                     [](const Record* a, const Record* b) { return a->Date < b->Date; });
    for (const Record* record : month_records) ledger.ApplyAllocations(*record);
    for (const Record* record : month_records) ledger.ApplySpending(*record);
    if (m < month) ledger.FoldCompletedMonth();
  }
  return ledger.Held();
}

Decimal CalculateReadyToAssignCore(const std::vector<Record>& records, const YearMonth& month,
                                   const QString& currency, const IRateSource* rates,
                                   QStringList* unpriced) {
  std::vector<const Record*> in_range;
  in_range.reserve(records.size());
  Decimal cash;
  for (const Record& record : records) {
    if (month < YearMonth::From(record.Date)) continue;
    in_range.push_back(&record);
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual() || !posting.Amount) continue;
      if (!BudgetCalculator::IsOnBudget(posting.Account)) continue;
      cash += Value(record, posting, currency, rates, unpriced);
    }
  }
  return cash - SumCategoryAvailable(in_range, month, currency, rates, unpriced);
}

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
  const std::vector<CategoryState> states =
      ComputeCategoryStates(kept, categories, month, reporting, rates, &unpriced);
  const Decimal ready = CalculateReadyToAssignCore(kept, month, reporting, rates, &unpriced);

  BudgetState state;
  state.Month = month;
  state.ReadyToAssign = Money(ready, reporting);
  for (const CategoryState& category : states) {
    if (!state.Categories.contains(category.Path)) state.Categories.insert(category.Path, category);
  }
  state.Unpriced = Distinct(unpriced);
  if (rates) state.CurrencyExposures = CalculateCurrencyExposures(kept, reporting, *rates, cutoff);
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
  // Exposure is about what is held, so the journal's own cost-basis method does not matter here.
  const GainLossReport lots = GainLossCalculator::Calculate(
      records, reporting_currency, market_rates, CostBasisMethod::AverageCost(), QDate(1, 1, 1),
      as_of, &BudgetCalculator::IsOnBudget);
  const CurrencyCatalog catalog = CurrencyCatalog::FromJournal(records, reporting_currency);

  std::vector<CurrencyExposure> rows;
  const Decimal cash = SumHeldReportingCash(records, reporting_currency, as_of);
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

}  // namespace quintavel
