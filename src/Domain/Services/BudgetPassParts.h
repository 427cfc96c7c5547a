#pragma once

// The pieces the budget's passes over the records share: the one-month query and the timeline of
// consecutive months read the records the same way, so that both give the same figures.

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Common/Decimal.h"
#include "Domain/Entities/Record.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/Services/BudgetCalculator.h"
#include "Domain/Services/CostBasisMethod.h"
#include "Domain/Services/CurrencyCatalog.h"
#include "Domain/Services/CurrencyExposure.h"
#include "Domain/Services/GainLossCalculator.h"
#include "Domain/Services/Pricing/CommodityKey.h"
#include "Domain/Services/Pricing/FlowValuation.h"
#include "Domain/ValueObjects/AccountType.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel::budget_pass {

inline const QString kUsd = QStringLiteral("USD");
inline const QString kBudgetPrefix = QStringLiteral("[Budget:");

inline QString CurrencyOrUsd(const QString& currency) {
  return currency.isEmpty() ? kUsd : currency;
}

inline QDate Cutoff(const YearMonth& month, const std::optional<QDate>& as_of) {
  const QDate last = month.LastDay();
  return as_of && *as_of < last ? *as_of : last;
}

// Ordinal equality, as QString's, inlined for the loops over every posting (the texts are short
// names, where calling a library comparison costs more than comparing).
inline bool SameText(const QString& a, const QString& b) {
  const qsizetype size = a.size();
  if (size != b.size()) return false;
  const QChar* x = a.constData();
  const QChar* y = b.constData();
  if (x == y) return true;
  for (qsizetype i = 0; i < size; ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

// Numbers the distinct accounts of a query's postings from 0, in the order first met. A journal
// names a few hundred accounts over all its postings, most of them copies of one shared path:
// the path's own hash and its identity find those without reading any text.
class AccountNumbers {
 public:
  AccountNumbers() : slots_(64) {}

  // The path's number, and whether it was met now for the first time.
  std::pair<int, bool> Number(const AccountPath& path) {
    const std::size_t hash = Hash(path);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.number < 0) {
        const int number = static_cast<int>(paths_.size());
        paths_.push_back(path);
        slot = {hash, number};
        if (paths_.size() * 2 > slots_.size()) Grow();
        return {number, true};
      }
      if (slot.hash == hash && paths_[slot.number] == path) return {slot.number, false};
    }
  }

 private:
  struct Slot {
    std::size_t hash = 0;
    int number = -1;
  };

  static std::size_t Hash(const AccountPath& path) { return qHash(path); }

  void Grow() {
    std::vector<Slot> grown(slots_.size() * 2);
    const std::size_t mask = grown.size() - 1;
    for (const Slot& slot : slots_) {
      if (slot.number < 0) continue;
      std::size_t at = slot.hash & mask;
      while (grown[at].number >= 0) at = (at + 1) & mask;
      grown[at] = slot;
    }
    slots_ = std::move(grown);
  }

  std::vector<Slot> slots_;
  // Copies (they share their texts), so the numbers stay valid after the records are gone.
  std::vector<AccountPath> paths_;
};

// Months as offsets before the month asked for: 0 is that month, 1 the month before, and so on.
// Records come in runs of one month, so the day range of the last month met is kept.
class MonthOffsets {
 public:
  explicit MonthOffsets(const YearMonth& month) : number_(Number(month)) {}

  int Of(const QDate& date) {
    const std::int64_t day = date.toJulianDay();
    if (day >= first_ && day <= last_) return offset_;
    const YearMonth month = YearMonth::From(date);
    const int offset = number_ - Number(month);
    const QDate first(month.Year, month.Month, 1);
    if (date.isValid() && first.isValid()) {
      first_ = first.toJulianDay();
      last_ = first_ + first.daysInMonth() - 1;
      offset_ = offset;
    }
    return offset;
  }

 private:
  static int Number(const YearMonth& month) { return month.Year * 12 + month.Month - 1; }

  int number_;
  std::int64_t first_ = 1;
  std::int64_t last_ = 0;
  int offset_ = 0;
};

// The months that have records, by offset, each given a slot as first met so that amounts by
// month are kept densely: a year mistyped far back makes a long run of months without records,
// not long arrays of amounts.
class MonthSlots {
 public:
  int SlotOf(int offset) {
    if (static_cast<std::size_t>(offset) >= slots_.size()) slots_.resize(offset + 1, -1);
    if (slots_[offset] < 0) slots_[offset] = count_++;
    return slots_[offset];
  }

  // The month's slot, or -1 when it has no records.
  int Find(int offset) const {
    return static_cast<std::size_t>(offset) < slots_.size() ? slots_[offset] : -1;
  }

  // The earliest month's offset; -1 without records.
  int Earliest() const { return static_cast<int>(slots_.size()) - 1; }

 private:
  std::vector<int> slots_;
  int count_ = 0;
};

// Amounts by month slot; a month without any is 0.
class MonthSums {
 public:
  void Add(int slot, const Decimal& amount) {
    if (static_cast<std::size_t>(slot) >= sums_.size()) sums_.resize(slot + 1);
    sums_[slot] += amount;
  }
  Decimal At(int slot) const {
    return slot >= 0 && static_cast<std::size_t>(slot) < sums_.size() ? sums_[slot] : Decimal();
  }

 private:
  std::vector<Decimal> sums_;
};

// What a query needs to know of each commodity a posting names, worked out once per commodity:
// whether it is the reporting currency (CurrencyEquivalence::AreSame) and its commodity key. A
// journal writes the same few commodities over and over.
class CommodityTable {
 public:
  explicit CommodityTable(const QString& currency) : currency_(currency) {}

  // A number for the commodity, from 0 as first met.
  int Id(const QString& symbol) {
    for (std::size_t i = 0; i < recent_.size(); ++i) {
      if (SameText(entries_[recent_[i]].symbol, symbol)) return recent_[i];
    }
    if (const auto found = others_.constFind(symbol); found != others_.cend()) return *found;
    const int id = static_cast<int>(entries_.size());
    entries_.push_back(
        {symbol, CommodityKey(symbol), CurrencyEquivalence::AreSame(symbol, currency_)});
    if (recent_.size() < kRecent) {
      recent_.push_back(id);
    } else {
      others_.insert(symbol, id);
    }
    return id;
  }

  const QString& Symbol(int id) const { return entries_[id].symbol; }
  const QString& Key(int id) const { return entries_[id].key; }
  bool IsReporting(int id) const { return entries_[id].is_reporting; }
  const QString& Currency() const { return currency_; }

 private:
  struct Entry {
    QString symbol;
    QString key;
    bool is_reporting = false;
  };

  static constexpr std::size_t kRecent = 8;
  QString currency_;
  std::vector<Entry> entries_;
  std::vector<int> recent_;
  QHash<QString, int> others_;
};

// Values the postings of one record after another in the reporting currency, as
// FlowValuation::CalculateValue does, sparing the work it repeats for every posting: the record's
// own rates are looked up without building their table, and the market rates are asked once per
// commodity and day.
class Valuer {
 public:
  Valuer(CommodityTable& commodities, const IRateSource* rates)
      : commodities_(commodities),
        rates_(rates),
        reporting_key_(CommodityKey(commodities.Currency())) {}

  // A copy working with `commodities`, a copy of the table `other` works with (the commodity
  // numbers of its remembered rates stay the same).
  Valuer(const Valuer& other, CommodityTable& commodities)
      : commodities_(commodities),
        rates_(other.rates_),
        reporting_key_(other.reporting_key_),
        market_(other.market_) {}
  Valuer(const Valuer&) = delete;
  Valuer& operator=(const Valuer&) = delete;

  // `has_prices`: a posting of the record has a price.
  void StartRecord(const Record& record, bool has_prices) {
    record_ = &record;
    has_prices_ = has_prices;
  }

  // The value of a posting of the current record that is not in the reporting currency;
  // commodities without a rate are added to `unpriced`.
  Decimal Value(const Posting& posting, QStringList& unpriced) {
    if (!posting.Amount) {
      const ConversionResult result =
          FlowValuation::CalculateValue(*record_, posting, commodities_.Currency(), rates_);
      unpriced += result.Unpriced;
      return result.Value.Amount;
    }
    // One commodity: one valuation line, none when the quantity is zero.
    Decimal total;
    const Money& amount = *posting.Amount;
    if (amount.Amount.IsZero()) return total;
    const int commodity = commodities_.Id(amount.Commodity.Symbol);
    std::optional<Decimal> rate;
    if (has_prices_) rate = OwnRate(commodity);
    if (!rate && rates_) rate = MarketRate(commodity);
    if (rate) {
      total += amount.Amount * *rate;
    } else {
      unpriced.append(amount.Commodity.Symbol);
    }
    return total;
  }

 private:
  // The record's own rate of `commodity` in the reporting currency, as
  // PostingRates::From(record).GetRate answers it for a commodity that is not the reporting
  // currency: the price of the last posting whose commodity and price commodity have those keys.
  std::optional<Decimal> OwnRate(int commodity) {
    std::optional<Decimal> rate;
    const QString& key = commodities_.Key(commodity);
    for (const Posting& posting : *record_->Postings) {
      if (!posting.Amount || !posting.Price() || posting.Amount->Amount.IsZero()) continue;
      const Money& quantity = *posting.Amount;
      const Money& price = posting.Price()->Amount;
      if (!SameText(commodities_.Key(commodities_.Id(quantity.Commodity.Symbol)), key) ||
          !SameText(commodities_.Key(commodities_.Id(price.Commodity.Symbol)), reporting_key_)) {
        continue;
      }
      rate = posting.Price()->IsTotal ? price.Amount.Abs() / quantity.Amount.Abs() : price.Amount;
    }
    return rate;
  }

  std::optional<Decimal> MarketRate(int commodity) {
    const std::pair<int, std::int64_t> asked{commodity, record_->Date.toJulianDay()};
    if (const auto found = market_.constFind(asked); found != market_.cend()) return *found;
    const std::optional<Decimal> rate =
        rates_->GetRate(commodities_.Symbol(commodity), commodities_.Currency(), record_->Date);
    market_.insert(asked, rate);
    return rate;
  }

  CommodityTable& commodities_;
  const IRateSource* rates_;
  QString reporting_key_;
  const Record* record_ = nullptr;
  bool has_prices_ = false;
  QHash<std::pair<int, std::int64_t>, std::optional<Decimal>> market_;
};

// Reading the records is bound by memory latency more than by work: a record's postings, each
// posting's account node and commodity lie in small allocations of their own, each needed before
// the next can be found. Asking for them a few records ahead, one step of that chain per
// distance, lets those loads overlap instead of waiting for each in turn. Records after `cutoff`
// are not read, so their postings are not fetched either.
inline void PrefetchAhead(const RecordList& records, std::size_t r, std::int64_t cutoff) {
  const auto kept = [&](std::size_t ahead) -> const Record* {
    if (r + ahead >= records.size()) return nullptr;
    const Record& record = records[r + ahead];
    return record.Date.toJulianDay() <= cutoff ? &record : nullptr;
  };
  if (const Record* record = kept(12)) __builtin_prefetch(record->Postings.get());
  if (const Record* record = kept(8)) {
    const PostingSpan& postings = *record->Postings;
    const char* begin = reinterpret_cast<const char*>(postings.data());
    const char* end = reinterpret_cast<const char*>(postings.data() + postings.size());
    for (const char* line = begin; line < end; line += 64) __builtin_prefetch(line);
  }
  if (const Record* record = kept(4)) {
    for (const Posting& posting : *record->Postings) {
      // The segment list lives in the path's node, next to its flag and hash.
      __builtin_prefetch(&posting.Account.Segments());
      if (posting.Amount) __builtin_prefetch(posting.Amount->Commodity.Symbol.constData());
    }
  }
  // GCC counts prefetches as no effect at all: without this a call that only prefetches is
  // found to do nothing and dropped whole.
  asm volatile("");
}

// BelongsToCategory on the paths' segments (which never hold ":"), sparing the joined texts.
inline bool UnderSegments(const QStringList& account, const QStringList& category) {
  if (category.isEmpty() || account.size() < category.size()) return false;
  for (qsizetype i = 0; i < category.size(); ++i) {
    if (account[i].compare(category[i], Qt::CaseInsensitive) != 0) return false;
  }
  return true;
}

// Assigned minus spent month by month, from the earliest month with records to the month asked
// for (offset 0); an overspending of a finished month is not carried (the shortfall is taken from
// Ready to Assign instead), but the requested month shows its own.
inline Decimal Accumulate(const MonthSums& assigned, const MonthSums& spent,
                          const MonthSlots& months) {
  Decimal available;
  for (int offset = months.Earliest(); offset >= 0; --offset) {
    const int slot = months.Find(offset);
    available += assigned.At(slot) - spent.At(slot);
    if (offset > 0 && available < Decimal()) available = Decimal();
  }
  return available;
}

// Texts each listed once, in the order first added.
class DistinctTexts {
 public:
  void Add(const QStringList& texts) {
    for (const QString& text : texts) {
      if (seen_.contains(text)) continue;
      seen_.insert(text);
      list_.push_back(text);
    }
  }

  const QStringList& List() const { return list_; }

 private:
  QStringList list_;
  QSet<QString> seen_;
};

// What the budget needs to know about one account, worked out once per account and query: a
// journal repeats a few hundred accounts over all its postings.
struct AccountFacts {
  bool on_budget = false;
  // Liability or credit card: spending through it is paid with borrowed money.
  bool borrowed = false;
  // The first category whose budget account this is, or -1.
  int assigned_to = -1;
  // The deepest categories the account is or is below (more than one only when they differ in
  // case alone), in the categories' order.
  std::vector<int> under;
  // The envelope a budget posting to this account allocates to, or -1.
  int allocation_key = -1;
  // The envelope an expense posting to this account spends from, or -1.
  int spending_key = -1;
  // For the uncategorized envelope on its own: a real account that is or lies below
  // Expenses:Uncategorized, and its budget account [Budget:Uncategorized].
  bool uncategorized = false;
  bool assigns_uncategorized = false;
};

// The facts of each account a query meets, in the order first met, which numbers the envelopes.
class AccountFactsTable {
 public:
  explicit AccountFactsTable(const std::vector<AccountPath>& categories) {
    segments_.reserve(categories.size());
    budget_texts_.reserve(categories.size());
    for (const AccountPath& category : categories) {
      segments_.push_back(category.Segments());
      budget_texts_.push_back(BudgetCalculator::GetBudgetPath(category));
      envelopes_.insert(EnvelopeId(budget_texts_.back()));
    }
    declared_envelopes_ = static_cast<int>(key_texts_.size());
  }

  // The envelope keys of the declared categories are numbered first, from 0 to this count.
  int DeclaredEnvelopeCount() const { return declared_envelopes_; }

  const AccountFacts& For(const AccountPath& path) {
    const auto [number, is_new] = numbers_.Number(path);
    if (is_new) facts_.push_back(Compute(path));
    return facts_[number];
  }

 private:
  AccountFacts Compute(const AccountPath& path) {
    AccountFacts facts;
    const AccountType::Kind kind = path.InferType().GetKind();
    facts.on_budget = kind == AccountType::Kind::Asset || kind == AccountType::Kind::Liability;
    facts.borrowed = kind == AccountType::Kind::Liability || path.IsCreditCard();
    const QString text = path.ToString();
    for (std::size_t i = 0; i < budget_texts_.size(); ++i) {
      if (text.compare(budget_texts_[i], Qt::CaseInsensitive) == 0) {
        facts.assigned_to = static_cast<int>(i);
        break;
      }
    }
    // Spending counts for the deepest declared category the account is or lies below: with
    // Food and Food:Snacks both declared, Expenses:Food:Snacks is Food:Snacks' alone, so no
    // amount is held twice and Ready to Assign and the categories add up to the cash.
    qsizetype deepest = 0;
    for (std::size_t i = 0; i < segments_.size(); ++i) {
      if (!UnderSegments(path.Segments(), segments_[i])) continue;
      if (segments_[i].size() > deepest) {
        deepest = segments_[i].size();
        facts.under.clear();
      }
      if (segments_[i].size() == deepest) facts.under.push_back(static_cast<int>(i));
    }
    if (path.IsVirtual() && text.startsWith(kBudgetPrefix, Qt::CaseInsensitive) &&
        text.endsWith(u']')) {
      facts.allocation_key = EnvelopeId(text);
      envelopes_.insert(facts.allocation_key);
    }
    if (kind == AccountType::Kind::Expense) facts.spending_key = KeyId(text);
    static const QString kUncategorized = QStringLiteral("Expenses:Uncategorized");
    static const QString kUncategorizedBudget = QStringLiteral("[Budget:Uncategorized]");
    facts.uncategorized =
        !path.IsVirtual() && BudgetCalculator::BelongsToCategory(text, kUncategorized);
    facts.assigns_uncategorized = text.compare(kUncategorizedBudget, Qt::CaseInsensitive) == 0;
    return facts;
  }

 public:
  // For each key, the envelope its spending comes out of: the deepest declared category or
  // assigned envelope that the key's account is or lies below, else the account itself. Spending
  // on Expenses:Food:Groceries under an envelope Food is thus held once, in Food, as the category
  // states show it, and not once more as an envelope of its own when the month is folded.
  // Empty when every key is its own envelope.
  std::vector<int> SpendingEnvelopes() const { return SpendingEnvelopes(envelopes_); }

  // The same with the keys money is assigned to given: the declared categories' and those of the
  // budget accounts of the records at hand (the table may have met others before).
  std::vector<int> SpendingEnvelopes(const QSet<int>& envelopes) const {
    std::vector<int> envelope(key_texts_.size());
    bool any_moved = false;
    for (std::size_t id = 0; id < key_texts_.size(); ++id) {
      envelope[id] = static_cast<int>(id);
      QStringView text = key_texts_[id];
      while (true) {
        const auto found = keys_.constFind(text.toString());
        if (found != keys_.cend() && envelopes.contains(found.value())) {
          envelope[id] = found.value();
          any_moved = any_moved || found.value() != static_cast<int>(id);
          break;
        }
        const qsizetype colon = text.lastIndexOf(u':');
        if (colon <= 0) break;
        text = text.left(colon);
      }
    }
    if (!any_moved) envelope.clear();
    return envelope;
  }

 private:
  // The key of the envelope that the budget account text "[Budget:X]" fills: "Expenses:X".
  int EnvelopeId(const QString& budget_text) {
    return KeyId(
        QStringLiteral("Expenses:") +
        budget_text.mid(kBudgetPrefix.size(), budget_text.size() - kBudgetPrefix.size() - 1));
  }

  // Envelope keys are numbered from 0 as first met.
  int KeyId(const QString& account) {
    const QString key = account.toCaseFolded();
    const auto found = keys_.constFind(key);
    if (found != keys_.cend()) return found.value();
    const int id = static_cast<int>(keys_.size());
    keys_.insert(key, id);
    key_texts_.push_back(key);
    return id;
  }

  AccountNumbers numbers_;
  // By account number. A deque, so a reference handed out stays valid as accounts are added.
  std::deque<AccountFacts> facts_;
  std::vector<QStringList> segments_;
  std::vector<QString> budget_texts_;
  QHash<QString, int> keys_;
  // By key id, its case-folded text.
  std::vector<QString> key_texts_;
  // The keys that money is assigned to: the declared categories and every budget account met.
  QSet<int> envelopes_;
  int declared_envelopes_ = 0;
};

// One posting of the record being read, valued at most once however many figures take it.
struct Item {
  const Posting* posting = nullptr;
  const AccountFacts* facts = nullptr;
  bool is_virtual = false;
  bool has_amount = false;
  bool is_direct = false;
  bool valued = false;
  Decimal value{};
  QStringList unpriced{};
};

// Each category's first real posting among a record's `items`, as the category's position with
// the posting's, in the categories' order: a record counts once for a category however many of
// its postings fall under it, and taken by category the unpriced commodities are met in a steady
// order. `taken` holds a clear flag for each category, and is clear again after.
inline void FirstRealPostingByCategory(const std::vector<Item>& items, std::vector<char>& taken,
                                       std::vector<std::pair<int, std::size_t>>& matches) {
  matches.clear();
  for (std::size_t p = 0; p < items.size(); ++p) {
    if (items[p].is_virtual) continue;
    for (const int i : items[p].facts->under) {
      if (taken[i]) continue;
      taken[i] = 1;
      matches.emplace_back(i, p);
    }
  }
  if (matches.size() > 1) std::sort(matches.begin(), matches.end());
  for (const auto& [i, p] : matches) taken[i] = 0;
}

// What a pass needs to know of one record as a whole, found while its postings are prepared.
struct RecordShape {
  bool has_real = false;
  bool has_prices = false;
  // A real posting can hold a commodity other than the reporting currency on a budget account.
  bool holds_other = false;
  // A real posting has a price or a cost, which tells currencies apart.
  bool shows_currencies = false;
  // A real posting is on a liability or a credit card.
  bool credit_funded = false;
};

// Fills `items` with the record's postings, not yet valued. `on_posting` sees each item once
// prepared (for bookkeeping of its own).
template <typename OnPosting>
RecordShape PrepareItems(const Record& record, AccountFactsTable& accounts,
                         CommodityTable& commodities, std::vector<Item>& items,
                         OnPosting on_posting) {
  const PostingSpan& postings = *record.Postings;
  items.resize(postings.size());
  RecordShape shape;
  for (std::size_t p = 0; p < postings.size(); ++p) {
    const Posting& posting = postings[p];
    Item& item = items[p];
    item.posting = &posting;
    item.facts = &accounts.For(posting.Account);
    item.is_virtual = posting.IsVirtual();
    item.has_amount = posting.Amount.has_value();
    item.is_direct = item.has_amount &&
                     commodities.IsReporting(commodities.Id(posting.Amount->Commodity.Symbol));
    item.valued = false;
    if (!item.unpriced.isEmpty()) item.unpriced.clear();
    shape.has_prices = shape.has_prices || posting.Price().has_value();
    on_posting(item);
    if (item.is_virtual) continue;
    shape.has_real = true;
    shape.credit_funded = shape.credit_funded || item.facts->borrowed;
    if (posting.Price() || posting.Cost()) shape.shows_currencies = true;
    if (item.has_amount && !item.is_direct && item.facts->on_budget) shape.holds_other = true;
  }
  return shape;
}

// An allocation or a spending for the category ledger, met in record order and applied in the
// ledger's order.
struct LedgerEvent {
  std::int64_t day = 0;
  Decimal value{};
  int offset = 0;
  int key = 0;
  // Into the query's lists of unpriced commodities, or -1.
  int unpriced = -1;
  bool allocation = false;
  bool credit_funded = false;
};

// Per envelope (a category, an assigned budget account, or an expense account under neither),
// what the envelopes hold, month by month. Cash
// overspending is cleared when its month ends, since the money has already left the budget's
// accounts; the part paid with borrowed money stays negative until it is covered.
class CategoryLedger {
 public:
  // `Event`: a LedgerEvent or another type with its key, value and credit_funded members.
  template <typename Event>
  void ApplyAllocation(const Event& event) {
    Balance(event.key) += event.value;
  }

  // `envelope`: the key of the envelope the spending comes out of.
  template <typename Event>
  void ApplySpending(const Event& event, int envelope) {
    const Decimal& v = event.value;
    Decimal& balance = Balance(envelope);
    if (event.credit_funded && v > Decimal()) {
      const Decimal covered = std::max(balance, Decimal());
      if (v > covered) credit_funded_[envelope] += v - covered;
    }
    balance -= v;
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
      balances_.resize(key + 1);
      credit_funded_.resize(key + 1);
    }
    return balances_[key];
  }

  std::vector<Decimal> balances_;
  std::vector<Decimal> credit_funded_;
};

// Which commodities a journal's prices and costs name, as far as CurrencyCatalog::FromJournal
// tells currencies apart: the commodities of prices and costs, those priced, and those held at
// cost. The catalog depends on these sets alone, so one record for each of their members builds
// the same catalog as all the records.
class CurrencyMentions {
 public:
  explicit CurrencyMentions(CommodityTable& commodities) : commodities_(commodities) {}

  // Whether the record names a commodity in a role not met before; it is then remembered.
  bool AddsNew(const Record& record) {
    bool adds = false;
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual()) continue;
      if (posting.Price()) {
        adds = Add(quoting_, posting.Price()->Amount.Commodity.Symbol) || adds;
        if (posting.Amount) adds = Add(priced_, posting.Amount->Commodity.Symbol) || adds;
      }
      if (posting.Cost()) {
        adds = Add(quoting_, posting.Cost()->Amount.Commodity.Symbol) || adds;
        if (posting.Amount) adds = Add(held_at_cost_, posting.Amount->Commodity.Symbol) || adds;
      }
    }
    return adds;
  }

 private:
  // By commodity number, whether it was met in the role.
  bool Add(std::vector<char>& role, const QString& commodity) {
    const std::size_t id = commodities_.Id(commodity);
    if (id >= role.size()) role.resize(id + 1, 0);
    if (role[id]) return false;
    role[id] = 1;
    return true;
  }

  CommodityTable& commodities_;
  std::vector<char> quoting_;
  std::vector<char> priced_;
  std::vector<char> held_at_cost_;
};

// The lots of the exposures: what the budget's accounts hold in each commodity on `as_of`, at
// average cost (exposure is about what is held, so the journal's own method does not matter).
// `on_budget` answers as IsOnBudget. Records that move only the reporting currency on the
// budget's accounts change no row and may be left out.
inline GainLossReport HoldingLots(const RecordList& records, const QString& reporting_currency,
                                  const IRateSource& market_rates, const QDate& as_of,
                                  const GainLossCalculator::AccountFilter& on_budget) {
  return GainLossCalculator::Calculate(records, reporting_currency, market_rates,
                                       CostBasisMethod::AverageCost(), QDate(1, 1, 1), as_of,
                                       on_budget);
}

// The exposure rows from the lots and `cash`, the reporting currency held (SumHeldReportingCash).
// The currencies known to the journal come from `pricing_records`, which may leave out the records
// without a price or cost, and those whose prices and costs name no commodity in a new role.
inline std::vector<CurrencyExposure> ExposureRows(const GainLossReport& lots,
                                                  const RecordList& pricing_records,
                                                  const QString& reporting_currency,
                                                  const Decimal& cash) {
  std::vector<CurrencyExposure> rows;
  if (!cash.IsZero()) {
    const Money held(cash, reporting_currency);
    rows.push_back({reporting_currency, held, held, std::nullopt, std::nullopt, false, true});
  }
  std::optional<CurrencyCatalog> catalog;
  for (const CommodityGainLoss& row : *lots.Rows) {
    if (row.HeldQuantity.IsZero()) continue;
    if (!catalog) catalog = CurrencyCatalog::FromJournal(pricing_records, reporting_currency);
    const Valuation::Flat flat = Valuation::Flatten(row.Unrealized);
    rows.push_back({row.Commodity, Money(row.HeldQuantity, row.Commodity), flat.Basis,
                    flat.MarketValue, flat.GainLoss, flat.Unpriced,
                    catalog->IsCurrency(row.Commodity)});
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

inline std::vector<Record> Copies(const std::vector<const Record*>& records) {
  std::vector<Record> copies;
  copies.reserve(records.size());
  for (const Record* record : records) copies.push_back(*record);
  return copies;
}

}  // namespace quintavel::budget_pass
