/*
 * Tests how a reviewed import turns into additions, updates and deletions of journal records. Rows
 * are grouped by account and built in order, so a later row works on what an earlier one left of
 * the same record, while each update still names the stored record as its starting point. The
 * factories create stored records, bank rows and review decisions; amounts, commodities and import
 * tags are then compared posting by posting. The transfer tests supply nearby journal records
 * through a callback and check when two sides become one record and when the match is too
 * uncertain. Further tests cover written amount styles, default commodities and the record shown
 * to the rules.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <variant>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Application/Services/ImportReviewChanges.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/ImportReview/ImportTagGenerator.h"
#include "Domain/ValueObjects/SymbolPosition.h"

namespace quintavel {
namespace import_review_changes_test {

const QString kChecking = QStringLiteral("Assets:Checking");
const QString kSavings = QStringLiteral("Assets:Savings");

Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }

Money M(const char* amount, const QString& commodity = "$") {
  return Money(D(amount), Commodity(commodity));
}

// A posting with an amount or, for an empty text, without one.
Posting P(const QString& account, const char* amount, const QString& commodity = "$") {
  // An empty text leaves the amount unset, which in hledger means that it is inferred from the
  // other postings. "0" would be an explicit amount.
  Posting posting{.Account = AccountPath(account)};
  if (*amount != '\0') posting.Amount = Money(D(amount), Commodity(commodity));
  return posting;
}

// Each call draws a new id, so two calls with the same postings give different records. Tests keep
// the result in a variable and compare against that. Where several records share a journal, they
// are given different offsets to keep their sources apart.
Record Stored(std::vector<Posting> postings, int offset = 10, const QString& payee = "Grocer") {
  Record record;
  record.Id = RecordId::NewV7();
  record.Date = QDate(2024, 3, 5);
  record.Payee = payee;
  record.Status = ClearedStatus::Uncleared;
  record.Source = SourceLocation{"2024.journal", offset, 1, 40};
  return record.WithPostings(std::move(postings));
}

// What the tests compare of a posting: account, amount as hledger writes it, import tag.
struct Line {
  QString Account;
  std::optional<Money> Amount;
  std::optional<QString> Tag;
  bool operator==(const Line&) const = default;
};

// Prints a missing amount as "-", which sets an inferred posting apart from one holding zero.
void PrintTo(const Line& line, std::ostream* out) {
  *out << line.Account.toStdString() << " "
       << (line.Amount ? line.Amount->ToHledger(SymbolPosition::Before).toStdString() : "-")
       << " import:" << line.Tag.value_or("").toStdString();
}

// Dereferences the posting list, so the record must have been given one. The order is kept, and
// the tests rely on it to see which posting was replaced.
std::vector<Line> Lines(const Record& record) {
  std::vector<Line> lines;
  for (const Posting& posting : *record.Postings) {
    lines.push_back(Line{posting.Account.ToString(),
                         posting.Amount ? std::optional<Money>(*posting.Amount) : std::nullopt,
                         posting.ImportTag()});
  }
  return lines;
}

// The returned row is const and shared. A test that needs another flag, bank id or currency copies
// it into a new BankRecord and changes the copy. IsPending stays unset.
std::shared_ptr<const BankRecord> Bank(const char* outflow, const char* inflow = "",
                                       QString category = {}, QString currency = {}) {
  auto row = std::make_shared<BankRecord>();
  row->BankId = "chk";
  row->Date = QDate(2024, 3, 5);
  row->Payee = "Grocer";
  if (*outflow != '\0') row->Outflow = D(outflow);
  if (*inflow != '\0') row->Inflow = D(inflow);
  row->Category = std::move(category);
  row->SourceCurrency = std::move(currency);
  return row;
}

ReviewedRow Reviewed(RecordMergeType type, std::shared_ptr<const BankRecord> bank,
                     std::optional<Record> ours, const char* amount = "0", bool accepted = true) {
  ReviewedRow row;
  row.Review = ReviewRow{.Classification = type,
                         .BankRecord = std::move(bank),
                         .OurRecord = std::move(ours),
                         .AccountPath = kChecking};
  row.Accepted = accepted;
  row.Amount = D(amount);
  row.Date = QDate(2024, 3, 5);
  row.Payee = "Grocer";
  // Cleared differs from the Uncleared of stored records, which makes visible whose status ends up
  // in the result.
  row.Status = ClearedStatus::Cleared;
  return row;
}

// With default options there is neither a formatter nor a source of nearby records; tests that
// expect a merge have to fill in both.
ImportReviewChanges BuildFor(std::vector<ReviewedAccount> accounts,
                             ImportReviewChangeBuilder::Options options = {}) {
  return ImportReviewChangeBuilder::Build(accounts, options);
}

TEST(ImportReviewChangeBuilderTest, AConflictTakesTheBankAmountOrSaysWhyItCannot) {
  struct Case {
    const char* name;
    std::vector<Posting> postings;
    std::vector<Line> expected;  // empty: refused
    QString refusal;
  };
  // In the first case checking goes from -50 to -60, and the difference of 10 is put on the first
  // other posting: 30 becomes 40, while Expenses:Home stays at 20. The refusals cover what cannot
  // be settled this way: no posting to change, several to choose from, or two commodities that
  // cannot offset each other.
  const std::vector<Case> cases = {
      {"the first other amount absorbs the difference",
       {P(kChecking, "-50"), P("Expenses:Food", "30"), P("Expenses:Home", "20")},
       {{kChecking, M("-60"), {}}, {"Expenses:Food", M("40"), {}}, {"Expenses:Home", M("20"), {}}},
       {}},
      {"the account matches whatever its letter case",
       {P("assets:checking", "-50"), P("Expenses:Food", "50")},
       {{"assets:checking", M("-60"), {}}, {"Expenses:Food", M("60"), {}}},
       {}},
      {"an inferred other side stays inferred",
       {P(kChecking, "-50", "EUR"), P("Expenses:Food", "")},
       {{kChecking, M("-60", "EUR"), {}}, {"Expenses:Food", std::nullopt, {}}},
       {}},
      {"no posting on the account",
       {P("Expenses:Food", "50"), P(kSavings, "-50")},
       {},
       "Grocer on 2024-03-05 has no posting on Assets:Checking"},
      {"several postings on the account",
       {P(kChecking, "-25"), P(kChecking, "-25"), P("Expenses:Food", "50")},
       {},
       "Grocer on 2024-03-05 has several postings on Assets:Checking; the bank amount cannot be "
       "divided between them"},
      {"two commodities",
       {P(kChecking, "-50"), P("Expenses:Food", "45", "EUR")},
       {},
       "Grocer on 2024-03-05 mixes $ and EUR; changing one side would unbalance it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The commodity passed in is "$", yet the record written in EUR keeps EUR: the posting's own
    // commodity takes precedence.
    const std::variant<Record, QString> rewritten =
        ImportReviewChangeBuilder::RewriteConflict(Stored(c.postings), kChecking, D("-60"), "$");
    if (c.expected.empty()) {
      // A fatal assertion, because std::get on the wrong alternative would throw and hide the
      // refusal text.
      ASSERT_TRUE(std::holds_alternative<QString>(rewritten));
      EXPECT_EQ(std::get<QString>(rewritten), c.refusal);
    } else {
      ASSERT_TRUE(std::holds_alternative<Record>(rewritten));
      EXPECT_EQ(Lines(std::get<Record>(rewritten)), c.expected);
    }
  }
}

TEST(ImportReviewChangeBuilderTest, AnAcceptedBankRowAddsItsRecordTaggedOnTheAccount) {
  struct Case {
    const char* name;
    std::shared_ptr<const BankRecord> bank;
    const char* amount;
    std::optional<QString> category;
    std::vector<Line> expected;
    std::optional<QString> comment;
  };
  const auto outflow = Bank("12.50");
  const auto inflow = Bank("", "100");
  const auto foreign = Bank("9", "", {}, "EUR");
  // The tag always goes on the account's posting and not on the category side. It is generated
  // from the bank row as received, so the amount edited to -15 leaves it unchanged. A plain name
  // like Dining is placed under Expenses, and an empty category behaves like one that was never
  // chosen.
  const std::vector<Case> cases = {
      {"an outflow goes to the uncategorized expenses",
       outflow,
       "-12.50",
       std::nullopt,
       {{kChecking, M("-12.50"), ImportTagGenerator::Generate(*outflow)},
        {"Expenses:Uncategorized", M("12.50"), {}}},
       {}},
      {"an inflow is ready to assign",
       inflow,
       "100",
       QString(),
       {{kChecking, M("100"), ImportTagGenerator::Generate(*inflow)},
        {"Income:Ready to Assign", M("-100"), {}}},
       {}},
      {"a chosen category takes the category side, the edited amount both",
       outflow,
       "-15",
       QString("Dining"),
       {{kChecking, M("-15"), ImportTagGenerator::Generate(*outflow)},
        {"Expenses:Dining", M("15"), {}}},
       {}},
      {"a row in its own currency is written in it and says so",
       foreign,
       "-9",
       std::nullopt,
       {{kChecking, M("-9", "EUR"), ImportTagGenerator::Generate(*foreign)},
        {"Expenses:Uncategorized", M("9", "EUR"), {}}},
       QString("original: EUR")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReviewedRow row = Reviewed(RecordMergeType::BankOnly, c.bank, std::nullopt, c.amount);
    row.Category = c.category;
    row.Memo = "memo";
    // Built separately for each case, so no row can pair up with one from another case.
    const ImportReviewChanges changes = BuildFor({{kChecking, {row}}});
    ASSERT_FALSE(changes.Failure);
    ASSERT_EQ(changes.Additions.size(), 1u);
    const Record& added = changes.Additions.front();
    EXPECT_EQ(Lines(added), c.expected);
    EXPECT_EQ(added.Payee, "Grocer");
    EXPECT_EQ(added.Memo(), "memo");
    EXPECT_EQ(added.Status, ClearedStatus::Cleared);
    // The note about the original currency is expected on the second posting, the category side.
    EXPECT_EQ((*added.Postings)[1].Comment(), c.comment);
    EXPECT_TRUE(changes.Updates.empty());
  }

  // The same outflow as in the first case, but declined: a bank row that is not accepted leaves no
  // trace.
  ReviewedRow declined =
      Reviewed(RecordMergeType::BankOnly, outflow, std::nullopt, "-12.50", false);
  EXPECT_TRUE(BuildFor({{kChecking, {declined}}}).Additions.empty());
}

TEST(ImportReviewChangeBuilderTest, AnAddedRecordsPayeeAndMemoReadBackWhole) {
  // hledger ends a header's payee at a ";" (a comment) and at a "|".
  ReviewedRow row = Reviewed(RecordMergeType::BankOnly, Bank("3.20"), std::nullopt, "-3.20");
  // Each character is swapped for a harmless one, ";" for "," and "|" for "/", so the text after
  // it survives when the journal is read again.
  row.Payee = "Deli; North | Side";
  row.Memo = "card; contactless";
  const ImportReviewChanges changes = BuildFor({{kChecking, {row}}});
  ASSERT_EQ(changes.Additions.size(), 1u);
  EXPECT_EQ(changes.Additions.front().Payee, "Deli, North / Side");
  EXPECT_EQ(changes.Additions.front().Memo(), "card, contactless");
}

TEST(ImportReviewChangeBuilderTest, EachDecisionOnAJournalRecordChangesItAsTheUserChose) {
  const auto bank = Bank("50");
  const QString tag = ImportTagGenerator::Generate(*bank);
  const Record plain = Stored({P(kChecking, "-50"), P("Expenses:Food", "50")});
  // Starts as a copy, so it has the same id and fields as the plain record and differs from it
  // just by the tag.
  Record tagged_record = plain;
  {
    // The postings are copied out, changed and put back through WithPostings, which returns a new
    // record; the plain one keeps its untagged posting for the checks below.
    std::vector<Posting> postings(plain.Postings->begin(), plain.Postings->end());
    postings[0].SetImportTag(QStringLiteral("old-tag"));
    tagged_record = plain.WithPostings(std::move(postings));
  }

  // A match tags the account's posting, once.
  ImportReviewChanges matched =
      BuildFor({{kChecking, {Reviewed(RecordMergeType::Matched, bank, plain)}}});
  ASSERT_EQ(matched.Updates.size(), 1u);
  EXPECT_EQ(matched.Updates[0].first, plain);
  // A match changes the tag alone: the amounts stay, and the category posting remains untagged.
  EXPECT_EQ(Lines(matched.Updates[0].second),
            (std::vector<Line>{{kChecking, M("-50"), tag}, {"Expenses:Food", M("50"), {}}}));
  // The existing "old-tag" is not the tag this bank row would give, and still it is not replaced.
  // Without a difference there is no update at all, so nothing would be rewritten.
  EXPECT_TRUE(BuildFor({{kChecking, {Reviewed(RecordMergeType::Matched, bank, tagged_record)}}})
                  .Updates.empty());

  // A status the bank contradicts follows the bank.
  auto pending_bank = std::make_shared<BankRecord>(*bank);
  pending_bank->IsPending = true;
  ImportReviewChanges status =
      BuildFor({{kChecking, {Reviewed(RecordMergeType::StatusChanged, pending_bank, plain)}}});
  ASSERT_EQ(status.Updates.size(), 1u);
  // The reviewed row says Cleared and the stored record Uncleared, so Pending can only come from
  // the bank row's flag.
  EXPECT_EQ(status.Updates[0].second.Status, ClearedStatus::Pending);

  // A record the bank does not have is removed only when the bank's version is taken.
  EXPECT_EQ(
      BuildFor({{kChecking, {Reviewed(RecordMergeType::OursOnly, nullptr, plain)}}}).Deletions,
      std::vector<Record>{plain});
  // Declining means that the journal's version stays: neither a deletion nor an update.
  const ImportReviewChanges kept =
      BuildFor({{kChecking, {Reviewed(RecordMergeType::OursOnly, nullptr, plain, "0", false)}}});
  EXPECT_TRUE(kept.Deletions.empty());
  EXPECT_TRUE(kept.Updates.empty());
}

TEST(ImportReviewChangeBuilderTest, ARecordReviewedUnderTwoAccountsIsChangedFromWhatTheFirstLeft) {
  const Record transfer = Stored({P(kChecking, "-100"), P(kSavings, "100")}, 20, "Transfer");
  const auto checking_bank = Bank("120");
  // Copied so that the savings side belongs to another bank, and its tag is generated from a row
  // of its own.
  auto savings_bank = std::make_shared<BankRecord>(*Bank("", "120"));
  savings_bank->BankId = "sav";

  ReviewedAccount checking{kChecking,
                           {Reviewed(RecordMergeType::Conflict, checking_bank, transfer, "-120")}};
  // No amount is passed, so it is 0 here. It must not reach the record, because a match only adds
  // a tag.
  ReviewedRow savings_row = Reviewed(RecordMergeType::Matched, savings_bank, transfer);
  savings_row.Review.AccountPath = kSavings;
  ReviewedAccount savings{kSavings, {savings_row}};

  // The conflict comes first: checking goes from -100 to -120 and savings from 100 to 120. The
  // match then tags the savings posting of that changed record. Starting again from the stored
  // record would lose the new amounts.
  const ImportReviewChanges changes = BuildFor({checking, savings});
  ASSERT_FALSE(changes.Failure);
  ASSERT_EQ(changes.Updates.size(), 1u) << "one update of the stored record, with both changes";
  // The first half of the pair is the record as stored and not the state in between, since it has
  // to be found in the journal again.
  EXPECT_EQ(changes.Updates[0].first, transfer);
  EXPECT_EQ(Lines(changes.Updates[0].second),
            (std::vector<Line>{{kChecking, M("-120"), {}},
                               {kSavings, M("120"), ImportTagGenerator::Generate(*savings_bank)}}));

  // Once removed under one account, the other account's change is not made to it.
  ReviewedAccount removing{kChecking, {Reviewed(RecordMergeType::OursOnly, nullptr, transfer)}};
  // The same savings row as before, but its record is gone by the time it is handled. An update
  // beside the deletion would bring the record back.
  const ImportReviewChanges removed = BuildFor({removing, savings});
  EXPECT_EQ(removed.Deletions, std::vector<Record>{transfer});
  EXPECT_TRUE(removed.Updates.empty());
}

TEST(ImportReviewChangeBuilderTest, AConflictThatCannotBeRewrittenStopsTheWholeApply) {
  const Record mixed = Stored({P(kChecking, "-50"), P("Expenses:Food", "45", "EUR")});
  // The row that fails stands between two good ones. The first addition is already made by the
  // time the conflict is reached, so an empty result shows that it was discarded as well.
  ReviewedAccount account{kChecking,
                          {Reviewed(RecordMergeType::BankOnly, Bank("5"), std::nullopt, "-5"),
                           Reviewed(RecordMergeType::Conflict, Bank("60"), mixed, "-60"),
                           Reviewed(RecordMergeType::BankOnly, Bank("7"), std::nullopt, "-7")}};
  const ImportReviewChanges changes = BuildFor({account});
  // The refusal of the rewrite is passed on with a prefix that says what was being attempted.
  EXPECT_EQ(changes.Failure,
            QStringLiteral("Failed to update record: Grocer on 2024-03-05 mixes $ and EUR; "
                           "changing one side would unbalance it"));
  EXPECT_TRUE(changes.Additions.empty());
  EXPECT_TRUE(changes.Updates.empty());
}

TEST(ImportReviewChangeBuilderTest, ABankRowMergesIntoTheOtherSideOfATransferUnlessItIsTaken) {
  // 200 into savings, booked against income by an earlier import of the savings account.
  const Record deposit =
      Stored({P(kSavings, "200"), P("Income:Ready to Assign", "-200")}, 30, "Deposit");
  const CurrencyFormatter formatter;
  ImportReviewChangeBuilder::Options options;
  // Options holds a pointer, so the formatter has to live until Build has returned.
  options.Formatter = &formatter;
  options.MatchTransfers = true;
  // The date is ignored and the same deposit offered each time; whether the two belong together is
  // decided by the builder. The record is captured by reference and must outlive the options.
  options.Nearby = [&](const QDate&) { return std::vector<Record>{deposit}; };

  const auto outflow = Bank("200");
  const ReviewedRow row = Reviewed(RecordMergeType::BankOnly, outflow, std::nullopt, "-200");
  const ImportReviewChanges merged = BuildFor({{kChecking, {row}}}, options);
  EXPECT_TRUE(merged.Additions.empty());
  ASSERT_EQ(merged.Updates.size(), 1u);
  EXPECT_EQ(merged.Updates[0].first, deposit);
  // The income posting gives way to the tagged checking side. The savings posting stays untagged,
  // as no row of the savings account was part of this import.
  EXPECT_EQ(Lines(merged.Updates[0].second),
            (std::vector<Line>{{kSavings, M("200"), {}},
                               {kChecking, M("-200"), ImportTagGenerator::Generate(*outflow)}}));

  // The deposit already removed by another row takes no merge: the row is a record of its own.
  ReviewedRow removing = Reviewed(RecordMergeType::OursOnly, nullptr, deposit);
  removing.Review.AccountPath = kSavings;
  // Savings is listed first, so the deletion is known when the checking row looks for its other
  // side, although Nearby still offers the deposit.
  const ImportReviewChanges taken = BuildFor({{kSavings, {removing}}, {kChecking, {row}}}, options);
  EXPECT_EQ(taken.Deletions, std::vector<Record>{deposit});
  ASSERT_EQ(taken.Additions.size(), 1u);

  // Nor does one whose other side holds another commodity than the row.
  auto foreign = std::make_shared<BankRecord>(*outflow);
  // The deposit is in $ and this row in EUR. With equal figures and differing commodities, 200 is
  // not the same money, and the row is added as a record.
  foreign->SourceCurrency = "EUR";
  const ImportReviewChanges other_commodity = BuildFor(
      {{kChecking, {Reviewed(RecordMergeType::BankOnly, foreign, std::nullopt, "-200")}}}, options);
  EXPECT_TRUE(other_commodity.Updates.empty());
  EXPECT_EQ(other_commodity.Additions.size(), 1u);
}

// The deposit's status (or tag) changed by its own account's row: it still holds the other side
// of the money, and takes the merge on top of that change, once.
TEST(ImportReviewChangeBuilderTest, ATransferMergesIntoItsRecordWhateverElseChangedIt) {
  const Record deposit =
      Stored({P(kSavings, "200"), P("Income:Ready to Assign", "-200")}, 30, "Deposit");
  const CurrencyFormatter formatter;
  ImportReviewChangeBuilder::Options options;
  options.Formatter = &formatter;
  options.MatchTransfers = true;
  options.Nearby = [&](const QDate&) { return std::vector<Record>{deposit}; };

  // A copy with the flag set to false: the bank states that the deposit is settled, while the
  // stored record is still Uncleared.
  auto cleared = std::make_shared<BankRecord>(*Bank("", "200"));
  cleared->IsPending = false;
  ReviewedRow status = Reviewed(RecordMergeType::StatusChanged, cleared, deposit, "200");
  status.Review.AccountPath = kSavings;
  const auto outflow = Bank("200");
  const ReviewedRow row = Reviewed(RecordMergeType::BankOnly, outflow, std::nullopt, "-200");
  // Savings goes first and clears the deposit; the checking row is then merged into that cleared
  // version. Both changes belong to one record, so a single update has to carry them.
  const ImportReviewChanges changes = BuildFor({{kSavings, {status}}, {kChecking, {row}}}, options);
  EXPECT_TRUE(changes.Additions.empty());
  ASSERT_EQ(changes.Updates.size(), 1u);
  EXPECT_EQ(changes.Updates[0].first, deposit);
  EXPECT_EQ(changes.Updates[0].second.Status, ClearedStatus::Cleared);
  EXPECT_EQ(Lines(changes.Updates[0].second),
            (std::vector<Line>{{kSavings, M("200"), {}},
                               {kChecking, M("-200"), ImportTagGenerator::Generate(*outflow)}}));
}

// Both sides of a transfer new in one import (an hledger journal's rows of two accounts): the
// first side's record moves the money of both, so the second adds nothing and is tagged there.
TEST(ImportReviewChangeBuilderTest, TheSecondNewSideOfATransferIsTheFirstSidesRecord) {
  const CurrencyFormatter formatter;
  ImportReviewChangeBuilder::Options options;
  options.Formatter = &formatter;
  // The journal offers nothing, so a pairing can only come from the records added by this same
  // import.
  options.Nearby = [](const QDate&) { return std::vector<Record>{}; };
  const auto into_savings = Bank("", "100", kChecking);
  ReviewedRow savings = Reviewed(RecordMergeType::BankOnly, into_savings, std::nullopt, "100");
  // Each row names the other's account as its category; this is what marks the two as halves of
  // one transfer.
  savings.Category = kChecking;
  savings.Review.AccountPath = kSavings;
  const auto out_of_checking = Bank("100", "", kSavings);
  ReviewedRow checking = Reviewed(RecordMergeType::BankOnly, out_of_checking, std::nullopt, "-100");
  checking.Category = kSavings;
  // And a second transfer of the same day, which has no other side yet: it is a record.
  const auto again = Bank("100", "", kSavings);
  const ImportReviewChanges changes = BuildFor(
      {{kSavings, {savings}},
       {kChecking, {checking, Reviewed(RecordMergeType::BankOnly, again, std::nullopt, "-100")}}},
      options);
  ASSERT_FALSE(changes.Failure);
  ASSERT_EQ(changes.Additions.size(), 2u);
  // The savings row makes the record, including the checking posting of -100. The checking row
  // then only adds its tag there, which leaves two tags and no second movement of the money.
  EXPECT_EQ(
      Lines(changes.Additions[0]),
      (std::vector<Line>{{kSavings, M("100"), ImportTagGenerator::Generate(*into_savings)},
                         {kChecking, M("-100"), ImportTagGenerator::Generate(*out_of_checking)}}));
}

// A posting as read from a journal that wrote its amount as `text`.
Posting WrittenAs(Posting posting, const char* text) {
  // This pointer type does not copy when written through, so the fields set below are those of the
  // one object that is then attached to the posting.
  QExplicitlySharedDataPointer<WrittenAmount> written =
      WrittenAmount::Create(QString::fromUtf8(text));
  written->HasAmount = true;
  // The key is taken from the posting's present amount, price, cost and assertion, and ties the
  // text to them. The amount is dereferenced, so the posting must have one.
  written->Key = WrittenAmount::ReadKey(&*posting.Amount, posting.Price(), posting.Cost(),
                                        posting.BalanceAssertion());
  posting.Written = written;
  return posting;
}

QStringList WrittenTexts(const Record& record) {
  QStringList texts;
  for (const Posting& posting : *record.Postings) texts.append(posting.WrittenText());
  return texts;
}

// Amounts the import writes take the journal's way of writing the commodity: a taken bank amount
// the text of the posting it replaces, a new row the example the journal gives.
TEST(ImportReviewChangeBuilderTest, WrittenAmountsFollowTheJournalsStyle) {
  // Both postings carry a written text with two decimals and the commodity after the number; this
  // is the style expected to survive the new amount.
  const Record ours = Stored({WrittenAs(P(kChecking, "-20", "USD"), "-20.00 USD"),
                              WrittenAs(P("Expenses:Food", "20", "USD"), "20.00 USD")});
  const std::variant<Record, QString> taken =
      ImportReviewChangeBuilder::RewriteConflict(ours, kChecking, D("-1234.5"), "$");
  ASSERT_TRUE(std::holds_alternative<Record>(taken));
  // The bank's -1234.5 moves checking by -1214.5, so food rises from 20 to 1234.5. Both take the
  // decimals and the placing of USD from the old texts and gain a thousands separator. The "$"
  // passed to the call is not used, because the posting already has a commodity.
  EXPECT_EQ(WrittenTexts(std::get<Record>(taken)), (QStringList{"-1,234.50 USD", "1,234.50 USD"}));

  ImportReviewChangeBuilder::Options options;
  options.AccountCommodity = [](const QString&) { return std::optional<QString>("USD"); };
  const Posting example = WrittenAs(P(kChecking, "-3", "USD"), "-3.00 USD");
  // Gives an example for USD alone and nothing for other commodities. The lambda refers to the
  // posting above, which must stay alive while the options are used.
  options.StyleOf = [&example](const QString& commodity) {
    return commodity == "USD" ? std::optional<Posting>(example) : std::nullopt;
  };
  const ImportReviewChanges changes = BuildFor(
      {{kChecking, {Reviewed(RecordMergeType::BankOnly, Bank("12.50"), std::nullopt, "-12.50")}}},
      options);
  ASSERT_EQ(changes.Additions.size(), 1u);
  // The new record has no old text to follow, so both of its postings copy the form of the example
  // "-3.00 USD".
  EXPECT_EQ(WrittenTexts(changes.Additions[0]), (QStringList{"-12.50 USD", "12.50 USD"}));
}

// The two sides of one transfer across two commodities, both new: a dollar account's row and a
// euro account's row become one record holding each bank's own amount; with two records the
// side could belong to, it is a guess, and each row is a record of its own.
TEST(ImportReviewChangeBuilderTest, ATransferAcrossTwoCommoditiesIsOneRecord) {
  const CurrencyFormatter formatter;
  ImportReviewChangeBuilder::Options options;
  options.Formatter = &formatter;
  options.Nearby = [](const QDate&) { return std::vector<Record>{}; };
  const auto into_savings = Bank("", "92", kChecking, "EUR");
  const auto out_of_checking = Bank("100", "", kSavings, "USD");
  // Builds a row that belongs to one account and names the other as its category, so both
  // directions of the transfer are described in the same way.
  const auto side = [](std::shared_ptr<const BankRecord> bank, const char* amount,
                       const QString& account, const QString& other) {
    ReviewedRow row = Reviewed(RecordMergeType::BankOnly, std::move(bank), std::nullopt, amount);
    row.Review.AccountPath = account;
    row.Category = other;
    return row;
  };
  const ImportReviewChanges changes =
      BuildFor({{kSavings, {side(into_savings, "92", kSavings, kChecking)}},
                {kChecking, {side(out_of_checking, "-100", kChecking, kSavings)}}},
               options);
  ASSERT_FALSE(changes.Failure);
  ASSERT_EQ(changes.Additions.size(), 1u);
  // No rate is needed: the record keeps 92 EUR from one bank and -100 USD from the other, each
  // with its own tag. The savings row comes first and so decides the order of the postings.
  EXPECT_EQ(Lines(changes.Additions[0]),
            (std::vector<Line>{
                {kSavings, M("92", "EUR"), ImportTagGenerator::Generate(*into_savings)},
                {kChecking, M("-100", "USD"), ImportTagGenerator::Generate(*out_of_checking)}}));

  // Two euro transfers into savings that day: the dollar row cannot tell which it is.
  const auto second = Bank("", "50", kChecking, "EUR");
  // The figures cannot help, as 92 and 50 euros could each match 100 dollars. All three rows
  // become records, and none is merged on a guess.
  const ImportReviewChanges unsure = BuildFor(
      {{kSavings,
        {side(into_savings, "92", kSavings, kChecking), side(second, "50", kSavings, kChecking)}},
       {kChecking, {side(out_of_checking, "-100", kChecking, kSavings)}}},
      options);
  ASSERT_FALSE(unsure.Failure);
  EXPECT_EQ(unsure.Additions.size(), 3u);
}

// A transfer across two commodities whose euro side the journal already holds against a
// category: the dollar row takes the category's place in that record, so the money is not
// written twice; with two such records it is a guess, and the row is a record of its own.
TEST(ImportReviewChangeBuilderTest, ATransferAcrossTwoCommoditiesMergesIntoTheSideTheJournalHolds) {
  const CurrencyFormatter formatter;
  // The category side has no amount, so hledger infers it from the 92 EUR. Once a dollar posting
  // with its own amount takes its place, nothing is left to infer.
  const Record deposit =
      Stored({P(kSavings, "92", "EUR"), P("Expenses:Uncategorized", "")}, 10, "Deposit");
  const Record other =
      Stored({P(kSavings, "50", "EUR"), P("Expenses:Uncategorized", "")}, 90, "Deposit");
  const auto out_of_checking = Bank("100", "", kSavings, "USD");
  ReviewedRow checking = Reviewed(RecordMergeType::BankOnly, out_of_checking, std::nullopt, "-100");
  // The category names the savings account. Amounts in two commodities cannot be compared, so this
  // is the link between the row and the deposit.
  checking.Category = kSavings;
  for (const bool two : {false, true}) {
    SCOPED_TRACE(two ? "two candidates" : "one candidate");
    ImportReviewChangeBuilder::Options options;
    options.Formatter = &formatter;
    options.MatchTransfers = true;
    // Called during Build, within the same round of the loop, so capturing the loop variable by
    // reference is fine.
    options.Nearby = [&](const QDate&) {
      return two ? std::vector<Record>{deposit, other} : std::vector<Record>{deposit};
    };
    const ImportReviewChanges changes = BuildFor({{kChecking, {checking}}}, options);
    ASSERT_FALSE(changes.Failure);
    if (two) {
      // Neither deposit may be touched when both fit: a merge into the wrong one would alter an
      // entry that has nothing to do with this row.
      EXPECT_TRUE(changes.Updates.empty());
      EXPECT_EQ(changes.Additions.size(), 1u);
      continue;
    }
    EXPECT_TRUE(changes.Additions.empty());
    ASSERT_EQ(changes.Updates.size(), 1u);
    EXPECT_EQ(changes.Updates[0].first, deposit);
    // The dollar posting stands where the uncategorized expense was, and the euro posting is left
    // as the journal had it.
    EXPECT_EQ(Lines(changes.Updates[0].second),
              (std::vector<Line>{
                  {kSavings, M("92", "EUR"), {}},
                  {kChecking, M("-100", "USD"), ImportTagGenerator::Generate(*out_of_checking)}}));
  }
}

// A row without a currency of its own is written in its account's commodity, else the journal's.
TEST(ImportReviewChangeBuilderTest, ANewRowTakesItsAccountsCommodity) {
  const auto outflow = Bank("12.50");
  ImportReviewChangeBuilder::Options options;
  options.Symbol = QStringLiteral("€");
  // Knows checking alone. The empty answer for savings is what sends that row on to the journal's
  // symbol.
  options.AccountCommodity = [](const QString& account) -> std::optional<QString> {
    if (account == kChecking) return QStringLiteral("USD");
    return std::nullopt;
  };
  const ImportReviewChanges changes = BuildFor(
      {{kChecking, {Reviewed(RecordMergeType::BankOnly, outflow, std::nullopt, "-12.50")}},
       {kSavings, {[&] {
          // Made inside a lambda called on the spot, because the account has to be changed after
          // Reviewed has set it to checking.
          ReviewedRow row = Reviewed(RecordMergeType::BankOnly, outflow, std::nullopt, "-12.50");
          row.Review.AccountPath = kSavings;
          return row;
        }()}}},
      options);
  ASSERT_EQ(changes.Additions.size(), 2u);
  // The category side takes the same commodity as the account side; two different ones would leave
  // the record unbalanced.
  EXPECT_EQ((*changes.Additions[0].Postings)[0].Amount, M("-12.50", "USD"));
  EXPECT_EQ((*changes.Additions[0].Postings)[1].Amount, M("12.50", "USD"));
  EXPECT_EQ((*changes.Additions[1].Postings)[0].Amount, M("-12.50", "€"));

  // The commodity an account is mostly written in, from the journal.
  const RecordList journal(
      std::vector<Record>{Stored({P(kChecking, "-1", "USD"), P("Expenses:Food", "1", "USD")}, 10),
                          Stored({P(kChecking, "-2", "USD"), P("Expenses:Food", "2", "USD")}, 20),
                          Stored({P(kChecking, "-3"), P("Expenses:Food", "3")}, 30)});
  const QHash<QString, QString> commodities =
      ImportReviewChangeBuilder::AccountCommodities(journal, {kChecking, kSavings});
  // Keys are case-folded account names, so a lookup has to fold its name as well. An account
  // without postings has no entry, which differs from an entry with an empty value.
  EXPECT_EQ(commodities.value(kChecking.toCaseFolded()), "USD");
  EXPECT_FALSE(commodities.contains(kSavings.toCaseFolded()));
}

TEST(ImportReviewChangeBuilderTest, TheRulesSeeTheJournalsRecordOrTheBankRowAgainstItsCategory) {
  const Record ours = Stored({P(kChecking, "-50"), P("Expenses:Food", "50")});
  // A journal record keeps its own date and postings here: the 9 March and the -1 passed in are
  // not applied, while the payee and memo are.
  const std::optional<Record> journal = ImportReviewChangeBuilder::RuleRecord(
      ReviewRow{.Classification = RecordMergeType::Matched, .OurRecord = ours}, QDate(2024, 3, 9),
      "Shop", "weekly", D("-1"));
  ASSERT_TRUE(journal);
  EXPECT_EQ(journal->Payee, "Shop");
  EXPECT_EQ(journal->Memo(), "weekly");
  EXPECT_EQ(journal->Date, ours.Date) << "the journal's own record, but for payee and memo";
  EXPECT_EQ(Lines(*journal), Lines(ours));

  struct Case {
    QString category;
    QString expected;
  };
  // A category that already names a full account is used as it is, even Income:Salary for an
  // outflow. A plain name goes under Expenses, and an empty one becomes Expenses:Uncategorized.
  for (const Case& c : std::vector<Case>{{"", "Expenses:Uncategorized"},
                                         {"Dining", "Expenses:Dining"},
                                         {"Income:Salary", "Income:Salary"}}) {
    SCOPED_TRACE(c.category.toStdString());
    const std::optional<Record> bank_row =
        ImportReviewChangeBuilder::RuleRecord(ReviewRow{.Classification = RecordMergeType::BankOnly,
                                                        .BankRecord = Bank("12", "", c.category),
                                                        .OurRecord = std::nullopt,
                                                        .AccountPath = kChecking},
                                              QDate(2024, 3, 9), "Shop", "", D("-12"));
    ASSERT_TRUE(bank_row);
    EXPECT_EQ(bank_row->Date, QDate(2024, 3, 9));
    // Unlike a record that is added, this one carries no import tag, and its amounts are in the
    // default commodity.
    EXPECT_EQ(Lines(*bank_row), (std::vector<Line>{{kChecking, Money(D("-12")), {}},
                                                   {c.expected, Money(D("12")), {}}}));
  }
  // A review row with neither a journal record nor a bank row has nothing to show the rules, so
  // the result is empty.
  EXPECT_FALSE(
      ImportReviewChangeBuilder::RuleRecord(ReviewRow{}, QDate(2024, 3, 9), "", "", D("0")));
}

}  // namespace import_review_changes_test
}  // namespace quintavel
