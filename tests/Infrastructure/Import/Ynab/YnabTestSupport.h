/*
 * Builds in-memory ZIP archives for import tests and checks imported data against two external
 * accounting programs. ExpectPeersAccept writes an import result as a journal folder, then passes
 * its main.journal to RunPeer twice, once for hledger and once for ledger, so both must be on the
 * PATH. Problems surface as gtest failures rather than return values.
 */
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "Application/Contracts/ICurrencyFormatter.h"
#include "Application/Contracts/Roles/YnabImportResults.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Import/JournalWriter.h"
#include "Support/WaitFor.h"

namespace quintavel::testing {

// A ZIP archive with the given entries, in order, stored compressed.
inline QByteArray MakeZip(const std::vector<std::pair<QString, QByteArray>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  // zip_close drops the archive's reference to the buffer, so this extra one keeps the finished
  // bytes readable until zip_source_free.
  zip_source_keep(buffer);
  for (const auto& [name, bytes] : entries) {
    // libzip frees its copy of the bytes with the archive.
    void* copy = malloc(static_cast<std::size_t>(bytes.size()) + 1);
    // The last argument of 1 below makes libzip release the copy with free, which is why it comes
    // from malloc. The spare byte keeps the request above zero for an empty entry.
    memcpy(copy, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    zip_source_t* source =
        zip_source_buffer(archive, copy, static_cast<zip_uint64_t>(bytes.size()), 1);
    zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
  }
  // The entries are compressed and written into the buffer only here, so reading it has to come
  // afterwards.
  zip_close(archive);
  zip_source_open(buffer);
  zip_source_seek(buffer, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(buffer);
  zip_source_seek(buffer, 0, SEEK_SET);
  QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
  zip_source_read(buffer, bytes.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(buffer);
  zip_source_free(buffer);
  zip_error_fini(&error);
  return bytes;
}

struct PeerRun {
  // Stays -1 when the program could not be started or crashed, so a check for 0 fails in both
  // cases.
  int ExitCode = -1;
  QString Output;
};

inline PeerRun RunPeer(const QString& program, const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  process.setProcessEnvironment(environment);
  // Error text arrives on the same channel as normal output, so Output holds both.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  PeerRun run;
  // With no time limit, this is false mainly when the program could not be started.
  if (!process.waitForFinished(-1)) {
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << program.toStdString() << " did not finish";
    return run;
  }
  run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.Output = QString::fromUtf8(process.readAllStandardOutput());
  return run;
}

// Writes a new journal from the import into `folder` and has hledger and ledger read it: both
// must accept every record as balanced.
inline void ExpectPeersAccept(const YnabImportResult& result, const QString& folder,
                              const QString& symbol) {
  auto files = std::make_shared<DesktopFileSystem>();
  const Result<Unit> written = WaitFor(JournalWriter::WriteToJournalFolderAsync(
      files, folder, *result.Transactions, *result.Accounts, *result.Categories,
      QStringLiteral("YNAB"), symbol));
  // A failed ASSERT leaves only this helper; the calling test carries on.
  ASSERT_TRUE(written.IsOk()) << written.Error().Message.toStdString();
  const QString main = folder + QStringLiteral("/main.journal");
  const PeerRun hledger = RunPeer(QStringLiteral("hledger"), {"-f", main, "check"});
  EXPECT_EQ(hledger.ExitCode, 0) << hledger.Output.toStdString();
  const PeerRun ledger = RunPeer(QStringLiteral("ledger"), {"-f", main, "balance"});
  EXPECT_EQ(ledger.ExitCode, 0) << ledger.Output.toStdString();
  // Matches both "Error" and "error", in case ledger reports a problem yet exits with 0.
  EXPECT_FALSE(ledger.Output.contains(QStringLiteral("rror"))) << ledger.Output.toStdString();
}

}  // namespace quintavel::testing
