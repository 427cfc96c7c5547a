#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "Application/Services/BankFileRecords.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Application/Services/ImportRecordBuilder.h"
#include "Application/ValueObjects/BankAccount.h"
#include "Domain/ImportReview/ImportTagGenerator.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Import/HledgerImportPeer.h"
#include "Infrastructure/Import/ImportProfileMapper.h"
#include "Infrastructure/Import/ImportTestSupport.h"
#include "Infrastructure/Parsing/JournalSerializer.h"
#include "Infrastructure/Persistence/SyncConfigRepo.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::TempDirTest;
using testing::WaitFor;

using Mapping = BankFileImportProfile::ColumnMapping;

TEST(ImportProfileMapperTest, BuildStoresEverySettingAndEachChosenColumnByHeader) {
  const BankFileImportSettings settings{.Delimiter = u';',
                                        .DateFormat = "dd.MM.yyyy",
                                        .InvertAmounts = true,
                                        .UseSplitAmounts = false,
                                        .DateColumn = 0,
                                        .DescriptionColumn = 2,
                                        .AmountColumn = 3,
                                        .InflowColumn = 4,
                                        .MemoColumn = 9};  // outside the file: not stored
  const auto profile = ImportProfileMapper::BuildProfile(
      "Assets:Checking", settings, {"Posting Date", "Value Date", "Text", "Betrag", "Haben"});
  EXPECT_EQ(profile, (BankFileImportProfile{.AccountPath = "Assets:Checking",
                                            .Delimiter = u';',
                                            .DateFormat = "dd.MM.yyyy",
                                            .InvertAmounts = true,
                                            .UseSplitAmounts = false,
                                            .ColumnMappings = Mapping{{"Posting Date", "Date"},
                                                                      {"Text", "Description"},
                                                                      {"Betrag", "Amount"},
                                                                      {"Haben", "Inflow"}}}));
}

TEST(ImportProfileMapperTest, LaterRoleOnTheSameColumnReplacesTheEarlierOne) {
  const BankFileImportSettings settings{
      .DateColumn = 0, .DescriptionColumn = 1, .AmountColumn = 1, .CategoryColumn = 1};
  const auto profile = ImportProfileMapper::BuildProfile("A", settings, {"Date", "Text"});
  EXPECT_EQ(profile.ColumnMappings, (Mapping{{"Date", "Date"}, {"Text", "Category"}}));
}

TEST(ImportProfileMapperTest, NoChosenColumnStoresNoMapping) {
  const auto profile = ImportProfileMapper::BuildProfile("A", {}, {"Date", "Text"});
  EXPECT_EQ(profile.ColumnMappings, std::nullopt);
  EXPECT_EQ(profile.Delimiter, u',');
  EXPECT_EQ(profile.UseSplitAmounts, false);
}

TEST(ImportProfileMapperTest, ApplyFindsHeadersWhereverTheyStandIgnoringCase) {
  const BankFileImportProfile profile{.AccountPath = "Assets:Checking",
                                      .InvertAmounts = true,
                                      .ColumnMappings = Mapping{{"Posting Date", "Date"},
                                                                {"Text", "Description"},
                                                                {"Gone", "Amount"},
                                                                {"Text", "NoSuchRole"}}};
  const BankFileImportSettings current{.Delimiter = u';', .AmountColumn = 4, .MemoColumn = 1};
  const auto applied = ImportProfileMapper::ApplyProfile(
      profile, current, {"Amount", "posting date", "TEXT", "POSTING DATE", "x"});
  EXPECT_EQ(applied.DateColumn, 1);  // the left-most of two headers that differ only in case
  EXPECT_EQ(applied.DescriptionColumn, 2);
  EXPECT_EQ(applied.AmountColumn, 4);  // its header is missing: the choice stays
  EXPECT_EQ(applied.MemoColumn, 1);    // no entry: the choice stays
  EXPECT_EQ(applied.Delimiter, u';');  // absent in the profile: kept
  EXPECT_TRUE(applied.InvertAmounts);
}

TEST(ImportProfileMapperTest, ApplyWithoutProfileOrHeaders) {
  const BankFileImportSettings current{.DateColumn = 3};
  EXPECT_EQ(ImportProfileMapper::ApplyProfile(std::nullopt, current, {"Date"}), current);
  const BankFileImportProfile profile{.UseSplitAmounts = true,
                                      .ColumnMappings = Mapping{{"Date", "Date"}}};
  const auto applied = ImportProfileMapper::ApplyProfile(profile, current, {});
  EXPECT_EQ(applied.DateColumn, 3);
  EXPECT_TRUE(applied.UseSplitAmounts);
}

TEST(ImportProfileMapperTest, SettingsBecomeTheImportersOptionsAndMapping) {
  BankFileImportSettings settings{.Delimiter = u'\t',
                                  .DateFormat = "d/M/yyyy",
                                  .InvertAmounts = true,
                                  .DateColumn = 0,
                                  .DescriptionColumn = 1,
                                  .AmountColumn = 2,
                                  .InflowColumn = 3,
                                  .OutflowColumn = 4};
  EXPECT_EQ(settings.ToParseOptions(false),
            (CsvParseOptions{.Delimiter = u'\t', .HasHeaderRow = false, .DateFormat = "d/M/yyyy"}));
  const CsvColumnMapping single = settings.ToColumnMapping("Assets:Bank");
  EXPECT_EQ(single.AmountColumn, 2);
  EXPECT_EQ(single.InflowColumn, std::nullopt);
  EXPECT_EQ(single.DefaultAccount, "Assets:Bank");
  EXPECT_TRUE(single.InvertAmounts);
  settings.UseSplitAmounts = true;
  const CsvColumnMapping split = settings.ToColumnMapping();
  EXPECT_EQ(split.AmountColumn, std::nullopt);
  EXPECT_EQ(split.InflowColumn, 3);
  EXPECT_EQ(split.OutflowColumn, 4);
  EXPECT_FALSE(BankFileImportSettings{}.ToColumnMapping().IsValid());
}

// Saved after one import, applied to the next file of the same bank whose columns moved.
class ImportProfileRoundTripTest : public TempDirTest {
 protected:
  ImportProfileRoundTripTest() { WriteFile("main.journal", ""); }
  SyncConfigRepo repo_{[this] { return Path("main.journal"); },
                       std::make_shared<DesktopFileSystem>()};
};

TEST_F(ImportProfileRoundTripTest, ColumnsAreFoundAgainInALaterFile) {
  const BankFileImportSettings first{.Delimiter = u';',
                                     .DateFormat = "dd.MM.yyyy",
                                     .DateColumn = 0,
                                     .DescriptionColumn = 1,
                                     .AmountColumn = 2};
  const auto saved = ImportProfileMapper::BuildProfile("Assets:Checking", first,
                                                       {"Posting Date", "Payee", "Amount"});
  ASSERT_TRUE(WaitFor(repo_.SaveBankFileImportProfileAsync(saved)).IsOk());

  const auto loaded = WaitFor(repo_.LoadBankFileImportProfileAsync("assets:checking"));
  ASSERT_TRUE(loaded.has_value());
  const auto next =
      ImportProfileMapper::ApplyProfile(loaded, {}, {"Amount", "posting date", "Payee", "Ref"});
  EXPECT_EQ(next.DateColumn, 1);
  EXPECT_EQ(next.DescriptionColumn, 2);
  EXPECT_EQ(next.AmountColumn, 0);
  EXPECT_EQ(next.Delimiter, u';');
  EXPECT_EQ(next.DateFormat, "dd.MM.yyyy");
  EXPECT_TRUE(next.ToColumnMapping().IsValid());
}

TEST(BankFileRecordsTest, CsvRowsBecomeBankRowsOfTheFile) {
  const std::vector<CsvParsedRow> rows = {
      {.RowNumber = 1,
       .Date = QDate(2024, 1, 15),
       .Payee = "Coffee",
       .Amount = Dec("-3.50"),
       .Category = "Food",
       .Memo = "card"},
      {.RowNumber = 2, .Error = "Invalid date: x"},
      {.RowNumber = 3, .Date = QDate(2024, 1, 16), .Payee = "Salary", .Amount = Decimal::Zero}};
  const auto records = BankFileRecords::FromCsvRows(rows, "/home/me/Downloads/bank.2024.csv");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], (BankRecord{.BankId = "csv",
                                    .Date = QDate(2024, 1, 15),
                                    .Payee = "Coffee",
                                    .Memo = "card",
                                    .Outflow = Dec("3.50"),
                                    .Category = "Food",
                                    .Order = 1}));
  EXPECT_EQ(records[1].Inflow, Decimal::Zero);
  EXPECT_EQ(records[1].Outflow, std::nullopt);
  EXPECT_EQ(records[1].Order, 3);
}

// The same bank rows downloaded twice, under two names and over overlapping days (as two
// devices do), get the same tags; alike rows of one file are told apart by their count.
TEST(BankFileRecordsTest, RowsGetTheSameTagsWhateverTheFileIsCalled) {
  const auto coffee = [](int row, int day) {
    return CsvParsedRow{
        .RowNumber = row, .Date = QDate(2024, 1, day), .Payee = "Coffee", .Amount = Dec("-3.50")};
  };
  const std::vector<CsvParsedRow> january = {coffee(1, 14), coffee(2, 15), coffee(3, 15)};
  const std::vector<CsvParsedRow> later = {coffee(7, 15), coffee(8, 15), coffee(9, 16)};
  const auto tags = [](const std::vector<BankRecord>& records) {
    QStringList found;
    for (const BankRecord& record : records) found.append(ImportTagGenerator::Generate(record));
    return found;
  };
  const QStringList first = tags(BankFileRecords::FromCsvRows(january, "/a/export (1).csv"));
  const QStringList second = tags(BankFileRecords::FromCsvRows(later, "/b/Statement-2024-01.csv"));
  ASSERT_EQ(first.size(), 3);
  ASSERT_EQ(second.size(), 3);
  EXPECT_TRUE(first[0].startsWith("csv:"));
  EXPECT_TRUE(first[2].startsWith("csv#2:"));
  EXPECT_NE(first[1], first[2]);
  EXPECT_EQ(first[1], second[0]);
  EXPECT_EQ(first[2], second[1]);
  EXPECT_NE(second[2], first[0]);

  const std::vector<OfxParsedTransaction> ofx = {
      {.RowNumber = 1, .Date = QDate(2024, 1, 15), .Name = "Coffee", .Amount = Dec("-3.50")},
      {.RowNumber = 2,
       .Date = QDate(2024, 1, 15),
       .Name = "Coffee",
       .Amount = Dec("-3.50"),
       .TransactionId = "FIT-9"}};
  const std::vector<BankRecord> from_ofx = BankFileRecords::FromOfxRows(ofx, "/a/one.ofx");
  EXPECT_EQ(from_ofx[0].BankId, "ofx");
  EXPECT_EQ(from_ofx[1].BankId, "FIT-9");
  EXPECT_EQ(BankFileRecords::FromOfxRows(ofx, "/b/other.qfx")[0], from_ofx[0]);
}

// A bank's payee or memo with a ";" (or a "|" in the payee) must come back from the journal
// whole: hledger reads a ";" on a header line as the start of a comment.
class BankFileRecordsJournalTest : public TempDirTest {};

TEST_F(BankFileRecordsJournalTest, PayeeAndMemoSurviveTheJournalWhole) {
  const std::vector<CsvParsedRow> csv = {{.RowNumber = 1,
                                          .Date = QDate(2026, 12, 3),
                                          .Payee = "Bakery; Miller",
                                          .Amount = Dec("-3.20"),
                                          .Memo = "card; contactless"},
                                         {.RowNumber = 2,
                                          .Date = QDate(2026, 12, 4),
                                          .Payee = "Shop | Branch 4",
                                          .Amount = Dec("-1")}};
  const std::vector<OfxParsedTransaction> ofx = {
      {.RowNumber = 1, .Date = QDate(2026, 12, 5), .Name = "Fuel;Station", .Amount = Dec("-40")}};
  std::vector<BankRecord> rows = BankFileRecords::FromCsvRows(csv, "bank.csv");
  for (BankRecord& row : BankFileRecords::FromOfxRows(ofx, "bank.ofx")) rows.push_back(row);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Payee, "Bakery, Miller");
  EXPECT_EQ(rows[0].Memo, "card, contactless");
  EXPECT_EQ(rows[1].Payee, "Shop / Branch 4");
  EXPECT_EQ(rows[2].Payee, "Fuel,Station");

  const auto formatter = std::make_shared<CurrencyFormatter>(CurrencyConfig{"$"});
  const auto journal =
      ImportRecordBuilder::ConvertBankRecordsForNewJournal({{"Assets:Checking", rows}}, *formatter);
  const JournalSerializer serializer(formatter);
  QByteArray text;
  for (const Record& record : journal.Records) text += serializer.Serialize(record).toUtf8() + '\n';
  WriteFile("main.journal", text);

  const auto run =
      testing::RunHledger({"-f", Path("main.journal"), "print", "-O", "csv", "Assets:Checking"});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
  // One line per posting: fields 6, 7 and 8 are the description, the transaction's comment and
  // the posting's account.
  QStringList seen;
  for (const QString& line : run.Output.split(u'\n', Qt::SkipEmptyParts).mid(1)) {
    const QStringList fields = testing::SplitCsvLine(line);
    ASSERT_GT(fields.size(), 7);
    if (fields[7] == u"Assets:Checking") seen.append(fields[5] + u'#' + fields[6]);
  }
  EXPECT_EQ(seen, (QStringList{"Bakery, Miller | card, contactless#", "Shop / Branch 4#",
                               "Fuel,Station#"}));
}

TEST(BankFileRecordsTest, OfxRowsUseTheirFitIdOrWhatTheySay) {
  const std::vector<OfxParsedTransaction> rows = {
      {.RowNumber = 1,
       .Date = QDate(2024, 1, 15),
       .Name = "Shop",
       .Amount = Dec("12"),
       .Memo = "m",
       .TransactionId = "FIT-1"},
      {.RowNumber = 2, .Date = QDate(2024, 1, 16), .Name = "Fee", .Amount = Dec("-1")},
      {.RowNumber = 3, .Error = "Missing date"}};
  const auto records = BankFileRecords::FromOfxRows(rows, "statement.qfx");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].BankId, "FIT-1");
  EXPECT_EQ(records[0].Inflow, Dec("12"));
  EXPECT_EQ(records[0].Memo, "m");
  EXPECT_EQ(records[1].BankId, "ofx");
  EXPECT_EQ(records[1].Outflow, Dec("1"));
  EXPECT_EQ(records[1].Category, QString());
}

TEST(BankAccountTest, CarriesTheLinkOfItsMap) {
  const AccountMap::Harrowmint map{.SourceAccountKey = "bank-1",
                                   .DisplayName = "bank-1",
                                   .QuintavelAccount = "Assets:Bank",
                                   .AccountFilter = "1234",
                                   .ScriptPath = "banks/bank-1.ts"};
  EXPECT_EQ(BankAccount::FromMap(map), (BankAccount{.Id = "bank-1",
                                                    .QuintavelAccount = "Assets:Bank",
                                                    .AccountFilter = "1234",
                                                    .ScriptPath = "banks/bank-1.ts"}));
  EXPECT_NE(BankAccount{.Id = "a"}, (BankAccount{.Id = "a", .AccountFilter = ""}));
  EXPECT_EQ(BankAccount{.Id = "a"}.ToString(),
            "BankAccount { Id = a, QuintavelAccount = , AccountFilter = , ScriptPath =  }");
}

}  // namespace
}  // namespace quintavel
