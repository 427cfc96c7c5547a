#include "StandInOpeners.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "../Security/StandInTools.h"
#include "Support/WaitFor.h"

namespace quintavel::testing {

StandInOpeners::StandInOpeners(const QString& folder)
    : runs_folder_(QDir(folder).filePath(QStringLiteral("runs"))) {
  QDir().mkpath(runs_folder_);
  const QByteArray runs = QFile::encodeName(runs_folder_);
  // Arguments are written NUL-separated, so any character they hold survives; the record is
  // renamed into place so a reader never sees half of it.
  const QByteArray script =
      "#!/bin/sh\n"
      "name=$(basename \"$0\")\n"
      "printf '%s\\0' \"$@\" > '" +
      runs +
      "'/.$name.$$\n"
      "mv '" +
      runs + "'/.$name.$$ '" + runs + "'/$name.$$\n";
  const QString bin = QDir(folder).filePath(QStringLiteral("bin"));
  WriteExecutable(QDir(bin).filePath(QStringLiteral("xdg-open")), script);
  WriteExecutable(QDir(bin).filePath(QStringLiteral("open")), script);
  path_ = std::make_unique<ScopedPathPrefix>(bin);
}

StandInOpeners::~StandInOpeners() = default;

std::vector<StandInOpeners::Run> StandInOpeners::Runs() const {
  std::vector<Run> runs;
  const QStringList names = QDir(runs_folder_).entryList(QDir::Files);
  for (const QString& name : names) {
    QFile file(QDir(runs_folder_).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    QList<QByteArray> parts = file.readAll().split('\0');
    // Every argument ends in a NUL, so the last part is empty.
    if (!parts.isEmpty()) parts.removeLast();
    Run run{name.section(u'.', 0, 0), {}};
    for (const QByteArray& part : parts) run.Arguments.append(QString::fromUtf8(part));
    runs.push_back(std::move(run));
  }
  return runs;
}

std::vector<StandInOpeners::Run> StandInOpeners::WaitForRuns(int count) const {
  const bool arrived = WaitUntil(
      [&] { return static_cast<int>(QDir(runs_folder_).entryList(QDir::Files).size()) >= count; });
  EXPECT_TRUE(arrived) << "expected " << count << " runs of the stand-in openers";
  return Runs();
}

}  // namespace quintavel::testing
