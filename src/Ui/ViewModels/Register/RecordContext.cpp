/*
 * Answers a register row's questions about the journal by walking the shared account and record
 * lists, and keeps the costly answers. A kept answer remembers the record list it came from, and a
 * different list pointer makes the next call work it out again. One non-recursive mutex guards
 * these answers, so a method that holds it must not call another that locks it. Snapshot pins the
 * present lists in a second context for worker threads. Transfer suggestions run from choosing
 * candidates through ScoreTransferTargets to sorting and wording.
 */
#include "Ui/ViewModels/Register/RecordContext.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>

#include "Domain/Entities/RecordList.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"
#include "Ui/Converters/CurrencyFormatConverter.h"

namespace quintavel {

namespace {

const QString kBudgetAllocation = QStringLiteral("Budget allocation");

bool EqualsIgnoringCase(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Sort key for GetAvailableAccountNames: assets, liabilities, tracking accounts, then whatever
// else is transferable.
int TypeRank(AccountType type) {
  if (type == AccountType::Asset()) return 0;
  if (type == AccountType::Liability()) return 1;
  if (type == AccountType::Tracking()) return 2;
  return 3;
}

// Keeps transfer wording out of the known payees, since the transfer section offers those accounts
// itself. The prefix test ignores case, while the budget allocation text has to match exactly.
bool IsRecordPayeeKnown(const QString& payee) {
  return !payee.trimmed().isEmpty() && !RecordContext::IsTransferPayee(payee) &&
         payee != kBudgetAllocation;
}

}  // namespace

// The list starts empty rather than null because Records() dereferences it. It also keeps unfilled
// caches from passing as current: their source is null, which never equals a real list.
RegisterLists::RegisterLists() : Records(std::make_shared<const RecordList>()) {}

RecordContext::RecordContext(std::shared_ptr<const RegisterLists> lists,
                             CategoryNamesSource category_names)
    : lists_(std::move(lists)), category_names_(std::move(category_names)) {
  // The index leaves out accounts that are not transferable, so GetAccountType and
  // ResolveAccountPathByDisplayName find nothing for them.
  for (const Account& account : *lists_->Accounts) {
    if (!account.Type().IsTransferable()) continue;
    const QString key = account.Path.DisplayName().toLower();
    // Two accounts whose display names differ only in case share a key; the earlier one in the
    // list keeps it.
    if (!by_display_name_.contains(key)) by_display_name_.insert(key, account);
  }
}

std::shared_ptr<const RecordContext> RecordContext::Snapshot() const {
  // Comparing pointers is enough because a list is replaced, not altered. The old snapshot still
  // owns its lists, so a new list cannot turn up at the same address and be taken for the old one.
  if (snapshot_ && snapshot_->lists_->Records == lists_->Records &&
      snapshot_->lists_->Accounts == lists_->Accounts) {
    return snapshot_;
  }
  // Copies the two pointers, not the lists, so the register can swap its own without touching the
  // snapshot. The new context gets no category source and none of the row callbacks: it answers
  // queries over the lists and cannot save.
  auto lists = std::make_shared<RegisterLists>(*lists_);
  snapshot_ = std::make_shared<const RecordContext>(std::move(lists), CategoryNamesSource());
  return snapshot_;
}

// Compares Path.Name() with case, unlike the lookups by display name. If several accounts share
// the name, one credit card among them is enough.
bool RecordContext::IsAccountCreditCard(const QString& name) const {
  if (name.isEmpty()) return false;
  for (const Account& account : Accounts()) {
    if (account.Path.Name() == name && account.Path.IsCreditCard()) return true;
  }
  return false;
}

QString RecordContext::ReportingCurrency() {
  const auto formatter = CurrencyFormatConverter::Formatter();
  QString symbol = formatter ? formatter->Config().Symbol : QString();
  if (symbol.isEmpty()) symbol = QStringLiteral("$");
  // A symbol that resolves to no ISO code is returned as it is.
  return CurrencyEquivalence::ResolveIso(symbol).value_or(symbol);
}

bool RecordContext::IsCurrency(const QString& commodity) const {
  const std::lock_guard<std::mutex> lock(cache_mutex_);
  // Builds the catalog here if TakeCurrencyCatalog has not delivered one for the current list;
  // later questions about that list reuse it.
  if (!catalog_ || catalog_source_ != lists_->Records) {
    catalog_source_ = lists_->Records;
    catalog_ = CurrencyCatalog::FromJournal(*catalog_source_, ReportingCurrency());
  }
  return catalog_->IsCurrency(commodity);
}

bool RecordContext::HasCurrencyCatalogFor(const std::shared_ptr<const RecordList>& records) const {
  const std::lock_guard<std::mutex> lock(cache_mutex_);
  return catalog_ && catalog_source_ == records;
}

void RecordContext::TakeCurrencyCatalog(std::shared_ptr<const RecordList> records,
                                        CurrencyCatalog catalog) const {
  // Source and catalog change under one lock, so IsCurrency cannot pair a catalog with the wrong
  // list. If the register has moved on to another list meanwhile, the source no longer matches and
  // IsCurrency builds a new catalog.
  const std::lock_guard<std::mutex> lock(cache_mutex_);
  catalog_source_ = std::move(records);
  catalog_ = std::move(catalog);
}

std::optional<AccountType> RecordContext::GetAccountType(const QString& display_name) const {
  if (display_name.isEmpty()) return std::nullopt;
  const auto found = by_display_name_.constFind(display_name.toLower());
  if (found == by_display_name_.cend()) return std::nullopt;
  return found->Type();
}

std::optional<AccountPath> RecordContext::ResolveAccountPathByDisplayName(
    const QString& display_name) const {
  if (display_name.isEmpty()) return std::nullopt;
  const auto found = by_display_name_.constFind(display_name.toLower());
  if (found == by_display_name_.cend()) return std::nullopt;
  return found->Path;
}

std::optional<AccountPath> RecordContext::ResolveAccountPathByFullName(const QString& name) const {
  const QString typed = name.trimmed();
  // Text without a colon is not treated as a full path; it is left to the lookup by display name.
  if (!typed.contains(u':')) return std::nullopt;
  for (const Account& account : *lists_->Accounts) {
    if (account.Type().IsTransferable() && EqualsIgnoringCase(account.Path.ToString(), typed)) {
      return account.Path;
    }
  }
  return std::nullopt;
}

// The payee has to equal the account's name as a whole: "savings" finds the account Savings,
// "Savings deposit" does not. The result carries the account's own spelling, not the typed one.
std::optional<QString> RecordContext::GetMatchingAccountName(const QString& payee) const {
  if (payee.isEmpty()) return std::nullopt;
  for (const Account& account : Accounts()) {
    const AccountType type = account.Type();
    if (type != AccountType::Asset() && type != AccountType::Liability()) continue;
    if (EqualsIgnoringCase(account.Path.Name(), payee)) return account.Path.Name();
  }
  return std::nullopt;
}

bool RecordContext::IsAssetLiabilityPair(std::optional<AccountType> a, AccountType b) {
  if (!a) return false;
  return (*a == AccountType::Asset() && b == AccountType::Liability()) ||
         (*a == AccountType::Liability() && b == AccountType::Asset());
}

// Tests the start of the text, ignoring case: "transfer to: Savings" passes, "Transfer Fee" does
// not, for want of the colon. The wordings made by GetTransferPayeeSuggestions must stay covered
// here, or payees saved from them would come back as known payees.
bool RecordContext::IsTransferPayee(const QString& payee) {
  static const QStringList kPrefixes = {
      QStringLiteral("Transfer :"),     QStringLiteral("Transfer To:"),
      QStringLiteral("Transfer From:"), QStringLiteral("Payment To:"),
      QStringLiteral("Payment From:"),  QStringLiteral("To/From "),
  };
  for (const QString& prefix : kPrefixes) {
    if (payee.startsWith(prefix, Qt::CaseInsensitive)) return true;
  }
  return false;
}

double RecordContext::RecencyWeight(const QDate& date, const QDate& today) {
  // A future date counts as today. Without the floor, a record 90 days ahead would divide by zero.
  // Examples: today gives 1.0, 90 days ago 0.5, 270 days ago 0.25.
  const qint64 days = std::max<qint64>(0, date.daysTo(today));
  return 1.0 / (static_cast<double>(days) / 90.0 + 1.0);
}

std::vector<TransferPayee> RecordContext::GetTransferPayeeSuggestions(const QString& current,
                                                                      std::optional<Decimal> amount,
                                                                      const QDate& today) const {
  std::optional<Account> current_account;
  if (!current.isEmpty()) {
    for (const Account& account : Accounts()) {
      if (EqualsIgnoringCase(account.Path.DisplayName(), current)) {
        current_account = account;
        break;
      }
    }
  }
  // An empty or unmatched account name leaves the type open, and the row is then handled like one
  // that is not a liability.
  const std::optional<AccountType> current_type =
      current_account ? std::optional<AccountType>(current_account->Type()) : std::nullopt;
  const bool current_is_liability = current_type == AccountType::Liability();

  std::vector<Account> candidates;
  for (const Account& account : Accounts()) {
    const AccountType type = account.Type();
    if (!type.IsTransferable()) continue;
    if (EqualsIgnoringCase(account.Path.DisplayName(), current)) continue;
    // On a liability row the amount has no say: assets and tracking accounts are offered, worded
    // as payments from them. On other rows a positive amount drops the liabilities; a negative or
    // absent amount keeps them.
    if (current_is_liability) {
      if (type != AccountType::Asset() && type != AccountType::Tracking()) continue;
    } else if (amount && amount->Sign() > 0 && type == AccountType::Liability()) {
      continue;
    }
    candidates.push_back(account);
  }

  std::vector<ScoredAccount> scored = ScoreTransferTargets(current, candidates, today);
  // Accounts without shared history all score 0, so the name comparison puts them in alphabetical
  // order after the scored ones.
  std::stable_sort(scored.begin(), scored.end(),
                   [](const ScoredAccount& a, const ScoredAccount& b) {
                     if (a.Score != b.Score) return a.Score > b.Score;
                     return a.Account.Path.DisplayName().compare(b.Account.Path.DisplayName(),
                                                                 Qt::CaseInsensitive) < 0;
                   });

  std::vector<TransferPayee> suggestions;
  suggestions.reserve(scored.size());
  for (const ScoredAccount& candidate : scored) {
    const QString name = candidate.Account.Path.DisplayName();
    if (current_is_liability) {
      suggestions.emplace_back(QStringLiteral("Payment From: ") + name, candidate.Account,
                               TransferDirection::From);
    } else if (!amount) {
      suggestions.emplace_back(QStringLiteral("To/From ") + name, candidate.Account,
                               TransferDirection::ToFrom);
    } else if (amount->Sign() > 0) {
      suggestions.emplace_back(QStringLiteral("Transfer From: ") + name, candidate.Account,
                               TransferDirection::From);
    } else {
      // From an asset row with -50, a liability named Card reads "Payment To: Card" and another
      // asset reads "Transfer To: Savings". A zero amount would end up here as well, so callers
      // pass no amount for zero and get the "To/From" wording.
      const QString word = IsAssetLiabilityPair(current_type, candidate.Account.Type())
                               ? QStringLiteral("Payment")
                               : QStringLiteral("Transfer");
      suggestions.emplace_back(word + QStringLiteral(" To: ") + name, candidate.Account,
                               TransferDirection::To);
    }
  }
  return suggestions;
}

std::vector<RecordContext::ScoredAccount> RecordContext::ScoreTransferTargets(
    const QString& current, const std::vector<Account>& candidates, const QDate& today) const {
  const QString key = current.toLower();
  const std::lock_guard<std::mutex> lock(cache_mutex_);
  // The table covers each account met, not just the candidates. A changed amount changes the
  // candidates but not the key, so the journal is not walked again.
  if (scores_.Source != lists_->Records || scores_.Current != key || scores_.Today != today) {
    // Every account that shares a record with the current one, with the weight of those records.
    QHash<QString, double> scores;
    if (!current.isEmpty()) {
      for (const Record& record : Records()) {
        // A set, so an account counts once per record however many postings it has there. Sharing
        // one record from today and one from 90 days ago gives 1.0 + 0.5 = 1.5.
        QSet<QString> names;
        bool relevant = false;
        for (const Posting& posting : *record.Postings) {
          const QString name = posting.Account.DisplayName().toLower();
          relevant = relevant || name == key;
          names.insert(name);
        }
        if (!relevant) continue;
        const double weight = RecencyWeight(record.Date, today);
        for (const QString& name : names) scores[name] += weight;
      }
    }
    scores_ = ScoreCache{lists_->Records, key, today, std::move(scores)};
  }
  std::vector<ScoredAccount> result;
  result.reserve(candidates.size());
  for (const Account& candidate : candidates) {
    // A candidate missing from the table gets 0, the default of value().
    result.push_back({candidate, scores_.Scores.value(candidate.Path.DisplayName().toLower())});
  }
  return result;
}

QStringList RecordContext::GetAvailablePayees() const {
  // Every read would walk the whole record list; the list is immutable, so its answer is kept
  // until the register replaces the list.
  const std::lock_guard<std::mutex> lock(cache_mutex_);
  if (payees_source_ == lists_->Records) return payees_;
  QSet<QString> seen;
  QStringList payees;
  for (const Record& record : Records()) {
    if (!IsRecordPayeeKnown(record.Payee)) continue;
    // Payees that differ only in case are one entry, shown in the spelling met first: "Bakery"
    // followed by "BAKERY" gives "Bakery".
    const QString key = record.Payee.toLower();
    if (seen.contains(key)) continue;
    seen.insert(key);
    payees.append(record.Payee);
  }
  std::stable_sort(payees.begin(), payees.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  payees_source_ = lists_->Records;
  payees_ = payees;
  return payees;
}

std::vector<KnownPayee> RecordContext::GetTopKnownPayees(int count, const QString& current,
                                                         const QDate& today) const {
  const QString key = current.toLower();
  const std::lock_guard<std::mutex> lock(cache_mutex_);
  // The date is part of the key because the weights shift from one day to the next. One answer is
  // kept, so asking for another account or count replaces it.
  if (top_payees_.Source == lists_->Records && top_payees_.Current == key &&
      top_payees_.Today == today && top_payees_.Count == count) {
    return top_payees_.Payees;
  }
  struct Group {
    QString Payee;
    double Score = 0;
    int FirstSeen = 0;
  };
  // The hash gives each payee's position in `groups`. The vector holds them in the order first
  // met, which the stable sort keeps for equal scores; the hash alone has no dependable order.
  QHash<QString, int> index;
  std::vector<Group> groups;
  for (const Record& record : Records()) {
    // Without an account every record counts. With one, a virtual posting does not place the
    // record on it.
    if (!current.isEmpty()) {
      bool on_account = false;
      for (const Posting& posting : *record.Postings) {
        if (!posting.IsVirtual() && EqualsIgnoringCase(posting.Account.DisplayName(), current)) {
          on_account = true;
          break;
        }
      }
      if (!on_account) continue;
    }
    if (!IsRecordPayeeKnown(record.Payee)) continue;
    const QString key = record.Payee.toLower();
    auto found = index.constFind(key);
    if (found == index.cend()) {
      found = index.insert(key, static_cast<int>(groups.size()));
      groups.push_back({record.Payee, 0, static_cast<int>(groups.size())});
    }
    // Frequency and recency add up: three records from 90 days ago (3 x 0.5 = 1.5) outrank a
    // single one from today (1.0).
    groups[static_cast<std::size_t>(*found)].Score += RecencyWeight(record.Date, today);
  }
  std::stable_sort(groups.begin(), groups.end(),
                   [](const Group& a, const Group& b) { return a.Score > b.Score; });
  std::vector<KnownPayee> top;
  for (const Group& group : groups) {
    if (static_cast<int>(top.size()) >= count) break;
    top.emplace_back(group.Payee);
  }
  // `key` is the lower-cased account name here; the payee key of the same name ended with the
  // loop.
  top_payees_ = TopPayeesCache{lists_->Records, key, today, count, top};
  return top;
}

std::vector<KnownPayee> RecordContext::GetAllKnownPayees() const {
  std::vector<KnownPayee> all;
  // GetAvailablePayees takes the mutex itself, so this method must not hold it.
  for (const QString& payee : GetAvailablePayees()) all.emplace_back(payee);
  return all;
}

std::optional<Posting> RecordContext::AmountStyleExample(const QString& commodity) const {
  const std::lock_guard<std::mutex> lock(cache_mutex_);
  if (styles_source_ != lists_->Records) {
    styles_source_ = lists_->Records;
    styles_.clear();
  }
  const auto found = styles_.constFind(commodity);
  // A commodity without an example is remembered too, as an empty optional, so asking again does
  // not repeat the walk.
  if (found != styles_.cend()) return *found;
  std::optional<Posting> example;
  const RecordList& records = Records();
  // Counts down from the size and reads at i - 1, because an unsigned index could not drop below 0
  // to end the loop.
  for (std::size_t i = records.size(); i > 0 && !example; --i) {
    for (const Posting& posting : *records[i - 1].Postings) {
      // The posting must show a plainly written amount: an inferred one has no text of its own,
      // and postings with a price or cost are passed over.
      if (posting.Amount && !posting.IsInferred() && posting.KeepsWrittenAmount() &&
          !posting.Price() && !posting.Cost() && posting.Amount->Commodity.Symbol == commodity) {
        example = posting;
        break;
      }
    }
  }
  styles_.insert(commodity, example);
  return example;
}

QStringList RecordContext::GetAvailableAccountNames() const {
  std::vector<const Account*> accounts;
  for (const Account& account : Accounts()) {
    if (account.Type().IsTransferable()) accounts.push_back(&account);
  }
  std::stable_sort(accounts.begin(), accounts.end(), [](const Account* a, const Account* b) {
    const int rank_a = TypeRank(a->Type());
    const int rank_b = TypeRank(b->Type());
    if (rank_a != rank_b) return rank_a < rank_b;
    return QString::localeAwareCompare(a->Path.DisplayName(), b->Path.DisplayName()) < 0;
  });
  QStringList names;
  for (const Account* account : accounts) names.append(account->Path.DisplayName());
  return names;
}

// Picks the commodity by number of postings, not by their sums: five small USD postings beat three
// large EUR ones. The account is found by Path.Name() ignoring case, the first in the list
// winning.
std::optional<QString> RecordContext::GetAccountCommodity(const QString& name) const {
  if (name.isEmpty()) return std::nullopt;
  const Account* match = nullptr;
  for (const Account& account : Accounts()) {
    if (EqualsIgnoringCase(account.Path.Name(), name)) {
      match = &account;
      break;
    }
  }
  if (!match) return std::nullopt;
  QMap<QString, int> counts;
  for (const Record& record : Records()) {
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual() || !posting.Amount) continue;
      // Compares whole paths, so another account with the same last segment adds nothing to the
      // counts.
      if (posting.Account != match->Path) continue;
      const QString& commodity = posting.Amount->Commodity.Symbol;
      if (!commodity.isEmpty()) ++counts[commodity];
    }
  }
  std::optional<QString> best;
  int best_count = 0;
  // QMap iterates in ordinal key order, so the first of equal counts wins the tie.
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > best_count) {
      best = it.key();
      best_count = it.value();
    }
  }
  return best;
}

// Collects each commodity symbol found in an amount, virtual postings included, whether or not it
// is a currency. The set has no order of its own, hence the sort. The answer is not kept, so each
// call walks all records.
QStringList RecordContext::GetAvailableCurrencies() const {
  QSet<QString> seen;
  for (const Record& record : Records()) {
    for (const Posting& posting : *record.Postings) {
      if (posting.Amount && !posting.Amount->Commodity.Symbol.isEmpty()) {
        seen.insert(posting.Amount->Commodity.Symbol);
      }
    }
  }
  QStringList currencies(seen.begin(), seen.end());
  std::sort(currencies.begin(), currencies.end());
  return currencies;
}

}  // namespace quintavel
