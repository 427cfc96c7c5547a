#include "Application/Services/RegisterQuery.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>

#include "Common/SideBySide.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/Services/TransferPayeeResolver.h"

namespace quintavel {

const QString RegisterQuery::kBudgetAllocation = QStringLiteral("Budget allocation");

namespace {

constexpr std::size_t kFieldCount = 6;

bool IsCategoryType(AccountType type) {
  return type == AccountType::Income() || type == AccountType::Expense();
}

// The text a column sorts by, lower-cased once per record.
QString TextKey(const Record& record, const QString& column) {
  if (column == QStringLiteral("Payee")) return record.Payee.toLower();
  if (column == QStringLiteral("Memo")) return record.Memo().value_or(QString()).toLower();
  if (column == QStringLiteral("Account")) {
    const std::optional<AccountPath> account = record.PrimaryAccount();
    return account ? account->DisplayName().toLower() : QString();
  }
  const std::optional<AccountPath> category = record.CategoryAccount();
  return category ? category->DisplayName().toLower() : QString();
}

}  // namespace

Decimal RegisterQuery::RowAmount(const Record& record, const QString& row_account) {
  const PostingSpan& postings = *record.Postings;
  const Posting* primary = nullptr;
  if (!row_account.isEmpty()) {
    for (const Posting& posting : postings) {
      if (posting.IsAssetOrLiability() && posting.Account.DisplayName() == row_account) {
        primary = &posting;
        break;
      }
    }
  }
  for (std::size_t i = 0; i < postings.size() && primary == nullptr; ++i) {
    if (postings[i].IsAssetOrLiability()) primary = &postings[i];
  }
  for (std::size_t i = 0; i < postings.size() && primary == nullptr; ++i) {
    if (!postings[i].IsVirtual() && postings[i].Amount) primary = &postings[i];
  }
  if (primary != nullptr && primary->Amount) return primary->Amount->Amount;
  // An elided own amount: the other postings' total, turned round.
  Decimal sum;
  for (const Posting& posting : postings) {
    if (&posting == primary || posting.IsVirtual() || !posting.Amount) continue;
    sum += posting.Amount->Amount;
  }
  return -sum;
}

namespace {

// Orders `filtered` by the rank each position's key has among the distinct keys (ascending or
// descending), positions of equal keys kept in their order: a counting sort over the ranks.
void OrderByRank(std::vector<std::uint32_t>& filtered, const std::vector<std::uint32_t>& ranks,
                 std::size_t rank_count, bool ascending) {
  std::vector<std::uint32_t> starts(rank_count + 1, 0);
  for (std::uint32_t rank : ranks) {
    ++starts[(ascending ? rank : static_cast<std::uint32_t>(rank_count - 1 - rank)) + 1];
  }
  std::partial_sum(starts.begin(), starts.end(), starts.begin());
  std::vector<std::uint32_t> ordered(filtered.size());
  for (std::size_t k = 0; k < filtered.size(); ++k) {
    const std::uint32_t rank =
        ascending ? ranks[k] : static_cast<std::uint32_t>(rank_count - 1 - ranks[k]);
    ordered[starts[rank]++] = filtered[k];
  }
  filtered.swap(ordered);
}

// The text keys of the filtered records as ranks among their distinct values. Records read from
// one journal share their texts, so a text met before is found by where its characters lie
// before it is lower-cased and compared.
class TextRanks {
 public:
  explicit TextRanks(std::size_t expected) { ranks_.reserve(expected); }

  // `raw` is the record's own text, lower-cased here; AddKey takes a key made already.
  void Add(QStringView raw) {
    const Identity identity{raw.utf16(), raw.size()};
    if (const auto known = by_identity_.find(identity); known != by_identity_.end()) {
      ranks_.push_back(known->second);
      return;
    }
    AddKey(identity, raw.toString().toLower());
  }
  void AddKey(QString key) { AddKey(std::nullopt, std::move(key)); }

  // The distinct keys ranked (ordinal order) and `filtered` ordered by them.
  void Order(std::vector<std::uint32_t>& filtered, bool ascending) {
    std::vector<std::uint32_t> by_text(keys_.size());
    std::iota(by_text.begin(), by_text.end(), std::uint32_t{0});
    std::sort(by_text.begin(), by_text.end(),
              [this](std::uint32_t a, std::uint32_t b) { return keys_[a] < keys_[b]; });
    std::vector<std::uint32_t> rank_of(keys_.size());
    for (std::size_t r = 0; r < by_text.size(); ++r) {
      rank_of[by_text[r]] = static_cast<std::uint32_t>(r);
    }
    for (std::uint32_t& key : ranks_) key = rank_of[key];
    OrderByRank(filtered, ranks_, keys_.size(), ascending);
  }

 private:
  struct Identity {
    const char16_t* data;
    qsizetype size;
    bool operator==(const Identity&) const = default;
  };
  struct IdentityHash {
    std::size_t operator()(const Identity& identity) const noexcept {
      return std::hash<const void*>()(identity.data) ^ static_cast<std::size_t>(identity.size);
    }
  };

  void AddKey(std::optional<Identity> identity, QString key) {
    std::uint32_t number = 0;
    if (const auto known = numbers_.constFind(key); known != numbers_.cend()) {
      number = *known;
    } else {
      number = static_cast<std::uint32_t>(keys_.size());
      numbers_.insert(key, number);
      keys_.push_back(std::move(key));
    }
    if (identity) by_identity_.emplace(*identity, number);
    ranks_.push_back(number);
  }

  // First the key numbers of the records, then (Order) their ranks.
  std::vector<std::uint32_t> ranks_;
  std::vector<QString> keys_;
  QHash<QString, std::uint32_t> numbers_;
  std::unordered_map<Identity, std::uint32_t, IdentityHash> by_identity_;
};

}  // namespace

void RegisterQuery::SortByColumn(RegisterQueryResult& result, const QString& column, bool ascending,
                                 const QString& row_account) {
  std::vector<std::uint32_t>& filtered = result.Filtered;
  const RecordList& list = *result.Source;
  if (column == QStringLiteral("Date")) {
    std::stable_sort(filtered.begin(), filtered.end(), [&](std::uint32_t a, std::uint32_t b) {
      return ascending ? SortsBefore(list[a], list[b]) : SortsBefore(list[b], list[a]);
    });
    return;
  }
  if (column == QStringLiteral("Amount") || column == QStringLiteral("Status")) {
    // Keys side by side with the positions, sorted together.
    std::vector<std::pair<Decimal, std::uint32_t>> keyed;
    keyed.reserve(filtered.size());
    for (std::uint32_t i : filtered) {
      keyed.emplace_back(column == QStringLiteral("Status")
                             ? Decimal(static_cast<int>(list[i].Status))
                             : RowAmount(list[i], row_account),
                         i);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
      return ascending ? a.first < b.first : b.first < a.first;
    });
    for (std::size_t k = 0; k < keyed.size(); ++k) filtered[k] = keyed[k].second;
    return;
  }
  const bool payee = column == QStringLiteral("Payee");
  const bool memo = column == QStringLiteral("Memo");
  if (!payee && !memo && column != QStringLiteral("Account") &&
      column != QStringLiteral("Category")) {
    return;
  }
  TextRanks ranks(filtered.size());
  for (std::uint32_t i : filtered) {
    const Record& record = list[i];
    if (payee) {
      ranks.Add(record.Payee);
    } else if (memo) {
      if (record.Memo()) {
        ranks.Add(*record.Memo());
      } else {
        ranks.Add(QStringView());
      }
    } else {
      ranks.AddKey(TextKey(record, column));
    }
  }
  ranks.Order(filtered, ascending);
}

QStringList RegisterQuery::GetTransferDisplayPayees(const Record& record) {
  QStringList texts;
  if (!record.IsTransfer()) return texts;
  const PostingSpan& postings = *record.Postings;
  for (std::size_t i = 0; i < 2; ++i) {
    const Posting& own = postings[i];
    const Posting& other = postings[1 - i];
    if (!own.Amount) continue;
    texts.append(TransferPayeeResolver::Resolve(own.Account.InferType(), other.Account.InferType(),
                                                other.Account.DisplayName(), own.Amount->Amount));
  }
  return texts;
}

QSet<QString> RegisterQuery::GetAssetLiabilityAccountNames(const Record& record) {
  QSet<QString> names;
  for (const Posting& posting : *record.Postings) {
    if (posting.IsAssetOrLiability()) names.insert(posting.Account.DisplayName());
  }
  return names;
}

QSet<QString> RegisterQuery::GetHoldingAccountNames(const Record& record) {
  QSet<QString> names;
  for (const Posting& posting : *record.Postings) {
    if (posting.IsHolding()) names.insert(posting.Account.DisplayName());
  }
  return names;
}

std::vector<QString> RegisterQuery::SearchFields(const Record& record) {
  std::vector<QString> fields(kFieldCount);
  fields[0] = record.Payee;
  fields[1] = record.Memo().value_or(QString());
  QStringList accounts;
  for (const Posting& posting : *record.Postings) accounts.append(posting.Account.DisplayName());
  fields[2] = accounts.join(u' ');
  fields[3] = GetTransferDisplayPayees(record).join(u' ');
  fields[4] = record.Date.toString(QStringLiteral("yyyy-MM-dd"));
  for (const Posting& posting : *record.Postings) {
    if (posting.Amount) {
      fields[5] = posting.Amount->Amount.ToFixed(2, MidpointRounding::AwayFromZero);
      break;
    }
  }
  return fields;
}

namespace {

// A record's searchable texts (as SearchFields gives them) as views over its own strings and a
// few buffers reused from record to record. The keys come first; a text is made only when the
// index has not met its key before.
class SearchTextMaker {
 public:
  explicit SearchTextMaker(const RegisterAccountIndex& accounts) : accounts_(accounts) {}

  // Takes the record `Text` speaks of and works out its keys (see Keys).
  void Start(std::size_t position, const Record& record) {
    position_ = position;
    record_ = &record;
    keys_.fill(FuzzySearchIndex::Builder::kNoKey);
    keys_[0] = TextKey(record.Payee);
    keys_[1] = record.Memo() ? TextKey(*record.Memo()) : kEmpty;
    keys_[2] = AccountsKey(position);
    keys_[3] = IsTransfer(position) ? TransferKey(position, record) : kEmpty;
    if (record.Date.isValid()) keys_[4] = static_cast<std::uint64_t>(record.Date.toJulianDay()) + 1;
    // An amount's text is one short word: it is made and split again faster than a text kept
    // for its key is found and copied, so amounts take no key.
    keys_[5] = kEmpty;
    for (const Posting& posting : *record.Postings) {
      if (posting.Amount) {
        keys_[5] = FuzzySearchIndex::Builder::kNoKey;
        break;
      }
    }
  }

  // The record's text in one field, valid until the next call.
  QStringView Text(std::size_t field) {
    const Record& record = *record_;
    switch (field) {
      case 0:
        return record.Payee;
      case 1:
        return record.Memo() ? QStringView(*record.Memo()) : QStringView();
      case 2: {
        names_.clear();
        const std::uint32_t first = accounts_.RecordStart[position_];
        for (std::uint32_t p = first; p < accounts_.RecordStart[position_ + 1]; ++p) {
          if (p > first) names_.push_back(u' ');
          const QString& name = accounts_.Accounts[accounts_.PostingAccounts[p]].DisplayName;
          names_.append(QStringView(name).utf16(), static_cast<std::size_t>(name.size()));
        }
        return QStringView(names_.data(), static_cast<qsizetype>(names_.size()));
      }
      case 3:
        if (!IsTransfer(position_)) return QStringView();
        transfer_ = RegisterQuery::GetTransferDisplayPayees(record).join(u' ');
        return transfer_;
      case 4:
        return Date(record.Date);
      case 5:
        for (const Posting& posting : *record.Postings) {
          if (posting.Amount) return AmountText(posting.Amount->Amount);
        }
        return QStringView();
      default:
        return QStringView();
    }
  }

  static QStringView TextOf(const void* maker, std::size_t field) {
    return static_cast<SearchTextMaker*>(const_cast<void*>(maker))->Text(field);
  }

  // The keys of the record's texts (see FuzzySearchIndex::Builder): a record's own strings by
  // where their characters lie (records read from one journal share them), the accounts by
  // their numbers, the transfer payees by the two accounts and the amounts' signs, the date by
  // its day.
  std::span<const std::uint64_t> Keys() const { return keys_; }

 private:
  static constexpr std::uint64_t kEmpty = 1;

  // A string's characters and length; none for a string too long to say in 16 bits.
  static std::uint64_t TextKey(const QString& text) {
    const auto where = reinterpret_cast<std::uintptr_t>(text.constData());
    if (text.size() >= (qsizetype{1} << 16) || (where >> 48) != 0) {
      return FuzzySearchIndex::Builder::kNoKey;
    }
    return static_cast<std::uint64_t>(where) | static_cast<std::uint64_t>(text.size()) << 48;
  }

  // Up to four account numbers below 2^14, with their count; none for other records.
  std::uint64_t AccountsKey(std::size_t position) const {
    const std::uint32_t first = accounts_.RecordStart[position];
    const std::uint32_t count = accounts_.RecordStart[position + 1] - first;
    if (count > 4) return FuzzySearchIndex::Builder::kNoKey;
    std::uint64_t key = 1 | std::uint64_t{count} << 1;
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint32_t number = accounts_.PostingAccounts[first + k];
      if (number >= (1u << 14)) return FuzzySearchIndex::Builder::kNoKey;
      key |= std::uint64_t{number} << (4 + 14 * k);
    }
    return key;
  }

  // GetTransferDisplayPayees' text follows from the two accounts (their names and types) and,
  // for each posting, whether it has an amount and whether that is above zero.
  std::uint64_t TransferKey(std::size_t position, const Record& record) const {
    const std::uint32_t first = accounts_.RecordStart[position];
    const std::uint32_t own = accounts_.PostingAccounts[first];
    const std::uint32_t other = accounts_.PostingAccounts[first + 1];
    if (own >= (1u << 29) || other >= (1u << 29)) return FuzzySearchIndex::Builder::kNoKey;
    std::uint64_t key = 2 | std::uint64_t{own} << 6 | std::uint64_t{other} << 35;
    const PostingSpan& postings = *record.Postings;
    for (std::size_t i = 0; i < 2; ++i) {
      const std::uint64_t sign =
          !postings[i].Amount ? 0 : (postings[i].Amount->Amount.Sign() > 0 ? 1 : 2);
      key |= sign << (2 + 2 * i);
    }
    return key;
  }

  // Record::IsTransfer over the numbered accounts: two real postings, each to an asset or a
  // liability.
  bool IsTransfer(std::size_t position) const {
    const std::uint32_t first = accounts_.RecordStart[position];
    if (accounts_.RecordStart[position + 1] - first != 2) return false;
    return std::all_of(accounts_.PostingAccounts.begin() + first,
                       accounts_.PostingAccounts.begin() + first + 2, [this](std::uint32_t n) {
                         const RegisterAccountIndex::Account& account = accounts_.Accounts[n];
                         return !account.IsVirtual && (account.Type == AccountType::Asset() ||
                                                       account.Type == AccountType::Liability());
                       });
  }

  // "yyyy-MM-dd" as QDate::toString writes it, without reading the format for every record.
  QStringView Date(QDate date) {
    const int year = date.year();
    if (!date.isValid() || year < 1 || year > 9999) {
      date_text_ = date.toString(QStringLiteral("yyyy-MM-dd"));
      return date_text_;
    }
    const auto digits = [this](int at, int value, int count) {
      for (int k = count - 1; k >= 0; --k, value /= 10) {
        date_[static_cast<std::size_t>(at + k)] = static_cast<char16_t>(u'0' + value % 10);
      }
    };
    digits(0, year, 4);
    date_[4] = u'-';
    digits(5, date.month(), 2);
    date_[7] = u'-';
    digits(8, date.day(), 2);
    return QStringView(date_.data(), static_cast<qsizetype>(date_.size()));
  }

  // The amount as ToFixed(2, MidpointRounding::AwayFromZero) writes it, in a buffer kept from
  // record to record.
  QStringView AmountText(const Decimal& amount) {
    const Decimal rounded = amount.Round(2, MidpointRounding::AwayFromZero);
    amount_.resize(0);  // keeps the room
    rounded.AppendTo(amount_);
    // Rounding leaves at most two decimals; ToFixed pads to two.
    if (rounded.Scale() == 0) amount_.append(u".00");
    if (rounded.Scale() == 1) amount_.append(u'0');
    return amount_;
  }

  const RegisterAccountIndex& accounts_;
  std::size_t position_ = 0;
  const Record* record_ = nullptr;
  std::u16string names_;
  QString transfer_;
  QString amount_;
  QString date_text_;
  std::array<char16_t, 10> date_{};
  std::array<std::uint64_t, kFieldCount> keys_{};
};

}  // namespace

std::shared_ptr<const FuzzySearchIndex> RegisterQuery::BuildSearchIndex(
    const RecordList& records, std::shared_ptr<const RegisterAccountIndex> accounts) {
  if (!accounts || accounts->RecordCount() != records.size()) {
    accounts = RegisterAccountIndex::Build(records);
  }
  // A long list is taken in consecutive runs on a few threads, then joined in order.
  constexpr std::size_t kRecordsPerRun = 16'384;
  constexpr unsigned kMostRuns = 16;
  const std::size_t count = records.size();
  const std::size_t runs = std::clamp<std::size_t>(
      std::min<std::size_t>(count / kRecordsPerRun, std::thread::hardware_concurrency()), 1,
      kMostRuns);
  std::vector<FuzzySearchIndex::Builder> parts;
  parts.reserve(runs);
  for (std::size_t run = 0; run < runs; ++run) parts.emplace_back(kFieldCount);
  RunSideBySide(runs, [&](std::size_t run) {
    const std::size_t begin = count * run / runs;
    const std::size_t end = count * (run + 1) / runs;
    FuzzySearchIndex::Builder& builder = parts[run];
    // A text met before is not stored again: a few letters a record (the amount's, mostly).
    builder.Reserve(end - begin, (end - begin) * 16);
    SearchTextMaker maker(*accounts);
    for (std::size_t i = begin; i < end; ++i) {
      maker.Start(i, records[i]);
      builder.AddItem(maker.Keys(), &SearchTextMaker::TextOf, &maker);
    }
  });
  return std::make_shared<const FuzzySearchIndex>(
      FuzzySearchIndex::Builder::Merge(std::move(parts)));
}

bool RegisterQuery::SortsBefore(const Record& a, const Record& b) {
  if (a.Date != b.Date) return a.Date < b.Date;
  return a.Id < b.Id;
}

namespace {

// The accounts one stretch of records names, numbered in the order the stretch first names them,
// and the number of each of its postings.
struct StretchAccounts {
  std::vector<AccountPath> Paths;
  std::vector<std::uint32_t> PostingAccounts;
  // Where each local number goes in the whole index.
  std::vector<std::uint32_t> Global;
};

}  // namespace

std::shared_ptr<const RegisterAccountIndex> RegisterAccountIndex::Build(const RecordList& records) {
  auto index = std::make_shared<RegisterAccountIndex>();
  const std::size_t count = records.size();
  // A long list is taken in consecutive stretches side by side; the accounts are numbered in the
  // order the whole list first names them, as one pass in order would number them.
  constexpr std::size_t kRecordsPerRun = 32'768;
  constexpr std::size_t kMostRuns = 16;
  const std::size_t runs = std::clamp<std::size_t>(
      std::min<std::size_t>(count / kRecordsPerRun, std::thread::hardware_concurrency()), 1,
      kMostRuns);
  const auto run_begin = [count, runs](std::size_t run) { return count * run / runs; };
  index->RecordStart.resize(count + 1);
  index->Hidden.resize(count);
  index->Days.resize(count);
  std::vector<StretchAccounts> stretches(runs);
  RunSideBySide(runs, [&](std::size_t run) {
    StretchAccounts& stretch = stretches[run];
    std::unordered_map<AccountPath, std::uint32_t> numbers;
    // Postings read from one journal share their account paths: a path met before is found by
    // the address of its segment list (one per shared path, the virtual flag included) before
    // its content is compared. A few recent addresses are kept in a small table in front of the
    // map, which most postings find theirs in.
    std::unordered_map<const QStringList*, std::uint32_t> by_identity;
    constexpr std::size_t kRecentSlots = 64;
    std::array<std::pair<const QStringList*, std::uint32_t>, kRecentSlots> recent{};
    const auto slot_of = [](const QStringList* identity) {
      const auto bits = reinterpret_cast<std::uintptr_t>(identity);
      return ((bits >> 4) ^ (bits >> 10)) & (kRecentSlots - 1);
    };
    const std::size_t begin = run_begin(run);
    const std::size_t end = run_begin(run + 1);
    std::vector<std::uint32_t>& postings = stretch.PostingAccounts;
    postings.reserve((end - begin) * 3);
    auto it = records.begin() + static_cast<std::ptrdiff_t>(begin);
    for (std::size_t i = begin; i < end; ++i, ++it) {
      const Record& record = *it;
      index->Hidden[i] = record.Payee == RegisterQuery::kBudgetAllocation ? 1 : 0;
      index->Days[i] = DayNumber(record.Date);
      // Within the stretch for now; the stretch's start is added once all are counted.
      index->RecordStart[i] = static_cast<std::uint32_t>(postings.size());
      for (const Posting& posting : *record.Postings) {
        const QStringList* identity = &posting.Account.Segments();
        auto& cached = recent[slot_of(identity)];
        if (cached.first == identity) {
          postings.push_back(cached.second);
          continue;
        }
        if (const auto known = by_identity.find(identity); known != by_identity.end()) {
          cached = {identity, known->second};
          postings.push_back(known->second);
          continue;
        }
        auto found = numbers.find(posting.Account);
        if (found == numbers.end()) {
          const auto number = static_cast<std::uint32_t>(stretch.Paths.size());
          stretch.Paths.push_back(posting.Account);
          found = numbers.emplace(posting.Account, number).first;
        }
        by_identity.emplace(identity, found->second);
        cached = {identity, found->second};
        postings.push_back(found->second);
      }
    }
  });
  // The stretches' accounts in list order: each account takes the number of its first naming.
  std::unordered_map<AccountPath, std::uint32_t> numbers;
  std::vector<std::size_t> posting_base(runs + 1, 0);
  for (std::size_t run = 0; run < runs; ++run) {
    StretchAccounts& stretch = stretches[run];
    stretch.Global.reserve(stretch.Paths.size());
    for (const AccountPath& path : stretch.Paths) {
      auto found = numbers.find(path);
      if (found == numbers.end()) {
        const auto number = static_cast<std::uint32_t>(index->Accounts.size());
        index->Accounts.push_back({path.DisplayName(), path.InferType(), path.IsVirtual()});
        found = numbers.emplace(path, number).first;
      }
      stretch.Global.push_back(found->second);
    }
    posting_base[run + 1] = posting_base[run] + stretch.PostingAccounts.size();
  }
  index->PostingAccounts.resize(posting_base[runs]);
  index->RecordStart[count] = static_cast<std::uint32_t>(posting_base[runs]);
  RunSideBySide(runs, [&](std::size_t run) {
    const StretchAccounts& stretch = stretches[run];
    const auto base = static_cast<std::uint32_t>(posting_base[run]);
    for (std::size_t i = run_begin(run); i < run_begin(run + 1); ++i) {
      index->RecordStart[i] += base;
    }
    std::uint32_t* into = index->PostingAccounts.data() + base;
    for (const std::uint32_t local : stretch.PostingAccounts) *into++ = stretch.Global[local];
  });
  // A loaded journal's list is in date order already: then only the records of each day are
  // put in id order, the days in stretches side by side. Either way the order is SortsBefore's,
  // equal records in list order.
  std::vector<std::uint32_t>& order = index->Chronological;
  order.resize(count);
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  const std::vector<std::int32_t>& days = index->Days;
  const auto by_id = [&records](std::uint32_t a, std::uint32_t b) {
    return records[a].Id < records[b].Id;
  };
  if (std::is_sorted(days.begin(), days.end())) {
    // Each stretch starts at the first record of a day.
    std::vector<std::size_t> starts(runs + 1, count);
    for (std::size_t run = 0; run < runs; ++run) {
      std::size_t at = std::max(run_begin(run), run == 0 ? 0 : starts[run - 1]);
      while (at > 0 && at < count && days[at] == days[at - 1]) ++at;
      starts[run] = at;
    }
    RunSideBySide(runs, [&](std::size_t run) {
      for (std::size_t begin = starts[run]; begin < starts[run + 1];) {
        std::size_t end = begin + 1;
        while (end < count && days[end] == days[begin]) ++end;
        if (end - begin > 1) {
          std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(begin),
                           order.begin() + static_cast<std::ptrdiff_t>(end), by_id);
        }
        begin = end;
      }
    });
  } else {
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      if (days[a] != days[b]) return days[a] < days[b];
      return by_id(a, b);
    });
  }
  return index;
}

RegisterQueryResult RegisterQuery::Run(std::shared_ptr<const RecordList> records,
                                       const RegisterFilter& filter,
                                       std::shared_ptr<const FuzzySearchIndex> index,
                                       std::shared_ptr<const RegisterAccountIndex> accounts) {
  RegisterQueryResult result;
  if (!records) records = std::make_shared<const RecordList>();
  result.Source = records;
  const RecordList& list = *records;
  if (!accounts || accounts->RecordCount() != list.size()) {
    accounts = RegisterAccountIndex::Build(list);
  }
  result.AccountIndex = accounts;

  // The base pass (budget allocations out, the account narrowing) gives the running balances;
  // the full pass adds the dates, the search and the categories. What the filter makes of each
  // account is worked out once per account, not once per posting.
  const QSet<QString> selected(filter.SelectedAccounts.begin(), filter.SelectedAccounts.end());
  const QString balance_account =
      filter.SelectedAccounts.size() == 1 ? filter.SelectedAccounts.front() : QString();
  struct AccountFacts {
    bool Selected = false;
    bool Balance = false;
    bool Category = false;
  };
  std::vector<AccountFacts> facts(accounts->Accounts.size());
  for (std::size_t a = 0; a < facts.size(); ++a) {
    const RegisterAccountIndex::Account& account = accounts->Accounts[a];
    const bool holding = !account.IsVirtual && account.Type.IsTransferable();
    facts[a].Selected = holding && selected.contains(account.DisplayName);
    facts[a].Balance =
        holding && !balance_account.isNull() && account.DisplayName == balance_account;
    facts[a].Category = !account.IsVirtual && IsCategoryType(account.Type) &&
                        filter.CategoriesNarrowed &&
                        filter.SelectedCategories.contains(account.DisplayName);
  }
  const auto any_posting = [&](std::uint32_t record, bool AccountFacts::*flag) {
    for (std::uint32_t p = accounts->RecordStart[record]; p < accounts->RecordStart[record + 1];
         ++p) {
      if (facts[accounts->PostingAccounts[p]].*flag) return true;
    }
    return false;
  };

  // The list's own chronological order: what is kept of it needs no sorting.
  std::vector<std::uint32_t> base;
  base.reserve(list.size());
  for (const std::uint32_t i : accounts->Chronological) {
    if (accounts->Hidden[i]) continue;
    if (filter.TransferFocus) {
      if (list[i].Id != *filter.TransferFocus) continue;
    } else if (filter.AccountsNarrowed) {
      if (!any_posting(i, &AccountFacts::Selected)) continue;
    }
    base.push_back(i);
  }

  if (!balance_account.isNull()) {
    Decimal total;
    result.Balances.reserve(static_cast<qsizetype>(base.size()));
    for (std::uint32_t i : base) {
      const PostingSpan& postings = *list[i].Postings;
      const std::uint32_t first = accounts->RecordStart[i];
      for (std::size_t k = 0; k < postings.size(); ++k) {
        if (!facts[accounts->PostingAccounts[first + k]].Balance) continue;
        if (postings[k].Amount) total += postings[k].Amount->Amount;
        break;
      }
      result.Balances.insert(list[i].Id, total);
    }
  }

  // The search only decides which records are shown; their order stays the register's.
  std::vector<std::uint8_t> found;
  const QString query = filter.SearchText.trimmed();
  if (!query.isEmpty()) {
    if (!index || index->Size() != list.size()) index = BuildSearchIndex(list, accounts);
    found = index->Matches(query);
  }
  result.SearchIndex = index;

  std::vector<std::uint32_t>& filtered = result.Filtered;
  filtered.reserve(base.size());
  // A missing bound lets every day through.
  const std::int32_t first_day = filter.Start ? RegisterAccountIndex::DayNumber(*filter.Start)
                                              : std::numeric_limits<std::int32_t>::min();
  const std::int32_t last_day = filter.End ? RegisterAccountIndex::DayNumber(*filter.End)
                                           : std::numeric_limits<std::int32_t>::max();
  for (auto it = base.rbegin(); it != base.rend(); ++it) {
    const std::int32_t day = accounts->Days[*it];
    if (day < first_day || day > last_day) continue;
    if (!found.empty() && !found[*it]) continue;
    if (filter.CategoriesNarrowed && !any_posting(*it, &AccountFacts::Category)) continue;
    filtered.push_back(*it);
  }
  return result;
}

}  // namespace quintavel
