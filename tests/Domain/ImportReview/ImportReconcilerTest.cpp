/*
 * Pins down how ImportReconciler pairs a bank's rows with journal records, how it classifies each
 * pair, and which rows a review shows in what order. Many tests go through a local wrapper that
 * fixes the account and leaves the window open by default, then flatten the result into plain
 * lines that are compared in order. Pairing runs in two passes, first by import tag and then by
 * amount within a number of days, and a record taken by one row is gone for the others. A
 * randomized test runs the reconciler against a slow scan that restates those two passes and
 * expects the same pairs. Tests whose text or sorting depends on the user's language set a locale
 * first.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Common/Exceptions.h"
#include "Domain/Entities/RecordList.h"
#include "Domain/ImportReview/AccountText.h"
#include "Domain/ImportReview/ImportReconciler.h"
#include "Domain/ImportReview/ImportTagGenerator.h"
#include "Domain/ImportReview/ReviewFixtures.h"

namespace quintavel {
namespace import_reconciler_test {

using namespace review_fixtures;

ReviewResult Reconcile(const std::vector<BankRecord>& bank, const std::vector<Record>& journal,
                       std::optional<QDate> start = std::nullopt,
                       std::optional<QDate> end = std::nullopt, int fuzzy_days = 3) {
  // The account is the same for every call, so a test that needs a record of another account must
  // set it on the record. With the default arguments nothing is hidden by a window, and an amount
  // match may lie up to three days away.
  return ImportReconciler::Reconcile(bank, journal, kChecking, start, end, fuzzy_days);
}

// Classification, bank id (or "-") and journal payee (or "-") of every row, in order.
struct Line {
  RecordMergeType type;
  QString bank_id;
  QString our_payee;
  // Memberwise equality lets a test compare whole vectors, so a wrong order fails just as a wrong
  // pair does.
  bool operator==(const Line&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Line. Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const Line& line, std::ostream* out) {
  PrintTo(line.type, out);
  *out << " " << line.bank_id.toStdString() << "/" << line.our_payee.toStdString();
}

std::vector<Line> Lines(const ReviewResult& result) {
  std::vector<Line> lines;
  for (const ReviewRow& row : result.Rows) {
    // A dash marks the side a row lacks: a bank-only row has no payee and a journal-only row has
    // no bank id. Tests that pick one of the two texts rely on no real bank id being a dash.
    lines.push_back({row.Classification, row.BankRecord ? row.BankRecord->BankId : "-",
                     row.OurRecord ? row.OurRecord->Payee : "-"});
  }
  return lines;
}

Record Named(Record record, const QString& payee) { return record.WithPayee(payee); }

// A record stamped with this tag looks to the reconciler like one imported earlier from the same
// row.
QString TagOf(const BankRecord& row) { return ImportTagGenerator::Generate(row); }

TEST(ImportReconcilerTest, PairsRowsWithRecordsAsTheMatchingRulesSay) {
  const QDate may1 = Day(2025, 5, 1);
  const BankRecord coffee = Bank(may1, "-12.5", "b1");
  struct Case {
    const char* name;
    std::vector<BankRecord> bank;
    std::vector<Record> journal;
    std::vector<Line> expected;
  };
  // The second bank row on May 6 is there to stretch the bank's date span. In the four-days case
  // the record of May 5 then falls inside May 1 to May 6 and shows as a journal-only row; with b1
  // alone the span would end on May 1 and the record would not show at all. A record of another
  // account gives no row of its own, not even a journal-only one.
  const std::vector<Case> cases = {
      {"tag match with another amount is a conflict",
       {coffee},
       {Named(Journal(may1, "-12", kChecking, TagOf(coffee)), "r1")},
       {{RecordMergeType::Conflict, "b1", "r1"}}},
      {"amount match three days away",
       {Bank(may1, "-20", "b1"), Bank(may1.addDays(5), "-1", "b2")},
       {Named(Journal(may1.addDays(3), "-20.00"), "r1")},
       {{RecordMergeType::Matched, "b1", "r1"}, {RecordMergeType::BankOnly, "b2", "-"}}},
      {"amount match four days away is no match",
       {Bank(may1, "-20", "b1"), Bank(may1.addDays(5), "-1", "b2")},
       {Named(Journal(may1.addDays(4), "-20"), "r1")},
       {{RecordMergeType::BankOnly, "b1", "-"},
        {RecordMergeType::OursOnly, "-", "r1"},
        {RecordMergeType::BankOnly, "b2", "-"}}},
      {"two identical rows against one record",
       {Bank(may1, "-7", "same"), Bank(may1, "-7", "same")},
       {Named(Journal(may1, "-7"), "r1")},
       {{RecordMergeType::Matched, "same", "r1"}, {RecordMergeType::BankOnly, "same", "-"}}},
      {"the account is compared ignoring case",
       {Bank(may1, "-7", "b1")},
       {Named(Journal(may1, "-7", QStringLiteral("assets:BANK:checking")), "r1")},
       {{RecordMergeType::Matched, "b1", "r1"}}},
      {"records of other accounts are no candidates",
       {Bank(may1, "-7", "b1")},
       {Named(Journal(may1, "-7", QStringLiteral("Assets:Bank:Savings")), "r1")},
       {{RecordMergeType::BankOnly, "b1", "-"}}},
      {"payee and memo play no part",
       {Bank(may1, "-7", "b1", QStringLiteral("Grocer"))},
       {Named(Journal(may1, "-7"), "Completely different")},
       {{RecordMergeType::Matched, "b1", "Completely different"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Lines(Reconcile(c.bank, c.journal)), c.expected);
  }
}

TEST(ImportReconcilerTest, ConflictTooltipShowsBothAmountsInDollars) {
  // The English locale gives the tooltip's amounts a decimal point; FormatAmount writes a comma
  // under a German one.
  const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
  const BankRecord row = Bank(Day(2025, 5, 1), "-12.5", "b1");
  // The amounts -12.5 and -12 differ, so the tag alone brings the two together, and the pair
  // becomes a conflict rather than a match.
  const ReviewResult result =
      Reconcile({row}, {Journal(Day(2025, 5, 1), "-12", kChecking, TagOf(row))});
  ASSERT_EQ(result.Rows.size(), 1u);
  EXPECT_EQ(result.Rows[0].Tooltip, "Your bank shows -$12.50, but Quintavel shows -$12.00");
  EXPECT_EQ(result.AccountPath, kChecking);
  EXPECT_EQ(result.Rows[0].AccountPath, kChecking);
}

TEST(ImportReconcilerTest, TagPassRunsBeforeAmountPassOverAllRows) {
  // Row 1 has no tag anywhere; row 2's tag is on the first record. Were tags and amounts tried row
  // by row, row 1 would take that record by amount and row 2 the other one.
  const QDate may1 = Day(2025, 5, 1);
  // Both rows share date and amount, so either record would suit either row in the amount pass.
  // Only the tag tells them apart.
  const BankRecord untagged = Bank(may1, "-10", "b1");
  const BankRecord tagged = Bank(may1, "-10", "b2");
  const ReviewResult result = Reconcile(
      {untagged, tagged}, {Named(Journal(may1, "-10", kChecking, TagOf(tagged)), "stamped"),
                           Named(Journal(may1, "-10"), "plain")});
  std::map<QString, QString> pairs;
  // Both sides are read without a check, which relies on each row being a full pair. Two rows and
  // two records leave nothing over when the passes run in the right order.
  for (const ReviewRow& row : result.Rows) pairs[row.BankRecord->BankId] = row.OurRecord->Payee;
  EXPECT_EQ(pairs, (std::map<QString, QString>{{"b1", "plain"}, {"b2", "stamped"}}));
}

// A record the user re-dated after importing it still carries the row's tag: it is that row's
// record however far away, or the next import of the same file would add it a second time.
TEST(ImportReconcilerTest, TaggedRecordPairsWithItsRowWhateverItsDate) {
  const QDate jan10 = Day(2025, 1, 10);
  const BankRecord tagged = Bank(jan10, "-10", "b1");
  // This row is dated January 29, one day from the record of January 30 and equal in amount, so
  // the amount pass would gladly take it. The tagged row is 20 days away, far beyond the three
  // fuzzy days, and still wins because its tag is looked up first.
  const BankRecord other = Bank(jan10.addDays(19), "-10", "b2");
  const ReviewResult result = Reconcile(
      {tagged, other}, {Named(Journal(jan10.addDays(20), "-10", kChecking, TagOf(tagged)), "r1")});
  EXPECT_EQ(Lines(result), (std::vector<Line>{{RecordMergeType::Matched, "b1", "r1"},
                                              {RecordMergeType::BankOnly, "b2", "-"}}));
  // Of two records stamped with one tag, the nearer one is the row's.
  const ReviewResult twice = Reconcile(
      {tagged}, {Named(Journal(jan10.addDays(-30), "-10", kChecking, TagOf(tagged)), "far"),
                 Named(Journal(jan10.addDays(25), "-10", kChecking, TagOf(tagged)), "near")});
  // The distances are 30 and 25 days, and the farther record is listed first, so journal order
  // alone would pick the wrong one. The record left over gives no row, since the bank's span is
  // the single day January 10.
  ASSERT_EQ(twice.Rows.size(), 1u);
  EXPECT_EQ(twice.Rows[0].OurRecord->Payee, "near");
}

// By amount the record nearest in date is taken, then the first in journal order: taking an
// earlier record of the same amount would leave the right one to show as missing from the bank,
// and be deleted by default.
TEST(ImportReconcilerTest, AmountPassTakesTheNearestDateThenJournalOrder) {
  // In the first check the record of January 8 is listed first and lies within three days, yet the
  // one of the same day is taken. The leftover is outside the bank's one-day span, so a single
  // line remains. In the last check the bank lists b10 before b8, but the result is sorted by date
  // and starts with b8.
  const QDate jan10 = Day(2025, 1, 10);
  EXPECT_EQ(
      Lines(Reconcile({Bank(jan10, "-5", "b1")}, {Named(Journal(jan10.addDays(-2), "-5"), "8 Jan"),
                                                  Named(Journal(jan10, "-5"), "10 Jan")})),
      (std::vector<Line>{{RecordMergeType::Matched, "b1", "10 Jan"}}));
  // Equally near on either side: journal order decides.
  EXPECT_EQ(Lines(Reconcile({Bank(jan10, "-5", "b1")},
                            {Named(Journal(jan10.addDays(1), "-5"), "first listed"),
                             Named(Journal(jan10.addDays(-1), "-5"), "second listed")}))
                .front(),
            (Line{RecordMergeType::Matched, "b1", "first listed"}));
  // Two rows of one amount each find their own day.
  EXPECT_EQ(Lines(Reconcile({Bank(jan10, "-5", "b10"), Bank(jan10.addDays(-2), "-5", "b8")},
                            {Named(Journal(jan10.addDays(-2), "-5"), "8 Jan"),
                             Named(Journal(jan10, "-5"), "10 Jan")})),
            (std::vector<Line>{{RecordMergeType::Matched, "b8", "8 Jan"},
                               {RecordMergeType::Matched, "b10", "10 Jan"}}));
}

TEST(ImportReconcilerTest, JournalAmountIsTheFirstAccountPostingWithAnAmount) {
  Record record = Journal(Day(2025, 5, 1), "-3");
  // The food posting belongs to another account and the first checking posting has no amount, so
  // both are passed over. The upper-case posting with -4 is the first that fits, and -5 is not
  // reached.
  record = record.WithPostings(std::vector<Posting>{
      PostingOf(QStringLiteral("Expenses:Food"), "9"), PostingOf(kChecking, std::nullopt),
      PostingOf(QStringLiteral("ASSETS:BANK:CHECKING"), "-4"), PostingOf(kChecking, "-5")});
  EXPECT_EQ(ImportReconciler::GetOurAmount(record, kChecking), D("-4"));
  // An account without a posting in the record yields zero rather than an error.
  EXPECT_EQ(ImportReconciler::GetOurAmount(record, QStringLiteral("Assets:Other")), D("0"));
}

TEST(ImportReconcilerTest, AccountTextComparesLikeTheWholeTextIgnoringCase) {
  // The paths cover the shapes where a comparison segment by segment could part from one of the
  // whole text: an empty path, brackets, an empty segment, letters outside ASCII, and a single
  // segment that itself holds a colon.
  const AccountPath paths[] = {AccountPath(),
                               AccountPath(QStringLiteral("Assets:Bank:Checking")),
                               AccountPath(QStringLiteral("[Assets:Bank]")),
                               AccountPath(QStringLiteral("Assets::Bank")),
                               AccountPath(QStringLiteral("Ässets:Bänk")),
                               AccountPath(QStringList{}, true),
                               AccountPath(QStringList{QStringLiteral("a:b")}, false)};
  // Several of these are near misses of a path above: one letter short, a missing closing bracket,
  // a trailing colon, or a semicolon where a colon belongs.
  const QString accounts[] = {"",
                              "assets:bank:CHECKING",
                              "Assets:Bank:Checkin",
                              "[assets:BANK]",
                              "Assets:Bank",
                              "[Assets:Bank",
                              "Assets::bank",
                              "Assets:Bank:",
                              "äSSETS:BÄNK",
                              "[]",
                              "A:B",
                              "Assets;Bank:Checking"};
  for (const AccountPath& path : paths) {
    for (const QString& account : accounts) {
      // The expected value is computed from the full text instead of being listed, so all 84
      // combinations of 7 paths and 12 accounts are checked against one definition.
      EXPECT_EQ(IsReviewedAccount(path, account),
                path.ToString().compare(account, Qt::CaseInsensitive) == 0)
          << path.ToString().toStdString() << " vs " << account.toStdString();
    }
  }
}

TEST(ImportReconcilerTest, BankAmountPrefersTheOutflow) {
  BankRecord both;
  both.Outflow = D("10");
  both.Inflow = D("5");
  BankRecord inflow;
  inflow.Inflow = D("7.25");
  // With an outflow of 10 and an inflow of 5 the result is -10, not the net -5: the inflow is
  // ignored once there is an outflow. A row with neither amounts to zero.
  EXPECT_EQ(ImportReconciler::GetBankAmount(both), D("-10"));
  EXPECT_EQ(ImportReconciler::GetBankAmount(inflow), D("7.25"));
  EXPECT_EQ(ImportReconciler::GetBankAmount(BankRecord{}), D("0"));
}

TEST(ImportReconcilerTest, StatusChangesFollowThePendingFlag) {
  const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
  const QDate may1 = Day(2025, 5, 1);
  struct Case {
    std::optional<bool> pending;
    ClearedStatus status;
    RecordMergeType expected;
    std::optional<QString> tooltip;
  };
  // A row without a pending flag says nothing about status, so no status counts as changed. A flag
  // of false asks for Cleared and reports any other status. A flag of true reports only a Cleared
  // record; an Uncleared one is left as a plain match.
  const Case cases[] = {
      {std::nullopt, ClearedStatus::Uncleared, RecordMergeType::Matched, std::nullopt},
      {std::nullopt, ClearedStatus::Cleared, RecordMergeType::Matched, std::nullopt},
      {false, ClearedStatus::Uncleared, RecordMergeType::StatusChanged,
       QStringLiteral("Status changed: Uncleared → Cleared")},
      {false, ClearedStatus::Pending, RecordMergeType::StatusChanged,
       QStringLiteral("Status changed: Pending → Cleared")},
      {false, ClearedStatus::Cleared, RecordMergeType::Matched, std::nullopt},
      {true, ClearedStatus::Cleared, RecordMergeType::StatusChanged,
       QStringLiteral("Status changed: Cleared → Pending")},
      {true, ClearedStatus::Pending, RecordMergeType::Matched, std::nullopt},
      {true, ClearedStatus::Uncleared, RecordMergeType::Matched, std::nullopt},
  };
  for (const Case& c : cases) {
    // The trace prints -1 for a missing flag, to keep it apart from 0 for false and 1 for true.
    SCOPED_TRACE(::testing::Message() << "pending " << (c.pending ? int(*c.pending) : -1)
                                      << ", status " << ToText(c.status).toStdString());
    // Date and amount agree and the record has no tag, so the pair comes from the amount pass and
    // the status is all that can change its classification.
    const ReviewResult result = Reconcile({WithPending(Bank(may1, "-8", "b1"), c.pending)},
                                          {Journal(may1, "-8", kChecking, std::nullopt, c.status)});
    ASSERT_EQ(result.Rows.size(), 1u);
    EXPECT_EQ(result.Rows[0].Classification, c.expected);
    EXPECT_EQ(result.Rows[0].Tooltip, c.tooltip);
  }
}

TEST(ImportReconcilerTest, AmountConflictWinsOverStatusChange) {
  const BankRecord row = WithPending(Bank(Day(2025, 5, 1), "-8", "b1"), true);
  // The amounts -8 and -9 differ, so only the tag can pair these two. The differing amounts must
  // then decide the classification although the bank row is flagged as pending.
  const ReviewResult result =
      Reconcile({row}, {Journal(Day(2025, 5, 1), "-9", kChecking, TagOf(row))});
  ASSERT_EQ(result.Rows.size(), 1u);
  EXPECT_EQ(result.Rows[0].Classification, RecordMergeType::Conflict);
}

TEST(ImportReconcilerTest, JournalOnlyRowsStayWithinTheBankRowsDateSpan) {
  const QDate may10 = Day(2025, 5, 10);
  const std::vector<BankRecord> bank = {Bank(may10, "-1", "first"),
                                        Bank(may10.addDays(10), "-2", "last")};
  // None of these amounts equals a bank amount, so every record stays unpaired and only its date
  // decides whether it shows. The bank's span runs from May 10 to May 20, both ends included.
  const std::vector<Record> journal = {Named(Journal(may10.addDays(-1), "-50"), "before"),
                                       Named(Journal(may10, "-51"), "on first"),
                                       Named(Journal(may10.addDays(5), "-52"), "between"),
                                       Named(Journal(may10.addDays(10), "-53"), "on last"),
                                       Named(Journal(may10.addDays(11), "-54"), "after")};
  // The window reaches further on both sides: the bank's span still limits the journal's rows.
  const std::vector<Line> lines =
      Lines(Reconcile(bank, journal, may10.addDays(-30), may10.addDays(30)));
  std::vector<QString> ours_only;
  for (const Line& line : lines) {
    if (line.type == RecordMergeType::OursOnly) ours_only.push_back(line.our_payee);
  }
  EXPECT_EQ(ours_only, (std::vector<QString>{"on first", "between", "on last"}));

  // A narrower window narrows them further.
  ours_only.clear();
  // The window is now May 11 to May 19, which cuts off the records lying exactly on the first and
  // last bank dates.
  for (const Line& line : Lines(Reconcile(bank, journal, may10.addDays(1), may10.addDays(9)))) {
    if (line.type == RecordMergeType::OursOnly) ours_only.push_back(line.our_payee);
  }
  EXPECT_EQ(ours_only, (std::vector<QString>{"between"}));
}

TEST(ImportReconcilerTest, NoBankRowsGiveNoRowsAtAll) {
  // Without bank rows there is no date span to hold journal-only rows, so even an existing record
  // gives an empty review.
  EXPECT_TRUE(Reconcile({}, {Journal(Day(2025, 5, 1), "-1")}).Rows.empty());
  EXPECT_TRUE(Reconcile({}, {}).Rows.empty());
}

TEST(ImportReconcilerTest, WindowHidesLeftoverBankRowsAndMatchesOutsideIt) {
  const QDate may1 = Day(2025, 5, 1);
  const std::vector<BankRecord> bank = {Bank(may1, "-1", "early match"),
                                        Bank(may1.addDays(1), "-99", "early leftover"),
                                        Bank(may1.addDays(20), "-2", "inside match"),
                                        Bank(may1.addDays(21), "-98", "inside leftover")};
  const std::vector<Record> journal = {Named(Journal(may1, "-1"), "r early"),
                                       Named(Journal(may1.addDays(20), "-2"), "r inside")};
  // The window opens on May 11 and has no end. The pair of May 1 and the leftover of May 2 drop
  // out, while the rows of May 21 and 22 stay.
  EXPECT_EQ(Lines(Reconcile(bank, journal, may1.addDays(10), std::nullopt)),
            (std::vector<Line>{{RecordMergeType::Matched, "inside match", "r inside"},
                               {RecordMergeType::BankOnly, "inside leftover", "-"}}));
  // Without a window every match and every leftover shows.
  EXPECT_EQ(Lines(Reconcile(bank, journal)).size(), 4u);
}

TEST(ImportReconcilerTest, StraddlingMatchShowsTheBankRowsUpToTheWindow) {
  const QDate start = Day(2025, 5, 10);
  // The record inside the window was paid from the bank two days before it; the bank row of the
  // day between is shown too, but not one before the straddling bank date.
  const std::vector<BankRecord> bank = {
      Bank(start.addDays(-3), "-1", "too early"), Bank(start.addDays(-2), "-2", "straddler"),
      Bank(start.addDays(-1), "-3", "between"), Bank(start, "-9", "leftover")};
  // Each record is at most three days from its bank row, so all three pair by amount: May 7 with
  // May 4, May 8 with May 10, May 9 with May 6. The second pair has its record inside the window
  // and pulls the first shown bank date back to May 8. That admits the pair of May 9, although
  // both its dates precede the window, and still leaves out the one of May 7.
  const std::vector<Record> journal = {Named(Journal(start.addDays(-6), "-1"), "r too early"),
                                       Named(Journal(start, "-2"), "r straddler"),
                                       Named(Journal(start.addDays(-4), "-3"), "r between")};
  EXPECT_EQ(Lines(Reconcile(bank, journal, start, std::nullopt)),
            (std::vector<Line>{{RecordMergeType::Matched, "straddler", "r straddler"},
                               {RecordMergeType::Matched, "between", "r between"},
                               {RecordMergeType::BankOnly, "leftover", "-"}}));
}

TEST(ImportReconcilerTest, RowsSortByDateThenAbsoluteAmountThenPayee) {
  // Payees compare by the user's language rules: "alpha" before "Zed".
  const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
  const QDate may1 = Day(2025, 5, 1);
  // Amounts sort by size without their sign, so the rows of May 1 run 5, 6, 7, 9, 9, and the -1 of
  // the next day comes last despite being smallest. The two rows of -9 are listed with Zed first,
  // so neither input order nor plain character codes would give the expected order.
  const std::vector<BankRecord> bank = {Bank(may1.addDays(1), "-1", "next day"),
                                        Bank(may1, "7", "inflow 7"), Bank(may1, "-5", "outflow 5"),
                                        Bank(may1, "-9", "zed", QStringLiteral("Zed")),
                                        Bank(may1, "-9", "alpha", QStringLiteral("alpha"))};
  const std::vector<Record> journal = {Named(Journal(may1, "-6"), "ours 6")};
  std::vector<QString> order;
  for (const Line& line : Lines(Reconcile(bank, journal))) {
    // A journal-only row has no bank id, so its payee names it in the list.
    order.push_back(line.bank_id == "-" ? line.our_payee : line.bank_id);
  }
  EXPECT_EQ(order,
            (std::vector<QString>{"outflow 5", "ours 6", "inflow 7", "alpha", "zed", "next day"}));
}

TEST(ImportReconcilerTest, ChainedRowsOfOneDateFollowTheBanksBookingOrder) {
  const QDate may1 = Day(2025, 5, 1);
  // Booked 50 then 5 (balances 100 -> 50 -> 45); by amount alone 5 would come first. The
  // unchained row of the same date follows every chained one.
  const std::vector<BankRecord> bank = {WithBalance(Bank(may1, "-5", "second"), "45"),
                                        WithBalance(Bank(may1, "-50", "first"), "50"),
                                        Bank(may1, "-1", "no balance")};
  std::vector<QString> order;
  for (const Line& line : Lines(Reconcile(bank, {}))) order.push_back(line.bank_id);
  EXPECT_EQ(order, (std::vector<QString>{"first", "second", "no balance"}));
}

TEST(ImportReconcilerTest, FuzzyDaysOfZeroMatchOnlyTheSameDate) {
  const QDate may1 = Day(2025, 5, 1);
  // The record is one day late, so the row stays unpaired. It is also outside the bank's one-day
  // span and gives no row, which leaves the bank row at index 0.
  EXPECT_EQ(Lines(Reconcile({Bank(may1, "-5", "b1")}, {Named(Journal(may1.addDays(1), "-5"), "r")},
                            std::nullopt, std::nullopt, 0))[0]
                .type,
            RecordMergeType::BankOnly);
  EXPECT_EQ(Lines(Reconcile({Bank(may1, "-5", "b1")}, {Named(Journal(may1, "-5"), "r")},
                            std::nullopt, std::nullopt, 0))[0]
                .type,
            RecordMergeType::Matched);
}

// The pairing rules written as plainly as possible, to check the indexed matching against.
std::set<std::pair<QString, int>> ReferencePairs(const std::vector<BankRecord>& bank,
                                                 const std::vector<Record>& journal, int days) {
  // Holds journal indexes in ascending order. Erasing keeps that order, which the tie rule in the
  // search below depends on.
  std::vector<int> candidates;
  for (int r = 0; r < static_cast<int>(journal.size()); ++r) {
    for (const Posting& posting : *journal[r].Postings) {
      if (posting.Account.ToString().compare(kChecking, Qt::CaseInsensitive) == 0) {
        candidates.push_back(r);
        // One fitting posting is enough. Without the break a record with two postings to the
        // account would be listed twice and could be paired with two rows.
        break;
      }
    }
  }
  const auto distance = [&](const BankRecord& row, int r) {
    return std::abs(row.Date.daysTo(journal[r].Date));
  };
  // The candidate that passes `test`, nearest in date, first in journal order among equals.
  const auto nearest = [&](const BankRecord& row, const auto& test) {
    auto best = candidates.end();
    for (auto it = candidates.begin(); it != candidates.end(); ++it) {
      if (!test(*it)) continue;
      // The strict comparison keeps the earlier candidate when two are equally near, which is what
      // makes journal order the tie-breaker.
      if (best == candidates.end() || distance(row, *it) < distance(row, *best)) best = it;
    }
    return best;
  };
  std::set<std::pair<QString, int>> pairs;
  // The pointers refer to elements of the caller's vector, which is not changed while they are in
  // use.
  std::vector<const BankRecord*> leftovers;
  for (const BankRecord& row : bank) {
    const QString tag = ImportTagGenerator::Generate(row);
    const auto found = nearest(row, [&](int r) {
      for (const Posting& posting : *journal[r].Postings) {
        // Tag and account must sit on the same posting. A tag on the posting of another account
        // does not count, even if the record also has a checking posting.
        if (posting.ImportTag() == tag &&
            posting.Account.ToString().compare(kChecking, Qt::CaseInsensitive) == 0) {
          return true;
        }
      }
      return false;
    });
    if (found == candidates.end()) {
      leftovers.push_back(&row);
      continue;
    }
    // The index has to be read before the erase, which invalidates the iterator. Erasing is what
    // keeps a record from being paired a second time.
    pairs.insert({row.BankId, *found});
    candidates.erase(found);
  }
  // Amounts are tried only after every row has had its turn by tag, so an untagged row cannot take
  // a record stamped for a later one.
  for (const BankRecord* row : leftovers) {
    const auto found = nearest(*row, [&](int r) {
      // The limit is inclusive, so a record exactly the given number of days away still fits.
      return distance(*row, r) <= days && ImportReconciler::GetOurAmount(journal[r], kChecking) ==
                                              ImportReconciler::GetBankAmount(*row);
    });
    if (found == candidates.end()) continue;
    pairs.insert({row->BankId, *found});
    candidates.erase(found);
  }
  return pairs;
}

TEST(ImportReconcilerTest, IndexedMatchingPairsLikeAPlainScan) {
  // A fixed seed repeats the same data on each run of a build, so a failing round can be
  // reproduced. The unsigned arithmetic wraps by definition.
  std::uint64_t state = 42;
  const auto next = [&state](int bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift keeps the upper 31 bits, because the low bits of such a generator repeat after
    // short cycles. The remainder lies from 0 to bound - 1.
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(bound));
  };
  // So few amounts make ties and rival candidates frequent, and -5 beside -5.00 checks that
  // amounts match by value and not by their written form.
  const char* const kAmounts[] = {"-5", "-5.00", "-12.5", "20", "-7", "3.10"};
  const QDate base = Day(2025, 1, 1);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    std::vector<BankRecord> bank;
    for (int i = 0; i < 60; ++i) {
      // The loop index serves as bank id because the pairs are keyed by it; repeated ids would
      // merge different rows in the set.
      bank.push_back(Bank(base.addDays(next(30)), kAmounts[next(6)], QString::number(i)));
    }
    std::vector<Record> journal;
    for (int i = 0; i < 80; ++i) {
      std::optional<QString> tag;
      // About a third of the records carry the tag of a random row. Several may share one tag, and
      // some land on another account, where the tag must not pair them.
      if (next(3) == 0) tag = ImportTagGenerator::Generate(bank[next(60)]);
      const QString account = next(6) == 0 ? QStringLiteral("Assets:Bank:Savings")
                                           : (next(2) ? kChecking : kChecking.toUpper());
      journal.push_back(
          Journal(base.addDays(next(30)), kAmounts[next(6)], account, std::move(tag)));
    }
    const int days = next(4);
    // The window stays open so that no pair is hidden from the result. The fuzzy days vary from 0
    // to 3.
    const ReviewResult result = Reconcile(bank, journal, std::nullopt, std::nullopt, days);
    std::set<std::pair<QString, int>> pairs;
    for (const ReviewRow& row : result.Rows) {
      if (!row.BankRecord || !row.OurRecord) continue;
      // Finds the record's journal index by its Id, to match the form the plain scan returns. This
      // needs a distinct Id for each record.
      const auto r = std::find_if(journal.begin(), journal.end(), [&](const Record& record) {
        return record.Id == row.OurRecord->Id;
      });
      pairs.insert({row.BankRecord->BankId, static_cast<int>(r - journal.begin())});
    }
    EXPECT_EQ(pairs, ReferencePairs(bank, journal, days));
  }
}

TEST(ImportReconcilerTest, WideningMovesTheWindowAndKeepsAnOpenEndOpen) {
  // February 2025 has 28 days, so three days before March 2 is February 27.
  EXPECT_EQ(ImportReconciler::WidenStart(Day(2025, 3, 2), 3), Day(2025, 2, 27));
  EXPECT_EQ(ImportReconciler::WidenEnd(Day(2024, 12, 30), 3), Day(2025, 1, 2));
  EXPECT_EQ(ImportReconciler::WidenStart(std::nullopt, 3), std::nullopt);
  EXPECT_EQ(ImportReconciler::WidenEnd(std::nullopt, 3), std::nullopt);
  // The first day of year 1 is itself allowed, and moving it by zero days is no error. Going one
  // day before it, or past the last day of 9999, throws instead of returning a date out of range.
  EXPECT_EQ(ImportReconciler::WidenStart(Day(1, 1, 1), 0), Day(1, 1, 1));
  EXPECT_THROW(ImportReconciler::WidenStart(Day(1, 1, 2), 2), OutOfRangeError);
  EXPECT_THROW(ImportReconciler::WidenEnd(Day(9999, 12, 30), 2), OutOfRangeError);
}

TEST(ImportReconcilerTest, AmountsFormatInDollarsWithTheUsersDecimalSeparator) {
  {
    const ScopedLocale english(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(ImportReconciler::FormatAmount(D("-12.5")), "-$12.50");
    // The amount is rounded to two decimals and written without a thousands separator.
    EXPECT_EQ(ImportReconciler::FormatAmount(D("1234.567")), "$1234.57");
    EXPECT_EQ(ImportReconciler::FormatAmount(D("0")), "$0.00");
  }
  const ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
  // Only the decimal separator follows the locale: the dollar sign stays, and the minus still
  // comes before it.
  EXPECT_EQ(ImportReconciler::FormatAmount(D("-1234.5")), "-$1234,50");
}

TEST(ImportReconcilerTest, ReviewRowsCompareTheirBankRowsByValue) {
  const BankRecord row = Bank(Day(2025, 5, 1), "-1", "b1");
  const ReviewRow left = Row(RecordMergeType::BankOnly, row);
  const ReviewRow right = Row(RecordMergeType::BankOnly, row);
  // Confirms that the two rows hold separate bank row objects. If they shared one, the equality
  // below could pass by identity alone and would prove nothing about values.
  EXPECT_NE(left.BankRecord, right.BankRecord);
  EXPECT_EQ(left, right);
  EXPECT_NE(left, Row(RecordMergeType::BankOnly, Bank(Day(2025, 5, 1), "-2", "b1")));
  // A row with a bank record differs from one without, even under the same classification.
  EXPECT_NE(left, Row(RecordMergeType::BankOnly, std::nullopt));
}

}  // namespace import_reconciler_test
}  // namespace quintavel
