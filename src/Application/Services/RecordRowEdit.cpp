/*
 * Turns an edited register row into a record while disturbing the stored one as little as
 * possible. ToRecord asks ShapedRecord for the path: a row with no backing record is built from
 * its fields, a row that keeps its shape is patched, and one that goes from plain to split or back
 * is rebuilt. Patching works by position in the backing postings (LoadedPrimary, LoadedCategory
 * and each line's Source), so these must still match that record, and each line's Built must agree
 * with its other fields. An edit that does not fit is refused by an exception, before a record is
 * returned. The editor keeps a reference to the edit, which must outlive it.
 */
#include "Application/Services/RecordRowEdit.h"

#include <QHash>
#include <algorithm>

#include "Application/Services/AmountStyle.h"
#include "Domain/Services/TransferPayeeResolver.h"
#include "Domain/ValueObjects/AsciiCase.h"
#include "Domain/ValueObjects/CategoryPath.h"
#include "Domain/ValueObjects/CurrencyEquivalence.h"
#include "Domain/ValueObjects/HeaderText.h"

namespace quintavel {

namespace {

// Stands in for the row's own account when its name is blank.
const QString kDefaultOwnAccount = QStringLiteral("Assets:Checking");
// Counter account for a change on a tracking account, unless the backing record already has an
// equity posting to reuse.
const QString kDefaultEquity = QStringLiteral("Equity:Adjustment");

// This and the texts below become the message of a RecordEditRefusedException, so they are worded
// for the user and say where the edit can be made instead.
const QString kMorePostings = QStringLiteral(
    "This record has more postings than its row shows, so its amount cannot be changed here "
    "without losing some of them. Edit it in the journal file.");
const QString kPricedPostings = QStringLiteral(
    "This record carries a price or cost the row cannot show, so its amount cannot be changed "
    "here without losing it. Edit it in the journal file.");
const QString kBalanceAssertion = QStringLiteral(
    "This record asserts an account balance that a new amount would break, so its amount cannot "
    "be changed here. Edit it in the journal file.");
const QString kNoCategoryPosting = QStringLiteral(
    "This record has no category posting, so a category cannot be set here without rewriting "
    "it. Edit it in the journal file.");
const QString kTransferAmount = QStringLiteral(
    "This record moves more than one amount, so the row's amount alone cannot say what to "
    "change. Change its amounts in its split editor.");
const QString kRestructure = QStringLiteral(
    "This record has more postings than its row shows; turning it into a transfer or a split "
    "here would lose some of them. Edit it in the journal file.");

// These two types carry the opposite sign in the split editor: a posting of 30 to an expense
// account is shown as -30. LinePosting and PatchSplitRecord both rely on this test to flip it the
// same way.
bool IsCategoryType(AccountType type) {
  return type == AccountType::Income() || type == AccountType::Expense();
}

bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

// Two missing amounts are equal, while a missing one never equals a stated one, not even zero.
// Symbols are compared as currencies, so a different spelling of the same currency is not a
// change.
bool SameMoney(const std::optional<Money>& a, const std::optional<Money>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->Amount == b->Amount &&
         CurrencyEquivalence::AreSame(a->Commodity.Symbol, b->Commodity.Symbol);
}

}  // namespace

// The passes run from the most to the least specific, and in each the earliest posting wins. The
// name must match exactly, case included, and a null or empty name goes straight to the second
// pass.
int RecordRowEditor::PickPrimaryPosting(std::span<const Posting> postings,
                                        const std::optional<QString>& account_name) {
  if (account_name && !account_name->isEmpty()) {
    for (std::size_t i = 0; i < postings.size(); ++i) {
      if (postings[i].IsAssetOrLiability() && postings[i].Account.DisplayName() == *account_name) {
        return static_cast<int>(i);
      }
    }
  }
  for (std::size_t i = 0; i < postings.size(); ++i) {
    if (postings[i].IsAssetOrLiability()) return static_cast<int>(i);
  }
  // Reached when no posting is an asset or liability. Virtual postings and those without an amount
  // are passed over, as the row needs an amount to show.
  for (std::size_t i = 0; i < postings.size(); ++i) {
    if (!postings[i].IsVirtual() && postings[i].Amount) return static_cast<int>(i);
  }
  return -1;
}

std::optional<QString> RecordRowEditor::TransferAccountForRebuild() const {
  // A payee the user did not change never turns a record into a transfer; a transfer's own
  // payee (shown as "Transfer To: ...") keeps it one.
  if (edit_.Backing && edit_.Row.Payee == edit_.Loaded.Payee && !edit_.Backing->IsTransfer()) {
    return std::nullopt;
  }
  return edit_.NamedTransferAccount;
}

// The record's own postings are asked first, so an edit keeps the exact path already in use.
// Letter case is ignored there: "savings" finds "Assets:Savings" instead of starting a second
// account.
AccountPath RecordRowEditor::ResolveAssetAccountPath(
    const std::optional<Record>& backing,
    const std::function<std::optional<AccountPath>(const QString&)>& find,
    const QString& display_name) {
  if (backing) {
    for (const Posting& posting : *backing->Postings) {
      if (posting.IsAssetOrLiability() &&
          posting.Account.DisplayName().compare(display_name, Qt::CaseInsensitive) == 0) {
        return posting.Account;
      }
    }
  }
  if (find) {
    if (std::optional<AccountPath> path = find(display_name)) return *path;
  }
  // A name typed with its root ("Assets:Savings", "Liabilities:Visa") is a full path already:
  // putting "Assets:" before it would make a new asset account named after the path.
  const QString typed = display_name.trimmed();
  if (typed.contains(u':')) {
    const AccountPath path(typed, false);
    if (path.InferType() == AccountType::Asset() || path.InferType() == AccountType::Liability()) {
      return path;
    }
  }
  // A plain name becomes an asset account: "Savings" gives "Assets:Savings". A typed path whose
  // root is neither asset nor liability ends up here too.
  return AccountPath(QStringLiteral("Assets:") + display_name, false);
}

AccountPath RecordRowEditor::ResolveAssetAccountPath(const QString& display_name) const {
  return ResolveAssetAccountPath(edit_.Backing, edit_.FindAccountPath, display_name);
}

// Matches rebuilt postings to the backing ones by full account name, ignoring case; the first
// match decides and the search stops there. If account and money are both unchanged the old
// posting replaces the new one whole, otherwise just its tag, comments and status are carried
// over.
std::vector<Posting> RecordRowEditor::PreservePostingMetadata(std::vector<Posting> postings) const {
  if (!edit_.Backing) return postings;
  for (Posting& posting : postings) {
    const QString name = posting.Account.ToString();
    for (const Posting& old : *edit_.Backing->Postings) {
      if (old.Account.ToString().compare(name, Qt::CaseInsensitive) != 0) continue;
      if (!posting.Price() && !posting.Cost() && posting.Account == old.Account &&
          SameMoney(posting.Amount, old.Amount)) {
        // The same posting as before: kept as it was, with its comment, price, cost and
        // amount text.
        posting = old;
        break;
      }
      // The price and cost are not copied on this path: they belonged to the old amount and may
      // not fit the new one. Comments and status fill gaps only, so what the edit supplied wins.
      if (old.ImportTag()) posting.SetImportTag(old.ImportTag());
      if (!posting.Comment()) posting.SetComment(old.Comment());
      if (posting.CommentLines().isEmpty()) posting.SetCommentLines(old.CommentLines());
      if (!posting.StatusMark()) posting.SetStatusMark(old.StatusMark());
      break;
    }
  }
  return postings;
}

// Returns the postings untouched unless there are exactly two, both with amounts, neither with a
// price, and in different currencies. With a third posting or a price already there, a single
// total could not be read off the other side.
std::vector<Posting> RecordRowEditor::FreezeExchangeRate(std::vector<Posting> postings) {
  if (postings.size() != 2) return postings;
  const Posting& first = postings[0];
  const Posting& second = postings[1];
  if (!first.Amount || !second.Amount || first.Price() || second.Price()) return postings;
  if (CurrencyEquivalence::AreSame(first.Amount->Commodity.Symbol,
                                   second.Amount->Commodity.Symbol)) {
    return postings;
  }
  const std::size_t receiving = first.Amount->Amount.Sign() < 0 ? 0 : 1;
  const Posting& other = postings[1 - receiving];
  // A total price is stated without a sign, hence the absolute value: against -100 USD the price
  // is 100 USD. A total keeps the entered figure exact, where a price per unit might need
  // rounding.
  const Money price(other.Amount->Amount.Abs(), other.Amount->Commodity);
  postings[receiving].SetPrice(PostingPrice{.Amount = price, .IsTotal = true});
  return postings;
}

// Needs exactly two postings with amounts on transferable accounts, and the two accounts must
// differ; otherwise there is no single other side to name. Category postings beside them do not
// count.
std::optional<QString> ResolveRowTransferPayee(std::span<const Posting> postings,
                                               const QString& account_name) {
  std::vector<const Posting*> holdings;
  for (const Posting& posting : postings) {
    if (posting.Amount && posting.Account.InferType().IsTransferable())
      holdings.push_back(&posting);
  }
  if (holdings.size() != 2 || holdings[0]->Account == holdings[1]->Account) return std::nullopt;
  // If neither account has the row's name, the first posting counts as the row's side. The choice
  // matters because both the other account's name and the sign passed to the resolver depend on
  // it.
  std::size_t own = 0;
  for (std::size_t i = 0; i < holdings.size(); ++i) {
    if (holdings[i]->Account.DisplayName() == account_name) {
      own = i;
      break;
    }
  }
  const Posting* mine = holdings[own];
  const Posting* other = holdings[1 - own];
  return TransferPayeeResolver::Resolve(mine->Account.InferType(), other->Account.InferType(),
                                        other->Account.DisplayName(), mine->Amount->Amount);
}

// One real income posting is enough to make the whole record income; a virtual one does not count.
// The result is meant as the root_hint of CategoryAccount and LinePosting.
QString RecordRowEditor::SplitRoot(const std::optional<Record>& backing) {
  if (backing) {
    for (const Posting& posting : *backing->Postings) {
      if (!posting.IsVirtual() && !posting.IsAssetOrLiability() &&
          posting.Account.InferType() == AccountType::Income()) {
        return QStringLiteral("Income");
      }
    }
  }
  return QStringLiteral("Expenses");
}

// Any hint other than "Income", in whatever letter case, selects the expense side.
AccountPath RecordRowEditor::CategoryAccount(const QString& name, const QString& root_hint) {
  return CategoryPath::For(name, EqualsIgnoringAsciiCase(root_hint, u"Income"));
}

// Starts from a copy of the source posting where there is one, then overwrites account, amount and
// comment. Whatever else the source carries, such as its price or cost, comes along through that
// copy.
Posting RecordRowEditor::LinePosting(
    const SplitLineDraft& line, bool balance, const QString& root_hint,
    const std::function<AccountPath(const QString&)>& resolve_account) {
  // A blank memo leaves this empty, and setting it below then clears the comment a source posting
  // had. A memo with text is stored as typed, not trimmed.
  std::optional<QString> comment;
  if (!line.Memo.trimmed().isEmpty()) comment = line.Memo;

  AccountPath account;
  // An unchanged name takes the source's full path, since a display name alone does not tell the
  // root: rebuilding it from root_hint could move an income line under expenses.
  if (line.Source && line.AccountName == line.Source->Account.DisplayName()) {
    account = line.Source->Account;
  } else if (balance) {
    account = resolve_account(line.AccountName);
  } else {
    account = CategoryAccount(line.AccountName, root_hint);
  }

  // The commodity the user saw and balanced is the one saved. A source posting's own spelling
  // of that same currency ("USD" where the line shows "$") is kept so the journal text does not
  // change for nothing, and so is its commodity when the line shows none.
  QString commodity = line.Currency;
  if (line.Source && line.Source->Amount) {
    const QString& source = line.Source->Amount->Commodity.Symbol;
    if (!source.isEmpty() && (line.Currency.trimmed().isEmpty() ||
                              CurrencyEquivalence::AreSame(source, line.Currency))) {
      commodity = source;
    }
  }

  // The sign follows the resolved account, not the kind of split, so the account has to be settled
  // first. A line of -30 on an expense account is posted as 30, while on an asset account it stays
  // -30.
  const Decimal amount = IsCategoryType(account.InferType()) ? -line.Amount : line.Amount;
  Posting posting = line.Source ? *line.Source : Posting{};
  posting.Account = std::move(account);
  posting.Amount = Money(amount, Commodity(commodity));
  posting.SetComment(std::move(comment));
  return posting;
}

// Cleans header text after the record is shaped, and only text the user typed. A payee or memo
// loaded from the journal and left alone is written back as it was.
Record RecordRowEditor::ToRecord() const {
  Record record = ShapedRecord();
  // A typed payee or memo goes onto the header line, where hledger and ledger read a ";" as the
  // start of a comment and a "|" in the payee as its end: "Corner Shop; Downtown" would read back
  // as "Corner Shop". The same characters stand in for them as in the imports.
  const bool payee_typed = !edit_.Backing || edit_.Row.Payee != edit_.Loaded.Payee;
  // The comparison with the row's payee leaves out one the editor worked out itself, such as a
  // transfer payee, which is not typed text.
  if (payee_typed && record.Payee == edit_.Row.Payee &&
      (record.Payee.contains(u';') || record.Payee.contains(u'|'))) {
    record.Payee = HeaderPayeeText(record.Payee);
  }
  const bool memo_typed = !edit_.Backing || edit_.Row.Memo != edit_.Loaded.Memo;
  if (memo_typed && record.Memo() && record.Memo()->contains(u';')) {
    record.SetMemo(HeaderMemoText(*record.Memo()));
  }
  return record;
}

Record RecordRowEditor::ShapedRecord() const {
  if (!edit_.Backing) return BuildRecord();
  const bool was_split = edit_.LoadedIsSplit;
  // A split with fewer than two lines counts as plain. Cutting a loaded split down to one line
  // therefore leads to RestructureRecord and not to the split patch.
  const bool is_split = edit_.IsSplit && edit_.Lines.size() >= 2;
  if (was_split && is_split) return PatchSplitRecord();
  if (!was_split && !is_split) return PatchPlainRecord();
  return RestructureRecord();
}

// Builds the postings from the row alone and picks the first case that fits: split, transfer,
// tracking account, then category. Outside a split there are always two postings, the row's amount
// and its negation, so they sum to zero. Also used by RestructureRecord, hence the checks for a
// backing record.
Record RecordRowEditor::BuildRecord() const {
  const AccountPath own = IsBlank(edit_.Row.AccountName)
                              ? AccountPath(kDefaultOwnAccount)
                              : ResolveAssetAccountPath(edit_.Row.AccountName);
  const Commodity commodity(edit_.Row.Currency);
  std::vector<Posting> postings;
  QString payee = edit_.Row.Payee;

  if (edit_.IsSplit && edit_.Lines.size() >= 2) {
    // In an exchange the lines already include the row's own account, so adding it again would
    // count it twice. A backing record without any asset or liability posting gets no own posting
    // either, as it had none to begin with.
    const bool backing_has_assets =
        !edit_.Backing ||
        std::any_of(edit_.Backing->Postings->begin(), edit_.Backing->Postings->end(),
                    [](const Posting& p) { return p.IsAssetOrLiability(); });
    if (!edit_.Balance && backing_has_assets) {
      postings.push_back(Posting{.Account = own, .Amount = Money(edit_.Row.Amount, commodity)});
    }
    for (const RecordRowLine& line : edit_.Lines) {
      // An untouched empty line is dropped. One with just a name or just an amount is kept.
      if (line.Amount.IsZero() && IsBlank(line.AccountName)) continue;
      postings.push_back(line.Built);
    }
    if (edit_.Balance) {
      // The rate is set before the payee is worked out, but the payee depends only on accounts and
      // signs. When it cannot be resolved, the payee typed in the row stays.
      postings = FreezeExchangeRate(std::move(postings));
      if (std::optional<QString> transfer =
              ResolveRowTransferPayee(postings, edit_.Row.AccountName)) {
        payee = *transfer;
      }
    }
  } else if (const std::optional<QString> named = TransferAccountForRebuild()) {
    // For a row of -200 on Assets:Checking naming Savings, this gives -200 on Checking and 200 on
    // Assets:Savings. The payee is then rewritten to suit the direction.
    const AccountPath counter = ResolveAssetAccountPath(*named);
    postings.push_back(Posting{.Account = own, .Amount = Money(edit_.Row.Amount, commodity)});
    postings.push_back(Posting{.Account = counter, .Amount = Money(-edit_.Row.Amount, commodity)});
    payee = TransferPayeeResolver::Resolve(own.InferType(), counter.InferType(), *named,
                                           edit_.Row.Amount);
  } else if (own.InferType() == AccountType::Tracking()) {
    // A change in a tracking account's value is booked against equity, so that it shows up neither
    // as income nor as an expense.
    AccountPath counter(kDefaultEquity);
    if (edit_.Backing) {
      if (std::optional<AccountPath> equity =
              edit_.Backing->FirstRealAccountOfType({AccountType::Equity()})) {
        counter = *equity;
      }
    }
    postings.push_back(Posting{.Account = own, .Amount = Money(edit_.Row.Amount, commodity)});
    postings.push_back(Posting{.Account = counter, .Amount = Money(-edit_.Row.Amount, commodity)});
  } else {
    // For a new row the sign decides: money coming in is income. A backing record keeps its own
    // kind instead, so a refund of 20 on an expense record still goes to the expense category, as
    // -20.
    bool income = edit_.Row.Amount.Sign() > 0;
    if (edit_.Backing) {
      income = std::any_of(
          edit_.Backing->Postings->begin(), edit_.Backing->Postings->end(),
          [](const Posting& p) { return p.Account.InferType() == AccountType::Income(); });
    }
    const AccountPath category = CategoryPath::For(edit_.Row.CategoryName, income, false);
    postings.push_back(Posting{.Account = own, .Amount = Money(edit_.Row.Amount, commodity)});
    postings.push_back(Posting{.Account = category, .Amount = Money(-edit_.Row.Amount, commodity)});
  }

  // Has to come before the styling below: it can bring back a posting with its written amount
  // text, which the loop then leaves alone.
  postings = PreservePostingMetadata(std::move(postings));
  // Amounts written anew take the journal's style for their commodity.
  for (Posting& posting : postings) {
    if (!posting.Amount || posting.IsInferred() || posting.KeepsWrittenAmount() ||
        !edit_.AmountStyleExample) {
      continue;
    }
    std::vector<const Posting*> sources;
    // The example is held here because sources points into it; it must live until the style has
    // been applied. Without an example the amount keeps its default form.
    const std::optional<Posting> example =
        edit_.AmountStyleExample(posting.Amount->Commodity.Symbol);
    if (example) sources.push_back(&*example);
    if (!sources.empty() && !posting.Price() && !posting.Cost()) {
      SetAmountInJournalStyle(posting, *posting.Amount, sources);
    }
  }
  // Starting from the backing record carries over whatever the row has no field for; the lines
  // below replace just what the row shows.
  Record record = edit_.Backing ? *edit_.Backing : Record{};
  record.Id = edit_.Id;
  record.Date = edit_.Row.Date;
  record.Status = edit_.Row.Status;
  record.Payee = payee;
  record.SetMemo(edit_.Row.Memo.isEmpty() ? std::nullopt : std::optional<QString>(edit_.Row.Memo));
  return record.WithPostings(std::move(postings));
}

// Needs a backing record, as it compares memos with it. The memo is tested against the stored one,
// not the loaded row, and if the text is equal the stored value is put back, so an empty memo and
// a missing one are not swapped.
Record RecordRowEditor::WithHeader(Record record, const QString& payee) const {
  const Record& backing = *edit_.Backing;
  record.Id = edit_.Id;
  record.Date = edit_.Row.Date;
  record.Status = edit_.Row.Status;
  record.Payee = payee;
  if (edit_.Row.Memo != backing.Memo().value_or(QString())) {
    record.SetMemo(edit_.Row.Memo.isEmpty() ? std::nullopt
                                            : std::optional<QString>(edit_.Row.Memo));
  } else {
    record.SetMemo(backing.Memo());
  }
  return record;
}

QString RecordRowEditor::HeaderPayee() const {
  // The row may show a payee it made up (a transfer's "Transfer To: Savings"); the stored one is
  // written back unless the user typed another.
  return edit_.Row.Payee != edit_.Loaded.Payee ? edit_.Row.Payee : edit_.Backing->Payee;
}

// Changes the own posting and its counter posting together so that the record still balances.
// Every refusal is thrown before the result is returned, and the postings are a copy, so a refused
// edit leaves the backing record as it was.
std::vector<Posting> RecordRowEditor::PatchAmount(std::vector<Posting> postings) const {
  const int primary = edit_.LoadedPrimary;
  // Virtual postings are left out of the count and stay unchanged. With exactly two real ones the
  // counter side is certain; with three there would be no telling which should take up the
  // difference.
  std::vector<std::size_t> real;
  for (std::size_t i = 0; i < postings.size(); ++i) {
    if (!postings[i].IsVirtual()) real.push_back(i);
  }
  if (primary < 0 || real.size() != 2) throw RecordEditRefusedException(kMorePostings);
  const std::size_t own_index = static_cast<std::size_t>(primary);
  const std::size_t counter_index = real[0] == own_index ? real[1] : real[0];
  Posting& own = postings[own_index];
  Posting& counter = postings[counter_index];
  // A price or cost on the row's own side ties its amount to another one that the row does not
  // show. A price on the counter side may still be workable and is looked at further down.
  if (own.Price() || own.Cost() || counter.Cost())
    throw RecordEditRefusedException(kPricedPostings);
  // An assertion states the balance after the posting, so a new amount on either side would make
  // it false.
  if ((own.BalanceAssertion() && !own.BalanceAssertion()->isEmpty()) ||
      (counter.BalanceAssertion() && !counter.BalanceAssertion()->isEmpty())) {
    throw RecordEditRefusedException(kBalanceAssertion);
  }

  // The journal's own spelling of the row's currency is kept when the currency did not change.
  QString own_commodity = edit_.Row.Currency;
  if (own.Amount &&
      CurrencyEquivalence::AreSame(own.Amount->Commodity.Symbol, edit_.Row.Currency) &&
      !own.Amount->Commodity.Symbol.isEmpty()) {
    own_commodity = own.Amount->Commodity.Symbol;
  }
  const bool counter_same_currency =
      counter.Amount &&
      CurrencyEquivalence::AreSame(counter.Amount->Commodity.Symbol, edit_.Row.Currency);

  // The journal's style of each amount: the posting's own text, else the other posting's.
  const Posting own_before = own;
  // Copies are needed because the counter posting is rewritten first, while the own amount,
  // written last, still looks to its old text for a style.
  const Posting counter_before = counter;
  if (!counter.Price() && counter_same_currency) {
    const QString counter_commodity = counter.Amount->Commodity.Symbol;
    SetAmountInJournalStyle(counter, Money(-edit_.Row.Amount, Commodity(counter_commodity)),
                            {&counter_before, &own_before});
  } else if (counter.Price() && counter.Price()->IsTotal &&
             CurrencyEquivalence::AreSame(counter.Price()->Amount.Commodity.Symbol,
                                          edit_.Row.Currency) &&
             edit_.Row.Amount.Sign() == edit_.Loaded.Amount.Sign() && !edit_.Row.Amount.IsZero()) {
    // A conversion at a total price: the quantity bought stays, its price follows the amount.
    counter.SetPrice(
        PostingPrice{.Amount = Money(edit_.Row.Amount.Abs(), counter.Price()->Amount.Commodity),
                     .IsTotal = true});
  } else {
    throw RecordEditRefusedException(kPricedPostings);
  }
  // An elided amount stays elided; the journal works it out again.
  const Money own_amount(edit_.Row.Amount, Commodity(own_commodity));
  if (!SameMoney(own.Amount, own_amount)) {
    SetAmountInJournalStyle(own, own_amount, {&own_before, &counter_before});
  }
  return postings;
}

// Compares the row with what it showed when loaded, not with the record, since the row may show
// text that is not stored. Each difference is applied to its own posting, and the rest stay as
// they are.
Record RecordRowEditor::PatchPlainRecord() const {
  const Record& backing = *edit_.Backing;
  const bool payee_changed = edit_.Row.Payee != edit_.Loaded.Payee;
  const bool account_changed = edit_.Row.AccountName != edit_.Loaded.AccountName;
  const bool category_changed = edit_.Row.CategoryName != edit_.Loaded.CategoryName;
  const bool amount_changed =
      edit_.Row.Amount != edit_.Loaded.Amount ||
      !CurrencyEquivalence::AreSame(edit_.Row.Currency, edit_.Loaded.Currency);

  // An account name counts as a transfer only when the payee was changed. An old payee that
  // happens to equal an account's name must not move the record.
  std::optional<QString> named;
  if (payee_changed) named = edit_.NamedTransferAccount;

  // Edits to the date, status, payee or memo end here, with the postings never rebuilt.
  if (!named && !account_changed && !category_changed && !amount_changed) {
    return WithHeader(backing, HeaderPayee());
  }

  std::vector<Posting> postings = backing.Postings.ToVector();
  if (account_changed) {
    // Without a posting of its own the row has nowhere to put the new account.
    if (edit_.LoadedPrimary < 0) throw RecordEditRefusedException(kRestructure);
    postings[static_cast<std::size_t>(edit_.LoadedPrimary)].Account =
        IsBlank(edit_.Row.AccountName) ? AccountPath(kDefaultOwnAccount)
                                       : ResolveAssetAccountPath(edit_.Row.AccountName);
  }
  if (amount_changed) postings = PatchAmount(std::move(postings));

  QString payee = HeaderPayee();
  if (named) {
    // The payee names one of the user's accounts: the counter posting moves to it.
    std::vector<std::size_t> real;
    for (std::size_t i = 0; i < postings.size(); ++i) {
      if (!postings[i].IsVirtual()) real.push_back(i);
    }
    if (edit_.LoadedPrimary < 0 || real.size() != 2) throw RecordEditRefusedException(kRestructure);
    const std::size_t own_index = static_cast<std::size_t>(edit_.LoadedPrimary);
    const std::size_t counter_index = real[0] == own_index ? real[1] : real[0];
    Posting& own = postings[own_index];
    Posting& counter = postings[counter_index];
    const AccountPath counter_path = ResolveAssetAccountPath(*named);
    // The own posting's commodity comes after any amount change above, so both sides end up with
    // the same spelling. The row's currency serves only if that posting has no amount.
    const Commodity commodity = own.Amount ? own.Amount->Commodity : Commodity(edit_.Row.Currency);
    counter.Account = counter_path;
    counter.Amount = Money(-edit_.Row.Amount, commodity);
    // The counter posting now holds the exact negation of the row's amount in the same commodity,
    // so a price or cost left from the old account would throw off the balance.
    counter.SetPrice(std::nullopt);
    counter.SetCost(std::nullopt);
    payee = TransferPayeeResolver::Resolve(own.Account.InferType(), counter_path.InferType(),
                                           *named, edit_.Row.Amount);
  } else if (category_changed) {
    if (edit_.LoadedCategory < 0) {
      // Clearing a category that has no posting changes nothing, so the other edits are still
      // saved instead of refused.
      if (IsBlank(edit_.Row.CategoryName)) return WithHeader(backing.WithPostings(postings), payee);
      throw RecordEditRefusedException(kNoCategoryPosting);
    }
    // The new category stays on the side the record was already on. The sign is not consulted,
    // which keeps a refund among the expenses.
    const bool income = std::any_of(
        backing.Postings->begin(), backing.Postings->end(),
        [](const Posting& p) { return p.Account.InferType() == AccountType::Income(); });
    postings[static_cast<std::size_t>(edit_.LoadedCategory)].Account =
        CategoryPath::For(edit_.Row.CategoryName, income, false);
  }
  return WithHeader(backing.WithPostings(std::move(postings)), payee);
}

// Walks the old postings in order and decides for each whether to keep, rebuild or drop it, so the
// journal's order survives. New lines go at the end. If nothing changed, the backing postings are
// reused untouched.
Record RecordRowEditor::PatchSplitRecord() const {
  const Record& backing = *edit_.Backing;
  if (edit_.Balance && !edit_.IsEditingSplit && edit_.Row.Amount != edit_.Loaded.Amount) {
    // The row's amount was changed outside the split editor: it is saved only when the lines
    // carry it.
    const auto& lines = edit_.Lines;
    // A row changed to -300 on Checking passes only if a line also has Checking and -300.
    // Otherwise the new figure would be lost without notice, because in an exchange the lines, not
    // the row, are what is saved.
    const bool carried = std::any_of(lines.begin(), lines.end(), [this](const RecordRowLine& line) {
      return line.AccountName == edit_.Row.AccountName && line.Amount == edit_.Row.Amount;
    });
    if (!carried) throw RecordEditRefusedException(kTransferAmount);
  }
  const PostingSpan& old = *backing.Postings;
  bool changed = false;
  std::vector<Posting> postings;

  // Maps a backing position to the line loaded from it. The pointers refer to the edit's own
  // lines, which are not changed here.
  QHash<int, const RecordRowLine*> line_for_source;
  std::vector<const RecordRowLine*> added;
  for (const RecordRowLine& line : edit_.Lines) {
    if (line.Source) {
      line_for_source.insert(*line.Source, &line);
    } else if (!(line.Amount.IsZero() && IsBlank(line.AccountName))) {
      added.push_back(&line);
    }
  }

  // In an exchange the row's own posting is one of the lines and is handled as such below.
  // Otherwise it has no line, and the row's fields speak for it.
  const bool own_separate = !edit_.Balance;
  for (std::size_t i = 0; i < old.size(); ++i) {
    const int index = static_cast<int>(i);
    if (own_separate && index == edit_.LoadedPrimary) {
      Posting own = old[i];
      if (edit_.Row.AccountName != edit_.Loaded.AccountName) {
        own.Account = IsBlank(edit_.Row.AccountName)
                          ? AccountPath(kDefaultOwnAccount)
                          : ResolveAssetAccountPath(edit_.Row.AccountName);
        changed = true;
      }
      if (edit_.Row.Amount != edit_.Loaded.Amount ||
          !CurrencyEquivalence::AreSame(edit_.Row.Currency, edit_.Loaded.Currency)) {
        if (own.Price() || own.Cost()) throw RecordEditRefusedException(kPricedPostings);
        if (own.BalanceAssertion() && !own.BalanceAssertion()->isEmpty()) {
          throw RecordEditRefusedException(kBalanceAssertion);
        }
        own.Amount = Money(edit_.Row.Amount, Commodity(edit_.Row.Currency));
        // The user has now stated this amount, so it must be written out and not left for the
        // journal to work out.
        own.SetInferred(false);
        changed = true;
      }
      postings.push_back(std::move(own));
      continue;
    }
    const auto line = line_for_source.constFind(index);
    if (line == line_for_source.cend()) {
      // A position without a line means one of two things, and this set tells them apart: it was
      // loaded as a line and has been removed, or it was never shown and must be kept.
      if (edit_.LoadedLineSources.contains(index)) {
        changed = true;  // the user removed this line
        continue;
      }
      postings.push_back(old[i]);  // a posting the editor does not show
      continue;
    }
    const RecordRowLine& edited = **line;
    const bool category = IsCategoryType(old[i].Account.InferType());
    // Puts the old amount in the editor's terms, the reverse of the flip in LinePosting: an
    // expense of 30 has to be compared as -30, or an untouched line would look edited.
    const Decimal shown =
        old[i].Amount ? (category ? -old[i].Amount->Amount : old[i].Amount->Amount) : Decimal::Zero;
    // A posting without an amount or symbol was not given a currency of its own, so the row's
    // loaded one is the one to compare with.
    const QString shown_currency = old[i].Amount && !old[i].Amount->Commodity.Symbol.isEmpty()
                                       ? old[i].Amount->Commodity.Symbol
                                       : edit_.Loaded.Currency;
    // Only if name, amount, currency and memo all agree is the old posting reused as it stands,
    // with its written text intact.
    if (edited.AccountName == old[i].Account.DisplayName() && edited.Amount == shown &&
        CurrencyEquivalence::AreSame(edited.Currency, shown_currency) &&
        edited.Memo == old[i].Comment().value_or(QString())) {
      postings.push_back(old[i]);
      continue;
    }
    Posting rebuilt = edited.Built;
    if (!SameMoney(rebuilt.Amount, old[i].Amount)) {
      rebuilt.SetInferred(false);
      if (rebuilt.Amount && !rebuilt.Price() && !rebuilt.Cost()) {
        // The posting's own earlier text comes first as a model for the new amount; the record's
        // other postings follow as fallbacks.
        std::vector<const Posting*> sources{&old[i]};
        for (const Posting& other : old) sources.push_back(&other);
        SetAmountInJournalStyle(rebuilt, *rebuilt.Amount, sources);
      }
    }
    // An amount left out belonged to the old account's posting; once the account differs it is
    // written out, even if the figure is the same.
    if (rebuilt.IsInferred() && rebuilt.Account != old[i].Account) rebuilt.SetInferred(false);
    postings.push_back(std::move(rebuilt));
    changed = true;
  }
  for (const RecordRowLine* line : added) {
    postings.push_back(line->Built);
    changed = true;
  }

  QString payee = HeaderPayee();
  if (!changed) return WithHeader(backing, payee);
  if (edit_.Balance) {
    postings = FreezeExchangeRate(std::move(postings));
    // A payee the program wrote for the transfer ("Transfer To: Savings") follows the
    // accounts and the direction; one the user wrote stays.
    if (edit_.Row.Payee == edit_.Loaded.Payee && edit_.BackingHasTransferPayee) {
      if (std::optional<QString> transfer =
              ResolveRowTransferPayee(postings, edit_.Row.AccountName)) {
        payee = *transfer;
      }
    }
  }
  return WithHeader(backing.WithPostings(std::move(postings)), payee);
}

// Handles the change of shape in both directions by building the postings anew, with
// PreservePostingMetadata inside BuildRecord recovering details for accounts that remain.
Record RecordRowEditor::RestructureRecord() const {
  const Record& backing = *edit_.Backing;
  if (!edit_.LoadedIsSplit) {
    // A plain record becoming a split: its category posting gives way to the lines, and
    // nothing else may be lost.
    int real = 0;
    for (const Posting& posting : *backing.Postings) {
      if (!posting.IsVirtual()) ++real;
    }
    // Two real postings are the row's own and its category, which the lines replace. A third would
    // not appear in the row or its lines and would vanish in the rebuild.
    if (real > 2) throw RecordEditRefusedException(kRestructure);
  }
  Record record = BuildRecord();
  // The payee is taken from the built record, since BuildRecord may have turned it into a transfer
  // payee. The second pass over the header restores a memo the user did not change.
  return WithHeader(record, record.Payee);
}

}  // namespace quintavel
