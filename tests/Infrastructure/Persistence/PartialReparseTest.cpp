// The steps of reading one changed file again in part, one by one, on journals loaded from
// files: the changed stretch, the parse of that stretch, the numbers of look-alike records, the
// skipped lines carried over and the places of the records read again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/Bus/LocalBus.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Persistence/JournalRecordOrder.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/PartialReparse.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace partial_reparse_test {

using testing::WaitFor;

constexpr JournalParser::Options kReading{.InferAmounts = true};

QByteArray Block(const QByteArray& date, const QByteArray& payee, const QByteArray& amount = "1.00",
                 const QByteArray& extra = {}) {
  return date + " " + payee + "\n    Expenses:Food  $" + amount + "\n" + extra +
         "    Assets:Bank\n\n";
}

class PartialReparseTest : public testing::TempDirTest {
 protected:
  // Loads main.journal (which includes a.journal when `with_other` is set and b.journal).
  void Load(const QByteArray& b_text, const QByteArray& a_text = {}) {
    WriteFile("main.journal", (a_text.isEmpty() ? QByteArray() : "include a.journal\n") +
                                  QByteArray("include b.journal\n"));
    if (!a_text.isEmpty()) WriteFile("a.journal", a_text);
    WriteFile("b.journal", b_text);
    journal_ = std::make_unique<JournalRepo>(std::make_shared<DesktopFileSystem>(),
                                             std::make_shared<LocalBus>());
    ASSERT_TRUE(WaitFor(journal_->LoadAsync(Path("main.journal"))).IsOk());
    before_ = journal_->Snapshot();
    full_ = journal_order::FullPath(Path("b.journal"));
    file_ = PartialReparse::RecordsOfFile(*before_, full_);
  }

  // b.journal now holds `text`: the stretch the change leaves to read again.
  std::optional<PartialReparse::Stretch> Change(const QByteArray& text) {
    after_text_ = text;
    after_ = FileDigest::Of(text);
    return PartialReparse::FindChangedStretch(*before_->FileDigests.value(full_), after_,
                                              after_text_, file_);
  }

  // What reading everything again gives after b.journal took `text`.
  std::shared_ptr<const JournalSnapshot> Reloaded(const QByteArray& text) {
    WriteFile("b.journal", text);
    JournalRepo fresh(std::make_shared<DesktopFileSystem>(), std::make_shared<LocalBus>());
    EXPECT_TRUE(WaitFor(fresh.LoadAsync(Path("main.journal"))).IsOk());
    auto snapshot = fresh.Snapshot();
    fresh.Dispose();
    return snapshot;
  }

  void TearDown() override {
    if (journal_) journal_->Dispose();
  }

  std::unique_ptr<JournalRepo> journal_;
  std::shared_ptr<const JournalSnapshot> before_;
  QString full_;
  PartialReparse::FileRecords file_;
  QByteArray after_text_;
  FileDigest after_;
};

TEST_F(PartialReparseTest, TheChangedStretchRunsFromTheChangedRecordToTheFirstOneUnchanged) {
  QByteArrayList blocks;
  for (int day = 1; day <= 6; ++day) {
    blocks << Block("2024-01-0" + QByteArray::number(day), "Shop" + QByteArray::number(day));
  }
  Load(blocks.join());
  const QByteArray text = blocks.join();
  const qsizetype third = text.indexOf("2024-01-03");
  const qsizetype fourth = text.indexOf("2024-01-04");
  const qsizetype sixth = text.indexOf("2024-01-06");
  const QByteArray inserted = Block("2024-01-03", "New");
  const struct {
    const char* name;
    QByteArray after;
    std::size_t begin, end;
    qsizetype from, to_before, shift;
    int line_shift;
    bool to_end;
  } cases[] = {
      {"a payee rewritten in place", QByteArray(text).replace("Shop3", "Shop9"), 2, 3, third,
       fourth, 0, 0, false},
      {"a payee made longer", QByteArray(text).replace("Shop3", "Shop three"), 2, 3, third, fourth,
       5, 0, false},
      // The fourth record starts where the shared start ends: it is read again.
      {"a record put in after the third", text.first(fourth) + inserted + text.sliced(fourth), 3, 4,
       fourth, text.indexOf("2024-01-05"), inserted.size(), 4, false},
      {"the last record taken out", text.first(sixth), 5, 6, sixth, text.size(),
       sixth - text.size(), -4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PartialReparse::Stretch> stretch = Change(c.after);
    ASSERT_TRUE(stretch.has_value());
    EXPECT_EQ(stretch->ReplacedBegin, c.begin);
    EXPECT_EQ(stretch->ReplacedEnd, c.end);
    EXPECT_EQ(stretch->From, c.from);
    EXPECT_EQ(stretch->ToBefore, c.to_before);
    EXPECT_EQ(stretch->ToAfter, c.to_before + c.shift);
    EXPECT_EQ(stretch->Shift, c.shift);
    EXPECT_EQ(stretch->LineShift, c.line_shift);
    EXPECT_EQ(stretch->ToEnd, c.to_end);
    EXPECT_EQ(stretch->LinesBefore, 4 * static_cast<int>(c.begin));
  }
}

TEST_F(PartialReparseTest, TheStretchReadsRecordsAndReportedLinesButNoDirective) {
  const QByteArray text =
      Block("2024-01-01", "A") + Block("2024-01-02", "B") + Block("2024-01-03", "C");
  Load(text);
  const qsizetype second = text.indexOf("2024-01-02");
  const QByteArray reported = "    (Budget:Food)  $-1.00\n";
  const struct {
    const char* name;
    QByteArray replacement;
    bool readable;
    std::size_t records;
    std::size_t skipped;
  } cases[] = {
      {"a record with a line reported", Block("2024-01-02", "B", "1.00", reported), true, 1, 1},
      {"two records and a comment",
       Block("2024-01-02", "B") + "; note\n" + Block("2024-01-02", "B"), true, 2, 0},
      // Not a record's start: read with the record before it.
      {"a periodic transaction, reported", "~ monthly\n    Expenses:Rent  $9\n\n", true, 1, 1},
      {"an account directive", "account Assets:Cash\n\n" + Block("2024-01-02", "B"), false, 0, 0},
      {"a comment block left open", "comment\n" + Block("2024-01-02", "B"), false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray after =
        text.first(second) + c.replacement + text.sliced(text.indexOf("2024-01-03"));
    const std::optional<PartialReparse::Stretch> stretch = Change(after);
    ASSERT_TRUE(stretch.has_value());
    const std::optional<PartialReparse::Region> region =
        PartialReparse::ParseStretch(after_text_, *stretch, Path("b.journal"), {}, kReading);
    ASSERT_EQ(region.has_value(), c.readable);
    if (!region) continue;
    EXPECT_EQ(region->Records.size(), c.records);
    EXPECT_EQ(region->Skipped.size(), c.skipped);
    for (const SkippedParseResult& skipped : region->Skipped) {
      // Numbered as lines of the whole file.
      EXPECT_EQ(skipped.LineNumber,
                after.first(after.indexOf(skipped.Context.toUtf8())).count('\n') + 1);
    }
  }
}

// Three twins on one day: taking out or putting in one changes the numbers of those after it,
// as reading the whole file numbers them.
TEST_F(PartialReparseTest, LookAlikesAreNumberedThroughTheWholeFile) {
  const QByteArray twin = Block("2024-03-01", "Cafe");
  const QByteArray other = Block("2024-03-01", "Cafe", "2.00");
  const QByteArray text = twin + Block("2024-03-02", "Grocer") + twin + other + twin;
  Load(text);
  const qsizetype first_twin_end = twin.size();
  const struct {
    const char* name;
    QByteArray after;
    std::size_t renumbered;
  } cases[] = {
      {"the first twin taken out", text.sliced(first_twin_end), 2},
      {"the first twin's amount changed", other + text.sliced(first_twin_end), 3},
      {"a twin put in at the top", twin + text, 2},
      {"the last twin taken out", text.first(text.lastIndexOf("2024-03-01")), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PartialReparse::Stretch> stretch = Change(c.after);
    ASSERT_TRUE(stretch.has_value());
    std::optional<PartialReparse::Region> region =
        PartialReparse::ParseStretch(after_text_, *stretch, Path("b.journal"), {}, kReading);
    ASSERT_TRUE(region.has_value());
    const std::optional<PartialReparse::Renumbered> renumbered =
        PartialReparse::NumberLookAlikes(file_, *stretch, region->Records);
    ASSERT_TRUE(renumbered.has_value());
    EXPECT_EQ(renumbered->size(), c.renumbered);

    // Every id of the file after the edit, in the order of its text, against a whole reading.
    std::vector<RecordId> ids;
    for (std::size_t k = 0; k < stretch->ReplacedBegin; ++k) {
      ids.push_back(before_->Records[file_.InFile[k]].Id);
    }
    for (const Record& record : region->Records) ids.push_back(record.Id);
    for (std::size_t k = stretch->ReplacedEnd; k < file_.InFile.size(); ++k) {
      ids.push_back(renumbered->value(file_.InFile[k], before_->Records[file_.InFile[k]].Id));
    }
    std::vector<std::pair<qsizetype, RecordId>> whole;
    const std::shared_ptr<const JournalSnapshot> reloaded = Reloaded(c.after);
    for (const Record& record : reloaded->Records) {
      whole.emplace_back(record.Source->StartOffset, record.Id);
    }
    std::sort(whole.begin(), whole.end());
    ASSERT_EQ(ids.size(), whole.size());
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], whole[i].second) << i;
    WriteFile("b.journal", text);
  }
}

TEST_F(PartialReparseTest, ALookAlikeInAnotherFileLeavesTheNumbersToAWholeReading) {
  const QByteArray twin = Block("2024-03-01", "Cafe");
  const QByteArray text = twin + Block("2024-03-01", "Grocer");
  Load(text, twin);
  const std::optional<PartialReparse::Stretch> stretch = Change(text + twin);
  ASSERT_TRUE(stretch.has_value());
  std::optional<PartialReparse::Region> region =
      PartialReparse::ParseStretch(after_text_, *stretch, Path("b.journal"), {}, kReading);
  ASSERT_TRUE(region.has_value());
  EXPECT_FALSE(PartialReparse::NumberLookAlikes(file_, *stretch, region->Records).has_value());

  // Another payee of that day is no look-alike, nor is the twin the edit keeps.
  const std::optional<PartialReparse::Stretch> apart = Change(text + Block("2024-03-01", "Fuel"));
  ASSERT_TRUE(apart.has_value());
  region = PartialReparse::ParseStretch(after_text_, *apart, Path("b.journal"), {}, kReading);
  ASSERT_TRUE(region.has_value());
  EXPECT_TRUE(PartialReparse::NumberLookAlikes(file_, *apart, region->Records).has_value());
}

// Twelve records each with one reported line; the journal keeps the first ten of a file.
TEST_F(PartialReparseTest, SkippedLinesMoveWithTheEditWhileTheJournalKnowsThem) {
  const QByteArray reported = "    (Budget:Food)  $-1.00\n";
  QByteArrayList blocks;
  for (int day = 1; day <= 12; ++day) {
    blocks << Block("2024-01-" + QByteArray::number(day).rightJustified(2, '0'), "Shop", "1.00",
                    reported);
  }
  Load(blocks.join());
  ASSERT_EQ(before_->SkippedLines.size(), 10u);
  ASSERT_EQ(before_->SkippedLineCount(), 12);
  const auto changed = [&blocks](int index, const QByteArray& replacement) {
    QByteArrayList copy = blocks;
    copy[index] = replacement;
    return copy.join();
  };
  const struct {
    const char* name;
    QByteArray after;
    bool known;
  } cases[] = {
      {"the second record gains an amount",
       changed(1, Block("2024-01-02", "Shop", "2.00", reported)), true},
      // The eleventh line, which the journal did not keep, would be among the first ten.
      {"the second record loses its reported line", changed(1, Block("2024-01-02", "Shop")), false},
      {"a line put in before the second record", changed(0, blocks[0] + "; note\n"), true},
      {"the third record gains a second reported line",
       changed(2, Block("2024-01-03", "Shop", "1.00", reported + reported)), true},
      {"the last record, whose line the journal did not keep, loses it",
       changed(11, Block("2024-01-12", "Shop")), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PartialReparse::Stretch> stretch = Change(c.after);
    ASSERT_TRUE(stretch.has_value());
    const std::optional<PartialReparse::Region> region =
        PartialReparse::ParseStretch(after_text_, *stretch, Path("b.journal"), {}, kReading);
    ASSERT_TRUE(region.has_value());
    const std::optional<PartialReparse::SkippedLines> carried = PartialReparse::CarrySkippedLines(
        *before_, full_, Path("b.journal"), *stretch, region->Skipped);
    ASSERT_EQ(carried.has_value(), c.known);
    if (!carried) continue;
    const auto whole = Reloaded(c.after);
    EXPECT_EQ(carried->Lines, whole->SkippedLines);
    int count = 0;
    for (const int value : carried->Counts) count += value;
    EXPECT_EQ(count, whole->SkippedLineCount());
  }
}

// Records read again that fall between the same two kept records go in date order, whatever
// their order in the file; a record of a date the other file also has goes after that file's
// records when its file comes later in the walk.
TEST_F(PartialReparseTest, RecordsReadAgainArePlacedInTheJournalsOrder) {
  const QByteArray text = Block("2024-01-01", "First") + Block("2024-01-31", "Last");
  Load(text, Block("2024-01-10", "Other") + Block("2024-01-31", "Other last"));
  const QByteArray after = Block("2024-01-01", "First") + Block("2024-01-25", "Later") +
                           Block("2024-01-05", "Earlier") + Block("2024-01-31", "Last") +
                           Block("2024-01-10", "Same day");
  const std::optional<PartialReparse::Stretch> stretch = Change(after);
  ASSERT_TRUE(stretch.has_value());
  std::optional<PartialReparse::Region> region =
      PartialReparse::ParseStretch(after_text_, *stretch, Path("b.journal"), {}, kReading);
  ASSERT_TRUE(region.has_value());
  const PartialReparse::Placed placed =
      PartialReparse::PlaceFresh(*before_, file_, *stretch, region->Records);
  std::vector<std::string> order;
  for (const auto& [at, record] : placed) {
    order.push_back(std::to_string(at) + " " + record->Payee.toStdString());
  }
  // The old list: First (0), Other (1), Other last (2), Last (3).
  const std::vector<std::string> want{"1 Earlier", "2 Same day", "2 Later", "4 Last"};
  EXPECT_EQ(order, want);
}

}  // namespace partial_reparse_test
}  // namespace quintavel
