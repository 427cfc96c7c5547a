// Journals as people write them by hand or with hledger stay what hledger reads through every
// rewrite the program makes: `hledger check` accepts them, `hledger bal` keeps its totals (a
// rename only moves them to the new name), and every byte outside the rewritten records stays as
// it was. hledger is the judge throughout.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/LocalBus.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Import/HledgerImportPeer.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/AccountRepo.h"
#include "Infrastructure/Persistence/BulkWriteService.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Infrastructure/Persistence/RecordModification.h"
#include "Infrastructure/Persistence/RecordRepo.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace journal_rewrite_peer_test {

using ::quintavel::testing::RunHledger;
using ::quintavel::testing::WaitFor;

// hledger's per-account balances as it prints them: (account, commodity) -> amount text.
using Totals = std::map<std::pair<QString, QString>, QString>;

// Used only as the failure message of a totals comparison: one tab-separated line per map entry,
// so a mismatch shows what hledger printed after the rewrite.
std::string Describe(const Totals& totals) {
  std::string text;
  for (const auto& [key, amount] : totals) {
    text += (key.first + u'\t' + key.second + u'\t' + amount + u'\n').toStdString();
  }
  return text;
}

// The flat layout lists each account under its full name with its own postings only. `--empty`
// keeps accounts whose balance is zero, so a rewrite that drops such an account still changes the
// map. The amounts stay text, which makes a change in how hledger prints a number count as a
// difference too.
Totals HledgerTotals(const QString& file) {
  const auto run = RunHledger(
      {"-f", file, "balance", "--flat", "--no-total", "--empty", "-O", "csv", "--layout=bare"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  Totals totals;
  for (const QStringList& row : testing::CsvRows(run.Output)) {
    // The bare layout gives one row per account and commodity, in three columns. An account
    // holding two commodities therefore fills two entries, which is why the key is a pair.
    if (row.size() == 3) totals[{row[0], row[1]}] = row[2];
  }
  return totals;
}

// `hledger check` without further names verifies that the file parses, that transactions balance
// and that balance assertions hold. It uses EXPECT, so a refusal is recorded and the test goes on
// to its other comparisons.
void ExpectHledgerAccepts(const QString& file) {
  const auto run = RunHledger({"-f", file, "check"});
  EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
}

// The bytes of `body` with the text of each record in `records` replaced by a marker: what must
// stay identical when only those records are rewritten.
QByteArray Outside(const QByteArray& raw, std::vector<Record> records) {
  // Record offsets count from after the byte-order mark, so the mark is cut off before slicing by
  // them. It goes back to the front of the result, where losing it in a rewrite shows up as a
  // difference.
  const qsizetype mark = raw.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  // The loop below only moves forward through the body. An unsorted record would make the length
  // of the gap before it negative.
  std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
    return a.Source->StartOffset < b.Source->StartOffset;
  });
  QByteArray outside = raw.first(mark);
  qsizetype at = 0;
  const QByteArrayView body = QByteArrayView(raw).sliced(mark);
  for (const Record& record : records) {
    // Copies the gap between the end of the previous record and the start of this one. With the
    // body "; hi\nXXXXX" and a record at offset 5 of length 5, the result is "; hi\n<record>". The
    // records must all come from the file in `raw` and must not overlap.
    outside += body.sliced(at, record.Source->StartOffset - at);
    outside += "<record>";
    at = record.Source->StartOffset + record.Source->Length;
  }
  outside += body.sliced(at);
  return outside;
}

// A literal's bytes, NUL bytes included.
template <std::size_t N>
QByteArray Raw(const char (&text)[N]) {
  // N counts the literal's closing NUL, which is dropped here. Raw("a\0b") has N = 4 and gives 3
  // bytes, where the constructor taking only a pointer would stop at the first NUL and give 1.
  return QByteArray(text, N - 1);
}

struct JournalCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and hold only
  // letters, digits and underscores.
  std::string name;
  QByteArray text;
  // hledger refuses a file holding invalid UTF-8; such a journal is checked by its bytes only.
  bool hledger_reads = true;
};

// "main.journal" in every case; each posts to Expenses:Food (renamed) and holds a record paid to
// "Memo Here" (whose memo changes).
std::vector<JournalCase> Cases() {
  // The uneven spacing is deliberate input: two blank lines before Landlord and none before Bakery
  // must both survive as bytes outside the records. Expenses:Food totals $12.50 + $3 = $15.50,
  // which is the amount the rename has to move, and Assets:Checking ends at $-1015.50.
  const QByteArray plain =
      "; Household journal\n"
      "account Assets:Checking\n"
      "\n"
      "2024-01-03 * Memo Here | weekly\n"
      "    Expenses:Food                     $12.50\n"
      "    Assets:Checking\n"
      "\n"
      "\n"
      "2024-01-04 Landlord  ; rent:jan\n"
      "  ; paid on time\n"
      "    Expenses:Rent  $1,000.00\n"
      "    Assets:Checking  $-1,000.00  ; transfer\n"
      "2024-01-05 Bakery\n"
      "    Expenses:Food  $3\n"
      "    Assets:Checking\n";
  // QByteArray::replace changes the array in place, so each variant starts from its own copy of
  // `plain`.
  QByteArray crlf = plain;
  crlf.replace("\n", "\r\n");
  QByteArray cr = plain;
  cr.replace("\n", "\r");
  // Line ends of every kind in one file, as joined pieces of different origins leave them.
  QByteArray mixed = plain;
  // Of the 15 line feeds in `plain`, one becomes a lone carriage return and two gain a carriage
  // return before them. That leaves 14 line feeds, 2 of them in CRLF pairs, so neither line-end
  // check at the close of the test applies to this case.
  mixed.replace("weekly\n", "weekly\r\n")
      .replace("$12.50\n", "$12.50\r")
      .replace("time\n", "time\r\n");
  // A new case needs exactly one record with the payee "Memo Here", at least one posting to
  // Expenses:Food and none to Expenses:Groceries, since the test finds the renamed records by that
  // new name. In BalanceAssignment the cash goes from $100 to an assigned $80, so hledger infers
  // $-20 for the second record and it balances the $20 of food only while both assignments
  // survive. In the comment-block case the $99 and the $7 stand inside comments and must not enter
  // the totals.
  return {
      {"Plain", plain},
      {"CrLfLineEnds", crlf},
      {"ByteOrderMark", "\xEF\xBB\xBF" + plain},
      {"InvalidUtf8OutsideRecords", "; caf\xE9 \xFF\n" + plain, false},
      {"AmountForms",
       "2024-01-03 Memo Here\n"
       "    Expenses:Food  5.00€\n"
       "    Assets:Cash  -5.00€\n"
       "\n"
       "2024-01-04 Fees\n"
       "    Expenses:Food  10EUR\n"
       "    Assets:Cash  EUR-10\n"
       "\n"
       "2024-01-05 Broker\n"
       "    Assets:Broker  10 \"S&P 500\" @ $5.00\n"
       "    Assets:Cash  -$50.00\n"
       "\n"
       "2024-01-06 Check\n"
       "    Assets:Cash  $0 = $-50.00\n"
       "    Expenses:Misc  1E3 X\n"
       "    Expenses:Misc  1 000,00 EUR\n"
       "    Equity:Other\n"},
      {"BalanceAssignment",
       "2024-01-01 Opening\n"
       "    Assets:Cash  = $100.00\n"
       "    Equity:Opening\n"
       "\n"
       "2024-01-02 Memo Here\n"
       "    Expenses:Food  $20.00\n"
       "    Assets:Cash  ==* $80.00\n"},
      {"DecimalCommaWithoutDirective",
       "2024-01-02 Memo Here\n"
       "    Expenses:Food  1.234,56 EUR\n"
       "    Assets:Bank  -1.234,56 EUR\n"},
      {"DeclaredDecimalComma",
       "commodity 1.000,00 EUR\n"
       "\n"
       "2024-01-02 Memo Here\n"
       "    Expenses:Food  1.234,56 EUR\n"
       "    Assets:Bank\n"
       "\n"
       "2024-01-03 Shop\n"
       "    Expenses:Food  12,5 EUR\n"
       "    Assets:Bank\n"},
      {"SecondaryDates",
       "2024-01-07=2024-01-09 ! Memo Here\n"
       "    Expenses:Food  $12.00\n"
       "    Assets:Cash\n"
       "\n"
       "2024-01-08=01-10 * Shop\n"
       "    Expenses:Food  $2\n"
       "    Assets:Cash\n"},
      {"OneDigitDatesAndOtherSeparators",
       "2010/1/1 Memo Here\n"
       "    Expenses:Food  $1\n"
       "    Assets:Cash\n"
       "\n"
       "2010-1-9 * Shop\n"
       "    Expenses:Food  $2\n"
       "    Assets:Cash\n"
       "\n"
       "2010.02.3 Shop\n"
       "    Expenses:Food  $3\n"
       "    Assets:Cash\n"},
      // What another program or a broken sync leaves in a file.
      {"NulBytesAndLoneCarriageReturns",
       Raw("; nul \0 here\rand a lone return\n") + plain +
           Raw("\n2024-01-06 Odd\0 Payee\n    Expenses:Food  $1\n    Assets:Checking\n"),
       false},
      {"LoneCarriageReturnLineEnds", cr, false},
      {"MixedLineEnds", mixed, false},
      {"ATenMegabyteLine", "; " + QByteArray(10 << 20, 'x') + "\n" + plain, false},
      // A block does not nest: its first "end comment" ends it.
      {"CommentBlocksNestedAndUnterminated",
       "comment\n"
       "comment\n"
       "2024-01-01 Hidden\n"
       "    Expenses:Food  $99\n"
       "    Assets:Checking\n"
       "end comment\n"
       "\n" +
           plain +
           "\n"
           "comment\n"
           "2024-02-01 Never Ends\n"
           "    Expenses:Food  $7\n"
           "    Assets:Checking\n"},
      {"HugeNumbers",
       "2024-01-07 Precise\n"
       "    Expenses:Food  $0.1234567890123456789012345678901234567890\n"
       "    Assets:Checking\n"
       "\n"
       "2024-01-08 Memo Here\n"
       "    Expenses:Food  " +
           QByteArray(10000, '9') +
           " X\n"
           "    Assets:Checking\n"},
      {"DatesNoCalendarHolds",
       plain + "\n"
               "0000-00-00 Year Zero\n"
               "    Expenses:Food  $1\n"
               "    Assets:Checking\n"
               "\n"
               "99999-01-01 Far Future\n"
               "    Expenses:Food  $1\n"
               "    Assets:Checking\n",
       false},
  };
}

// GoogleTest finds this overload by argument-dependent lookup and prints a case as its name
// instead of as the raw bytes of the struct.
void PrintTo(const JournalCase& test, std::ostream* out) { *out << test.name; }

// Serves both kinds of test. TEST_P runs once for each journal case, while the TEST_F tests on the
// same class run once with a journal they write themselves and must not call GetParam().
class JournalRewritePeerTest : public testing::TempDirTest,
                               public ::testing::WithParamInterface<JournalCase> {
 protected:
  // The file has to be written first. ASSERT_TRUE needs a function that returns void and leaves
  // only this function when it fails, not the test that called it.
  void Load() {
    const Result<Unit> loaded = WaitFor(journal_->LoadAsync(File()));
    ASSERT_TRUE(loaded.IsOk()) << loaded.Error().Message.toStdString();
  }
  QString File() const { return Path("main.journal"); }

  // Returns copies, which keep the offsets they were read with even after the journal has been
  // read again. The tests rely on that to hold a record from before a write against the file's
  // earlier bytes.
  std::vector<Record> RecordsWhere(const std::function<bool(const Record&)>& wanted) const {
    std::vector<Record> found;
    for (const Record& record : *journal_->Records()) {
      if (wanted(record)) found.push_back(record);
    }
    return found;
  }
  // Compares the whole account name, so a posting to a subaccount such as Expenses:Food:Out does
  // not match Expenses:Food.
  std::vector<Record> PostingTo(const QString& account) const {
    return RecordsWhere([&](const Record& record) {
      return std::any_of(record.Postings->cbegin(), record.Postings->cend(),
                         [&](const Posting& p) { return p.Account.ToString() == account; });
    });
  }

  // Members are initialised in the order they are declared, and each initialiser uses the ones
  // above it, so this order has to stay. All writers share the one journal and the one bus: what
  // one of them writes is what the next one finds loaded.
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<DesktopFileSystem> files_ = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<const JournalSerializer> serializer_ =
      std::make_shared<JournalSerializer>(std::make_shared<CurrencyFormatter>());
  std::shared_ptr<RecordRepo> records_ =
      std::make_shared<RecordRepo>(journal_, files_, serializer_, bus_);
  AccountRepo accounts_{journal_, files_, serializer_, records_, bus_};
  BulkWriteService bulk_{journal_, files_, serializer_, bus_};
};

// The three rewrites run one after another on the same file, each starting from what the last one
// left. `totals` therefore always holds what hledger should report at that point, and the rename
// step updates it.
TEST_P(JournalRewritePeerTest, RewritesKeepWhatHledgerReadsAndEveryByteOutsideTheEditedRecords) {
  const JournalCase& test = GetParam();
  WriteFile("main.journal", test.text);
  Load();
  ASSERT_FALSE(journal_->Records()->empty());
  Totals totals;
  if (test.hledger_reads) {
    ExpectHledgerAccepts(File());
    totals = HledgerTotals(File());
    // Without this, a journal from which hledger reported nothing would pass the later
    // comparisons, empty against empty.
    ASSERT_FALSE(totals.empty());
  }
  // Cases that hledger refuses to read skip this part, and only their bytes are compared.
  const auto expect_hledger = [&](const Totals& expected) {
    if (!test.hledger_reads) return;
    ExpectHledgerAccepts(File());
    const Totals now = HledgerTotals(File());
    EXPECT_EQ(now, expected) << Describe(now);
  };

  {
    SCOPED_TRACE("every record written back unchanged");
    // Taken together with `before`: these offsets describe the file as it is now and no longer fit
    // once the write has gone through.
    const std::vector<Record> all = journal_->Records()->ToVector();
    const QByteArray before = ReadFile("main.journal");
    std::vector<RecordModification> unchanged;
    // A modification holds the old record first and the new one second. With both the same, the
    // write must still leave the totals and the surrounding text alone.
    for (const Record& record : all) unchanged.push_back({record, record});
    const Result<int> written =
        WaitFor(bulk_.WriteModifiedRecordsAsync(unchanged, QStringLiteral("Rewrite")));
    ASSERT_TRUE(written.IsOk()) << written.Error().Message.toStdString();
    // Each side is cut with the offsets that belong to it, new text with the records now loaded
    // and old text with the earlier copies. The records themselves may thus change in length or
    // spacing, but their number and everything between them may not.
    EXPECT_EQ(Outside(ReadFile("main.journal"), journal_->Records()->ToVector()),
              Outside(before, all));
    expect_hledger(totals);
  }
  {
    SCOPED_TRACE("an account renamed");
    // Collected before the rename, because afterwards no record posts to the old name and there
    // would be nothing to cut out of `before`.
    const std::vector<Record> edited = PostingTo("Expenses:Food");
    ASSERT_FALSE(edited.empty());
    const QByteArray before = ReadFile("main.journal");
    const Result<Account> renamed = WaitFor(accounts_.RenameAccountAsync(
        AccountPath("Expenses:Food"), AccountPath("Expenses:Groceries"), std::nullopt));
    ASSERT_TRUE(renamed.IsOk()) << renamed.Error().Message.toStdString();
    EXPECT_EQ(Outside(ReadFile("main.journal"), PostingTo("Expenses:Groceries")),
              Outside(before, edited));
    EXPECT_TRUE(PostingTo("Expenses:Food").empty());
    // Only the account part of the key changes, the amount text is carried over. In the Plain case
    // (Expenses:Food, $) with 15.50 becomes (Expenses:Groceries, $) with 15.50, and the other
    // entries stay.
    Totals moved;
    for (const auto& [key, amount] : totals) {
      const QString account =
          key.first == "Expenses:Food" ? QStringLiteral("Expenses:Groceries") : key.first;
      moved[{account, key.second}] = amount;
    }
    totals = moved;
    expect_hledger(totals);
  }
  {
    SCOPED_TRACE("one memo changed");
    const std::vector<Record> edited =
        RecordsWhere([](const Record& record) { return record.Payee == "Memo Here"; });
    // A second match would leave one of the two records unedited and unchecked, so the count has
    // to be exactly one.
    ASSERT_EQ(edited.size(), 1u);
    const QByteArray before = ReadFile("main.journal");
    // UpdateAsync takes the new record first and the one it replaces second, the reverse of the
    // order in a RecordModification or a change set.
    const Result<Record> updated =
        WaitFor(records_->UpdateAsync(edited[0].WithMemo(QString("changed memo")), edited[0]));
    ASSERT_TRUE(updated.IsOk()) << updated.Error().Message.toStdString();
    EXPECT_EQ(updated.Value().Memo(), "changed memo");
    // The record that comes back carries its place in the rewritten file, so it can be used to cut
    // the new bytes. A memo moves no money, so the totals left by the rename still apply.
    EXPECT_EQ(Outside(ReadFile("main.journal"), {updated.Value()}), Outside(before, edited));
    expect_hledger(totals);
  }
  // A file of one kind of line end keeps it.
  if (!test.text.contains('\n')) EXPECT_FALSE(ReadFile("main.journal").contains('\n'));
  // True only when every line feed belongs to a CRLF pair, as in the CrLfLineEnds case with 15 of
  // each. The mixed file has 14 against 2 and is left out.
  if (test.text.contains("\r\n") && test.text.count('\n') == test.text.count("\r\n")) {
    EXPECT_EQ(ReadFile("main.journal").count('\n'), ReadFile("main.journal").count("\r\n"));
  }
}

// Each case becomes a test of its own whose name ends in the case's name, for example "/Plain", so
// a single journal can be run with a filter.
INSTANTIATE_TEST_SUITE_P(Journals, JournalRewritePeerTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<JournalCase>& info) {
                           return info.param.name;
                         });

// A journal with the forms of hledger's own example journals loads with hledger's per-account
// totals; what the program does not read is reported with its line instead of vanishing.
using HledgerFormsLoadTest = JournalRewritePeerTest;

// The suite name is an alias of the fixture above, which gives these tests their own name in
// reports and filters while they use the same set-up.
TEST_F(HledgerFormsLoadTest, ReadFormsGiveHledgersTotalsAndTheRestIsReported) {
  WriteFile("main.journal",
            "; comment lines of every kind\n"
            "# hash comment\n"
            "* star comment\n"
            "\n"
            "commodity $1,000.00\n"
            "commodity 1.000,00 EUR\n"
            "account assets:bank:checking\n"
            "P 2010/1/1 EUR $1.10\n"
            "\n"
            "2008/01/01 income\n"
            "    assets:bank:checking  $1\n"
            "    income:salary\n"
            "\n"
            "2008/6/1 gift\n"
            "    assets:bank:checking  $1\n"
            "    income:gifts\n"
            "\n"
            "2008/06/02 save\n"
            "    assets:bank:saving  $1\n"
            "    assets:bank:checking\n"
            "\n"
            "2008/06/03 * eat & shop  ; a comment\n"
            "    expenses:food  $1\n"
            "    expenses:supplies  $1\n"
            "    assets:cash\n"
            "\n"
            "2008-12-31 * pay off\n"
            "    liabilities:debts  $1\n"
            "    assets:bank:checking\n"
            "\n"
            "2009-1-5 ! trip | hotel\n"
            "    expenses:travel  1.234,50 EUR @ $1.10\n"
            "    expenses:travel  15€\n"
            "    expenses:fees  2EUR\n"
            "    assets:cash  -15€\n"
            "    assets:cash  -2EUR\n"
            "    liabilities:card\n"
            "\n"
            "2009.02.01 shares\n"
            "    assets:broker  5 \"ACME 2\" @@ $50\n"
            "    assets:cash\n"
            "\n"
            "comment\n"
            "2009-03-01 not a transaction\n"
            "    expenses:food  $100\n"
            "end comment\n"
            "\n"
            "~ monthly from 2009/4\n"
            "    expenses:rent  $500\n"
            "    assets:bank:checking\n"
            "\n"
            "= expenses:food\n"
            "    (budget:food)  *-1\n");
  Load();
  const QString file = Path("main.journal");
  ExpectHledgerAccepts(file);

  // Our own totals, as hledger prints them: amounts summed per account and commodity.
  std::map<std::pair<QString, QString>, Decimal> ours;
  // The sums match hledger's only if loading also filled in the amounts left blank, for example
  // $-1 for income:salary. In the hotel record 1234.50 EUR at $1.10 leaves $-1357.95 for
  // liabilities:card.
  for (const Record& record : *journal_->Records()) {
    for (const Posting& posting : *record.Postings) {
      if (posting.Amount) {
        ours[{posting.Account.ToString(), posting.Amount->Commodity.Symbol}] +=
            posting.Amount->Amount;
      }
    }
  }
  std::map<std::pair<QString, QString>, Decimal> peers;
  // The journal declares EUR as 1.000,00, and hledger would print 1.234,50 in that style. The two
  // style options ask for a decimal point without group marks, the plain form that is parsed
  // below.
  const auto run =
      RunHledger({"-f", file, "balance", "--flat", "--no-total", "-O", "csv", "--layout=bare",
                  "--commodity-style", "EUR 1000.00", "--commodity-style", "$1000.00"});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  for (const QStringList& row : testing::CsvRows(run.Output)) {
    ASSERT_EQ(row.size(), 3) << row.join(u',').toStdString();
    const std::optional<Decimal> quantity = Decimal::TryParse(row[2]);
    ASSERT_TRUE(quantity) << row.join(u',').toStdString();
    peers[{row[0], row[1]}] += *quantity;
  }
  // hledger runs without `--empty` here and leaves out zero balances, so they must go from our
  // side as well. assets:bank:checking is one: +1 +1 -1 -1 = 0.
  std::erase_if(ours, [](const auto& entry) { return entry.second.IsZero(); });
  EXPECT_EQ(ours, peers);

  const std::shared_ptr<const JournalSnapshot> snapshot = journal_->Snapshot();
  QStringList reported;
  for (const auto& line : snapshot->SkippedLines) {
    reported.append(QString::number(line.LineNumber) + u' ' + line.Reason);
  }
  EXPECT_EQ(reported,
            (QStringList{"48 Periodic transaction not read", "52 Automated transaction not read"}));
  EXPECT_EQ(snapshot->SkippedLineCount(), 2);
}

// The same journal re-read after a change to one file keeps reporting what it does not read.
TEST_F(HledgerFormsLoadTest, AReparsedFileReplacesItsOwnReportedLines) {
  // Puts one unread line in each file: the `Y` directive in the main one and the alias in the
  // included one.
  WriteFile("main.journal",
            "include other.journal\n"
            "Y 2024\n"
            "\n"
            "2024-01-05 Memo Here\n"
            "    Expenses:Food  $1\n"
            "    Assets:Cash\n");
  WriteFile("other.journal",
            "alias food=Expenses:Food\n"
            "2024-01-06 Shop\n"
            "    Expenses:Food  $1\n"
            "    Assets:Cash\n");
  Load();
  EXPECT_EQ(journal_->Snapshot()->SkippedLineCount(), 2);
  // Shop's file holds records and comments only (its alias is reported, not read), so the update
  // re-reads that file alone.
  const Record shop = RecordsWhere([](const Record& r) { return r.Payee == "Shop"; })[0];
  // The write goes to other.journal only, so the main file's reported line has to be carried over
  // from the first load.
  ASSERT_TRUE(WaitFor(records_->UpdateAsync(shop.WithMemo(QString("x")), shop)).IsOk());
  const auto snapshot = journal_->Snapshot();
  // Keeping the old entries and adding the new ones would give 3, with the alias twice. Starting
  // afresh from the one file would give 1, with the `Y` line lost.
  EXPECT_EQ(snapshot->SkippedLineCount(), 2);
  QStringList contexts;
  for (const auto& line : snapshot->SkippedLines) contexts.append(line.Context);
  // Sorted so that the test does not depend on the order in which the files contribute. Uppercase
  // comes before lowercase, which puts "Y 2024" first.
  contexts.sort();
  EXPECT_EQ(contexts, (QStringList{"Y 2024", "alias food=Expenses:Food"}));
}

// Whole-file rewrites (the date sort after an add, declaration edits) work on bytes: lines they do
// not change keep every byte, invalid UTF-8, the byte-order mark and CRLF line ends included.
// hledger's secondary date sits between the date and the status mark: an edited record keeps
// both, where a header read as "=2024-01-09 ! Landlord" would lose them to its payee.
TEST_F(JournalRewritePeerTest, AnEditedRecordKeepsItsSecondaryDateAndStatus) {
  WriteFile("main.journal",
            "2024-01-07=2024-01-09 ! Landlord\n"
            "    Expenses:Rent  $900.00\n"
            "    Assets:Checking\n");
  Load();
  ASSERT_EQ(journal_->Records()->size(), 1u);
  const Record read = journal_->Records()->ToVector()[0];
  // The date before the equals sign is the record's own date. The one after it is kept apart as
  // text.
  EXPECT_EQ(read.Date, QDate(2024, 1, 7));
  EXPECT_EQ(read.Status, ClearedStatus::Pending);
  EXPECT_EQ(read.Payee, "Landlord");
  EXPECT_EQ(read.SecondaryDate().value_or(QString()), "2024-01-09");

  const Result<Record> updated =
      WaitFor(records_->UpdateAsync(read.WithMemo(QString("march rent")), read));
  ASSERT_TRUE(updated.IsOk()) << updated.Error().Message.toStdString();
  EXPECT_TRUE(
      ReadFile("main.journal").startsWith("2024-01-07=2024-01-09 ! Landlord | march rent\n"))
      << ReadFile("main.journal").toStdString();
  // hledger reads both back: the record by its secondary date, and as pending.
  const auto by_date2 = RunHledger({"-f", File(), "register", "--date2", "--pending"});
  ASSERT_EQ(by_date2.ExitCode, 0) << by_date2.Errors.toStdString();
  EXPECT_TRUE(by_date2.Output.startsWith("2024-01-09 Landlord")) << by_date2.Output.toStdString();
}

TEST_F(JournalRewritePeerTest, WholeFileRewritesKeepTheBytesOfEveryUnchangedLine) {
  // A lone 0xE9 or 0xFF byte is not valid UTF-8. Decoding such a line to a QString and encoding it
  // again would put a replacement character in its place, so a rewrite that takes that route fails
  // here.
  const QByteArray head =
      "\xEF\xBB\xBF; caf\xE9 notes\r\n"
      "account Expenses:Food  ; type:X \xFF\r\n"
      "account Assets:Old\r\n"
      "\r\n";
  const QByteArray march =
      "2024-03-01 March \xE9\r\n"
      "    Expenses:Food  $2.00\r\n"
      "    Assets:Cash\r\n";
  const QByteArray january =
      "2024-01-05 January\r\n"
      "    Expenses:Food  $1.00\r\n"
      "    Assets:Cash\r\n";
  WriteFile("main.journal", head + march + "\r\n" + january);
  Load();
  Record february;
  february.Date = QDate(2024, 2, 1);
  february.Payee = "February";
  // WithPostings returns a changed copy, so the result has to be assigned back. The second posting
  // has no amount and is left for the balance to determine.
  february = february.WithPostings({Posting{.Account = AccountPath("Expenses:Food"),
                                            .Amount = Money(Decimal::Parse(u"3"), Commodity("$"))},
                                    Posting{.Account = AccountPath("Assets:Cash")}});

  const Result<Record> added = WaitFor(records_->AddAsync(february));
  ASSERT_TRUE(added.IsOk()) << added.Error().Message.toStdString();
  const QByteArray sorted = ReadFile("main.journal");
  // A file not in date order is not sorted by an add: the new record follows the last one of
  // its day or earlier.
  EXPECT_TRUE(sorted.startsWith(head + march + "\r\n" + january)) << sorted.toStdString();
  // The 2 stands for the CRLF blank line between March and January. January is the last record
  // dated on or before 1 February, so the new one follows it, after a blank line of its own that
  // also ends in CRLF.
  EXPECT_TRUE(sorted.mid(head.size() + march.size() + 2 + january.size())
                  .startsWith("\r\n2024-02-01 February\r\n"))
      << sorted.toStdString();
  EXPECT_EQ(sorted.count('\n'), sorted.count("\r\n"));

  // No record posts to Assets:Old, it appears only in its `account` line. The rename therefore has
  // a single line to change, and the comparison below covers the whole rest of the file.
  const Result<Account> renamed = WaitFor(accounts_.RenameAccountAsync(
      AccountPath("Assets:Old"), AccountPath("Assets:Wallet"), std::nullopt));
  ASSERT_TRUE(renamed.IsOk()) << renamed.Error().Message.toStdString();
  // `sorted` is const and replace works in place, so the expected text is built on a copy.
  EXPECT_EQ(ReadFile("main.journal"),
            QByteArray(sorted).replace("account Assets:Old\r\n", "account Assets:Wallet\r\n"));
}

// ---- the file changed on disk ----

class ChangedOnDiskTest : public JournalRewritePeerTest {
 protected:
  // Grocer stands second on purpose: any edit to the text before it that changes the length moves
  // it away from the offset it was read at.
  static constexpr const char* kJournal =
      "2024-01-03 Bakery\n"
      "    Expenses:Food  $3.00\n"
      "    Assets:Cash\n"
      "\n"
      "2024-01-04 Grocer\n"
      "    Expenses:Food  $20.00\n"
      "    Assets:Cash\n";

  // Loads the journal, then changes the file behind the program's back.
  Record LoadThenEditOnDisk(const QByteArray& edited) {
    // The order matters. The record is taken from the loaded text before the file is overwritten,
    // so both it and the journal in memory still describe the old contents when the caller starts
    // to write.
    WriteFile("main.journal", kJournal);
    Load();
    const Record grocer = RecordsWhere([](const Record& r) { return r.Payee == "Grocer"; })[0];
    WriteFile("main.journal", edited);
    return grocer;
  }

  // A writer of records run over `r`, its outcome without the value.
  struct Operation {
    const char* name;
    std::function<Result<Unit>(const Record&)> run;
  };
  // The writers return results of different types. This keeps success or the error and gives up
  // the value, so that one table can hold them all.
  static Result<Unit> Drop(const auto& result) {
    return result.IsOk() ? Result<Unit>(Unit{}) : Result<Unit>(result.Error());
  }
  // The functions capture `this` and are valid only as long as the fixture. The change set is not
  // in the list because it reports a moved record under a different error code. The rename ignores
  // the record it is given and touches both records of the journal.
  std::vector<Operation> Writers() {
    return {
        {"update",
         [this](const Record& r) {
           return Drop(WaitFor(records_->UpdateAsync(r.WithMemo(QString("m")), r)));
         }},
        {"delete", [this](const Record& r) { return WaitFor(records_->DeleteAsync(r.Id)); }},
        {"delete many",
         [this](const Record& r) { return Drop(WaitFor(records_->DeleteManyAsync({r.Id}))); }},
        {"bulk write",
         [this](const Record& r) {
           return Drop(WaitFor(bulk_.WriteModifiedRecordsAsync(
               {{r, r.WithPayee(QString("Market"))}}, QStringLiteral("Bulk"))));
         }},
        {"rename",
         [this](const Record&) {
           return Drop(WaitFor(accounts_.RenameAccountAsync(
               AccountPath("Expenses:Food"), AccountPath("Expenses:Groceries"), std::nullopt)));
         }},
    };
  }
  Result<Unit> ApplyChangeSet(const Record& r) {
    RecordRepo::ChangeSet changes;
    // The old record comes first here and the new one second, unlike the arguments of UpdateAsync.
    changes.Updates.emplace_back(r, r.WithMemo(QString("m")));
    return Drop(WaitFor(records_->ApplyChangesAsync(std::move(changes), QStringLiteral("Set"))));
  }
};

// Every writer of records refuses to write over a record that no longer stands where it was
// read, writes nothing, and reads the journal again so the next attempt works.
TEST_F(ChangedOnDiskTest, WritesOverAMovedRecordAreRefusedAndLeaveTheFileAsItIs) {
  // Three ways to move Grocer: a comment line on top shifts it by +21 bytes, an extra posting in
  // the record before it by +24, and a shorter payee there by -3. The last one covers a file that
  // has become smaller than the one that was read.
  const QByteArray inserted = QByteArray("; added in an editor\n") + kJournal;
  QByteArray indented = kJournal;
  indented.replace("    Assets:Cash\n\n", "    Assets:Cash\n    Expenses:Tip  $1.00\n\n");
  const QByteArray shorter = QByteArray(kJournal).replace("Bakery", "Bak");
  const std::vector<Operation> operations = Writers();
  for (const QByteArray& edited : {inserted, indented, shorter}) {
    for (const Operation& operation : operations) {
      SCOPED_TRACE(std::string(operation.name) + " after\n" + edited.toStdString());
      // Writes the journal and loads it again for every pair of edit and operation, since the
      // retry at the end of the previous round changed the file.
      const Record grocer = LoadThenEditOnDisk(edited);
      const Result<Unit> result = operation.run(grocer);
      ASSERT_FALSE(result.IsOk());
      EXPECT_EQ(result.Error().Code, ErrorCode::JournalRepo::ChangedOnDisk);
      EXPECT_TRUE(result.Error().Message.contains("changed on disk"));
      EXPECT_EQ(ReadFile("main.journal"), edited);
      // Read again: the record is found where it now stands, and the change goes through.
      const std::vector<Record> now =
          RecordsWhere([](const Record& r) { return r.Payee == "Grocer"; });
      ASSERT_EQ(now.size(), 1u);
      const Result<Record> retried =
          WaitFor(records_->UpdateAsync(now[0].WithMemo(QString("m")), now[0]));
      ASSERT_TRUE(retried.IsOk()) << retried.Error().Message.toStdString();
      EXPECT_TRUE(ReadFile("main.journal").contains("2024-01-04 Grocer | m\n"));
    }
  }
}

// A change set over a moved record is refused as a whole under its own code, writes nothing,
// and reads the journal again so that the set made afresh goes through.
TEST_F(ChangedOnDiskTest, AChangeSetOverAMovedRecordIsRefusedAndTheJournalReadAgain) {
  // Kept apart from the other writers for its error code: the message speaks of the changed file,
  // but the code is that of a record update.
  const QByteArray inserted = QByteArray("; added in an editor\n") + kJournal;
  const Record grocer = LoadThenEditOnDisk(inserted);

  const Result<Unit> result = ApplyChangeSet(grocer);

  ASSERT_FALSE(result.IsOk());
  EXPECT_EQ(result.Error().Code, ErrorCode::RecordRepo::Update);
  EXPECT_TRUE(result.Error().Message.contains("changed on disk"));
  EXPECT_EQ(ReadFile("main.journal"), inserted);
  const std::vector<Record> now = RecordsWhere([](const Record& r) { return r.Payee == "Grocer"; });
  ASSERT_EQ(now.size(), 1u);
  // The new position, 21 bytes further on, shows that the journal was read again. With the old
  // offset the retry would be refused in the same way.
  EXPECT_NE(now[0].Source->StartOffset, grocer.Source->StartOffset);
  const Result<Unit> retried = ApplyChangeSet(now[0]);
  ASSERT_TRUE(retried.IsOk()) << retried.Error().Message.toStdString();
  EXPECT_TRUE(ReadFile("main.journal").contains("2024-01-04 Grocer | m\n"));
}

// While the journal refuses writes (its changes cannot reach the history, or a sync's merge holds
// the files), a write over a moved record answers with that refusal and leaves the loaded journal
// as it was: the files are not the journal's to read again then.
TEST_F(ChangedOnDiskTest, WhileWritesAreRefusedAMovedRecordAnswersTheRefusalAndReadsNothingAgain) {
  const QByteArray inserted = QByteArray("; added in an editor\n") + kJournal;
  const QString reason = QStringLiteral("Commits are failing");
  std::vector<Operation> operations = Writers();
  // Included here, unlike in the tests above, because under a refusal the change set answers with
  // the same code and message as the others.
  operations.push_back({"change set", [this](const Record& r) { return ApplyChangeSet(r); }});
  for (const Operation& operation : operations) {
    SCOPED_TRACE(operation.name);
    // The journal object is shared by all rounds, so the refusal set in the previous one is lifted
    // before the next set-up.
    journal_->RefuseWrites(std::nullopt);
    const Record grocer = LoadThenEditOnDisk(inserted);
    journal_->RefuseWrites(reason);

    const Result<Unit> result = operation.run(grocer);

    ASSERT_FALSE(result.IsOk());
    // The refusal comes before the report of a changed file, although both conditions hold at this
    // point.
    EXPECT_EQ(result.Error().Code, ErrorCode::JournalRepo::WriteRefused);
    EXPECT_EQ(result.Error().Message, reason);
    EXPECT_EQ(ReadFile("main.journal"), inserted);
    const std::vector<Record> now =
        RecordsWhere([](const Record& r) { return r.Payee == "Grocer"; });
    ASSERT_EQ(now.size(), 1u);
    // The loaded record keeps its old offset although it now stands 21 bytes further on in the
    // file, which shows that nothing was read again.
    EXPECT_EQ(now[0].Source->StartOffset, grocer.Source->StartOffset);
  }
}

// ---- text that would break the file ----

TEST_F(JournalRewritePeerTest, AnImportedPayeeWithALineBreakStaysOneRecord) {
  WriteFile("main.journal", "2024-01-01 Opening\n    Assets:Cash  $10\n    Equity:Opening\n");
  Load();
  Record imported;
  imported.Id = RecordId::NewV7();
  imported.Date = QDate(2024, 1, 5);
  // A line break inside the payee or the memo would end the header line, and the rest would be
  // read as something else. Each break becomes one space, with CRLF counting as a single break:
  // "Corner\r\nShop" is read back as "Corner Shop".
  imported.Payee = "Corner\r\nShop";
  // SetMemo changes the record in place, while the With... functions return a changed copy.
  imported.SetMemo(QString("two\nlines"));
  imported = imported.WithPostings({Posting{.Account = AccountPath("Expenses:Food"),
                                            .Amount = Money(Decimal::Parse(u"5"), Commodity("$"))},
                                    Posting{.Account = AccountPath("Assets:Cash")}});

  const Result<int> added = WaitFor(records_->AddManyAsync({imported}));
  ASSERT_TRUE(added.IsOk()) << added.Error().Message.toStdString();

  ExpectHledgerAccepts(Path("main.journal"));
  const std::vector<Record> found =
      RecordsWhere([](const Record& r) { return r.Date == QDate(2024, 1, 5); });
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Payee, "Corner Shop");
  EXPECT_EQ(found[0].Memo(), "two lines");
  EXPECT_EQ(found[0].Postings->size(), 2u);

  // Adding a single record goes through a different method than adding many. The record it returns
  // must already hold the text as written, not the text passed in.
  const Result<Record> one = WaitFor(records_->AddAsync(imported.WithPayee(QString("A\nB"))));
  ASSERT_TRUE(one.IsOk()) << one.Error().Message.toStdString();
  EXPECT_EQ(one.Value().Payee, "A B");
  ExpectHledgerAccepts(Path("main.journal"));
}

TEST_F(JournalRewritePeerTest, AccountNamesThatWouldReadBackDifferentlyAreRefusedEverywhere) {
  const QByteArray text = "2024-01-01 Shop\n    Expenses:Food  $10\n    Assets:Cash\n";
  WriteFile("main.journal", text);
  Load();
  const Record shop = journal_->Records()->front();
  // Two spaces end an account name in a posting, so "Expenses:Food  Extra" would be read back as
  // the account Expenses:Food followed by "Extra" where the amount belongs.
  Record bad = shop.WithPostings({Posting{.Account = AccountPath("Expenses:Food  Extra"),
                                          .Amount = Money(Decimal::Parse(u"10"), Commodity("$"))},
                                  Posting{.Account = AccountPath("Assets:Cash")}});
  // Cleared so that the two adds see a new record. The update and the bulk write below attach the
  // original's place again, so that the account name is what is wrong with them.
  bad.Source.reset();

  EXPECT_FALSE(WaitFor(records_->AddAsync(bad)).IsOk());
  EXPECT_FALSE(WaitFor(records_->AddManyAsync({bad})).IsOk());
  EXPECT_FALSE(WaitFor(records_->UpdateAsync(bad.WithSource(shop.Source), shop)).IsOk());
  EXPECT_FALSE(
      WaitFor(bulk_.WriteModifiedRecordsAsync({{shop, bad.WithSource(shop.Source)}}, "Bulk"))
          .IsOk());
  EXPECT_FALSE(WaitFor(records_->RenameAccountInRecordsAsync(AccountPath("Expenses:Food"),
                                                             AccountPath("Expenses:Food;x")))
                   .IsOk());
  // The same rule applies to a new category name: a line break in it would split the posting line
  // in two.
  EXPECT_FALSE(WaitFor(records_->RenameCategoryInRecordsAsync("Food", "Fo\nod")).IsOk());
  // Checked once after all six attempts, so not one of them may have written anything.
  EXPECT_EQ(ReadFile("main.journal"), text);
}

// ---- identical records in two files ----

TEST_F(JournalRewritePeerTest, DeletingOneOfTwoIdenticalRecordsInTwoFilesRemovesThatOneOnly) {
  const QByteArray record = "2024-01-05 Bakery\n    Expenses:Food  $3.00\n    Assets:Cash\n";
  WriteFile("main.journal", "include other.journal\n\n" + record);
  WriteFile("other.journal", record);
  Load();
  const std::vector<Record> both = journal_->Records()->ToVector();
  ASSERT_EQ(both.size(), 2u);
  // Ids must differ even where the text of two records is the same, or a delete by id could not
  // tell which of them is meant.
  EXPECT_NE(both[0].Id, both[1].Id);
  for (const Record& target : both) {
    SCOPED_TRACE(target.Source->File.Text().toStdString());
    // Both files are restored for each round because the previous one deleted a record from one of
    // them.
    WriteFile("main.journal", "include other.journal\n\n" + record);
    WriteFile("other.journal", record);
    Load();
    const Record* in_file = nullptr;
    for (const Record& loaded : *journal_->Records()) {
      // Found again by its file rather than by the id from the first load, so the test does not
      // depend on ids staying the same between loads.
      if (loaded.Source->File == target.Source->File) in_file = &loaded;
    }
    ASSERT_NE(in_file, nullptr);
    const Result<Unit> deleted = WaitFor(records_->DeleteAsync(in_file->Id));
    ASSERT_TRUE(deleted.IsOk()) << deleted.Error().Message.toStdString();
    const bool in_main = target.Source->File.Text().endsWith("main.journal");
    // Deleting from the main file leaves the include line and its blank line. Deleting from the
    // other one leaves an empty file. In both rounds the file that was not meant stays byte for
    // byte as it was.
    EXPECT_EQ(ReadFile("main.journal"), in_main ? QByteArray("include other.journal\n\n")
                                                : "include other.journal\n\n" + record);
    EXPECT_EQ(ReadFile("other.journal"), in_main ? record : QByteArray());
    ASSERT_EQ(journal_->Records()->size(), 1u);
  }
}

}  // namespace journal_rewrite_peer_test
}  // namespace quintavel
