// The OFX reader against the sample statements and fuzz crashers that Debian ships with libofx
// (package libofx-doc), cross-checked with libofx's own reading of them (ofxdump, package ofx).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <utility>
#include <vector>

#include "Infrastructure/Import/ImportTestSupport.h"
#include "Infrastructure/Import/OfxStatementParser.h"

namespace quintavel {
namespace {

// Debian installs the samples under the -dev package's documentation folder.
QString SamplesFolder() {
  for (const char* folder : {"/usr/share/doc/libofx-doc/ofx_sample_files",
                             "/usr/share/doc/libofx-dev/ofx_sample_files"}) {
    if (QDir(QString::fromLatin1(folder)).exists()) return QString::fromLatin1(folder);
  }
  return {};
}

// The statements among the samples: everything but the test logs and the README.
QStringList SampleFiles() {
  const QString folder = SamplesFolder();
  if (folder.isEmpty()) return {};
  QStringList files;
  for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
    if (name.endsWith(u".log") || name.endsWith(u".log.gz") || name.endsWith(u".trs") ||
        name.endsWith(u".txt")) {
      continue;
    }
    files << folder + u'/' + name;
  }
  return files;
}

QByteArray ReadSample(const QString& path) {
  if (path.endsWith(u".gz")) {
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
    gzip.waitForFinished(-1);
    return gzip.readAllStandardOutput();
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// What ofxdump reports of each bank transaction (STMTTRN): its posting day and amount.
using DayAndAmount = std::pair<QDate, QString>;

std::vector<DayAndAmount> OfxdumpTransactions(const QByteArray& statement) {
  QProcess ofxdump;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
  ofxdump.setProcessEnvironment(environment);
  // ofxdump reads a file; the decompressed sample goes through a temporary copy.
  const QString copy = QDir::temp().filePath(
      QStringLiteral("quintavel-ofxdump-%1.ofx").arg(QCoreApplication::applicationPid()));
  {
    QFile file(copy);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(statement);
  }
  ofxdump.start(QStringLiteral("ofxdump"), {copy});
  ofxdump.waitForFinished(-1);
  QFile::remove(copy);
  const QString output = QString::fromUtf8(ofxdump.readAllStandardOutput());

  std::vector<DayAndAmount> transactions;
  static const QRegularExpression kPosted(
      QStringLiteral(R"(Date posted: \w+ (\w+)\s+(\d+) \d\d:\d\d:\d\d (\d{4}))"));
  static const QRegularExpression kAmount(QStringLiteral(R"(Total money amount: (\S+))"));
  for (const QString& section : output.split(QStringLiteral("ofx_proc_transaction():"))) {
    const auto posted = kPosted.match(section);
    const auto amount = kAmount.match(section);
    if (!posted.hasMatch() || !amount.hasMatch()) continue;
    // Trades of securities are no bank rows; a cash movement of an investment account is.
    if (section.contains(u"Investment transaction type:") && !section.contains(u"INVBANKTRAN")) {
      continue;
    }
    const QDate day = QLocale::c().toDate(
        posted.captured(1) + u' ' + posted.captured(2) + u' ' + posted.captured(3),
        QStringLiteral("MMM d yyyy"));
    transactions.emplace_back(day, amount.captured(1));
  }
  return transactions;
}

TEST(OfxSamplesTest, EverySampleParsesOrFailsWithAClearError) {
  const QStringList files = SampleFiles();
  if (files.isEmpty()) GTEST_SKIP() << "libofx-doc is not installed: no OFX samples to read";
  int parsed_count = 0;
  for (const QString& path : files) {
    SCOPED_TRACE(path.toStdString());
    const QByteArray bytes = ReadSample(path);
    const auto parsed =
        OfxStatementParser::ParseOfxContent(OfxStatementParser::DecodeOfxBytes(bytes), {});
    if (!parsed.IsOk()) {
      EXPECT_EQ(parsed.Error().Code, ErrorCode::OfxImporter);
      EXPECT_TRUE(parsed.Error().Message == "Invalid OFX file: missing <OFX> tag" ||
                  parsed.Error().Message == "No transactions found in OFX file")
          << parsed.Error().Message.toStdString();
      continue;
    }
    ++parsed_count;
    const auto& rows = *parsed.Value().Transactions;
    int invalid = 0;
    for (const auto& row : rows) invalid += row.IsValid() ? 0 : 1;
    EXPECT_EQ(parsed.Value().Errors->size(), invalid);
  }
  EXPECT_GT(parsed_count, 5) << "the bank statements among the samples should be read";
}

TEST(OfxSamplesTest, DaysAndAmountsAgreeWithOfxdump) {
  const QStringList files = SampleFiles();
  if (files.isEmpty()) GTEST_SKIP() << "libofx-doc is not installed: no OFX samples to read";
  if (QStandardPaths::findExecutable(QStringLiteral("ofxdump")).isEmpty()) {
    GTEST_SKIP() << "ofxdump (package ofx) is not installed";
  }
  int compared = 0;
  for (const QString& path : files) {
    SCOPED_TRACE(path.toStdString());
    const QByteArray bytes = ReadSample(path);
    const std::vector<DayAndAmount> expected = OfxdumpTransactions(bytes);
    if (expected.empty()) continue;
    const auto parsed =
        OfxStatementParser::ParseOfxContent(OfxStatementParser::DecodeOfxBytes(bytes), {});
    ASSERT_TRUE(parsed.IsOk()) << parsed.Error().Message.toStdString();
    std::vector<DayAndAmount> ours;
    for (const auto& row : *parsed.Value().Transactions) {
      if (row.IsValid()) {
        ours.emplace_back(row.Date, row.Amount.ToFixed(2, MidpointRounding::AwayFromZero));
      }
    }
    if (parsed.Value().SkippedStatements > 0) {
      // Only the first statement is read: its rows come first in ofxdump's listing.
      ASSERT_LE(ours.size(), expected.size());
      EXPECT_EQ(ours, std::vector<DayAndAmount>(expected.begin(),
                                                expected.begin() + static_cast<long>(ours.size())));
    } else {
      EXPECT_EQ(ours, expected);
    }
    compared += static_cast<int>(ours.size());
  }
  EXPECT_GT(compared, 10);
}

}  // namespace
}  // namespace quintavel
