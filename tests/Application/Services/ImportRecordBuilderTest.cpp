/*
 * Tests how bank rows become journal records and how journal records are read back as bank rows.
 * Small factories build postings, rows and records, and postings are reduced to comparable lines
 * before they are checked. The merge tests share one checking outflow of 200 and one savings
 * deposit of 200, and vary a single property at a time to see whether the two still join into one
 * transfer. The new-journal and extraction tests fix the default locale first, because the name
 * lists they compare are sorted by it.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QSet>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Application/Services/ImportRecordBuilder.h"
#include "Domain/ImportReview/ImportTagGenerator.h"
#include "Support/ScopedLocale.h"

namespace quintavel {
namespace import_record_builder_test {

// Name lists are sorted by the default locale's collation; the tests fix it to US English.
using ScopedDefaultLocale = testing::ScopedLocale;

// The text is read as Latin-1, so it should hold plain digits, a sign and a point; symbols go in
// the commodity argument instead.
Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }

Money M(const char* amount, const char* commodity = "$") {
  return Money(D(amount), Commodity(commodity));
}

// A posting with an amount in dollars or, for an empty text, without one.
Posting P(const char* account, const char* amount = "", std::optional<QString> tag = {}) {
  // An amount of "0" is an amount, while "" leaves the optional unset; the cases for missing
  // amounts depend on that difference.
  Posting posting{.Account = AccountPath(QString::fromUtf8(account))};
  if (*amount != '\0') posting.Amount = M(amount);
  posting.SetImportTag(std::move(tag));
  return posting;
}

// What the tests compare of a posting: account, amount with commodity, comment and import tag.
struct Line {
  QString Account;
  std::optional<Money> Amount;
  std::optional<QString> Comment;
  std::optional<QString> ImportTag;
  bool operator==(const Line&) const = default;
};

// Shown by GoogleTest when a comparison fails. A missing comment or tag prints like an empty one,
// although operator== tells them apart, so two lines that look equal here can still differ.
void PrintTo(const Line& line, std::ostream* out) {
  *out << line.Account.toStdString() << " "
       << (line.Amount ? line.Amount->ToHledger().toStdString() : "-") << " #"
       << line.Comment.value_or("").toStdString()
       << " import:" << line.ImportTag.value_or("").toStdString();
}

Line L(const char* account, const char* amount, const char* commodity = "$",
       std::optional<QString> tag = {}, std::optional<QString> comment = {}) {
  // The arguments come as tag, then comment, but the members are declared as Comment, then
  // ImportTag. Both have the same type, so swapping them here would compile and silently compare
  // the wrong texts.
  return Line{QString::fromUtf8(account), M(amount, commodity), std::move(comment), std::move(tag)};
}

// The comment and the import tag are read through separate accessors, which lets a test demand a
// tag and no comment on the same posting.
std::vector<Line> Lines(std::span<const Posting> postings) {
  std::vector<Line> lines;
  for (const Posting& p : postings) {
    lines.push_back(Line{p.Account.ToString(), p.Amount, p.Comment(), p.ImportTag()});
  }
  return lines;
}

// IsPending is left unset, which is a third state beside true and false, and the memo stays empty.
// Tests that need either set it on the returned row.
BankRecord Row(QDate date, const char* payee, std::optional<Decimal> outflow,
               std::optional<Decimal> inflow, QString category = {}) {
  BankRecord row;
  row.BankId = "chk";
  row.Date = date;
  row.Payee = QString::fromUtf8(payee);
  row.Outflow = outflow;
  row.Inflow = inflow;
  row.Category = std::move(category);
  return row;
}

// --- BuildPostings ----------------------------------------------------------------------------

TEST(ImportRecordBuilderTest, BuildPostingsPicksStandardOrTransferPostingsByTheCategory) {
  struct Case {
    const char* name;
    QString category;
    const char* amount;
    bool is_outflow;
    std::vector<Line> expected;
  };
  // Of these categories only the asset and the liability account become the second posting. The
  // others fall back on the direction: an outflow is booked to Expenses:Uncategorized and an
  // inflow to Income:Ready to Assign, even where the row named Expenses:Food or Income:Salary.
  const std::vector<Case> cases = {
      {"OutflowToExpenseCategoryIsUncategorized",
       "Expenses:Food",
       "25",
       true,
       {L("Assets:Checking", "-25"), L("Expenses:Uncategorized", "25")}},
      {"OutflowToCreditCard",
       "Liabilities:CreditCard:Visa",
       "25",
       true,
       {L("Assets:Checking", "-25"), L("Liabilities:CreditCard:Visa", "25")}},
      {"InflowWithoutCategory",
       "",
       "100",
       false,
       {L("Assets:Checking", "100"), L("Income:Ready to Assign", "-100")}},
      {"InflowFromSavings",
       "Assets:Savings",
       "50",
       false,
       {L("Assets:Checking", "50"), L("Assets:Savings", "-50")}},
      {"TrackingCategoryIsNoTransfer",
       "Tracking:Car",
       "10",
       true,
       {L("Assets:Checking", "-10"), L("Expenses:Uncategorized", "10")}},
      {"IncomeCategoryOnInflow",
       "Income:Salary",
       "7.5",
       false,
       {L("Assets:Checking", "7.5"), L("Income:Ready to Assign", "-7.5")}},
  };
  const CurrencyFormatter formatter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The row carries neither outflow nor inflow, so the sums in the result can come only from the
    // two arguments below. The amount is passed without a sign: 25 with is_outflow true gives -25
    // on the bank account and 25 on the other side.
    const BankRecord row = Row({2024, 3, 5}, "Shop", {}, {}, c.category);
    EXPECT_EQ(Lines(ImportRecordBuilder::BuildPostings(row, AccountPath("Assets:Checking"),
                                                       D(c.amount), c.is_outflow, formatter)),
              c.expected);
  }
}

TEST(ImportRecordBuilderTest, PostingsAreInTheFormattersCommodity) {
  // Both postings must take the commodity from the formatter, since the row names no currency.
  const CurrencyFormatter formatter(CurrencyConfig{"EUR", SymbolPosition::Before});
  const BankRecord row = Row({2024, 3, 5}, "Shop", {}, {}, "Assets:Savings");
  EXPECT_EQ(
      Lines(ImportRecordBuilder::BuildPostings(row, AccountPath("Assets:Checking"), D("3"), true,
                                               formatter)),
      (std::vector<Line>{L("Assets:Checking", "-3", "EUR"), L("Assets:Savings", "3", "EUR")}));
}

// --- TryMergeTransfer -------------------------------------------------------------------------

// The checking row: 200 leaving checking on 5 March.
constexpr const char* kTag = "chk:aaaaaa";
// Three levels deep on purpose of the payee check: the display name drops the leading "Assets" and
// keeps "Bank:Checking".
const AccountPath kChecking("Assets:Bank:Checking");

BankRecord CheckingOutflow() { return Row({2024, 3, 5}, "Online transfer", D("200"), {}); }

// The other side as an earlier import of the savings account booked it: 200 into savings,
// against the default income category.
Record SavingsDeposit(QDate date = {2024, 3, 3}) {
  Record record;
  record.Id = RecordId::FromContent("savings deposit");
  record.Date = date;
  record.Status = ClearedStatus::Cleared;
  record.Payee = "Deposit";
  // Memo, comment, status and source are filled so that a merge which rebuilt the record instead
  // of altering it would visibly lose them.
  record.SetMemo("from checking");
  record.SetComment("imported");
  record.Source = SourceLocation{"2024.journal", 40, 3, 90};
  // The savings posting already has the tag of its own import. A merge has to leave that tag in
  // place and put the row's tag on the posting it writes.
  return record.WithPostings(std::vector<Posting>{P("Assets:Savings", "200", "sav:123abc"),
                                                  P("Income:Ready to Assign", "-200")});
}

// Fixes everything but the journal records and the options, so a differing result in the tests
// below can be put down to one of those two.
std::optional<ImportRecordBuilder::TransferMerge> Merge(
    const std::vector<Record>& records,
    const std::optional<std::vector<ReconcileOption>>& options = std::nullopt) {
  const CurrencyFormatter formatter;
  return ImportRecordBuilder::TryMergeTransfer(CheckingOutflow(), kChecking, D("200"), true,
                                               records, kTag, formatter, options);
}

TEST(ImportRecordBuilderTest, MergeTurnsTheOtherSideIntoOneTransferRecord) {
  const Record deposit = SavingsDeposit();
  const auto merge = Merge({deposit});
  ASSERT_TRUE(merge.has_value());
  // The result carries both versions: Matched is the record exactly as passed in, Merged is what
  // should replace it.
  EXPECT_EQ(merge->Matched, deposit);

  const Record& merged = merge->Merged;
  // Money comes into savings (+200): "From" the checking account, by its display name.
  EXPECT_EQ(merged.Payee, "Transfer From: Bank:Checking");
  // The savings posting is kept with its tag, and the income posting gives way to the checking
  // side. The file now holds both banks' tags on one record, each on its own account.
  EXPECT_EQ(Lines(*merged.Postings),
            (std::vector<Line>{L("Assets:Savings", "200", "$", "sav:123abc"),
                               L("Assets:Bank:Checking", "-200", "$", kTag)}));
  // 200 and -200 cancel, so the merged record still balances.
  EXPECT_EQ(merged.TotalAmount().Amount, Decimal::Zero);
  // Everything else stays as the journal had it.
  EXPECT_EQ(merged.Id, deposit.Id);
  // The journal's 3 March stays although the bank row is dated 5 March.
  EXPECT_EQ(merged.Date, deposit.Date);
  EXPECT_EQ(merged.Status, deposit.Status);
  EXPECT_EQ(merged.Memo(), deposit.Memo());
  EXPECT_EQ(merged.Comment(), deposit.Comment());
  EXPECT_EQ(merged.Source, deposit.Source);
  EXPECT_EQ(merged.OtherTags(), deposit.OtherTags());
  EXPECT_EQ(merged.Attachments(), deposit.Attachments());
}

TEST(ImportRecordBuilderTest, MergeIntoACardPaymentIsAPayment) {
  // Two things differ from the savings case: the held account is a credit card, which turns
  // "Transfer" into "Payment", and it stands second, which shows that the merge finds it by
  // account and not by position.
  Record payment = SavingsDeposit().WithPostings(std::vector<Posting>{
      P("Expenses:Uncategorized", "-200"), P("Liabilities:CreditCard:Visa", "200")});
  const auto merge = Merge({payment});
  ASSERT_TRUE(merge.has_value());
  EXPECT_EQ(merge->Merged.Payee, "Payment From: Bank:Checking");
  // The bank side takes the place of the posting it replaces.
  EXPECT_EQ(Lines(*merge->Merged.Postings),
            (std::vector<Line>{L("Assets:Bank:Checking", "-200", "$", kTag),
                               L("Liabilities:CreditCard:Visa", "200")}));
}

TEST(ImportRecordBuilderTest, MergeOfAnInflowWritesTheSignedAmountInTheFormattersCommodity) {
  // Here money leaves savings and arrives in checking, so the signs are reversed: the held side is
  // -80 and the row, passed with is_outflow false, writes +80. The negative held amount is what
  // makes the payee "To" instead of "From".
  const Record withdrawal = SavingsDeposit().WithPostings(
      std::vector<Posting>{P("Assets:Savings", "-80.00"), P("Expenses:Uncategorized", "80")});
  const CurrencyFormatter formatter(CurrencyConfig{"€", SymbolPosition::Before});
  const auto merge = ImportRecordBuilder::TryMergeTransfer(
      Row({2024, 3, 5}, "In", {}, D("80")), kChecking, D("80"), false, std::vector{withdrawal},
      kTag, formatter);
  ASSERT_TRUE(merge.has_value());
  EXPECT_EQ(merge->Merged.Payee, "Transfer To: Bank:Checking");
  // The existing posting keeps its $, as only the new bank side is written in the formatter's €.
  // Writing -80.00 in the journal and expecting -80 also shows that amounts compare by value and
  // not by their digits.
  EXPECT_EQ(
      Lines(*merge->Merged.Postings),
      (std::vector<Line>{L("Assets:Savings", "-80"), L("Assets:Bank:Checking", "80", "€", kTag)}));
}

TEST(ImportRecordBuilderTest, MergeFollowsTheOptions) {
  using Options = std::optional<std::vector<ReconcileOption>>;
  // No options at all means that transfers are matched, the same as naming MatchTransfers, whereas
  // a list that is present but empty switches matching off. Callers must not treat the two as the
  // same.
  const std::vector<Record> records = {SavingsDeposit()};
  EXPECT_TRUE(Merge(records, std::nullopt).has_value());
  EXPECT_TRUE(
      Merge(records, Options(std::vector<ReconcileOption>{ReconcileOption::MatchTransfers{}}))
          .has_value());
  EXPECT_FALSE(Merge(records, Options(std::vector<ReconcileOption>{})).has_value());
  // A default-constructed option is MatchTransfers, so resizing a list of options would add that
  // choice and not a neutral one.
  EXPECT_EQ(ReconcileOption(ReconcileOption::MatchTransfers{}), ReconcileOption());
}

TEST(ImportRecordBuilderTest, RecordsThatAreNoCandidatesAreNotMerged) {
  const auto postings = [](std::vector<Posting> list) {
    // The list is captured by value because the returned function runs later, in the loop, when
    // the parameter no longer exists.
    return [list](Record& r) { r = r.WithPostings(list); };
  };
  // Each entry alters a deposit that merges when left alone, so the named property is the reason
  // for the refusal. The row is dated 5 March, which puts 1 and 9 March four days away. Amounts
  // are changed on both sides, such as 199.99 and -199.99, to keep those records balanced and
  // leave the amount as the one cause.
  const std::vector<std::pair<const char*, std::function<void(Record&)>>> cases = {
      {"FourDaysBefore", [](Record& r) { r.Date = QDate(2024, 3, 1); }},
      {"FourDaysAfter", [](Record& r) { r.Date = QDate(2024, 3, 9); }},
      {"HoldingPostingOnTheBankAccountInOtherCase",
       postings({P("assets:bank:CHECKING", "200"), P("Income:Ready to Assign", "-200")})},
      {"HoldingPostingCarriesTheRowsOwnTag",
       postings({P("Assets:Savings", "200", kTag), P("Income:Ready to Assign", "-200")})},
      {"AmountDiffers",
       postings({P("Assets:Savings", "199.99"), P("Income:Ready to Assign", "-199.99")})},
      {"SameDirectionAsTheRow",
       postings({P("Assets:Savings", "-200"), P("Expenses:Uncategorized", "200")})},
      {"TwoHoldingPostings", postings({P("Assets:Savings", "200"), P("Assets:Cash", "-200")})},
      {"OnlyHoldingPostingIsVirtual",
       postings({P("[Assets:Savings]", "200"), P("Income:Ready to Assign", "-200")})},
      {"HoldingPostingWithoutAmount",
       postings({P("Assets:Savings"), P("Income:Ready to Assign", "-200")})},
      // Replacing both other postings by the bank side would leave the record unbalanced.
      {"MoreThanOneOtherPosting",
       postings({P("Assets:Savings", "200"), P("Income:Ready to Assign", "-150"),
                 P("Income:Interest", "-50")})},
      {"HoldingPostingAlone", postings({P("Assets:Savings", "200")})},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    // Built afresh in each round, so that one case's change does not carry over into the next.
    Record record = SavingsDeposit();
    change(record);
    EXPECT_FALSE(Merge({record}).has_value());
  }
}

TEST(ImportRecordBuilderTest, CandidatesReachThreeDaysEitherSideAndAnyHoldingType) {
  // The outermost accepted dates are 2 and 8 March, three days from the row's 5 March; together
  // with the refused 1 and 9 March they fix the limit from both sides.
  const std::vector<std::pair<const char*, std::function<void(Record&)>>> cases = {
      {"ThreeDaysBefore", [](Record& r) { r.Date = QDate(2024, 3, 2); }},
      {"ThreeDaysAfter", [](Record& r) { r.Date = QDate(2024, 3, 8); }},
      {"TrackingAccount",
       [](Record& r) {
         // A Tracking account counts as a holder of money here, although BuildPostings does not
         // take a Tracking category as a transfer. The posting that is replaced need not be income
         // or expense either: Equity:Adjust gives way as well.
         r = r.WithPostings(
             std::vector<Posting>{P("Tracking:Loan", "200.00"), P("Equity:Adjust", "-200")});
       }},
      {"UntaggedHoldingPosting",
       [](Record& r) {
         // The deposit's usual tag is absent, so a held posting needs no earlier import to be a
         // candidate.
         r = r.WithPostings(
             std::vector<Posting>{P("Assets:Savings", "200"), P("Income:Ready to Assign", "-200")});
       }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    Record record = SavingsDeposit();
    change(record);
    EXPECT_TRUE(Merge({record}).has_value());
  }
}

TEST(ImportRecordBuilderTest, MergeNeedsExactlyOneCandidate) {
  // 4 and 6 March both lie within three days of the row, so neither can be preferred; 6 April lies
  // outside.
  const Record first = SavingsDeposit({2024, 3, 4});
  const Record second = SavingsDeposit({2024, 3, 6});
  const Record far_away = SavingsDeposit({2024, 4, 6});
  EXPECT_FALSE(Merge({first, second}).has_value());
  // Passing one record twice counts as two candidates. The caller has to supply each record once,
  // or a valid merge is refused.
  EXPECT_FALSE(Merge({first, first}).has_value());
  EXPECT_FALSE(Merge({}).has_value());

  // The window is applied before counting: the April deposit drops out and leaves a single
  // candidate, even though it comes first in the list.
  const auto merge = Merge({far_away, second});
  ASSERT_TRUE(merge.has_value());
  EXPECT_EQ(merge->Matched, second);
}

// --- ConvertBankRecordsForNewJournal ----------------------------------------------------------

TEST(ImportRecordBuilderTest, NewJournalGetsOneTaggedRecordPerRow) {
  // The first three rows cover the three states of IsPending: true here, false for the salary, and
  // unset for the move to savings. They become Pending, Cleared and Uncleared.
  BankRecord coffee = Row({2024, 3, 5}, "Coffee", D("4.5"), {});
  coffee.Memo = "latte";
  coffee.IsPending = true;
  BankRecord salary = Row({2024, 3, 6}, "Employer", {}, D("1000"));
  salary.IsPending = false;
  // Lower case on purpose: the category is written into the posting as it stands, while the
  // account below is spelled "Assets:Savings".
  BankRecord to_savings = Row({2024, 3, 7}, "Move", D("100"), {}, "assets:savings");
  // Both sides are set. An outflow that is present decides, even at zero, so the record is booked
  // as an expense of 0 and the inflow of 30 does not appear.
  BankRecord zero = Row({2024, 3, 8}, "Fee refund", D("0"), D("30"));
  BankRecord card = Row({2024, 3, 9}, "Shop", D("20"), {});
  card.BankId = "visa";
  // The currency does not change the commodity here: amounts stay in $ and both postings carry the
  // comment "currency: EUR".
  card.SourceCurrency = "EUR";

  // Must be in force before the conversion runs, since the names are sorted inside that call.
  const ScopedDefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
  const CurrencyFormatter formatter;
  const auto result = ImportRecordBuilder::ConvertBankRecordsForNewJournal(
      {{"Assets:Checking", {coffee, salary, to_savings, zero}},
       {"Liabilities:CreditCard:Visa", {card}},
       {"Assets:Savings", {}}},
      formatter);

  // Four rows from checking, one from the card and none from savings, whose list is empty.
  ASSERT_EQ(result.Records.size(), 5U);
  // Expected tags are generated from the same rows, so the test fixes which posting carries a tag
  // without fixing the tag's text.
  const auto tag = [](const BankRecord& row) { return ImportTagGenerator::Generate(row); };
  const QString eur = "currency: EUR";
  const std::vector<std::vector<Line>> expected = {
      {L("Assets:Checking", "-4.5", "$", tag(coffee)), L("Expenses:Uncategorized", "4.5")},
      {L("Assets:Checking", "1000", "$", tag(salary)), L("Income:Ready to Assign", "-1000")},
      {L("Assets:Checking", "-100", "$", tag(to_savings)), L("assets:savings", "100")},
      {L("Assets:Checking", "0", "$", tag(zero)), L("Expenses:Uncategorized", "0")},
      {L("Liabilities:CreditCard:Visa", "-20", "$", tag(card), eur),
       L("Expenses:Uncategorized", "20", "$", {}, eur)},
  };
  // The records follow the order of the accounts and, within each, of the rows. One index
  // therefore ties a record to its row and to its expected lines.
  const std::vector<BankRecord> rows = {coffee, salary, to_savings, zero, card};
  QSet<RecordId> ids;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const Record& record = result.Records[i];
    EXPECT_EQ(Lines(*record.Postings), expected[i]);
    EXPECT_EQ(record.Date, rows[i].Date);
    EXPECT_EQ(record.Payee, rows[i].Payee);
    // The memo has a value even for the four rows without one: an empty text, not an absent
    // optional.
    EXPECT_EQ(record.Memo(), std::optional<QString>(rows[i].Memo));
    // The upper four bits of byte 6 hold a UUID's version number.
    EXPECT_EQ(record.Id.Bytes()[6] >> 4, 7);  // time-ordered
    ids.insert(record.Id);
    EXPECT_FALSE(record.Comment().has_value());
    EXPECT_FALSE(record.Source.has_value());
  }
  // A set keeps equal ids once, so five entries for five records mean that no id was used twice.
  EXPECT_EQ(ids.size(), 5);
  EXPECT_EQ(result.Records[0].Status, ClearedStatus::Pending);
  EXPECT_EQ(result.Records[1].Status, ClearedStatus::Cleared);
  EXPECT_EQ(result.Records[2].Status, ClearedStatus::Uncleared);

  // Each name once, in the case it was first seen; "Assets:Savings" came after "assets:savings".
  EXPECT_EQ(result.Accounts,
            (QStringList{"Assets:Checking", "assets:savings", "Equity:Opening Balances",
                         "Liabilities:CreditCard:Visa"}));
  EXPECT_EQ(result.Categories, (QStringList{"Expenses:Uncategorized", "Income:Ready to Assign"}));
}

// --- ExtractAccountsAndCategories -------------------------------------------------------------

TEST(ImportRecordBuilderTest, ExtractSortsPostingAccountsIntoAccountsAndCategories) {
  // The records mix real and bracketed postings, repeated names in other letter case, and one
  // account of neither kind. Misc:Thing appears in neither result list.
  const std::vector<Record> records = {
      Record{}.WithPostings(std::vector<Posting>{P("Assets:Checking", "-5"), P("Expenses:Food")}),
      Record{}.WithPostings(std::vector<Posting>{
          P("[Budget:Food]", "5"), P("[Income:Ready to Assign]", "-5"), P("Misc:Thing", "1"),
          P("Tracking:Car", "1"), P("equity:opening balances", "-1")}),
      Record{}.WithPostings(std::vector<Posting>{
          P("assets:checking", "3"), P("Liabilities:Loan", "-3"), P("expenses:food", "1")}),
  };
  const ScopedDefaultLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
  const auto result = ImportRecordBuilder::ExtractAccountsAndCategories(records);
  // The journal's own lower-case "equity:opening balances" stands in for the default entry, which
  // would otherwise be added. Collation puts it between A and L; sorting by character code would
  // move it to the end.
  EXPECT_EQ(result.Accounts, (QStringList{"Assets:Checking", "equity:opening balances",
                                          "Liabilities:Loan", "Tracking:Car"}));
  // Bracketed postings keep their brackets and sort ahead of the letters. "expenses:food" is
  // dropped because Expenses:Food was seen first.
  EXPECT_EQ(result.Categories,
            (QStringList{"[Budget:Food]", "[Income:Ready to Assign]", "Expenses:Food"}));

  // Even without records the opening balances account is offered, so the account list is not
  // empty; the category list is.
  const auto empty = ImportRecordBuilder::ExtractAccountsAndCategories({});
  EXPECT_EQ(empty.Accounts, QStringList{"Equity:Opening Balances"});
  EXPECT_TRUE(empty.Categories.isEmpty());
}

// --- ToBankRecord -----------------------------------------------------------------------------

TEST(ImportRecordBuilderTest, ToBankRecordReadsTheAccountsPostingAsOutflowOrInflow) {
  struct Case {
    const char* name;
    std::vector<Posting> postings;
    std::optional<Decimal> outflow;
    std::optional<Decimal> inflow;
    QString category;
  };
  // The sign of the account's posting picks the column: -40 becomes an outflow of 40, 15 an inflow
  // of 15. Zero, a missing amount and a missing posting all become an inflow of 0, with no
  // outflow. The category comes from another posting, with transfers naming the other account; a
  // bracketed category and an equity posting both leave it empty.
  const std::vector<Case> cases = {
      {"Negative",
       {P("Assets:Checking", "-40"), P("Expenses:Food", "40")},
       D("40"),
       {},
       "Expenses:Food"},
      {"Zero", {P("Assets:Checking", "0"), P("Expenses:Food", "0")}, {}, D("0"), "Expenses:Food"},
      {"PositiveOnAccountInOtherCase",
       {P("Income:Salary", "-15"), P("assets:CHECKING", "15")},
       {},
       D("15"),
       "Income:Salary"},
      {"NoAmount", {P("Assets:Checking"), P("Expenses:Food", "40")}, {}, D("0"), "Expenses:Food"},
      {"NoPostingOnTheAccount",
       {P("Assets:Cash", "-40"), P("Expenses:Food", "40")},
       {},
       D("0"),
       "Expenses:Food"},
      {"TransferNamesTheOtherSide",
       {P("Assets:Checking", "-100"), P("Liabilities:CreditCard:Visa", "100")},
       D("100"),
       {},
       "Liabilities:CreditCard:Visa"},
      {"VirtualCategoryIsNone",
       {P("Assets:Checking", "-10"), P("[Expenses:Food]", "10"), P("Equity:Adjust", "0")},
       D("10"),
       {},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record record;
    record.Date = QDate(2024, 5, 1);
    record.Payee = "Shop";
    record.SetMemo("note");
    record.Status = ClearedStatus::Cleared;
    // WithPostings returns a record that keeps the fields set above, so its result has to be
    // assigned back.
    record = record.WithPostings(c.postings);
    // Whole rows are compared, so a field left at its default here, such as the source currency,
    // is required to be unset in the result too.
    BankRecord expected;
    expected.BankId = "hledger";
    expected.Date = QDate(2024, 5, 1);
    expected.Payee = "Shop";
    expected.Memo = "note";
    expected.Outflow = c.outflow;
    expected.Inflow = c.inflow;
    expected.IsPending = false;
    expected.Category = c.category;
    EXPECT_EQ(ImportRecordBuilder::ToBankRecord(record, "Assets:Checking", "hledger"), expected);
  }
}

TEST(ImportRecordBuilderTest, ToBankRecordIsPendingOnlyForPendingRecords) {
  Record record = Record{}.WithPostings(std::vector<Posting>{P("Assets:Checking", "1")});
  // Uncleared gives false and not an empty optional. Uncleared and cleared records thus look alike
  // as bank rows.
  for (const auto& [status, pending] :
       std::vector<std::pair<ClearedStatus, bool>>{{ClearedStatus::Pending, true},
                                                   {ClearedStatus::Cleared, false},
                                                   {ClearedStatus::Uncleared, false}}) {
    record.Status = status;
    EXPECT_EQ(ImportRecordBuilder::ToBankRecord(record, "Assets:Checking", "x").IsPending,
              std::optional<bool>(pending));
  }
  // The record has no memo, and the row's plain string then reads as empty.
  EXPECT_EQ(ImportRecordBuilder::ToBankRecord(record, "Assets:Checking", "x").Memo, "");
}

}  // namespace import_record_builder_test
}  // namespace quintavel
