/*
 * Turns the journal's records and account declarations into name-sorted asset, liability and
 * tracking rows, and writes a balance of several commodities as text. Build first counts the
 * records that touch each account and fetches the balances, then sends each path through one `add`
 * step that drops repeats and picks the list. The order of those calls matters, because the sort
 * at the end is stable. Both functions work on their arguments alone and keep nothing between
 * calls.
 */
#include "Ui/ViewModels/Accounts/AccountListing.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <utility>

#include "Domain/Entities/RecordList.h"
#include "Domain/Services/NetWorthCalculator.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"
#include "Domain/ValueObjects/Money.h"

namespace quintavel {

namespace {

// Null for a kind without a list of its own. Build still puts such a path into KnownPaths, so its
// name counts as taken although no row shows it.
std::vector<AccountListing::Row>* ListFor(AccountListing& listing, AccountType type) {
  switch (type.GetKind()) {
    case AccountType::Kind::Asset:
      return &listing.Assets;
    case AccountType::Kind::Liability:
      return &listing.Liabilities;
    case AccountType::Kind::Tracking:
      return &listing.Tracking;
    default:
      return nullptr;
  }
}

// The user's language's order; the C locale (no language set) compares like English, not by
// code point, so "apple" still comes before "Bank".
QCollator NameCollator() {
  QLocale locale;
  if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
  return QCollator(locale);
}

void SortByName(std::vector<AccountListing::Row>& rows) {
  const QCollator collator = NameCollator();
  std::stable_sort(rows.begin(), rows.end(),
                   [&collator](const AccountListing::Row& a, const AccountListing::Row& b) {
                     return collator.compare(a.Name, b.Name) < 0;
                   });
}

}  // namespace

AccountListing AccountListing::Build(const RecordList& records,
                                     const std::vector<Account>& accounts, const QDate& today) {
  // Paths in the order real postings first name them, and the records touching each.
  std::vector<AccountPath> posted_order;
  QHash<AccountPath, int> counts;
  QSet<AccountPath> in_record;
  for (const Record& record : records) {
    in_record.clear();
    for (const Posting& posting : *record.Postings) {
      if (posting.IsVirtual()) continue;
      // Two real postings of one record on the same account count once: postings on A, A and B add
      // 1 to A and 1 to B.
      if (in_record.contains(posting.Account)) continue;
      in_record.insert(posting.Account);
      auto it = counts.find(posting.Account);
      if (it == counts.end()) {
        counts.insert(posting.Account, 1);
        posted_order.push_back(posting.Account);
      } else {
        ++it.value();
      }
    }
  }
  const QHash<AccountPath, MixedAmount> balances =
      NetWorthCalculator::CalculateMixedBalances(records, today);

  // One account per path: the first declaration decides the type.
  QHash<AccountPath, const Account*> by_path;
  // The map points into `accounts`, which Build only reads, so the pointers hold until it returns.
  for (const Account& account : accounts) {
    if (!by_path.contains(account.Path)) by_path.insert(account.Path, &account);
  }

  AccountListing listing;
  QSet<AccountPath> listed;
  auto add = [&](const AccountPath& path, AccountType type) {
    if (listed.contains(path)) return;
    listed.insert(path);
    listing.KnownPaths.push_back(path);
    std::vector<Row>* list = ListFor(listing, type);
    if (list == nullptr) return;
    list->push_back(Row{path, path.DisplayName(), balances.value(path), counts.value(path, 0)});
  };
  // Accounts with a balance first, in the order the records name them; then the rest of the
  // account list.
  for (const AccountPath& path : posted_order) {
    // Paths without a balance wait for the loops below, which puts them behind the others when
    // names compare equal.
    if (!balances.contains(path)) continue;
    const Account* account = by_path.value(path, nullptr);
    add(path, account != nullptr ? account->Type() : path.InferType());
  }
  // The lookup cannot give null here: by_path received each of these paths above.
  for (const Account& account : accounts) add(account.Path, by_path.value(account.Path)->Type());
  // Accounts that only future postings use (the account list normally names them already).
  for (const AccountPath& path : posted_order) add(path, path.InferType());

  SortByName(listing.Assets);
  SortByName(listing.Liabilities);
  SortByName(listing.Tracking);
  return listing;
}

QString AccountListing::FormatBalance(const MixedAmount& balance,
                                      const ICurrencyFormatter* formatter) {
  const QString symbol = formatter != nullptr ? formatter->Config().Symbol : QString();
  auto is_home = [&symbol](const Commodity& commodity) {
    return commodity.Symbol.isEmpty() || CurrencyEquivalence::AreSame(commodity.Symbol, symbol);
  };
  auto format_home = [formatter](Decimal amount) {
    return formatter != nullptr ? formatter->FormatDisplay(amount) : Money(amount).ToString();
  };
  // Several keys can count as the configured currency, the empty commodity and its own symbol for
  // instance. Each gives an entry of its own; they are not added up. With EUR configured, totals
  // of CHF 20, EUR 5 and USD 0 give the EUR text, then the CHF text.
  QStringList home;
  QStringList others;
  for (auto it = balance.Amounts().cbegin(); it != balance.Amounts().cend(); ++it) {
    if (it.value().IsZero()) continue;
    if (is_home(it.key())) {
      home.append(format_home(it.value()));
    } else {
      others.append(Money(it.value(), it.key()).ToString());
    }
  }
  if (home.isEmpty() && others.isEmpty()) return format_home(Decimal::Zero);
  return (home + others).join(QStringLiteral(", "));
}

}  // namespace quintavel
