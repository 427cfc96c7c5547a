#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Application/ValueObjects/AlignmentSlot.h"
#include "Application/ValueObjects/ConflictFileContent.h"
#include "Application/ValueObjects/ConflictHunk.h"
#include "Application/ValueObjects/FileConflictAnalysis.h"
#include "Application/ValueObjects/FileConflictResolution.h"
#include "Application/ValueObjects/HunkChoice.h"
#include "Application/ValueObjects/ParsedBlock.h"

namespace quintavel {
namespace {

const QString kRaw = QStringLiteral("2024-03-01 * Grocer\n  Expenses:Food  $5\n  Assets:Cash");

// What parsing kRaw gives: a fresh posting list on every call.
ParsedBlock Parse() {
  auto postings = std::make_shared<const std::vector<ParsedPosting>>(
      std::vector<ParsedPosting>{{"Expenses:Food", "$5"}, {"Assets:Cash", QString()}});
  return ParsedBlock{ParsedBlockKind::Transaction, kRaw,
                     ParsedTransaction{"2024-03-01", "*", "Grocer", std::move(postings)},
                     std::nullopt};
}

TEST(ConflictRecordsTest, SeparateParsesOfOneBlockDifferByTheirPostingLists) {
  const ParsedBlock first = Parse();
  const ParsedBlock second = Parse();
  EXPECT_EQ(*first.Transaction->Postings, *second.Transaction->Postings);
  EXPECT_NE(first, second);

  ParsedBlock sharing = second;
  sharing.Transaction->Postings = first.Transaction->Postings;
  EXPECT_EQ(first, sharing);

  // The header fields compare by value.
  ParsedBlock other_payee = sharing;
  other_payee.Transaction->Payee = QStringLiteral("grocer");
  EXPECT_NE(first, other_payee);
  ParsedBlock other_text = sharing;
  other_text.RawText += u'\n';
  EXPECT_NE(first, other_text);
}

TEST(ConflictRecordsTest, ListsCompareByIdentityTextsAndFlagsByValue) {
  const auto hunks = std::make_shared<const std::vector<ConflictHunk>>(
      std::vector<ConflictHunk>{{0, ConflictHunkType::EditEdit, "a", "b", "c", Parse(), Parse()}});
  const auto slot_list = std::make_shared<const std::vector<AlignmentSlot>>(
      std::vector<AlignmentSlot>{{AlignmentSlotKind::Conflict, std::nullopt, 0}});
  const FileConflictAnalysis analysis{"main.journal", true, hunks, slot_list};

  EXPECT_EQ(analysis, (FileConflictAnalysis{"main.journal", true, hunks, slot_list}));
  EXPECT_NE(analysis, (FileConflictAnalysis{"main.journal", false, hunks, slot_list}));
  EXPECT_NE(analysis, (FileConflictAnalysis{"Main.journal", true, hunks, slot_list}));
  EXPECT_NE(analysis, (FileConflictAnalysis{
                          "main.journal", true,
                          std::make_shared<const std::vector<ConflictHunk>>(*hunks), slot_list}));

  const auto choices = std::make_shared<const std::vector<HunkChoice>>(
      std::vector<HunkChoice>{HunkChoice::KeepRemote});
  const FileConflictResolution resolution{"main.journal", choices};
  EXPECT_EQ(resolution, (FileConflictResolution{"main.journal", choices}));
  EXPECT_NE(resolution,
            (FileConflictResolution{"main.journal",
                                    std::make_shared<const std::vector<HunkChoice>>(*choices)}));

  // Records without lists compare entirely by value, absent and empty texts apart.
  EXPECT_EQ((ConflictFileContent{"a", std::nullopt, "c"}),
            (ConflictFileContent{"a", std::nullopt, "c"}));
  EXPECT_NE((ConflictFileContent{"a", std::nullopt, "c"}), (ConflictFileContent{"a", "", "c"}));
  EXPECT_NE((AlignmentSlot{AlignmentSlotKind::Conflict, std::nullopt, 0}),
            (AlignmentSlot{AlignmentSlotKind::Conflict, std::nullopt, 1}));
}

TEST(ConflictRecordsTest, EnumerationsKeepTheirNumbersAndNames) {
  struct Case {
    int number;
    int expected;
    QString name;
    QString expected_name;
  };
  const Case cases[] = {
      {int(ConflictHunkType::EditEdit), 0, ToText(ConflictHunkType::EditEdit), "EditEdit"},
      {int(ConflictHunkType::DeleteEdit), 1, ToText(ConflictHunkType::DeleteEdit), "DeleteEdit"},
      {int(ConflictHunkType::EditDelete), 2, ToText(ConflictHunkType::EditDelete), "EditDelete"},
      {int(ConflictHunkType::AddAdd), 3, ToText(ConflictHunkType::AddAdd), "AddAdd"},
      {int(AlignmentSlotKind::AutoResolved), 0, ToText(AlignmentSlotKind::AutoResolved),
       "AutoResolved"},
      {int(AlignmentSlotKind::Conflict), 1, ToText(AlignmentSlotKind::Conflict), "Conflict"},
      {int(ParsedBlockKind::Transaction), 0, ToText(ParsedBlockKind::Transaction), "Transaction"},
      {int(ParsedBlockKind::AccountDeclaration), 1, ToText(ParsedBlockKind::AccountDeclaration),
       "AccountDeclaration"},
      {int(ParsedBlockKind::Unparseable), 2, ToText(ParsedBlockKind::Unparseable), "Unparseable"},
      {int(HunkChoice::KeepLocal), 0, ToText(HunkChoice::KeepLocal), "KeepLocal"},
      {int(HunkChoice::KeepRemote), 1, ToText(HunkChoice::KeepRemote), "KeepRemote"},
      {int(ConflictChoice::KeepLocal), 0, ToText(ConflictChoice::KeepLocal), "KeepLocal"},
      {int(ConflictChoice::KeepRemote), 1, ToText(ConflictChoice::KeepRemote), "KeepRemote"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.number, c.expected) << c.expected_name.toStdString();
    EXPECT_EQ(c.name, c.expected_name);
  }
}

TEST(ConflictRecordsTest, PrintInTheRecordStyleWithAbsentValuesEmpty) {
  EXPECT_EQ((AlignmentSlot{AlignmentSlotKind::AutoResolved, "account Assets:Bank", std::nullopt})
                .ToString(),
            "AlignmentSlot { Kind = AutoResolved, ResolvedText = account Assets:Bank, "
            "HunkIndex =  }");
  EXPECT_EQ((AlignmentSlot{AlignmentSlotKind::Conflict, std::nullopt, 2}).ToString(),
            "AlignmentSlot { Kind = Conflict, ResolvedText = , HunkIndex = 2 }");
  EXPECT_EQ((ConflictFileContent{std::nullopt, "ours", "theirs"}).ToString(),
            "ConflictFileContent { Ancestor = , Ours = ours, Theirs = theirs }");

  const ParsedBlock declaration{ParsedBlockKind::AccountDeclaration, "account Assets:Bank",
                                std::nullopt, ParsedAccountDecl{"Assets:Bank"}};
  const ConflictHunk hunk{
      1, ConflictHunkType::DeleteEdit, "old", std::nullopt, "new", std::nullopt, declaration};
  EXPECT_EQ(hunk.ToString(),
            "ConflictHunk { Index = 1, Type = DeleteEdit, AncestorText = old, OursText = , "
            "TheirsText = new, OursParsed = , TheirsParsed = ParsedBlock { Kind = "
            "AccountDeclaration, RawText = account Assets:Bank, Transaction = , AccountDecl = "
            "ParsedAccountDecl { AccountPath = Assets:Bank } } }");

  const FileConflictAnalysis analysis{
      "prices.journal", true, std::make_shared<const std::vector<ConflictHunk>>(),
      std::make_shared<const std::vector<AlignmentSlot>>(std::vector<AlignmentSlot>{
          {AlignmentSlotKind::AutoResolved, "P 2024-01-01 EUR $1.10", std::nullopt}})};
  EXPECT_EQ(analysis.ToString(),
            "FileConflictAnalysis { RelativePath = prices.journal, IsJournal = True, Hunks = [], "
            "Slots = [AlignmentSlot { Kind = AutoResolved, ResolvedText = P 2024-01-01 EUR $1.10, "
            "HunkIndex =  }] }");

  const FileConflictResolution resolution{
      "main.journal", std::make_shared<const std::vector<HunkChoice>>(
                          std::vector<HunkChoice>{HunkChoice::KeepLocal, HunkChoice::KeepRemote})};
  EXPECT_EQ(resolution.ToString(),
            "FileConflictResolution { RelativePath = main.journal, HunkChoices = [KeepLocal, "
            "KeepRemote] }");

  EXPECT_EQ(ParsedTransaction({"2024-03-01", "", "Grocer",
                               std::make_shared<const std::vector<ParsedPosting>>(
                                   std::vector<ParsedPosting>{{"Assets:Cash", QString()}})})
                .ToString(),
            "ParsedTransaction { Date = 2024-03-01, Status = , Payee = Grocer, Postings = "
            "[ParsedPosting { Account = Assets:Cash, Amount =  }] }");
}

}  // namespace
}  // namespace quintavel
