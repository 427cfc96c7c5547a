// A file re-read after a change is read only around the bytes that changed. Whatever the change,
// the journal must then hold exactly what reading everything again gives: the same records with
// the same ids, locations and amounts, the same accounts, skipped lines and append target.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Common/Bus/LocalBus.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/PartialReparse.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace journal_partial_reparse_test {

using testing::WaitFor;

std::string Text(const std::optional<QString>& text) {
  return text ? "\"" + text->toStdString() + "\"" : "none";
}

std::string PostingText(const Posting& posting) {
  std::string text = posting.Account.ToString().toStdString();
  text += " " + (posting.Amount ? posting.Amount->ToString().toStdString() : "no amount");
  text += posting.IsInferred() ? " inferred" : "";
  text += " comment=" + Text(posting.Comment()) + " tag=" + Text(posting.ImportTag()) +
          " assert=" + Text(posting.BalanceAssertion());
  text += posting.Price() ? " price" : "";
  text += posting.Cost() ? " cost" : "";
  for (const QString& line : posting.CommentLines()) text += " c=" + line.toStdString();
  if (posting.Written) text += " written=" + posting.WrittenText().toStdString();
  return text;
}

// Everything a reader can see of a record.
std::string Describe(const Record& record) {
  std::string text = record.Date.toString(Qt::ISODate).toStdString() + " " +
                     std::to_string(static_cast<int>(record.Status)) + " " +
                     record.Payee.toStdString() + " memo=" + Text(record.Memo()) +
                     " comment=" + Text(record.Comment()) +
                     " id=" + record.Id.ToString().toStdString();
  text += " tags=" + std::to_string(record.OtherTags()->size()) +
          " attachments=" + std::to_string(record.Attachments()->size());
  if (record.Source) {
    text += " at=" + QFileInfo(record.Source->File).fileName().toStdString() + ":" +
            std::to_string(record.Source->StartOffset) + ":" +
            std::to_string(record.Source->StartLine) +
            " len=" + std::to_string(record.Source->Length) +
            " col=" + std::to_string(record.Source->AmountColumn) +
            (record.Source->FollowedByBlankLine ? " blank" : "") +
            " hash=" + std::to_string(record.Source->TextHash);
  }
  for (const QString& line : record.CommentLines()) text += " c=" + line.toStdString();
  for (const Posting& posting : *record.Postings) text += " | " + PostingText(posting);
  return text;
}

void ExpectSame(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
    if (got[i] != want[i]) {
      ADD_FAILURE() << "line " << i << "\n got:  " << got[i] << "\n want: " << want[i];
      return;
    }
  }
  EXPECT_EQ(got.size(), want.size());
}

// In the journal's order: records of one date by their file's place in the walk, then by their
// place in the file, whether read whole or in part.
std::vector<std::string> Describe(const JournalSnapshot& snapshot) {
  std::vector<std::string> lines;
  for (const Record& record : snapshot.Records) lines.push_back(Describe(record));
  for (const Account& account : snapshot.Accounts) {
    lines.push_back("account " + account.Path.ToString().toStdString());
  }
  for (const auto& skipped : snapshot.SkippedLines) {
    lines.push_back("skipped " + skipped.File.toStdString() + ":" +
                    std::to_string(skipped.LineNumber) + " " + skipped.Reason.toStdString());
  }
  lines.push_back("skipped count " + std::to_string(snapshot.SkippedLineCount()));
  lines.push_back("append " + snapshot.AppendTargetPath.value_or(QString()).toStdString());
  return lines;
}

// A year file as a list of blocks of text, changed at random.
class YearText {
 public:
  // With `look_alikes`, the records fall on three days with two payees and two amounts, so most
  // have records of the same date and payee beside them and many have twins of the same
  // content; some carry lines the program reports as not read; and the changes are only those
  // to records and comments, which never need the whole file read again.
  YearText(QRandomGenerator& random, bool crlf, int records = 40, bool look_alikes = false)
      : random_(random), crlf_(crlf), look_alikes_(look_alikes) {
    for (int i = 0; i < records; ++i) blocks_.push_back(NewRecord());
  }

  // One record's text (or another block's), for a look-alike in another file.
  QByteArray AnyBlock() const {
    for (const QByteArray& block : blocks_) {
      if (block.startsWith("2")) return block;
    }
    return {};
  }

  QByteArray Text() const {
    QByteArray text;
    for (const QByteArray& block : blocks_) text += block;
    if (crlf_) text.replace("\n", "\r\n");
    return text;
  }

  // One change a person or the program could make to the file's text.
  void Change() {
    const int at = Pick(static_cast<int>(blocks_.size()) + 1);
    const int existing = blocks_.empty() ? -1 : Pick(static_cast<int>(blocks_.size()));
    int kind = Pick(14);
    // A comment block, a periodic transaction or a directive.
    while (look_alikes_ && (kind == 10 || kind == 11 || kind == 13)) kind = Pick(14);
    switch (kind) {
      case 0:
      case 1:  // rewrite a record in place (amount, payee, date, status)
        if (existing >= 0) blocks_[existing] = NewRecord();
        break;
      case 2:
      case 3:
        blocks_.insert(blocks_.begin() + at, NewRecord());
        break;
      case 4:
      case 5:
        if (existing >= 0) blocks_.erase(blocks_.begin() + existing);
        break;
      case 6:  // a look-alike of a record already there
        if (existing >= 0) blocks_.insert(blocks_.begin() + at, blocks_[existing]);
        break;
      case 7:  // a record running straight into the next one, or gaining its blank line back
        if (existing >= 0) {
          QByteArray& block = blocks_[existing];
          if (block.endsWith("\n\n")) {
            block.chop(1);
          } else {
            block += '\n';
          }
        }
        break;
      case 8:
        blocks_.insert(blocks_.begin() + at, "; a note between records\n");
        break;
      case 9:  // an indented comment inside a record
        if (existing >= 0 && blocks_[existing].startsWith("2")) {
          blocks_[existing].insert(blocks_[existing].indexOf('\n') + 1, "    ; inside\n");
        }
        break;
      case 10:
        blocks_.insert(blocks_.begin() + at, "comment\n2024-01-01 hidden\n    a  1\nend comment\n");
        break;
      case 11:  // a line the program reports as not read
        blocks_.insert(blocks_.begin() + at, "~ monthly\n    Expenses:Rent  $900\n\n");
        break;
      case 12:  // an account nobody declared
        blocks_.insert(blocks_.begin() + at,
                       NewRecord("Expenses:New" + QByteArray::number(Pick(3))));
        break;
      case 13:  // a directive: the whole journal is read again
        if (Pick(3) == 0) blocks_.insert(blocks_.begin() + at, "account Assets:Other\n\n");
        break;
    }
  }

 private:
  int Pick(int below) { return static_cast<int>(random_.bounded(below)); }

  QByteArray NewRecord(const QByteArray& account = {}) {
    if (look_alikes_) return NewLookAlike(account);
    static const char* const kPayees[] = {"Grocer", "Rent", "Cafe", "Salary", "Fuel"};
    static const char* const kAccounts[] = {"Expenses:Food", "Expenses:Rent", "Income:Salary",
                                            "Expenses:Fuel"};
    QByteArray text = "2024-" + QByteArray::number(1 + Pick(12)).rightJustified(2, '0') + '-' +
                      QByteArray::number(1 + Pick(28)).rightJustified(2, '0');
    text += Pick(3) == 0 ? " * " : " ";
    text += kPayees[Pick(5)];
    if (Pick(4) == 0) text += " | memo " + QByteArray::number(Pick(3));
    text += "\n    " + (account.isEmpty() ? QByteArray(kAccounts[Pick(4)]) : account);
    // Euros read by the decimal mark declared before them.
    text += Pick(5) == 0 ? "  " + QByteArray::number(1 + Pick(20)) + ".500 EUR\n"
                         : "  $" + QByteArray::number(1 + Pick(20)) + ".00\n";
    // Some leave the second amount to be inferred.
    text += Pick(2) == 0 ? "    Assets:Bank\n"
                         : "    Assets:Bank  $-" + QByteArray::number(1 + Pick(20)) + ".00\n";
    if (Pick(6) != 0) text += '\n';
    return text;
  }

  QByteArray NewLookAlike(const QByteArray& account) {
    QByteArray text = "2024-03-0" + QByteArray::number(1 + Pick(3));
    text += Pick(2) == 0 ? " Grocer" : " Cafe";
    if (Pick(8) == 0) text += " | memo";
    text += "\n    " + (account.isEmpty() ? QByteArray("Expenses:Food") : account);
    switch (Pick(12)) {
      case 0:  // read, and reported as hledger reads the comma otherwise
        text += "  $1,000\n";
        break;
      case 1:  // reported: a virtual posting that does not balance
        text += "  $1.00\n    (Budget:Food)  $-1.00\n";
        break;
      default:
        text += Pick(2) == 0 ? "  $1.00\n" : "  $2.00\n";
        break;
    }
    text += "    Assets:Bank\n";
    if (Pick(6) != 0) text += '\n';
    return text;
  }

  QRandomGenerator& random_;
  bool crlf_;
  bool look_alikes_;
  std::vector<QByteArray> blocks_;
};

class JournalPartialReparseTest : public testing::TempDirTest {
 protected:
  // Changes the year file at random, comparing each reading with reading everything again.
  // With `look_alikes`, see YearText; each change must then be read in part.
  void ChangeAtRandom(std::uint32_t first_seed, std::uint32_t last_seed, int records, int steps,
                      bool look_alikes = false);

  std::unique_ptr<JournalRepo> NewJournal() {
    return std::make_unique<JournalRepo>(files_, std::make_shared<LocalBus>());
  }

  std::shared_ptr<DesktopFileSystem> files_ = std::make_shared<DesktopFileSystem>();
};

TEST_F(JournalPartialReparseTest, EveryChangeReadsAsReadingEverythingAgain) {
  ChangeAtRandom(1, 16, 40, 30);
}

// Larger files: most records lie outside the part read again.
TEST_F(JournalPartialReparseTest, EveryChangeToALargeFileReadsAsReadingEverythingAgain) {
  ChangeAtRandom(17, 22, 300, 15);
}

// Records of the same date and payee, many of them twins, and lines reported as not read: the
// file is still read only around each change.
TEST_F(JournalPartialReparseTest, ChangesAmongLookAlikesAndReportedLinesAreReadInPart) {
  ChangeAtRandom(23, 38, 40, 30, true);
}

void JournalPartialReparseTest::ChangeAtRandom(std::uint32_t first_seed, std::uint32_t last_seed,
                                               int records, int steps, bool look_alikes) {
  for (std::uint32_t seed = first_seed; seed <= last_seed; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    QRandomGenerator random(seed);
    const bool crlf = seed % 4 == 0;
    // The changed file is the entry file itself, after its directives and include lines.
    const bool single = seed % 2 == 1;
    // "1.000,00 EUR" makes "," EUR's decimal mark for what follows in that file.
    const bool with_mark = seed % 3 != 0;
    // The year's file may leave it to the entry file's directive, which holds there too.
    const bool own_mark = seed % 6 != 2;
    // A byte-order mark is not counted by the offsets.
    const QByteArray bom = seed % 5 == 0 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    YearText year(random, crlf, records, look_alikes);
    QByteArray head =
        "account Assets:Bank\naccount Expenses:Food\naccount Expenses:Rent\n"
        "account Income:Salary\naccount Expenses:Fuel\n";
    if (with_mark) head += "commodity 1.000,00 EUR\n";
    // Outside edits beside the changes to the year's file: a record of it copied into
    // 2023.journal (a look-alike in another file), and 2023.journal's include line taken out
    // and put back (a file that leaves the walk and comes back).
    QRandomGenerator outside(seed + 7919);
    QByteArray old_year = "2023-12-30 Old\n    Expenses:Food  $1.00\n    Assets:Bank\n";
    bool old_included = true;
    const QByteArray head_before_include = head;
    const auto include_line = [&] {
      return old_included ? QByteArray("include 2023.journal\n")
                          : QByteArray("; include 2023.journal\n");
    };
    head += include_line();
    const QByteArray euros =
        "2024-02-02 Euro shop\n    Expenses:Food  1.234,50 EUR\n"
        "    Assets:Bank\n\n";
    WriteFile("2023.journal", old_year);
    const QString changed = single ? "main.journal" : "2024.journal";
    const auto write = [&] {
      if (single) {
        WriteFile("main.journal", bom + head + '\n' + euros + year.Text());
      } else {
        WriteFile("main.journal", head + "include 2024.journal\n\n" +
                                      "2024-03-05 Main shop\n    Expenses:Food  $3.00\n"
                                      "    Assets:Bank\n");
        WriteFile("2024.journal", bom +
                                      (with_mark && own_mark ? "commodity 1.000,00 EUR\n\n" : "") +
                                      euros + year.Text());
      }
    };
    write();

    std::unique_ptr<JournalRepo> journal = NewJournal();
    ASSERT_TRUE(WaitFor(journal->LoadAsync(Path("main.journal"))).IsOk());
    for (int step = 0; step < steps; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      year.Change();
      write();
      if (look_alikes) {
        // Read in part, unless more lines were reported than the journal keeps of a file (it
        // cannot tell which of those it did not keep the change took out).
        const std::shared_ptr<const JournalSnapshot> last = journal->Snapshot();
        const QByteArray bytes = ReadFile(changed);
        const auto digest = std::make_shared<const FileDigest>(FileDigest::Of(bytes));
        const bool in_part = PartialReparse::Run(*last, Path(changed), bytes, digest,
                                                 JournalParser::Options{.InferAmounts = true})
                                 .has_value();
        EXPECT_TRUE(in_part ||
                    last->SkippedLineCount() > JournalSnapshot::kSkippedLinesKeptPerFile);
      }
      ASSERT_TRUE(WaitFor(journal->ReparseFileAsync(Path(changed))).IsOk());
      if (!single && !look_alikes) {
        const int kind = static_cast<int>(outside.bounded(6));
        if (kind == 0 && !year.AnyBlock().isEmpty()) {
          old_year += '\n' + year.AnyBlock();
          WriteFile("2023.journal", old_year);
          ASSERT_TRUE(WaitFor(journal->ReparseFileAsync(Path("2023.journal"))).IsOk());
        } else if (kind == 1) {
          old_included = !old_included;
          head = head_before_include + include_line();
          write();
          ASSERT_TRUE(
              WaitFor(journal->ReloadChangedAsync({Path("main.journal"), Path("2023.journal")}))
                  .IsOk());
          // Read again after the walk left it: it stays out.
          ASSERT_TRUE(WaitFor(journal->ReparseFileAsync(Path("2023.journal"))).IsOk());
        }
      }
      {
        QSet<RecordId> ids;
        for (const Record& record : journal->Snapshot()->Records) ids.insert(record.Id);
        EXPECT_EQ(static_cast<std::size_t>(ids.size()), journal->Snapshot()->Records.size());
      }

      std::unique_ptr<JournalRepo> fresh = NewJournal();
      ASSERT_TRUE(WaitFor(fresh->LoadAsync(Path("main.journal"))).IsOk());
      ExpectSame(Describe(*journal->Snapshot()), Describe(*fresh->Snapshot()));
      if (HasFailure()) return;
      fresh->Dispose();
    }
    journal->Dispose();
  }
}

TEST_F(JournalPartialReparseTest, AFileChangedTwiceBetweenReadsAndOneLeftAsItWas) {
  WriteFile("main.journal", "include a.journal\n");
  const QByteArray first = "2024-01-01 A\n    Expenses:Food  $1.00\n    Assets:Bank\n\n";
  const QByteArray second = "2024-01-02 B\n    Expenses:Food  $2.00\n    Assets:Bank\n\n";
  WriteFile("a.journal", first + second);
  std::unique_ptr<JournalRepo> journal = NewJournal();
  ASSERT_TRUE(WaitFor(journal->LoadAsync(Path("main.journal"))).IsOk());
  const auto before = journal->Snapshot();

  // Unchanged bytes leave the snapshot as it is.
  ASSERT_TRUE(WaitFor(journal->ReparseFileAsync(Path("a.journal"))).IsOk());
  EXPECT_EQ(journal->Snapshot(), before);

  // Emptied, then filled again: each reading matches a fresh load.
  for (const QByteArray& text : {QByteArray(), second, first + first + second}) {
    WriteFile("a.journal", text);
    ASSERT_TRUE(WaitFor(journal->ReparseFileAsync(Path("a.journal"))).IsOk());
    std::unique_ptr<JournalRepo> fresh = NewJournal();
    ASSERT_TRUE(WaitFor(fresh->LoadAsync(Path("main.journal"))).IsOk());
    ExpectSame(Describe(*journal->Snapshot()), Describe(*fresh->Snapshot()));
    fresh->Dispose();
  }
  // The snapshot a reader held is untouched.
  EXPECT_EQ(before->Records.size(), 2u);
  journal->Dispose();
}

// Two files whose records share their dates, changed by turns: each change moves the other
// file's records in the list, and the next change of that file must still find its own.
TEST_F(JournalPartialReparseTest, TwoFilesWithRecordsOfTheSameDatesChangedByTurns) {
  WriteFile("main.journal", "include a.journal\ninclude b.journal\n");
  const auto record = [](const QByteArray& date, const QByteArray& payee) {
    return date + " " + payee + "\n    Expenses:Food  $1.00\n    Assets:Bank\n\n";
  };
  QByteArrayList a;
  QByteArrayList b;
  for (int day = 1; day <= 6; ++day) {
    const QByteArray date = "2024-01-0" + QByteArray::number(day);
    a << record(date, "A" + QByteArray::number(day));
    b << record(date, "B" + QByteArray::number(day));
  }
  WriteFile("a.journal", a.join());
  WriteFile("b.journal", b.join());
  std::unique_ptr<JournalRepo> journal = NewJournal();
  ASSERT_TRUE(WaitFor(journal->LoadAsync(Path("main.journal"))).IsOk());

  struct Step {
    const char* file;
    int at;
    int remove;
    QByteArray insert;
  };
  const std::vector<Step> steps{
      {"a.journal", 1, 0, record("2024-01-02", "A2 again") + record("2024-01-03", "A3 again")},
      {"b.journal", 0, 2, record("2024-01-05", "B early five")},
      {"a.journal", 4, 1, QByteArray()},
      {"b.journal", 3, 1, record("2024-01-01", "B late one")},
      {"a.journal", 0, 1, record("2024-01-09", "A nine")},
      {"b.journal", 2, 0, record("2024-01-04", "B four again")},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const Step& step = steps[i];
    QByteArrayList& blocks = QByteArray(step.file) == "a.journal" ? a : b;
    for (int k = 0; k < step.remove; ++k) blocks.removeAt(step.at);
    if (!step.insert.isEmpty()) blocks.insert(step.at, step.insert);
    WriteFile(step.file, blocks.join());
    ASSERT_TRUE(WaitFor(journal->ReparseFileAsync(Path(step.file))).IsOk());
    std::unique_ptr<JournalRepo> fresh = NewJournal();
    ASSERT_TRUE(WaitFor(fresh->LoadAsync(Path("main.journal"))).IsOk());
    ExpectSame(Describe(*journal->Snapshot()), Describe(*fresh->Snapshot()));
    fresh->Dispose();
    if (HasFailure()) break;
  }
  journal->Dispose();
}

// A year file of many records that all differ, so none is read again for a look-alike.
// Accounts no directive declares are synthesized in the order records first name them: edits
// that take out or move the first record naming an account, name a new one, spell one another
// way or drop the last use of one must list them as a fresh load does. The two files' records
// have dates of their own (odd and even days), so their order is the same either way.
TEST_F(JournalPartialReparseTest, AccountsNamedOnlyByPostingsFollowTheEdits) {
  WriteFile("main.journal", "include a.journal\ninclude b.journal\n");
  const auto record = [](int day, const QByteArray& payee, const QByteArray& account) {
    return "2024-01-" + QByteArray::number(day).rightJustified(2, '0') + " " + payee + "\n    " +
           account + "  $1.00\n    Assets:Bank\n\n";
  };
  QByteArrayList a;
  QByteArrayList b;
  for (int k = 0; k < 8; ++k) {
    a << record(2 * k + 1, "A" + QByteArray::number(k), k % 2 ? "Expenses:Rent" : "Expenses:Food");
    b << record(2 * k + 2, "B" + QByteArray::number(k), k < 2 ? "Expenses:Fuel" : "Expenses:Food");
  }
  WriteFile("a.journal", a.join());
  WriteFile("b.journal", b.join());
  std::unique_ptr<JournalRepo> journal = NewJournal();
  ASSERT_TRUE(WaitFor(journal->LoadAsync(Path("main.journal"))).IsOk());

  struct Step {
    const char* what;
    const char* file;
    int at;
    QByteArray replacement;
  };
  const std::vector<Step> steps{
      {"a later record of known accounts", "a.journal", 5,
       record(11, "A5 edited", "Expenses:Rent")},
      {"a later record names another known account", "a.journal", 6,
       record(13, "A6", "Expenses:Fuel")},
      {"the first naming moves later", "a.journal", 0, record(1, "A0", "Expenses:Rent")},
      {"a new account", "b.journal", 6, record(14, "B6", "Expenses:Gifts")},
      {"another spelling of the first", "b.journal", 0, record(2, "B0", "expenses:fuel")},
      {"the last use of an account goes", "b.journal", 6, record(14, "B6", "Expenses:Food")},
      {"a record naming a known account comes first", "a.journal", 0,
       record(1, "A0", "Expenses:Food")},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    QByteArrayList& blocks = QByteArray(step.file) == "a.journal" ? a : b;
    blocks[step.at] = step.replacement;
    WriteFile(step.file, blocks.join());
    ASSERT_TRUE(WaitFor(journal->ReparseFileAsync(Path(step.file))).IsOk());
    std::unique_ptr<JournalRepo> fresh = NewJournal();
    ASSERT_TRUE(WaitFor(fresh->LoadAsync(Path("main.journal"))).IsOk());
    ExpectSame(Describe(*journal->Snapshot()), Describe(*fresh->Snapshot()));
    EXPECT_EQ(*journal->Snapshot()->FirstNamed, *fresh->Snapshot()->FirstNamed);
    fresh->Dispose();
    if (HasFailure()) break;
  }
  journal->Dispose();
}

QByteArray ManyRecords(int count) {
  QByteArray text = "; 2024\n\n";
  for (int i = 0; i < count; ++i) {
    text += "2024-" + QByteArray::number(1 + i % 12).rightJustified(2, '0') + '-' +
            QByteArray::number(1 + i % 28).rightJustified(2, '0') + " Shop " +
            QByteArray::number(i) + "\n    Expenses:Food  $" + QByteArray::number(10 + i % 50) +
            ".00\n    Assets:Bank\n\n";
  }
  return text;
}

// `text` with its `n`th occurrence of `what` (counted from 0) replaced.
QByteArray ReplaceNth(QByteArray text, const QByteArray& what, int n, const QByteArray& with) {
  qsizetype at = -1;
  for (int i = 0; i <= n; ++i) at = text.indexOf(what, at + 1);
  if (at < 0) return text;
  return text.replace(at, what.size(), with);
}

// The offset of the first record header at or after `offset`.
qsizetype HeaderFrom(const QByteArray& text, qsizetype offset) {
  return text.indexOf("\n2024-", offset - 1) + 1;
}

TEST_F(JournalPartialReparseTest, AChangeToALargeFileReadsOnlyTheRecordsAroundIt) {
  const QByteArray records = ManyRecords(150);
  const qsizetype middle = HeaderFrom(records, records.size() / 2);
  const QByteArray text = records.first(middle) + "; a note\n" + records.sliced(middle);
  const qsizetype at = middle + 9;
  ASSERT_TRUE(text.sliced(at).startsWith("2024-"));
  const qsizetype last = text.lastIndexOf("\n2024-") + 1;
  const auto with = [&text](qsizetype from, const QByteArray& what, const QByteArray& by) {
    return text.first(from) + ReplaceNth(text.sliced(from), what, 0, by);
  };
  const struct {
    const char* name;
    QByteArray after;
  } cases[] = {
      {"a comment line between records", with(middle, "note", "nope")},
      {"a record's year", with(at, "2024", "2023")},
      {"an account rewritten, same size", with(at, "Expenses:Food", "Expenses:Fuel")},
      {"a payee made longer", with(at, " Shop", " Big shop")},
      {"a record taken out: the file is shorter",
       text.first(at) + text.sliced(HeaderFrom(text, at + 1))},
      {"a record put in", text.first(at) +
                              "2024-06-30 New\n    Expenses:Food  $1.00\n    Assets:Bank\n\n" +
                              text.sliced(at)},
      {"the blank line after a record taken out", text.first(middle - 1) + text.sliced(middle)},
      {"an indented comment line before a record",
       text.first(at) + "    ; indented\n" + text.sliced(at)},
      {"the last record's amount", with(last, "$", "$9")},
      {"the first record's payee", with(0, "Shop 0", "Shop zero")},
      {"the second half taken out", text.first(HeaderFrom(text, text.size() / 2))},
      {"rewritten with the same size at the end", with(last, "Shop", "Cafe")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.after, text);
    WriteFile("main.journal", "account Assets:Bank\ninclude 2024.journal\n");
    WriteFile("2024.journal", text);
    std::unique_ptr<JournalRepo> journal = NewJournal();
    ASSERT_TRUE(WaitFor(journal->LoadAsync(Path("main.journal"))).IsOk());
    const std::shared_ptr<const JournalSnapshot> before = journal->Snapshot();

    WriteFile("2024.journal", c.after);
    ASSERT_TRUE(WaitFor(journal->ReparseFileAsync(Path("2024.journal"))).IsOk());
    std::unique_ptr<JournalRepo> fresh = NewJournal();
    ASSERT_TRUE(WaitFor(fresh->LoadAsync(Path("main.journal"))).IsOk());
    ExpectSame(Describe(*journal->Snapshot()), Describe(*fresh->Snapshot()));

    // Records a few records away from the change were kept, not read again.
    qsizetype prefix = 0;
    while (prefix < std::min(text.size(), c.after.size()) && text[prefix] == c.after[prefix]) {
      ++prefix;
    }
    qsizetype suffix = 0;
    while (suffix < std::min(text.size(), c.after.size()) - prefix &&
           text[text.size() - 1 - suffix] == c.after[c.after.size() - 1 - suffix]) {
      ++suffix;
    }
    QSet<const void*> kept;
    for (const Record& record : journal->Snapshot()->Records) kept.insert(record.Postings.get());
    int far = 0;
    for (const Record& record : before->Records) {
      const SourceLocation& source = *record.Source;
      if (source.StartOffset + source.Length + 200 <= prefix ||
          source.StartOffset >= text.size() - suffix + 200) {
        ++far;
        EXPECT_TRUE(kept.contains(record.Postings.get())) << record.Payee.toStdString();
      }
    }
    EXPECT_GT(far, 0);
    fresh->Dispose();
    journal->Dispose();
  }
}

TEST_F(JournalPartialReparseTest, WhatALargeFileHeldBesideRecordsIsReadWhole) {
  const QByteArray head = ManyRecords(60);
  const QByteArray tail = ManyRecords(60).replace("2024-", "2023-");
  const struct {
    const char* name;
    QByteArray before;
    QByteArray after;
  } cases[] = {
      {"an account directive taken out", head + "account Assets:Other\n\n" + tail, head + tail},
      {"an account directive right after a byte-order mark taken out",
       "\xEF\xBB\xBF"
       "account Assets:Other\n\n" +
           head,
       "\xEF\xBB\xBF" + head},
      {"a price taken out", head + "P 2024-03-01 EUR $1.10\n\n" + tail, head + tail},
      {"a commodity's decimal mark taken out",
       head + "commodity 1.000,00 EUR\n\n" + tail +
           "2024-12-31 Euros\n    Expenses:Food  1.234,50 EUR\n    Assets:Bank\n",
       head + tail + "2024-12-31 Euros\n    Expenses:Food  1.234,50 EUR\n    Assets:Bank\n"},
      {"a comment block left open at the end is closed", head + "comment\n" + tail,
       head + "comment\n" + tail + "end comment\n"},
      {"a comment block's end taken out", head + "comment\nhidden\nend comment\n" + tail,
       head + "comment\nhidden\n" + tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("main.journal", "include 2024.journal\n");
    WriteFile("2024.journal", c.before);
    std::unique_ptr<JournalRepo> journal = NewJournal();
    ASSERT_TRUE(WaitFor(journal->LoadAsync(Path("main.journal"))).IsOk());

    WriteFile("2024.journal", c.after);
    ASSERT_TRUE(WaitFor(journal->ReparseFileAsync(Path("2024.journal"))).IsOk());
    std::unique_ptr<JournalRepo> fresh = NewJournal();
    ASSERT_TRUE(WaitFor(fresh->LoadAsync(Path("main.journal"))).IsOk());
    ExpectSame(Describe(*journal->Snapshot()), Describe(*fresh->Snapshot()));
    EXPECT_EQ(journal->Snapshot()->DeclaredAccounts.size(),
              fresh->Snapshot()->DeclaredAccounts.size());
    EXPECT_EQ(journal->Snapshot()->Prices.size(), fresh->Snapshot()->Prices.size());
    EXPECT_EQ(journal->Snapshot()->DecimalMarks, fresh->Snapshot()->DecimalMarks);
    fresh->Dispose();
    journal->Dispose();
  }
}

}  // namespace journal_partial_reparse_test
}  // namespace quintavel
