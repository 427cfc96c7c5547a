/*
 * Checks the view model behind one conflict card: which side it keeps, how it labels the conflict,
 * and what it shows of each side. Builder functions make the parsed blocks and hunks in memory, so
 * nothing here reads a journal. A card takes a hunk and a list of field differences; where the
 * tested state depends on neither, both are passed empty. Summaries are tested as a table through
 * the static Summarize, and one card then shows that the local side is fed from ours and the
 * remote side from theirs.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>
#include <vector>

#include "Ui/ViewModels/ConflictHunkViewModel.h"

namespace quintavel {
namespace conflict_hunk_view_model_test {

// RawText ends in a line of dots instead of the postings, so an amount seen in a summary must come
// from the parsed postings. The postings sit behind a shared pointer to a const vector, so copies
// of the block share one list that nobody can change.
ParsedBlock Transaction(const QString& date, const QString& payee,
                        std::vector<ParsedPosting> postings) {
  ParsedBlock block;
  block.Kind = ParsedBlockKind::Transaction;
  block.RawText = date + u' ' + payee + QStringLiteral("\n    ...");
  block.Transaction =
      ParsedTransaction{date, QString(), payee,
                        std::make_shared<const std::vector<ParsedPosting>>(std::move(postings))};
  return block;
}

ParsedBlock AccountDeclaration(const QString& account) {
  ParsedBlock block;
  block.Kind = ParsedBlockKind::AccountDeclaration;
  block.RawText = QStringLiteral("account ") + account;
  block.AccountDecl = ParsedAccountDecl{account};
  return block;
}

// A side with neither block nor text is a deleted side. Block and text are set independently, so a
// test can also give a side text that did not parse.
ConflictHunk Hunk(ConflictHunkType type, std::optional<ParsedBlock> ours,
                  std::optional<QString> ours_text, std::optional<ParsedBlock> theirs,
                  std::optional<QString> theirs_text) {
  ConflictHunk hunk;
  hunk.Type = type;
  hunk.OursParsed = std::move(ours);
  hunk.OursText = std::move(ours_text);
  hunk.TheirsParsed = std::move(theirs);
  hunk.TheirsText = std::move(theirs_text);
  return hunk;
}

TEST(ConflictHunkViewModelTest, ANewCardKeepsTheLocalSideWithDetailsClosed) {
  ConflictHunkViewModel card(ConflictHunk{}, {});
  EXPECT_EQ(card.Choice(), ConflictChoice::KeepLocal);
  EXPECT_TRUE(card.UseLocal());
  EXPECT_FALSE(card.IsDetailExpanded());
}

TEST(ConflictHunkViewModelTest, UseLocalSetsTheChoiceAndIsAlwaysAnnounced) {
  ConflictHunkViewModel card(ConflictHunk{}, {});
  QSignalSpy announced(&card, &ViewModelBase::PropertyChanged);
  card.SetUseLocal(false);
  EXPECT_EQ(card.Choice(), ConflictChoice::KeepRemote);
  // Both names are announced for a real change, the choice before the flag derived from it. The
  // assertion stops the test before the signal list is indexed.
  ASSERT_EQ(announced.count(), 2);
  EXPECT_EQ(announced[0][0].toString(), "Choice");
  EXPECT_EQ(announced[1][0].toString(), "UseLocal");

  // Setting the same value again changes no choice, so Choice stays quiet, yet UseLocal is still
  // announced.
  announced.clear();
  card.SetUseLocal(false);
  ASSERT_EQ(announced.count(), 1);
  EXPECT_EQ(announced[0][0].toString(), "UseLocal");

  card.SetUseLocal(true);
  EXPECT_EQ(card.Choice(), ConflictChoice::KeepLocal);
}

TEST(ConflictHunkViewModelTest, TheLabelNamesTheKindOfConflictUnlessOneIsGiven) {
  // The types are plain numbers so that the table can also carry 7, which has no label of its own
  // and gets the general one.
  const std::pair<int, const char*> labels[] = {
      {0, "Edited on both devices"},
      {1, "Deleted locally, edited remotely"},
      {2, "Edited locally, deleted remotely"},
      {3, "Added on both devices"},
      {7, "Conflict"},
  };
  for (const auto& [type, label] : labels) {
    ConflictHunk hunk;
    hunk.Type = static_cast<ConflictHunkType>(type);
    EXPECT_EQ(ConflictHunkViewModel(hunk, {}).TypeLabel(), label) << type;
    // A label passed as the third argument wins over the type, also where the type has its own
    // text.
    EXPECT_EQ(ConflictHunkViewModel(hunk, {}, QStringLiteral("Modified in YNAB")).TypeLabel(),
              "Modified in YNAB");
  }
}

TEST(ConflictHunkViewModelTest, SummariesDescribeEachSide) {
  struct Case {
    const char* name;
    std::optional<ParsedBlock> parsed;
    std::optional<QString> text;
    const char* summary;
  };
  // Neither a transaction nor an account is set, so the summary falls back to the first line of
  // RawText, here "; a comment".
  ParsedBlock unparseable;
  unparseable.RawText = QStringLiteral("; a comment\n; another");
  // A parsed block wins over the text, so "ignored" must not show. Without a block the first line
  // of the text is used, and without either the side reads as deleted. The amount comes from the
  // first posting alone: with $12.50 on the second and nothing on the first, the summary ends
  // after the payee.
  const Case cases[] = {
      {"deleted", std::nullopt, std::nullopt, "(deleted)"},
      {"text only", std::nullopt, QStringLiteral("2025-01-05 Grocer\n    Expenses:Food  5"),
       "2025-01-05 Grocer"},
      {"transaction",
       Transaction(QStringLiteral("2025-01-05"), QStringLiteral("Grocer"),
                   {{QStringLiteral("Expenses:Food"), QStringLiteral("$12.50")},
                    {QStringLiteral("Assets:Checking"), QString()}}),
       QStringLiteral("ignored"), "2025-01-05 Grocer $12.50"},
      {"first posting without amount",
       Transaction(QStringLiteral("2025-01-05"), QStringLiteral("Grocer"),
                   {{QStringLiteral("Assets:Checking"), QString()},
                    {QStringLiteral("Expenses:Food"), QStringLiteral("$12.50")}}),
       std::nullopt, "2025-01-05 Grocer"},
      {"no postings", Transaction(QStringLiteral("2025-01-05"), QStringLiteral("Grocer"), {}),
       std::nullopt, "2025-01-05 Grocer"},
      {"account", AccountDeclaration(QStringLiteral("Assets:Savings")), std::nullopt,
       "account Assets:Savings"},
      {"other block", unparseable, std::nullopt, "; a comment"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConflictHunkViewModel::Summarize(c.parsed, c.text), c.summary) << c.name;
  }
  const ConflictHunkViewModel card(
      Hunk(ConflictHunkType::DeleteEdit, std::nullopt, std::nullopt,
           AccountDeclaration(QStringLiteral("Assets:Savings")), QStringLiteral("x")),
      {});
  EXPECT_EQ(card.LocalSummary(), "(deleted)");
  EXPECT_EQ(card.RemoteSummary(), "account Assets:Savings");
  EXPECT_EQ(card.TypeLabel(), "Deleted locally, edited remotely");
}

TEST(ConflictHunkViewModelTest, ChangedFieldsLeaveOutThePayee) {
  const ParsedBlock ours =
      Transaction(QStringLiteral("2025-01-05"), QStringLiteral("Grocer"),
                  {{QStringLiteral("Expenses:Food"), QStringLiteral("$12.50")},
                   {QStringLiteral("Assets:Checking"), QStringLiteral("$-12.50")}});
  // The postings are copied from ours, so the payee is the one field that differs and the list
  // must stay empty.
  const ParsedBlock renamed = Transaction(QStringLiteral("2025-01-05"), QStringLiteral("Grocery"),
                                          *ours.Transaction->Postings);
  EXPECT_TRUE(ConflictHunkViewModel(ConflictHunk{}, FieldDiff::Compute(ours, renamed))
                  .ChangedFields()
                  .empty());

  // Here the payee and the second posting's amount both differ, and one entry is expected.
  // Postings are numbered from 1 in the field name, so index 1 gives "Amount 2", with our value
  // before theirs.
  const ParsedBlock second_amount =
      Transaction(QStringLiteral("2025-01-05"), QStringLiteral("Grocery"),
                  {{QStringLiteral("Expenses:Food"), QStringLiteral("$12.50")},
                   {QStringLiteral("Assets:Checking"), QStringLiteral("$-13.00")}});
  const ConflictHunkViewModel card(ConflictHunk{}, FieldDiff::Compute(ours, second_amount));
  ASSERT_EQ(card.ChangedFields().size(), 1u);
  EXPECT_EQ(card.ChangedFields()[0],
            (FieldDiff{QStringLiteral("Amount 2"), QStringLiteral("$-12.50"),
                       QStringLiteral("$-13.00")}));
}

TEST(ConflictHunkViewModelTest, CompactTextsFoldRunsOfSpaces) {
  // The indent of four spaces and the gap of eight each become one space, also the two spaces
  // after "Assets". Line breaks and the tab stay, so the lines of the text still match the
  // original.
  const ConflictHunkViewModel card(
      Hunk(ConflictHunkType::EditDelete, std::nullopt,
           QStringLiteral("2025-01-05 Grocer\n    Expenses:Food        $12.50\n\tAssets  x"),
           std::nullopt, std::nullopt),
      {});
  EXPECT_EQ(card.CompactOursText(), "2025-01-05 Grocer\n Expenses:Food $12.50\n\tAssets x");
  // A missing side stays nullopt and does not turn into an empty text.
  EXPECT_EQ(card.CompactTheirsText(), std::nullopt);
}

}  // namespace conflict_hunk_view_model_test
}  // namespace quintavel
