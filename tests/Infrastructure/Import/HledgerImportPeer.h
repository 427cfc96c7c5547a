#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace quintavel::testing {

// hledger itself, run as the judge of the journals we read and write.
struct HledgerRun {
  int ExitCode = -1;
  QString Output;  // standard output
  QString Errors;  // standard error
};

inline HledgerRun RunHledger(const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // hledger needs a UTF-8 locale to read non-ASCII text.
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral("hledger"), arguments);
  HledgerRun run;
  if (!process.waitForFinished(-1)) {
    ADD_FAILURE() << "hledger did not finish";
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.Output = QString::fromUtf8(process.readAllStandardOutput());
  run.Errors = QString::fromUtf8(process.readAllStandardError());
  return run;
}

// The fields of one CSV line as hledger writes them: every field quoted, "" for a quote.
inline QStringList SplitCsvLine(const QString& line) {
  QStringList fields;
  QString field;
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (quoted) {
      if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
        field += u'"';
        ++i;
      } else if (c == u'"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u',') {
      fields.append(field);
      field.clear();
    } else {
      field += c;
    }
  }
  fields.append(field);
  return fields;
}

// The data rows of hledger's CSV output, header dropped.
inline std::vector<QStringList> CsvRows(const QString& output) {
  std::vector<QStringList> rows;
  const QStringList lines = output.split(u'\n', Qt::SkipEmptyParts);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    QString line = lines[i];
    if (line.endsWith(u'\r')) line.chop(1);
    rows.push_back(SplitCsvLine(line));
  }
  return rows;
}

}  // namespace quintavel::testing
