// Three-way block analysis of conflicting journal files and the rebuilding of their text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLocale>
#include <QRandomGenerator>
#include <algorithm>
#include <optional>
#include <ostream>
#include <vector>

#include "Infrastructure/Sync/ConflictAnalysisService.h"

namespace quintavel {
namespace conflict_analysis_service_test {

using ::testing::ElementsAre;

// One record block; `amount` tells versions of the same record apart.
QString Block(const char* date, const char* payee, const char* amount) {
  // The second posting has no amount, so two versions of a record made here differ in a single
  // line, that of Expenses:Food.
  return QStringLiteral("%1 %2\n    Expenses:Food    %3\n    Assets:Checking")
      .arg(QLatin1String(date), QLatin1String(payee), QLatin1String(amount));
}

// The same letter is the same record, and a digit marks a changed version of it: kA, kA1 and kA2
// share date and payee and differ in the amount. Plain letters run in order of date.
const QString kA = Block("2024-01-01", "Bakery", "$3.00");
const QString kA1 = Block("2024-01-01", "Bakery", "$4.00");
const QString kA2 = Block("2024-01-01", "Bakery", "$5.00");
const QString kB = Block("2024-01-02", "Books", "$20.00");
const QString kB1 = Block("2024-01-02", "Books", "$21.00");
const QString kC = Block("2024-01-03", "Cinema", "$12.00");
const QString kD = Block("2024-01-04", "Dentist", "$80.00");
const QString kE = Block("2024-01-05", "Electric", "$60.00");

// A record imported from a bank row: the import tag names the row on every device.
QString Imported(const char* date, const char* amount) {
  // The tag is the same for every call, so whatever date and amount are given, the results are
  // versions of one record.
  return QStringLiteral("%1 Shop\n    Expenses:Food    %2\n    Assets:Checking  ; import:row-7")
      .arg(QLatin1String(date), QLatin1String(amount));
}

const QString kT = Imported("2024-01-02", "$9.00");
const QString kT1 = Imported("2024-01-02", "$9.50");
const QString kT2 = Imported("2024-01-02", "$10.00");

// A budget allocation as the budget writes it: virtual postings only.
QString Allocation(const char* month, const char* envelope, const char* amount) {
  // %3 stands twice and both places are filled: 2024-05, Food and 300.00 give a record of
  // 2024-05-01 with $300.00 on the envelope and $-300.00 on the income side. The amount must
  // therefore come without a sign.
  return QStringLiteral(
             "%1-01 * Budget allocation\n    [Budget:%2]    $%3\n    [Income:Ready to Assign]    "
             "$-%3")
      .arg(QLatin1String(month), QLatin1String(envelope), QLatin1String(amount));
}

// A record added on one device with the same date as kB.
const QString kN = Block("2024-01-02", "Newsagent", "$7.00");
const QString kB2 = Block("2024-01-02", "Books", "$22.00");
// No blank line separates these four lines, so they split into one block and merges have to look
// inside it.
const QString kAccounts =
    QStringLiteral("; Accounts\naccount Assets:Bank\naccount Expenses:Food\naccount Expenses:Fun");

// A journal text of blocks, one blank line between them and a final line break.
QString File(std::initializer_list<QString> blocks) {
  // An empty list gives an empty text and not a lone line break. Two blocks give the first, two
  // line breaks, the second and a final one.
  return blocks.size() == 0 ? QString() : QStringList(blocks).join(QStringLiteral("\n\n")) + u'\n';
}

// Amount texts follow the user's locale; these tests read them in the US form.
class UsLocale {
 public:
  UsLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
  ~UsLocale() { QLocale::setDefault(saved_); }

 private:
  // Built before the constructor's body runs, so it holds the default locale from before the
  // change, which the destructor puts back. The object needs a name in the test, or it would end
  // at once.
  QLocale saved_;
};

std::vector<ConflictHunkType> Types(const FileConflictAnalysis& analysis) {
  std::vector<ConflictHunkType> types;
  for (const ConflictHunk& hunk : *analysis.Hunks) types.push_back(hunk.Type);
  return types;
}

// Reconstruct matches choices to hunks by position, so this gives one entry for each hunk and an
// empty list when there are none.
std::vector<ConflictChoice> All(const FileConflictAnalysis& analysis, ConflictChoice choice) {
  return std::vector<ConflictChoice>(analysis.Hunks->size(), choice);
}

struct ThreeWayCase {
  const char* name;
  // No value means that the two sides have no common earlier version; an empty text means that
  // they had one without records. There are cases for both.
  std::optional<QString> ancestor;
  QString ours;
  QString theirs;
  // The expected types in file order, empty when everything merges without a choice. DeleteEdit is
  // deleted locally and edited remotely, EditDelete the reverse; AddAdd is one record that each
  // side added in its own version.
  std::vector<ConflictHunkType> hunks;
  QString all_local;   // rebuilt with every hunk on the local side
  QString all_remote;  // rebuilt with every hunk on the remote side
};

// GoogleTest finds this function by the argument's namespace and uses it to name the case in its
// messages, in place of a dump of the object's bytes.
void PrintTo(const ThreeWayCase& c, std::ostream* out) { *out << c.name; }

// The cases show that a record is known by more than its place. An import tag holds it together
// through a new date and amount. Allocations are matched by month and envelope, so two for Food in
// May clash while one for Fun is simply added. Without either, a re-dated record still meets the
// other side's edit: Books moved to 9 January locally and edited to $21.00 remotely becomes one
// block with both changes.
class ThreeWayTest : public ::testing::TestWithParam<ThreeWayCase> {};

// One analysis serves both rebuilds. A case without hunks expects the same text from each, since
// there is nothing for a choice to decide.
TEST_P(ThreeWayTest, HunksAndRebuiltTexts) {
  const ThreeWayCase& c = GetParam();
  const FileConflictAnalysis analysis = ConflictAnalysisService().AnalyzeJournal(
      QStringLiteral("main.journal"), ConflictFileContent{c.ancestor, c.ours, c.theirs});
  EXPECT_TRUE(analysis.IsJournal);
  EXPECT_EQ(analysis.RelativePath, QStringLiteral("main.journal"));
  EXPECT_EQ(Types(analysis), c.hunks);
  // The index has to equal the position, because slots refer to a hunk by this number.
  for (std::size_t i = 0; i < analysis.Hunks->size(); ++i) {
    EXPECT_EQ((*analysis.Hunks)[i].Index, static_cast<int>(i));
  }
  EXPECT_EQ(
      ConflictAnalysisService::Reconstruct(analysis, All(analysis, ConflictChoice::KeepLocal)),
      c.all_local);
  EXPECT_EQ(
      ConflictAnalysisService::Reconstruct(analysis, All(analysis, ConflictChoice::KeepRemote)),
      c.all_remote);
}

using enum ConflictHunkType;

// Additions at one place are all kept, local first and equal ones once: C, E and D, E between A
// and B give C, E, D, B. A chosen side settles its own hunk and nothing else: with A edited on
// both sides and B locally, keeping the remote A still keeps the local B. Edits of different lines
// in one record merge without a hunk. The function at the end makes each case name part of a test
// name, so it must be unique and consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThreeWayTest,
    ::testing::Values(
        ThreeWayCase{"DifferentAdditionsAtTheEndAreBothKeptLocalFirst",
                     File({kA, kB}),
                     File({kA, kB, kC}),
                     File({kA, kB, kD}),
                     {},
                     File({kA, kB, kC, kD}),
                     File({kA, kB, kC, kD})},
        ThreeWayCase{"TwoVersionsOfOneImportedRowAreAnAddAddHunk",
                     File({kA}),
                     File({kA, kT1}),
                     File({kA, kC, kT2}),
                     {AddAdd},
                     File({kA, kT1, kC}),
                     File({kA, kT2, kC})},
        ThreeWayCase{"TheSameAdditionOnBothSidesIsKeptOnce",
                     File({kA, kB}),
                     File({kA, kB, kC}),
                     File({kA, kB, kC}),
                     {},
                     File({kA, kB, kC}),
                     File({kA, kB, kC})},
        ThreeWayCase{"AdditionsAtOnePlaceAreAllKeptTheSameOnesOnce",
                     File({kA, kB}),
                     File({kA, kC, kE, kB}),
                     File({kA, kD, kE, kB}),
                     {},
                     File({kA, kC, kE, kD, kB}),
                     File({kA, kC, kE, kD, kB})},
        ThreeWayCase{"AFileWithoutAncestorKeepsEveryDistinctRecordOnce",
                     std::nullopt,
                     File({kA, kB, kC}),
                     File({kA, kD, kC}),
                     {},
                     File({kA, kB, kC, kD}),
                     File({kA, kB, kC, kD})},
        ThreeWayCase{"ARecordMovedLocallyTakesTheRemoteEdit",
                     File({kA, kB, kC}),
                     File({kA, kC, kB}),
                     File({kA, kB1, kC}),
                     {},
                     File({kA, kC, kB1}),
                     File({kA, kC, kB1})},
        ThreeWayCase{"ARecordMovedRemotelyTakesTheLocalEdit",
                     File({kA, kB, kC}),
                     File({kA, kB1, kC}),
                     File({kA, kC, kB}),
                     {},
                     File({kA, kC, kB1}),
                     File({kA, kC, kB1})},
        ThreeWayCase{"AMoveIntoTheGapOfADeletionIsStillAMove",
                     File({kA, kE, kB, kC}),
                     File({kA, kC, kB}),
                     File({kA, kE, kB, kC + QStringLiteral("  ; checked")}),
                     {},
                     File({kA, kC + QStringLiteral("  ; checked"), kB}),
                     File({kA, kC + QStringLiteral("  ; checked"), kB})},
        ThreeWayCase{"AMovedRecordDeletedOnTheOtherSideIsGone",
                     File({kA, kB, kC}),
                     File({kA, kC, kB}),
                     File({kA, kC}),
                     {},
                     File({kA, kC}),
                     File({kA, kC})},
        ThreeWayCase{"AnImportedRecordRedatedAndEditedMeetsTheOtherEditAsOneRecord",
                     File({kA, kT, kC}),
                     File({kA, kC, Imported("2024-01-09", "$9.50")}),
                     File({kA, kT2, kC}),
                     {EditEdit},
                     File({kA, kC, Imported("2024-01-09", "$9.50")}),
                     File({kA, kC, kT2})},
        ThreeWayCase{"EditsOfDifferentRecordsMergeWithoutAHunk",
                     File({kA, kB}),
                     File({kA1, kB}),
                     File({kA, kB1}),
                     {},
                     File({kA1, kB1}),
                     File({kA1, kB1})},
        ThreeWayCase{"TheSameEditOnBothSidesIsNoConflict",
                     File({kA, kB}),
                     File({kA1, kB}),
                     File({kA1, kB}),
                     {},
                     File({kA1, kB}),
                     File({kA1, kB})},
        ThreeWayCase{"ALocalDeletionOfAnUntouchedRecordWins",
                     File({kA, kB}),
                     File({kB}),
                     File({kA, kB}),
                     {},
                     File({kB}),
                     File({kB})},
        ThreeWayCase{"DeletionsOnBothSidesLeaveTheRecordOut",
                     File({kA, kB}),
                     File({kB}),
                     File({kB}),
                     {},
                     File({kB}),
                     File({kB})},
        ThreeWayCase{"LocalDeleteAgainstRemoteEditIsDeleteEdit",
                     File({kA, kB}),
                     File({kB}),
                     File({kA1, kB}),
                     {DeleteEdit},
                     File({kB}),
                     File({kA1, kB})},
        ThreeWayCase{"LocalEditAgainstRemoteDeleteIsEditDelete",
                     File({kA, kB}),
                     File({kA1, kB}),
                     File({kB}),
                     {EditDelete},
                     File({kA1, kB}),
                     File({kB})},
        ThreeWayCase{"DifferentEditsOfOneRecordAreEditEdit",
                     File({kA, kB}),
                     File({kA1, kB}),
                     File({kA2, kB}),
                     {EditEdit},
                     File({kA1, kB}),
                     File({kA2, kB})},
        ThreeWayCase{"AnEmptyAncestorMakesEveryBlockAnInsertionAtTheStart",
                     QString(""),
                     File({kA, kC}),
                     File({kB}),
                     {},
                     File({kA, kC, kB}),
                     File({kA, kC, kB})},
        ThreeWayCase{"AnEditBesideAConflictIsKept",
                     File({kA, kB}),
                     File({kA1, kB1}),
                     File({kA2, kB}),
                     {EditEdit},
                     File({kA1, kB1}),
                     File({kA2, kB1})},
        // Found by two devices syncing random edits: blocks paired by place
        // inside one gap lost or doubled records.
        ThreeWayCase{"AnAdditionBeforeAnEditedRecordIsNotTakenForIt",
                     File({kA, kB, kC}),
                     File({kA, kN, kB1, kC}),
                     File({kA, kB2, kC}),
                     {EditEdit},
                     File({kA, kN, kB1, kC}),
                     File({kA, kN, kB2, kC})},
        ThreeWayCase{"ADeletionBesideAnEditKeepsTheEdit",
                     File({kA, kB, kC}),
                     File({kB1, kC}),
                     File({kA1, kB, kC}),
                     {DeleteEdit},
                     File({kB1, kC}),
                     File({kA1, kB1, kC})},
        ThreeWayCase{"ASwapWithAnEditKeepsEveryRecordOnce",
                     File({kA, kB, kC}),
                     File({kB1, kA, kC}),
                     File({kA1, kB, kC}),
                     {},
                     File({kB1, kA1, kC}),
                     File({kB1, kA1, kC})},
        ThreeWayCase{"ARedatedRecordTakesTheOtherSidesEdit",
                     File({kA, kB, kC}),
                     File({kA, kC, Block("2024-01-09", "Books", "$20.00")}),
                     File({kA, kB1, kC}),
                     {},
                     File({kA, kC, Block("2024-01-09", "Books", "$21.00")}),
                     File({kA, kC, Block("2024-01-09", "Books", "$21.00")})},
        ThreeWayCase{
            "EditsOfDifferentLinesOfOneRecordAreBothKept",
            File({kA, kB}),
            File({QString(kA).replace("Bakery", "Baker"), kB}),
            File({QString(kA).replace("Checking", "Savings"), kB}),
            {},
            File({QString(kA).replace("Bakery", "Baker").replace("Checking", "Savings"), kB}),
            File({QString(kA).replace("Bakery", "Baker").replace("Checking", "Savings"), kB})},
        ThreeWayCase{"TwoAllocationsOfOneEnvelopeAndMonthAreAnAddAddHunk",
                     File({kA}),
                     File({kA, Allocation("2024-05", "Food", "300.00")}),
                     File({kA, Allocation("2024-05", "Food", "200.00"),
                           Allocation("2024-05", "Fun", "50.00")}),
                     {AddAdd},
                     File({kA, Allocation("2024-05", "Food", "300.00"),
                           Allocation("2024-05", "Fun", "50.00")}),
                     File({kA, Allocation("2024-05", "Food", "200.00"),
                           Allocation("2024-05", "Fun", "50.00")})},
        ThreeWayCase{"AllocationsOfOtherMonthsOrEnvelopesAreNotOneRecord",
                     File({kA, Allocation("2024-05", "Food", "100.00")}),
                     File({kA, Allocation("2024-05", "Food", "120.00"),
                           Allocation("2024-06", "Food", "100.00")}),
                     File({kA, Allocation("2024-05", "Fun", "100.00"),
                           Allocation("2024-05", "Food", "100.00")}),
                     {},
                     File({kA, Allocation("2024-05", "Fun", "100.00"),
                           Allocation("2024-05", "Food", "120.00"),
                           Allocation("2024-06", "Food", "100.00")}),
                     File({kA, Allocation("2024-05", "Fun", "100.00"),
                           Allocation("2024-05", "Food", "120.00"),
                           Allocation("2024-06", "Food", "100.00")})},
        ThreeWayCase{"RenamesOfDifferentAccountsAreBothKept",
                     File({kAccounts}),
                     File({QString(kAccounts).replace("Assets:Bank", "Assets:Checking")}),
                     File({QString(kAccounts).replace("Expenses:Fun", "Expenses:Leisure")}),
                     {},
                     File({QString(kAccounts)
                               .replace("Assets:Bank", "Assets:Checking")
                               .replace("Expenses:Fun", "Expenses:Leisure")}),
                     File({QString(kAccounts)
                               .replace("Assets:Bank", "Assets:Checking")
                               .replace("Expenses:Fun", "Expenses:Leisure")})},
        ThreeWayCase{"AccountsAddedOnBothSidesAreAllDeclaredOnce",
                     File({kAccounts}),
                     File({kAccounts, QStringLiteral("account Expenses:Pets"),
                           QStringLiteral("account Expenses:Gifts")}),
                     File({kAccounts, QStringLiteral("account Expenses:Gifts"),
                           QStringLiteral("account Expenses:Travel")}),
                     {},
                     File({kAccounts, QStringLiteral("account Expenses:Pets"),
                           QStringLiteral("account Expenses:Gifts"),
                           QStringLiteral("account Expenses:Travel")}),
                     File({kAccounts, QStringLiteral("account Expenses:Pets"),
                           QStringLiteral("account Expenses:Gifts"),
                           QStringLiteral("account Expenses:Travel")})},
        ThreeWayCase{"TwoRenamesOfOneAccountAreOneHunk",
                     File({kAccounts}),
                     File({QString(kAccounts).replace("Food", "Groceries")}),
                     File({QString(kAccounts).replace("Food", "Meals")}),
                     {EditEdit},
                     File({QStringLiteral("; Accounts\naccount Assets:Bank"),
                           QStringLiteral("account Expenses:Groceries"),
                           QStringLiteral("account Expenses:Fun")}),
                     File({QStringLiteral("; Accounts\naccount Assets:Bank"),
                           QStringLiteral("account Expenses:Meals"),
                           QStringLiteral("account Expenses:Fun")})},
        ThreeWayCase{"EveryDeletedSideGivesTheEmptyText",
                     File({kA}),
                     QString(),
                     QString(),
                     {},
                     QString(),
                     QString()}),
    [](const ::testing::TestParamInfo<ThreeWayCase>& info) { return info.param.name; });

TEST(ConflictAnalysisServiceTest, AHunkCarriesTheThreeTextsAndTheParsedFieldsOfBothSides) {
  // Amounts are read by the default locale, and the parsed fields checked here need the dollar
  // form with a decimal point.
  const UsLocale locale;
  const FileConflictAnalysis analysis = ConflictAnalysisService().AnalyzeJournal(
      QStringLiteral("includes/2024.journal"),
      ConflictFileContent{File({kA, kB}), File({kA1, kB}), File({kA2, kB})});
  ASSERT_EQ(analysis.Hunks->size(), 1U);
  const ConflictHunk& hunk = analysis.Hunks->front();
  // The texts of a hunk are bare blocks, without the line breaks that File puts around them.
  EXPECT_EQ(hunk.AncestorText, kA);
  EXPECT_EQ(hunk.OursText, kA1);
  EXPECT_EQ(hunk.TheirsText, kA2);
  ASSERT_TRUE(hunk.OursParsed && hunk.OursParsed->Transaction);
  ASSERT_TRUE(hunk.TheirsParsed && hunk.TheirsParsed->Transaction);
  EXPECT_EQ(hunk.OursParsed->Kind, ParsedBlockKind::Transaction);
  EXPECT_EQ(hunk.OursParsed->RawText, kA1);
  const ParsedTransaction& ours = *hunk.OursParsed->Transaction;
  EXPECT_EQ(ours.Date, QStringLiteral("2024-01-01"));
  EXPECT_EQ(ours.Status, QStringLiteral("Uncleared"));
  EXPECT_EQ(ours.Payee, QStringLiteral("Bakery"));
  // The posting without an amount is kept in its place with an empty amount text, so that the list
  // matches the lines of the record.
  EXPECT_THAT(*ours.Postings,
              ElementsAre(ParsedPosting{QStringLiteral("Expenses:Food"), QStringLiteral("$4.00")},
                          ParsedPosting{QStringLiteral("Assets:Checking"), QString()}));
  EXPECT_EQ(hunk.TheirsParsed->Transaction->Postings->front().Amount, QStringLiteral("$5.00"));

  // The conflict sits where the record was, before the untouched one.
  ASSERT_EQ(analysis.Slots->size(), 2U);
  // Slots follow the order of the rebuilt file. A conflict slot holds the index of its hunk and no
  // text; a resolved slot holds its text and no index.
  EXPECT_EQ((*analysis.Slots)[0], (AlignmentSlot{AlignmentSlotKind::Conflict, std::nullopt, 0}));
  EXPECT_EQ((*analysis.Slots)[1],
            (AlignmentSlot{AlignmentSlotKind::AutoResolved, kB, std::nullopt}));
}

TEST(ConflictAnalysisServiceTest, ADeletedSideHasNoTextAndNoParsedBlock) {
  ConflictAnalysisService service;
  // The local file exists but is empty, so its one record counts as deleted. The hunk then has no
  // local text at all, which is different from an empty one.
  const FileConflictAnalysis delete_edit = service.AnalyzeJournal(
      QStringLiteral("main.journal"), ConflictFileContent{File({kA}), File({}), File({kA1})});
  ASSERT_EQ(delete_edit.Hunks->size(), 1U);
  EXPECT_EQ(delete_edit.Hunks->front().AncestorText, kA);
  EXPECT_FALSE(delete_edit.Hunks->front().OursText);
  EXPECT_FALSE(delete_edit.Hunks->front().OursParsed);
  EXPECT_TRUE(delete_edit.Hunks->front().TheirsParsed);

  // Here the remote file itself is missing. That is treated like a file without records: the
  // record is deleted on that side and the local edit stands against it.
  const FileConflictAnalysis edit_delete = service.AnalyzeJournal(
      QStringLiteral("main.journal"), ConflictFileContent{File({kA}), File({kA1}), std::nullopt});
  ASSERT_EQ(edit_delete.Hunks->size(), 1U);
  EXPECT_EQ(edit_delete.Hunks->front().Type, EditDelete);
  EXPECT_TRUE(edit_delete.Hunks->front().OursParsed);
  EXPECT_FALSE(edit_delete.Hunks->front().TheirsText);
  EXPECT_FALSE(edit_delete.Hunks->front().TheirsParsed);

  const FileConflictAnalysis add_add =
      service.AnalyzeJournal(QStringLiteral("main.journal"),
                             ConflictFileContent{File({kA}), File({kA, kT1}), File({kA, kT2})});
  ASSERT_EQ(add_add.Hunks->size(), 1U);
  EXPECT_FALSE(add_add.Hunks->front().AncestorText);
}

TEST(ConflictAnalysisServiceTest, CrLfLineEndsAndWhiteSpaceLinesSplitLikeTheirPlainForm) {
  const QString plain = QStringLiteral("a1\n  a2\n\nb1\n  b2\n");
  // Lines with nothing but blanks separate blocks just as empty ones do, and those at the start
  // and end give no block. The indentation of a2 and b2 is kept, and the line breaks inside a
  // block come out as plain ones.
  const QString windows = QStringLiteral("\r\n \t \r\na1\r\n  a2\r\n   \r\n\r\nb1\r\n  b2\r\n\r\n");
  const QStringList expected{QStringLiteral("a1\n  a2"), QStringLiteral("b1\n  b2")};
  EXPECT_EQ(ConflictAnalysisService::SplitIntoBlocks(plain), expected);
  EXPECT_EQ(ConflictAnalysisService::SplitIntoBlocks(windows), expected);
  EXPECT_TRUE(ConflictAnalysisService::SplitIntoBlocks(std::nullopt).isEmpty());
  EXPECT_TRUE(ConflictAnalysisService::SplitIntoBlocks(QStringLiteral("")).isEmpty());
  EXPECT_TRUE(ConflictAnalysisService::SplitIntoBlocks(QStringLiteral(" \n\t\n")).isEmpty());

  // A side that only changed its line ends changed nothing: the other side's edit goes through.
  QString ancestor = File({kA, kB});
  QString ours = ancestor;
  // Every line of the local side now differs in its bytes. Compared without first unifying the
  // line ends, both records would look edited, and the remote change of kB would become a hunk.
  ours.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  const FileConflictAnalysis analysis = ConflictAnalysisService().AnalyzeJournal(
      QStringLiteral("main.journal"), ConflictFileContent{ancestor, ours, File({kA, kB1})});
  EXPECT_TRUE(analysis.Hunks->empty());
  EXPECT_EQ(ConflictAnalysisService::Reconstruct(analysis, {}), File({kA, kB1}));
}

TEST(ConflictAnalysisServiceTest, RebuiltTextHasOneBlankLineBetweenBlocksAndOneFinalLineBreak) {
  // Three blank lines between the records and two after the last. This spacing belongs to no
  // block, so it is lost on rebuilding even where neither side changed anything.
  const QString spaced = kA + QStringLiteral("\n\n\n\n") + kB + QStringLiteral("\n\n\n");
  const FileConflictAnalysis analysis = ConflictAnalysisService().AnalyzeJournal(
      QStringLiteral("main.journal"), ConflictFileContent{spaced, spaced, File({kA, kB1})});
  EXPECT_EQ(ConflictAnalysisService::Reconstruct(analysis, {}), kA + "\n\n" + kB1 + "\n");
}

TEST(ConflictAnalysisServiceTest, HunksWithoutAChoiceKeepTheLocalSide) {
  const FileConflictAnalysis analysis = ConflictAnalysisService().AnalyzeJournal(
      QStringLiteral("main.journal"),
      ConflictFileContent{File({kA, kB}), File({kA1, kB1}),
                          File({kA2, Block("2024-01-02", "Books", "$22.00")})});
  ASSERT_EQ(analysis.Hunks->size(), 2U);
  const QString remote_b = Block("2024-01-02", "Books", "$22.00");
  EXPECT_EQ(ConflictAnalysisService::Reconstruct(analysis, {}), File({kA1, kB1}));
  // A list shorter than the hunks is allowed: the one choice settles the first hunk, and the
  // second falls back to the local side.
  EXPECT_EQ(ConflictAnalysisService::Reconstruct(analysis, {ConflictChoice::KeepRemote}),
            File({kA2, kB1}));
  EXPECT_EQ(ConflictAnalysisService::Reconstruct(
                analysis, {ConflictChoice::KeepLocal, ConflictChoice::KeepRemote}),
            File({kA1, remote_b}));
}

TEST(ConflictAnalysisServiceTest, AWholeFileIsOneHunkRebuiltFromTheChosenText) {
  const ConflictFileContent content{std::nullopt, QStringLiteral("local\n"),
                                    QStringLiteral("remote")};
  const FileConflictAnalysis analysis = ConflictAnalysisService::CreateFileLevelAnalysis(
      QStringLiteral("prices.journal"), true, content);
  EXPECT_TRUE(analysis.IsJournal);
  ASSERT_EQ(analysis.Hunks->size(), 1U);
  // The type is EditEdit although there is no ancestor, where the block analysis would speak of
  // AddAdd for one record. The texts are kept whole, with their own line breaks, and nothing is
  // parsed even for a journal.
  EXPECT_EQ(analysis.Hunks->front(),
            (ConflictHunk{0, EditEdit, std::nullopt, QStringLiteral("local\n"),
                          QStringLiteral("remote"), std::nullopt, std::nullopt}));
  EXPECT_THAT(*analysis.Slots,
              ElementsAre(AlignmentSlot{AlignmentSlotKind::Conflict, std::nullopt, 0}));
  // Reconstruct puts a final line break after the chosen text whether or not it has one: the local
  // text ends in two, the remote one, which had none, in one.
  EXPECT_EQ(ConflictAnalysisService::Reconstruct(analysis, {}), QStringLiteral("local\n\n"));
  EXPECT_EQ(ConflictAnalysisService::Reconstruct(analysis, {ConflictChoice::KeepRemote}),
            QStringLiteral("remote\n"));

  const FileConflictAnalysis deleted = ConflictAnalysisService::CreateFileLevelAnalysis(
      QStringLiteral("notes.txt"), false,
      ConflictFileContent{QStringLiteral("x"), std::nullopt, QStringLiteral("y")});
  EXPECT_FALSE(deleted.IsJournal);
  // The local side was deleted, so keeping it gives an empty text, without the final line break.
  EXPECT_EQ(ConflictAnalysisService::Reconstruct(deleted, {}), QString());
}

TEST(ConflictAnalysisServiceTest, BlocksParseAsTransactionsDeclarationsOrNothingReadable) {
  const UsLocale locale;
  // A missing or blank text gives no block at all. Comment lines, next, do give one, marked
  // unparseable, so that their raw text can still be shown.
  EXPECT_FALSE(ConflictAnalysisService::TryParseBlock(std::nullopt));
  EXPECT_FALSE(ConflictAnalysisService::TryParseBlock(QStringLiteral(" \t")));

  const auto comments = ConflictAnalysisService::TryParseBlock(QStringLiteral("; one\n; two"));
  ASSERT_TRUE(comments);
  EXPECT_EQ(comments->Kind, ParsedBlockKind::Unparseable);
  EXPECT_EQ(comments->RawText, QStringLiteral("; one\n; two"));
  EXPECT_FALSE(comments->Transaction);
  EXPECT_FALSE(comments->AccountDecl);

  // One block can declare several accounts, but the parsed form names the first one, without the
  // comment behind it. The others are found in the raw text.
  const auto accounts = ConflictAnalysisService::TryParseBlock(
      QStringLiteral("account Assets:Checking  ; type:Asset\naccount Assets:Cash"));
  ASSERT_TRUE(accounts && accounts->AccountDecl);
  EXPECT_EQ(accounts->Kind, ParsedBlockKind::AccountDeclaration);
  EXPECT_EQ(accounts->AccountDecl->AccountPath, QStringLiteral("Assets:Checking"));
  EXPECT_FALSE(accounts->Transaction);

  // The comment after the payee is cut off, while the brackets of a virtual posting stay part of
  // the account name. The last amount must be a null string, a stricter demand than empty.
  const auto budget = ConflictAnalysisService::TryParseBlock(QStringLiteral(
      "2024-02-29 * Grocer  ; weekly\n    Expenses:Food    12.50 EUR\n    [Budget:Food]    "
      "-12.50 EUR\n    Assets:Cash"));
  ASSERT_TRUE(budget && budget->Transaction);
  EXPECT_EQ(budget->Kind, ParsedBlockKind::Transaction);
  EXPECT_EQ(budget->Transaction->Status, QStringLiteral("Cleared"));
  EXPECT_EQ(budget->Transaction->Payee, QStringLiteral("Grocer"));
  ASSERT_EQ(budget->Transaction->Postings->size(), 3U);
  EXPECT_EQ((*budget->Transaction->Postings)[1].Account, QStringLiteral("[Budget:Food]"));
  EXPECT_EQ((*budget->Transaction->Postings)[1].Amount, QStringLiteral("-12.50 EUR"));
  EXPECT_TRUE((*budget->Transaction->Postings)[2].Amount.isNull());

  // The comma of $1,200.00 is a thousands separator in the US form set above; the text keeps it.
  const auto pending = ConflictAnalysisService::TryParseBlock(
      QStringLiteral("2024-03-01 ! Rent\n    Expenses:Rent    $1,200.00\n    Assets:Checking"));
  ASSERT_TRUE(pending && pending->Transaction);
  EXPECT_EQ(pending->Transaction->Status, QStringLiteral("Pending"));
  EXPECT_EQ(pending->Transaction->Postings->front().Amount, QStringLiteral("$1,200.00"));
}

// A record re-dated into next year's file on one device and edited on the other is one record:
// the edit lands in the new file, and the old file loses it without a hunk.
TEST(ConflictAnalysisServiceTest, ARecordMovedIntoAnotherFileKeepsTheOtherSidesEdit) {
  const QString moved = Block("2025-01-03", "Books", "$20.00");
  const QString next_year = Block("2025-01-01", "Gym", "$30.00");
  // The local side took kB out of 2024 and put it into 2025 with a new date; the remote side
  // changed its amount in 2024. Looked at one by one, the first file would show a deletion against
  // an edit and the second a plain addition.
  const std::vector<JournalFileVersions> files{
      {QStringLiteral("includes/2024.journal"),
       ConflictFileContent{File({kA, kB, kC}), File({kA, kC}), File({kA, kB1, kC})}},
      {QStringLiteral("includes/2025.journal"),
       ConflictFileContent{File({next_year}), File({next_year, moved}), File({next_year})}}};

  // Both files go in together, because a move from one to the other shows up only when they are
  // compared at once. The results come back in the order of the input.
  const std::vector<FileConflictAnalysis> analyses =
      ConflictAnalysisService().AnalyzeJournals(files);

  ASSERT_EQ(analyses.size(), 2U);
  EXPECT_EQ(analyses[0].RelativePath, QStringLiteral("includes/2024.journal"));
  EXPECT_TRUE(analyses[0].Hunks->empty());
  EXPECT_TRUE(analyses[1].Hunks->empty());
  EXPECT_EQ(ConflictAnalysisService::Reconstruct(analyses[0], {}), File({kA, kC}));
  // The date comes from the local move and $21.00 from the remote edit.
  EXPECT_EQ(ConflictAnalysisService::Reconstruct(analyses[1], {}),
            File({next_year, Block("2025-01-03", "Books", "$21.00")}));

  // Deleted on the other device instead: the re-date meets the deletion in the new file.
  const std::vector<JournalFileVersions> deleted{
      {files[0].RelativePath,
       ConflictFileContent{File({kA, kB, kC}), File({kA, kC}), File({kA, kC})}},
      {files[1].RelativePath,
       ConflictFileContent{File({next_year}), File({next_year, moved}), File({next_year})}}};
  const std::vector<FileConflictAnalysis> gone = ConflictAnalysisService().AnalyzeJournals(deleted);
  EXPECT_TRUE(gone[0].Hunks->empty());
  // The new date counts as the local edit and the missing record as the remote deletion. The hunk
  // stands in the file where the record is now, and the old file needs no choice.
  EXPECT_EQ(Types(gone[1]), std::vector<ConflictHunkType>{EditDelete});
  EXPECT_EQ(ConflictAnalysisService::Reconstruct(gone[0], {}), File({kA, kC}));
  EXPECT_EQ(ConflictAnalysisService::Reconstruct(gone[1], {}), File({next_year, moved}));
  EXPECT_EQ(ConflictAnalysisService::Reconstruct(gone[1], {ConflictChoice::KeepRemote}),
            File({next_year}));
}

// The same bank row imported into different year files on the two devices is one record to
// choose, not two.
TEST(ConflictAnalysisServiceTest, OneBankRowAddedToTwoFilesIsOneHunk) {
  const std::vector<JournalFileVersions> files{
      {QStringLiteral("a.journal"), ConflictFileContent{File({kA}), File({kA, kT1}), File({kA})}},
      {QStringLiteral("b.journal"), ConflictFileContent{File({kC}), File({kC}), File({kC, kT2})}}};
  const std::vector<FileConflictAnalysis> analyses =
      ConflictAnalysisService().AnalyzeJournals(files);
  // The hunk stands in a.journal, which holds the local copy. The other file gets neither a hunk
  // nor an added record, or the row would be in the journal twice.
  ASSERT_EQ(analyses[0].Hunks->size(), 1U);
  EXPECT_EQ(analyses[0].Hunks->front().Type, AddAdd);
  EXPECT_TRUE(analyses[1].Hunks->empty());
  // Choosing the remote version changes the text and not the place: kT2 was added to b.journal but
  // is written to a.journal.
  EXPECT_EQ(ConflictAnalysisService::Reconstruct(analyses[0], {ConflictChoice::KeepRemote}),
            File({kA, kT2}));
  EXPECT_EQ(ConflictAnalysisService::Reconstruct(analyses[1], {}), File({kC}));
}

// A rename on one device while the other still posts to the old account, or the rename the
// user did not keep, leaves no record on an undeclared account.
TEST(ConflictAnalysisServiceTest, ADroppedDeclarationStillPostedToComesBack) {
  const QString accounts_before = QStringLiteral("account Assets:Bank\naccount Expenses:Food\n");
  const QString accounts_after = QStringLiteral("account Assets:Checking\naccount Expenses:Food\n");
  const QString on_bank =
      QStringLiteral("2024-01-09 Cafe\n    Expenses:Food    $4.00\n    Assets:Bank\n");
  // The local side renames Assets:Bank to Assets:Checking, while the remote side adds a record
  // that posts to Assets:Bank. Neither touches the other's file, so both changes merge and the old
  // account is left without a declaration.
  const std::vector<JournalFileVersions> files{
      {QStringLiteral("accounts.journal"),
       ConflictFileContent{accounts_before, accounts_after, accounts_before}},
      {QStringLiteral("main.journal"), ConflictFileContent{File({}), File({}), on_bank}}};
  // The merged texts stand in the same order as the files and are changed in place.
  std::vector<std::optional<QString>> merged{accounts_after, on_bank};

  JournalMerge::KeepPostedAccountsDeclared(files, merged);

  // The old declaration returns as a block of its own at the end of the file that used to hold it,
  // and the renamed account stays declared beside it.
  EXPECT_EQ(merged[0], accounts_after + QStringLiteral("\naccount Assets:Bank\n"));
  EXPECT_EQ(merged[1], on_bank);

  // Nothing posts to it any more: the rename stands alone.
  std::vector<std::optional<QString>> unused{accounts_after, QString()};
  JournalMerge::KeepPostedAccountsDeclared(files, unused);
  EXPECT_EQ(unused[0], accounts_after);
}

// The table walk of the alignment, written out plainly: a full table of numbers and the backward
// walk that drops an ancestor block on a tie.
std::vector<std::pair<int, int>> ReferenceLcs(const QStringList& a, const QStringList& s) {
  const int m = static_cast<int>(a.size());
  const int n = static_cast<int>(s.size());
  // l[i][j] is the length of the longest common sequence of the first i blocks of a and the first
  // j of s. Row and column 0 stand for an empty list and stay 0, hence the extra one in each size.
  std::vector<std::vector<int>> l(m + 1, std::vector<int>(n + 1, 0));
  for (int i = 1; i <= m; ++i) {
    for (int j = 1; j <= n; ++j) {
      l[i][j] = a[i - 1] == s[j - 1] ? l[i - 1][j - 1] + 1 : std::max(l[i - 1][j], l[i][j - 1]);
    }
  }
  std::vector<std::pair<int, int>> pairs;
  int i = m;
  int j = n;
  // The walk starts at the far corner and takes a match as soon as it meets one. For a, b against
  // b, a the corner differs and both neighbours hold 1; the tie drops the ancestor's b, and the
  // pair is a at 0 with a at 1. For x against x, x it takes the later x.
  while (i > 0 && j > 0) {
    if (a[i - 1] == s[j - 1]) {
      pairs.emplace_back(i - 1, j - 1);
      --i;
      --j;
    } else if (l[i - 1][j] >= l[i][j - 1]) {
      --i;
    } else {
      --j;
    }
  }
  // The pairs were collected from the end, and callers expect them in rising order.
  std::reverse(pairs.begin(), pairs.end());
  return pairs;
}

TEST(ConflictAnalysisServiceTest, AlignmentPicksTheSamePairsAsTheFullTableWalk) {
  // Repeated blocks make many alignments equally long; the choice decides where a hunk lands.
  EXPECT_EQ(ConflictAnalysisService::ComputeLcs({"x"}, {"x", "x"}),
            (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_TRUE(ConflictAnalysisService::ComputeLcs({}, {"x"}).empty());

  // The fixed seed makes every run try the same lists, so a failure can be repeated.
  QRandomGenerator random(20240229);
  // Five different blocks in lists of up to 15 repeat often, which is what produces the ties.
  const QStringList alphabet{"a", "b", "c", "d", "e"};
  auto random_blocks = [&](int count) {
    QStringList blocks;
    for (int k = 0; k < count; ++k) blocks.append(alphabet[random.bounded(alphabet.size())]);
    return blocks;
  };
  for (int round = 0; round < 2000; ++round) {
    // Unrelated lists, and lists that are a few edits apart (long common beginnings and endings,
    // which the alignment handles without its table).
    const QStringList a = random_blocks(random.bounded(16));
    // Even rounds take an unrelated list, odd ones a copy of a with up to three edits.
    QStringList s = round % 2 == 0 ? random_blocks(random.bounded(16)) : a;
    if (round % 2 == 1) {
      for (int edits = random.bounded(4); edits > 0; --edits) {
        // The position may be one past the end. That is a valid place to insert, but there is
        // nothing to remove or replace there, so those two edits are then skipped; this also
        // covers an empty list.
        const int at = static_cast<int>(random.bounded(s.size() + 1));
        switch (random.bounded(3)) {
          case 0:
            s.insert(at, alphabet[random.bounded(alphabet.size())]);
            break;
          case 1:
            if (at < s.size()) s.removeAt(at);
            break;
          default:
            if (at < s.size()) s[at] = alphabet[random.bounded(alphabet.size())];
        }
      }
    }
    ASSERT_EQ(ConflictAnalysisService::ComputeLcs(a, s), ReferenceLcs(a, s))
        << a.join(',').toStdString() << " / " << s.join(',').toStdString();
    // The tie rule favours one list over the other, so the swapped order is a test of its own: a,
    // b against b, a pairs the a, while b, a against a, b pairs the b.
    ASSERT_EQ(ConflictAnalysisService::ComputeLcs(s, a), ReferenceLcs(s, a))
        << s.join(',').toStdString() << " / " << a.join(',').toStdString();
  }
}

TEST(ConflictAnalysisServiceTest, GapsPairChangedBlocksFromTheStartAndInsertTheRest) {
  const QStringList ancestor{"a", "b", "c"};
  const QStringList side{"a", "x", "y", "z", "c", "w"};
  // The common blocks are a and c, at ancestor 0 and 2 and side 0 and 4. Between them the ancestor
  // has b and the side has x, y, z, so x is taken as the changed b and y, z are left over.
  const auto gaps = ConflictAnalysisService::ComputeGapBlocks(
      ancestor, side, ConflictAnalysisService::ComputeLcs(ancestor, side));
  EXPECT_EQ(gaps.Modifications, (std::map<int, QString>{{1, "x"}}));
  // The key is the ancestor position before which the blocks go: y and z stand before c at 2, and
  // w, behind the last block, gets 3, the size of the ancestor.
  EXPECT_EQ(gaps.Insertions, (std::map<int, QStringList>{{2, {"y", "z"}}, {3, {"w"}}}));
}

}  // namespace conflict_analysis_service_test
}  // namespace quintavel
