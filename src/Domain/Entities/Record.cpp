/*
 * Makes changed copies of a record, answers questions about its postings and fills in a missing
 * amount. The With methods copy the record, change one member and return the copy, which shares
 * the posting list unless that is what changed. WithInferredAmounts and InferAmounts both rest on
 * MissingAmount, which finds the one real posting without an amount and the value that balances
 * the others. Tags, attachments and posting lists compare and hash by identity, not by content.
 */
#include "Domain/Entities/Record.h"

#include <QLocale>
#include <algorithm>
#include <span>
#include <utility>

#include "Common/Exceptions.h"
#include "Common/RecordText.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"

namespace quintavel {

namespace {

// A null list becomes the empty one, so what the setters store can be dereferenced without a null
// check.
template <class T>
Record::List<T> SharedOrEmpty(Record::List<T> list) {
  return list ? std::move(list) : Record::EmptyList<T>();
}

template <class T>
Record::List<T> Share(std::vector<T> items) {
  return std::make_shared<const std::vector<T>>(std::move(items));
}

QString ItemsText(std::span<const Posting> postings) {
  QString text = QStringLiteral("[");
  for (std::size_t i = 0; i < postings.size(); ++i) {
    if (i > 0) text += QStringLiteral(", ");
    text += postings[i].ToString();
  }
  return text + u']';
}

std::size_t HashOptional(const OutOfLine<QString>& text, std::size_t seed) noexcept {
  return text ? qHashMulti(seed, true, *text) : qHashMulti(seed, false);
}

}  // namespace

Record Record::WithId(const RecordId& id) const {
  Record copy = *this;
  copy.Id = id;
  return copy;
}

Record Record::WithDate(const QDate& date) const {
  Record copy = *this;
  copy.Date = date;
  return copy;
}

Record Record::WithStatus(ClearedStatus status) const {
  Record copy = *this;
  copy.Status = status;
  return copy;
}

Record Record::WithPayee(const QString& payee) const {
  Record copy = *this;
  copy.Payee = payee;
  return copy;
}

Record Record::WithMemo(const std::optional<QString>& memo) const {
  Record copy = *this;
  copy.SetMemo(memo);
  return copy;
}

Record Record::WithComment(const std::optional<QString>& comment) const {
  Record copy = *this;
  copy.SetComment(comment);
  return copy;
}

Record Record::WithOtherTags(List<Tag> tags) const {
  Record copy = *this;
  copy.SetOtherTags(std::move(tags));
  return copy;
}

Record Record::WithOtherTags(std::vector<Tag> tags) const {
  return WithOtherTags(Share(std::move(tags)));
}

Record Record::WithAttachments(List<Attachment> attachments) const {
  Record copy = *this;
  copy.SetAttachments(std::move(attachments));
  return copy;
}

Record Record::WithAttachments(std::vector<Attachment> attachments) const {
  return WithAttachments(Share(std::move(attachments)));
}

Record Record::WithPostings(PostingList postings) const {
  Record copy = *this;
  copy.Postings = std::move(postings);
  return copy;
}

// The postings go into a new list with its own identity, which is unequal to the old one even when
// the postings are the same.
Record Record::WithPostings(std::vector<Posting> postings) const {
  return WithPostings(PostingList(std::move(postings)));
}

Record Record::WithSource(const std::optional<SourceLocation>& source) const {
  Record copy = *this;
  copy.Source = source;
  return copy;
}

void Record::SetOtherTags(List<Tag> tags) {
  Details.Set(&RecordDetails::Block::OtherTags, SharedOrEmpty(std::move(tags)));
}

void Record::SetAttachments(List<Attachment> attachments) {
  Details.Set(&RecordDetails::Block::Attachments, SharedOrEmpty(std::move(attachments)));
}

void Record::AppendCommentLine(const QString& line) {
  EditBlock(Details.block_).CommentLines.append(line);
}

// Details that share one block are equal without a look at the members. Otherwise tags and
// attachments are compared as shared pointers, so two lists with the same items that were built
// separately make the details unequal.
bool operator==(const RecordDetails& a, const RecordDetails& b) noexcept {
  if (a.block_ == b.block_) return true;
  const RecordDetails::Block& mine = a.Get();
  const RecordDetails::Block& theirs = b.Get();
  return mine.Memo == theirs.Memo && mine.Comment == theirs.Comment &&
         mine.OtherTags == theirs.OtherTags && mine.Attachments == theirs.Attachments &&
         mine.CommentLines == theirs.CommentLines && mine.SecondaryDate == theirs.SecondaryDate;
}

std::vector<Posting> Record::RealPostings() const {
  std::vector<Posting> real;
  for (const Posting& posting : *Postings) {
    if (!posting.IsVirtual()) real.push_back(posting);
  }
  return real;
}

// True for a record with no postings at all, since no real one is found.
bool Record::IsVirtual() const {
  for (const Posting& posting : *Postings) {
    if (!posting.IsVirtual()) return false;
  }
  return true;
}

bool Record::IsTransfer() const {
  const PostingSpan& postings = *Postings;
  return postings.size() == 2 && postings[0].IsAssetOrLiability() &&
         postings[1].IsAssetOrLiability();
}

// The order of the postings decides, not the order of `kinds`: with an income posting before an
// expense one, CategoryAccount gives the income account.
std::optional<AccountPath> Record::FirstRealAccountOfType(const QList<AccountType>& kinds) const {
  for (const Posting& posting : *Postings) {
    if (!posting.IsVirtual() && kinds.contains(posting.Account.InferType())) {
      return posting.Account;
    }
  }
  return std::nullopt;
}

// Prefers an asset account wherever it stands among the real postings, then falls back to the
// first real posting's account. Nothing when the record has no real posting.
std::optional<AccountPath> Record::PrimaryAccount() const {
  if (auto asset = FirstRealAccountOfType({AccountType::Asset()})) return asset;
  for (const Posting& posting : *Postings) {
    if (!posting.IsVirtual()) return posting.Account;
  }
  return std::nullopt;
}

std::optional<AccountPath> Record::CategoryAccount() const {
  return FirstRealAccountOfType({AccountType::Expense(), AccountType::Income()});
}

std::optional<AccountPath> Record::FindAccountByDisplayName(const QString& name) const {
  for (const Posting& posting : *Postings) {
    if (!posting.IsVirtual() &&
        QString::compare(posting.Account.DisplayName(), name, Qt::CaseInsensitive) == 0) {
      return posting.Account;
    }
  }
  return std::nullopt;
}

// Inferred amounts are in the sum too, while prices and costs are not applied: 10 AAPL @ $150
// counts as 10 AAPL.
MixedAmount Record::TotalMixed() const {
  MixedAmount total;
  for (const Posting& posting : *Postings) {
    if (!posting.IsVirtual() && posting.Amount) {
      total = total.Add(posting.Amount->Commodity, posting.Amount->Amount);
    }
  }
  return total;
}

// Gives the sum in the commodity that the most real postings use, whatever the size of the sums.
// For 10 AAPL, -1000 USD and -500 USD the groups count 1 and 2, so the result is -1500 USD. Zero
// money when no real posting has an amount.
Money Record::TotalAmount() const {
  struct Group {
    quintavel::Commodity commodity;
    int count = 0;
    Decimal sum;
  };
  // In order of first appearance, so a tie goes to the commodity seen first.
  std::vector<Group> groups;
  for (const Posting& posting : *Postings) {
    if (posting.IsVirtual() || !posting.Amount) continue;
    auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& candidate) {
      return candidate.commodity == posting.Amount->Commodity;
    });
    if (group == groups.end()) {
      groups.push_back(Group{posting.Amount->Commodity, 0, Decimal::Zero});
      // Taken anew because push_back may have moved the groups and left the old iterator invalid.
      group = groups.end() - 1;
    }
    ++group->count;
    group->sum += posting.Amount->Amount;
  }
  if (groups.empty()) return Money::Zero();
  const Group* largest = &groups.front();
  for (const Group& group : groups) {
    if (group.count > largest->count) largest = &group;
  }
  return Money(largest->sum, largest->commodity);
}

// The price of one `from` in `to`, from the first posting whose amount and price are in these two
// commodities, either way round. For 10 AAPL @ 150 USD the total is 1500: AAPL to USD gives 1500 /
// 10 = 150, and USD to AAPL gives 10 / 1500. Signs are dropped, so a sale quotes the same price as
// a purchase.
std::optional<Decimal> Record::GetInlinePrice(const QString& from, const QString& to) const {
  if (CurrencyEquivalence::AreSame(from, to)) return Decimal::One;
  for (const Posting& posting : *Postings) {
    if (!posting.Amount || !posting.Price()) continue;
    // Either value can end up in the divisor below, so a posting with a zero in one of them gives
    // no price.
    if (posting.Amount->IsZero() || posting.Price()->Amount.IsZero()) continue;
    const Decimal quantity = posting.Amount->Amount.Abs();
    Decimal total_price = posting.Price()->Amount.Amount.Abs();
    if (!posting.Price()->IsTotal) total_price = total_price * quantity;
    const QString& posted = posting.Amount->Commodity.Symbol;
    const QString& priced_in = posting.Price()->Amount.Commodity.Symbol;
    if (CurrencyEquivalence::AreSame(posted, from) && CurrencyEquivalence::AreSame(priced_in, to)) {
      return total_price / quantity;
    }
    if (CurrencyEquivalence::AreSame(priced_in, from) && CurrencyEquivalence::AreSame(posted, to)) {
      return quantity / total_price;
    }
  }
  return std::nullopt;
}

namespace {

// The one missing real amount and where it goes; nothing when there is none to infer.
std::optional<std::pair<std::size_t, Money>> MissingAmount(std::span<const Posting> postings) {
  std::size_t missing_index = 0;
  int missing = 0;
  for (std::size_t i = 0; i < postings.size(); ++i) {
    if (!postings[i].IsVirtual() && !postings[i].Amount) {
      missing_index = i;
      ++missing;
    }
  }
  // With two or more gaps there is no telling how the balance is split between them.
  if (missing != 1) return std::nullopt;
  // An amount the program could not read still counts for the peers: inferring the missing one
  // without it would give a wrong amount.
  for (const Posting& posting : postings) {
    if (posting.HasUnreadAmount()) return std::nullopt;
  }
  // Most records: amounts of one commodity, none with a price or cost. Their sum, negated, is
  // the missing amount, as the general path below gives it.
  {
    const Money* first = nullptr;
    Decimal sum;
    bool simple = true;
    try {
      for (const Posting& posting : postings) {
        if (posting.IsVirtual() || !posting.Amount) continue;
        if (posting.Price() || posting.Cost() ||
            (first && posting.Amount->Commodity.Symbol != first->Commodity.Symbol)) {
          simple = false;
          break;
        }
        if (!first) {
          first = &*posting.Amount;
          sum = first->Amount;
        } else {
          sum += posting.Amount->Amount;
        }
      }
    } catch (const OverflowError&) {
      // A sum out of range leaves the posting without an amount instead of passing the exception
      // on to the caller.
      return std::nullopt;
    }
    // `first` is still null when no real posting has an amount, and that case goes on to the
    // general path. With 30 USD and 12.50 USD the missing amount is -42.50 USD.
    if (simple && first) {
      return std::pair<std::size_t, Money>(missing_index, Money(-sum, first->Commodity));
    }
  }
  // A posting with a price or cost balances at that value (10 AAPL @ $150 weighs $1,500), as
  // hledger and ledger balance it; its bare quantity would infer -10 AAPL for the cash side.
  MixedAmount balance;
  try {
    for (const Posting& posting : postings) {
      if (posting.IsVirtual() || !posting.Amount) continue;
      const Money& amount = *posting.Amount;
      // A price wins over a cost when the posting has both, here and in `is_total`, so the value
      // and its form come from the same one.
      const std::optional<Money> unit_or_total =
          posting.Price()  ? std::optional<Money>(posting.Price()->Amount)
          : posting.Cost() ? std::optional<Money>(posting.Cost()->Amount)
                           : std::nullopt;
      const bool is_total =
          posting.Price() ? posting.Price()->IsTotal : posting.Cost() && posting.Cost()->IsTotal;
      if (!unit_or_total) {
        balance = balance.Add(amount.Commodity, amount.Amount);
      } else if (is_total) {
        // A total takes its direction from the quantity, not from its own sign: -10 AAPL at a
        // total of 1500 USD weighs -1500 USD. In the unit case below, the signed quantity carries
        // through the product.
        const Decimal total = unit_or_total->Amount.Abs();
        balance = balance.Add(unit_or_total->Commodity, amount.Amount.Sign() < 0 ? -total : total);
      } else {
        balance = balance.Add(unit_or_total->Commodity, amount.Amount * unit_or_total->Amount);
      }
    }
  } catch (const OverflowError&) {
    return std::nullopt;
  }
  // Amounts in several commodities give no single balancing amount; a commodity that already
  // balances ("15€" and "-15€") asks for nothing, as hledger and ledger see it.
  MixedAmount unbalanced;
  for (auto entry = balance.Amounts().cbegin(); entry != balance.Amounts().cend(); ++entry) {
    // With 15 EUR, -15 EUR and 40 USD, the EUR entry comes to zero and is dropped, which leaves 40
    // USD and infers -40 USD.
    if (!entry.value().IsZero()) unbalanced = unbalanced.Add(entry.key(), entry.value());
  }
  // When nothing is left over, the unfiltered sum is used, since it can still name the commodity
  // in which to give a zero amount.
  if (unbalanced.Amounts().isEmpty()) unbalanced = balance;
  const std::optional<Money> sum = unbalanced.AsSingle();
  if (!sum) return std::nullopt;
  return std::pair<std::size_t, Money>(missing_index, Money(-sum->Amount, sum->Commodity));
}

}  // namespace

// Changes the vector in place and returns whether it did. An amount inferred earlier counts as
// given, so a second call finds nothing missing; to work it out anew after an edit, that posting's
// Amount has to be cleared first.
bool Record::InferAmounts(std::vector<Posting>& postings) {
  const std::optional<std::pair<std::size_t, Money>> missing = MissingAmount(postings);
  if (!missing) return false;
  postings[missing->first].Amount = missing->second;
  postings[missing->first].SetInferred(true);
  return true;
}

Record Record::WithInferredAmounts() const {
  const std::optional<std::pair<std::size_t, Money>> missing = MissingAmount(*Postings);
  // The unchanged record keeps its posting list and so the list's identity; the postings are
  // copied only once there is something to fill in.
  if (!missing) return *this;
  std::vector<Posting> inferred = Postings.ToVector();
  inferred[missing->first].Amount = missing->second;
  inferred[missing->first].SetInferred(true);
  return WithPostings(std::move(inferred));
}

// The date follows the default locale, so the same record can read differently from one system to
// the next.
QString Record::ToString() const {
  const std::vector<Posting> real = RealPostings();
  return RecordText(u"Record", {{u"Id", Id.ToString()},
                                {u"Date", QLocale().toString(Date, QLocale::ShortFormat)},
                                {u"Status", ToText(Status)},
                                {u"Payee", Payee},
                                {u"Memo", ToText(Memo())},
                                {u"Comment", ToText(Comment())},
                                {u"OtherTags", ListText(OtherTags())},
                                {u"Attachments", ListText(Attachments())},
                                {u"Postings", ItemsText(*Postings)},
                                {u"Source", ToText(Source)},
                                {u"RealPostings", ItemsText(real)},
                                {u"IsVirtual", ToText(IsVirtual())},
                                {u"IsTransfer", ToText(IsTransfer())},
                                {u"PrimaryAccount", ToText(PrimaryAccount())},
                                {u"CategoryAccount", ToText(CategoryAccount())},
                                {u"TotalMixed", TotalMixed().ToString()},
                                {u"TotalAmount", TotalAmount().ToString()}});
}

// Lists go in by address, in line with their equality, so a hash holds only within one run of the
// program. Comment lines and the secondary date, which the equality of the details compares, are
// left out: records that differ only there collide, which a hash may do.
std::size_t qHash(const Record& record, std::size_t seed) noexcept {
  std::size_t hash =
      qHashMulti(seed, record.Id, record.Date, static_cast<int>(record.Status), record.Payee);
  hash = HashOptional(record.Memo(), hash);
  hash = HashOptional(record.Comment(), hash);
  hash =
      qHashMulti(hash, record.OtherTags().get(), record.Attachments().get(), record.Postings.get());
  return record.Source ? qHashMulti(hash, true, *record.Source) : qHashMulti(hash, false);
}

}  // namespace quintavel
