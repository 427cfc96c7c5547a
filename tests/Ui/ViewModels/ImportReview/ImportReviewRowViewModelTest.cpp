/*
 * Checks how one review row turns a bank record, a journal record or both into the texts, amounts,
 * status and tooltips of the import review. The tests build a ReviewRow from the fixtures, wrap it
 * in a row model with an index and a filter window, and read the getters back. Three sources
 * compete for payee, memo and category: the initial text from the records, a rule's result, and
 * the user's edit, which wins and stays. Tests about signals attach their spy after the row is
 * built, so that it records just the calls that follow.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>
#include <QStringList>
#include <optional>
#include <vector>

#include "Domain/ImportReview/ReviewFixtures.h"
#include "Ui/ViewModels/ImportReview/ImportReviewRowViewModel.h"

namespace quintavel {
namespace {

using namespace review_fixtures;
using RowVm = ImportReviewRowViewModel;

// A journal record of the reviewed account with the given category account.
Record Categorised(const QDate& date, const char* amount, const QString& category,
                   ClearedStatus status = ClearedStatus::Cleared,
                   const QString& payee = QStringLiteral("Grocer")) {
  // The posting list is replaced as a whole: the checking posting states the amount and the
  // category posting has none. The category given here is therefore the sole counterpart that the
  // row model can find.
  Record record = Journal(date, amount, kChecking, std::nullopt, status, payee);
  return record.WithPostings(
      std::vector<Posting>{PostingOf(kChecking, amount), PostingOf(category, std::nullopt)});
}

// Works on its own copy, so a test can use the same bank record with and without a category.
BankRecord WithCategory(BankRecord row, const QString& category) {
  row.Category = category;
  return row;
}

class ImportReviewRowViewModelTest : public ::testing::Test {
 protected:
  // Money texts depend on the default locale: "$1,234.50" needs the US group separator and decimal
  // point. As a member it is set before the test body runs and put back when the fixture goes.
  ScopedLocale english_{QLocale(QLocale::English, QLocale::UnitedStates)};
};

// Takes the first argument of each emission, the property name, in the order of emission.
// Comparing the whole list therefore checks order, number and names at once.
QStringList Announced(const QSignalSpy& spy) {
  QStringList names;
  for (const QList<QVariant>& call : spy) names.append(call.at(0).toString());
  return names;
}

TEST_F(ImportReviewRowViewModelTest, FormatsAmountsWithADollarAndGroupSeparators) {
  // The amounts are text so that they reach the decimal type exactly, without a detour through
  // binary floating point. 0.005 becomes $0.01, so a half rounds away from zero where rounding to
  // even would give $0.00; 1234567.891 goes down to .89. Negative zero loses its sign.
  const std::pair<const char*, const char*> cases[] = {
      {"1234.5", "$1,234.50"},          {"-12.5", "-$12.50"}, {"0", "$0.00"}, {"-0.00", "$0.00"},
      {"1234567.891", "$1,234,567.89"}, {"0.005", "$0.01"}};
  for (const auto& [amount, text] : cases)
    EXPECT_EQ(RowVm::FormatAmount(D(amount)), text) << amount;
  // Negating a zero outflow still gives no sign.
  EXPECT_EQ(RowVm::FormatAmount(-D("0.00")), "$0.00");
}

TEST_F(ImportReviewRowViewModelTest, TakesTheBankSideFirstThenTheJournals) {
  // The two records differ in date, payee, memo and amount, so every expectation below shows which
  // side was read.
  BankRecord bank =
      Bank(Day(2024, 3, 5), "-15.00", QStringLiteral("1"), QStringLiteral("BANK PAYEE"));
  bank.Memo = QStringLiteral("bank memo");
  Record ours = Categorised(Day(2024, 3, 4), "-12.50", QStringLiteral("Expenses:Food:Groceries"));
  ours.SetMemo(QStringLiteral("our memo"));

  // The index is 4 and not 0, so that a lost index could not pass for the default. The empty
  // braces are a filter window without bounds.
  const RowVm both(Row(RecordMergeType::Conflict, bank, ours), 4, {});
  EXPECT_EQ(both.Index(), 4);
  EXPECT_EQ(both.Date(), Day(2024, 3, 5));
  EXPECT_EQ(both.Payee(), "BANK PAYEE");
  EXPECT_EQ(both.Memo(), "bank memo");
  // This bank record was given no category, so the journal's shows, without its "Expenses:" root.
  EXPECT_EQ(both.Category(), "Food:Groceries");
  EXPECT_EQ(both.BankAmount(), D("-15"));
  // The editable amount starts from the bank's side when there is one. For the journal-only row
  // below it is the journal's -12.5, while BankAmount is plain zero there.
  EXPECT_EQ(both.EditableAmount(), D("-15"));
  EXPECT_EQ(both.OurOrigAmount(), D("-12.5"));
  EXPECT_EQ(both.InitialPayee(), "BANK PAYEE");
  EXPECT_TRUE(both.IsEditable());

  // A bank row without a memo shows the journal's.
  BankRecord no_memo = bank;
  no_memo.Memo = QString();
  EXPECT_EQ(RowVm(Row(RecordMergeType::Matched, no_memo, ours), 0, {}).Memo(), "our memo");

  const RowVm journal_only(Row(RecordMergeType::OursOnly, std::nullopt, ours), 0, {});
  EXPECT_EQ(journal_only.Date(), Day(2024, 3, 4));
  EXPECT_EQ(journal_only.Payee(), "Grocer");
  EXPECT_EQ(journal_only.Memo(), "our memo");
  EXPECT_EQ(journal_only.BankAmount(), D("0"));
  EXPECT_EQ(journal_only.EditableAmount(), D("-12.5"));
  EXPECT_FALSE(journal_only.HasBankRecord());

  // A row with neither record must still answer: the first day of year 1 stands for the missing
  // date, and the payee is empty. The category is absent rather than an empty text.
  const RowVm neither(Row(RecordMergeType::BankOnly, std::nullopt), 0, {});
  EXPECT_EQ(neither.Date(), QDate(1, 1, 1));
  EXPECT_EQ(neither.Payee(), "");
  EXPECT_FALSE(neither.Category().has_value());

  // Neither outflow nor inflow: zero.
  BankRecord no_amount = bank;
  // The record was made from -15.00, which is held as an outflow, so clearing that one field
  // leaves it without an amount.
  no_amount.Outflow.reset();
  EXPECT_EQ(RowVm(Row(RecordMergeType::BankOnly, no_amount), 0, {}).BankAmount(), D("0"));
}

TEST_F(ImportReviewRowViewModelTest, CategoryFallsBackToTheBanksOnlyForUncategorisedOrMissing) {
  const BankRecord dining = WithCategory(Bank(Day(2024, 3, 5), "-9.00"), QStringLiteral("Dining"));
  // With an uncategorised journal record and no bank category there is nothing to fall back on,
  // and the result is nullopt, not an empty string.
  const BankRecord blank = Bank(Day(2024, 3, 5), "-9.00");
  const Record uncategorised =
      Categorised(Day(2024, 3, 5), "-9.00", QStringLiteral("Expenses:Uncategorized"));
  // The other side of this record is an asset account, which makes it a transfer. It has no
  // category of its own to show, so the bank's Dining is used.
  const Record transfer = Categorised(Day(2024, 3, 5), "-9.00", QStringLiteral("Assets:Savings"));
  const Record food = Categorised(Day(2024, 3, 5), "-9.00", QStringLiteral("Expenses:Food"));

  EXPECT_EQ(RowVm(Row(RecordMergeType::Matched, dining, uncategorised), 0, {}).Category(),
            "Dining");
  EXPECT_EQ(RowVm(Row(RecordMergeType::Matched, blank, uncategorised), 0, {}).Category(),
            std::nullopt);
  EXPECT_EQ(RowVm(Row(RecordMergeType::Matched, dining, transfer), 0, {}).Category(), "Dining");
  // When both sides name a real category the journal's wins: Food, not Dining.
  EXPECT_EQ(RowVm(Row(RecordMergeType::Matched, dining, food), 0, {}).Category(), "Food");
  EXPECT_EQ(RowVm(Row(RecordMergeType::BankOnly, dining), 0, {}).Category(), "Dining");
}

TEST_F(ImportReviewRowViewModelTest, AcceptTooltipsFollowTheClassAndTheChoice) {
  const BankRecord bank = Bank(Day(2024, 3, 5), "-15.00");
  const Record ours = Journal(Day(2024, 3, 5), "-12.50");
  const Record pending =
      Journal(Day(2024, 3, 5), "-15.00", kChecking, std::nullopt, ClearedStatus::Pending);
  // Both records are optional because a BankOnly row lacks the journal's side and an OursOnly row
  // the bank's. The two texts are what the row shows for the Bank choice and for the Ours choice.
  struct Case {
    RecordMergeType type;
    std::optional<BankRecord> bank;
    std::optional<Record> ours;
    const char* accepted;
    const char* rejected;
  };
  // The tooltip names what a click would switch to, with the amount of the side concerned: -$12.50
  // comes from the journal and -$15.00 from the bank. For a journal-only record the Bank choice
  // means removal, since the bank does not have it. A matched row has nothing to choose and gives
  // empty texts.
  const Case cases[] = {
      {RecordMergeType::Conflict, bank, ours, "Uncheck to use -$12.50 from Quintavel",
       "Check to accept -$15.00 from your bank"},
      {RecordMergeType::OursOnly, std::nullopt, ours, "Uncheck to keep -$12.50 in Quintavel",
       "Check to remove from Quintavel"},
      {RecordMergeType::BankOnly, bank, std::nullopt, "Uncheck to ignore this record",
       "Check to accept -$15.00 from your bank"},
      {RecordMergeType::StatusChanged, WithPending(bank, false), pending,
       "Uncheck to keep status as Pending", "Check to update status to Cleared"},
      {RecordMergeType::Matched, bank, ours, "", ""},
  };
  for (const Case& c : cases) {
    // The choice is state of the row, so each case gets a new model whose starting choice can be
    // checked before it is set.
    RowVm row(Row(c.type, c.bank, c.ours), 0, {});
    // A journal record the bank lacks starts kept; every other row starts on the bank's side.
    EXPECT_EQ(row.Choice(),
              c.type == RecordMergeType::OursOnly ? ResolveChoice::Ours : ResolveChoice::Bank);
    row.SetChoice(ResolveChoice::Bank);
    EXPECT_EQ(row.AcceptTooltip(), c.accepted);
    row.SetChoice(ResolveChoice::Ours);
    EXPECT_EQ(row.AcceptTooltip(), c.rejected);
  }
}

TEST_F(ImportReviewRowViewModelTest, StatusFollowsTheChoiceOnlyForAStatusChange) {
  const Record pending =
      Journal(Day(2024, 3, 5), "-15.00", kChecking, std::nullopt, ClearedStatus::Pending);
  RowVm changed(Row(RecordMergeType::StatusChanged,
                    WithPending(Bank(Day(2024, 3, 5), "-15.00"), false), pending),
                0, {});
  // The Bank choice takes the status from the bank's pending flag: false means Cleared. Switching
  // to Ours brings back the journal's Pending.
  EXPECT_EQ(changed.Status(), ClearedStatus::Cleared);
  EXPECT_EQ(changed.PillTooltip(), "Status changed: Pending -> Cleared");
  changed.SetChoice(ResolveChoice::Ours);
  EXPECT_EQ(changed.Status(), ClearedStatus::Pending);

  // Other rows: the journal's status, else the bank's pending flag, else uncleared.
  const std::pair<std::optional<bool>, ClearedStatus> bank_only[] = {
      {true, ClearedStatus::Pending},
      {false, ClearedStatus::Cleared},
      {std::nullopt, ClearedStatus::Uncleared}};
  for (const auto& [flag, status] : bank_only) {
    const RowVm row(Row(RecordMergeType::BankOnly, WithPending(Bank(Day(2024, 3, 5), "-1"), flag)),
                    0, {});
    EXPECT_EQ(row.Status(), status);
    // BankStatus treats a missing flag as not pending and gives Cleared, while Status gives
    // Uncleared for the same row. The two getters differ just in that case.
    EXPECT_EQ(row.BankStatus(),
              flag.value_or(false) ? ClearedStatus::Pending : ClearedStatus::Cleared);
  }
  EXPECT_EQ(
      RowVm(Row(RecordMergeType::Matched, WithPending(Bank(Day(2024, 3, 5), "-15"), true), pending),
            0, {})
          .Status(),
      ClearedStatus::Pending);
}

TEST_F(ImportReviewRowViewModelTest, ChoiceAnnouncesItsDependentsFirst) {
  RowVm row(Row(RecordMergeType::BankOnly, Bank(Day(2024, 3, 5), "-15.00")), 0, {});
  QSignalSpy changed(&row, &ViewModelBase::PropertyChanged);
  row.SetChoice(ResolveChoice::Ours);
  // The derived properties are announced before Choice itself, so whoever waits for Choice finds
  // the others already announced. The list fixes this order.
  EXPECT_EQ(Announced(changed), QStringList({"IsAccepted", "AcceptTooltip", "Status", "Choice"}));
  EXPECT_FALSE(row.IsAccepted());
  changed.clear();
  // Writing the current value again must be silent.
  row.SetChoice(ResolveChoice::Ours);
  EXPECT_TRUE(changed.isEmpty());
}

TEST_F(ImportReviewRowViewModelTest, PillTooltipsCarryTheCrossFilterNoteOnlyAcrossTheRange) {
  const FilterWindow march{Day(2024, 3, 1), Day(2024, 3, 31)};
  const BankRecord before = Bank(Day(2024, 2, 28), "-7.00");
  const BankRecord inside = Bank(Day(2024, 3, 2), "-7.00");
  // The record lies on the first day of the window and counts as inside, so the start of the range
  // is inclusive.
  const Record ours_inside = Categorised(Day(2024, 3, 1), "-7.00", QStringLiteral("Expenses:Food"));
  const Record ours_before =
      Categorised(Day(2024, 2, 27), "-7.00", QStringLiteral("Expenses:Food"));
  // The match line is built from the journal's date, payee and amount, not from the bank's.
  const QString match = QStringLiteral("Matched: 2024-03-01 Grocer -$7.00");

  struct Case {
    RecordMergeType type;
    BankRecord bank;
    Record ours;
    FilterWindow window;
    QString expected;
  };
  // The dates straddle the range, Feb 28 against Mar 1, so a matched row would get the note here.
  // The conflict row must not.
  ReviewRow conflict = Row(RecordMergeType::Conflict, before, ours_inside);
  conflict.Tooltip = QStringLiteral("Your bank shows -$7.00, but Quintavel shows -$7.50");
  // The note appears when exactly one of the two dates is inside the window, and it names that
  // date. Feb 28 with Mar 1 gives a note on Mar 1, while Mar 2 with Mar 1, or Feb 28 with Feb 27,
  // gives none. Without a window there is no range to cross.
  const Case cases[] = {
      {RecordMergeType::Matched, before, ours_inside, march,
       match + "\n\nShown because this matches a record on 2024-03-01 inside your selected range."},
      {RecordMergeType::Matched, inside, ours_before, march,
       QStringLiteral("Matched: 2024-02-27 Grocer -$7.00\n\nShown because this matches a record "
                      "on 2024-03-02 inside your selected range.")},
      {RecordMergeType::Matched, inside, ours_inside, march, match},
      {RecordMergeType::Matched, before, ours_before, march,
       QStringLiteral("Matched: 2024-02-27 Grocer -$7.00")},
      {RecordMergeType::Matched, before, ours_inside, {}, match},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RowVm(Row(c.type, c.bank, c.ours), 0, c.window).PillTooltip(), c.expected);
  }
  EXPECT_EQ(RowVm(Row(RecordMergeType::Matched, before), 0, march).PillTooltip(), "Matched");
  // A conflict shows the reconciler's text alone.
  EXPECT_EQ(RowVm(conflict, 0, march).PillTooltip(),
            "Your bank shows -$7.00, but Quintavel shows -$7.50");
  EXPECT_EQ(RowVm(conflict, 0, march).PillText(), "conflict");
}

TEST_F(ImportReviewRowViewModelTest, RulesChangeOnlyTheFieldsTheUserLeftAlone) {
  BankRecord bank = Bank(Day(2024, 3, 5), "-15.00", {}, QStringLiteral("AMZN Mktp"));
  bank.Memo = QStringLiteral("order 1");
  RowVm row(Row(RecordMergeType::BankOnly, WithCategory(bank, QStringLiteral("Online"))), 0, {});
  QSignalSpy requests(&row, &RowVm::RuleSuggestionRequested);

  // The arguments are payee, memo and category. A nullopt means that the rules say nothing about
  // the field, so the memo keeps "order 1".
  row.ApplyRuleResults(QStringLiteral("Amazon"), std::nullopt, QStringLiteral("Shopping"));
  EXPECT_EQ(row.Payee(), "Amazon");
  EXPECT_EQ(row.Memo(), "order 1");
  EXPECT_EQ(row.Category(), "Shopping");
  // A value written by a rule must not count as a hand edit, or the next rule run and the revert
  // would pass the field by.
  EXPECT_FALSE(row.IsPayeeEdited());
  EXPECT_FALSE(row.IsCategoryEdited());
  row.RevertRuleChanges();
  EXPECT_EQ(row.Payee(), "AMZN Mktp");
  EXPECT_EQ(row.Category(), "Online");
  EXPECT_EQ(row.RulePayee(), std::nullopt);

  // The user types a memo: rules and reverts leave it.
  row.SetIsEditingMemo(true);
  // The write marks the memo as edited. The request for a rule comes when the editing flag drops,
  // not with the write.
  row.SetMemo(QStringLiteral("gift"));
  row.SetIsEditingMemo(false);
  row.ApplyRuleResults(QStringLiteral("Amazon"), QStringLiteral("rule memo"), std::nullopt);
  EXPECT_EQ(row.Payee(), "Amazon");
  EXPECT_EQ(row.Memo(), "gift");
  row.RevertRuleChanges();
  EXPECT_EQ(row.Payee(), "AMZN Mktp");
  EXPECT_EQ(row.Memo(), "gift");
  // Only the hand edit asked for a rule.
  ASSERT_EQ(requests.count(), 1);
  EXPECT_EQ(requests.at(0).at(0).value<ConditionField>(), ConditionField::Memo);
  // The arguments after the field are the text a rule would look for, the new text to set, and the
  // row's payee.
  EXPECT_EQ(requests.at(0).at(1).toString(), "order 1");
  EXPECT_EQ(requests.at(0).at(2).toString(), "gift");
  EXPECT_EQ(requests.at(0).at(3).toString(), "AMZN Mktp");
}

TEST_F(ImportReviewRowViewModelTest, AnEditTypedBackToTheInitialTextAsksNothingButStaysFrozen) {
  RowVm row(Row(RecordMergeType::BankOnly, Bank(Day(2024, 3, 5), "-1", {}, QStringLiteral("A"))), 0,
            {});
  QSignalSpy requests(&row, &RowVm::RuleSuggestionRequested);
  row.SetIsEditingPayee(true);
  // The write of B marks the payee as edited, and typing A again does not take the mark away. The
  // request compares the text at the end of the edit with the initial one, finds A equal to A, and
  // is not raised.
  row.SetPayee(QStringLiteral("B"));
  row.SetPayee(QStringLiteral("A"));
  row.SetIsEditingPayee(false);
  EXPECT_EQ(requests.count(), 0);
  EXPECT_TRUE(row.IsPayeeEdited());
  row.ApplyRuleResults(QStringLiteral("Rule"), std::nullopt, std::nullopt);
  EXPECT_EQ(row.Payee(), "A");
}

TEST_F(ImportReviewRowViewModelTest, ChoosingACategoryAsksForARuleOnThePayee) {
  RowVm row(Row(RecordMergeType::BankOnly, Bank(Day(2024, 3, 5), "-1", {}, QStringLiteral("Cafe"))),
            0, {});
  ASSERT_FALSE(row.Category().has_value());
  QSignalSpy requests(&row, &RowVm::RuleSuggestionRequested);
  QSignalSpy changed(&row, &ViewModelBase::PropertyChanged);
  row.SetIsEditingCategory(true);
  row.SetCategory(QStringLiteral("Dining"));
  row.SetIsEditingCategory(false);
  ASSERT_EQ(requests.count(), 1);
  EXPECT_EQ(requests.at(0).at(0).value<ConditionField>(), ConditionField::Category);
  // For a category the text to look for is the payee, not the old category: a rule of the form
  // "payee Cafe, set category Dining".
  EXPECT_EQ(requests.at(0).at(1).toString(), "Cafe");
  EXPECT_EQ(requests.at(0).at(2).toString(), "Dining");
  EXPECT_EQ(requests.at(0).at(3).toString(), "Cafe");
  // Raised before the editing flag's own change is announced.
  EXPECT_EQ(Announced(changed).last(), "IsEditingCategory");

  // Picking the rule's category again is not a hand edit.
  RowVm ruled(Row(RecordMergeType::BankOnly, Bank(Day(2024, 3, 5), "-1")), 0, {});
  ruled.ApplyRuleResults(std::nullopt, std::nullopt, QStringLiteral("Dining"));
  ruled.SetCategory(QStringLiteral("Food"));
  ruled.SetCategory(QStringLiteral("Dining"));
  EXPECT_TRUE(ruled.IsCategoryEdited());  // the detour through Food was one
  RowVm picked(Row(RecordMergeType::BankOnly, Bank(Day(2024, 3, 5), "-1")), 0, {});
  picked.ApplyRuleResults(std::nullopt, std::nullopt, QStringLiteral("Dining"));
  picked.RevertRuleChanges();
  picked.ApplyRuleResults(std::nullopt, std::nullopt, QStringLiteral("Dining"));
  // Writing no category over the rule's Dining leaves this row unmarked, unlike the change to Food
  // above.
  picked.SetCategory(std::nullopt);
  EXPECT_FALSE(picked.IsCategoryEdited());
}

}  // namespace
}  // namespace quintavel
