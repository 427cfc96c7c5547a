#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "JournalGenerator.h"

namespace quintavel::bench {

// Runs git in `folder` with a fixed identity; true when it ran and succeeded.
inline bool RunGit(const QString& folder, const QStringList& arguments) {
  QProcess git;
  git.setWorkingDirectory(folder);
  git.start(
      QStringLiteral("git"),
      QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Bench"), QStringLiteral("-c"),
                  QStringLiteral("user.email=bench@localhost.invalid")} +
          arguments);
  return git.waitForFinished(600000) && git.exitStatus() == QProcess::NormalExit &&
         git.exitCode() == 0;
}

// A generated journal of `transactions` records as a folder of year files ("journal") in a
// temporary folder made in the working folder (the build folder the benchmarks run from),
// removed with the object.
class GeneratedYearFolder {
 public:
  GeneratedYearFolder(int transactions, const QString& name)
      : dir_(QDir::current().filePath(name + QStringLiteral("-XXXXXX"))) {
    const std::string text = JournalGenerator(11).Generate(transactions);
    WriteYearFolder(text, std::filesystem::path(Journal().toStdString()));
    QDir includes(Journal() + QStringLiteral("/includes"));
    const QStringList years =
        includes.entryList({QStringLiteral("*.journal")}, QDir::Files, QDir::Name);
    middle_ = includes.filePath(years.at(years.size() / 2));
  }

  QString Journal() const { return dir_.filePath(QStringLiteral("journal")); }
  // Another path inside the temporary folder.
  QString Inside(const QString& name) const { return dir_.filePath(name); }

  // Changes the memo of a record in the middle of the middle year file, as an edit does.
  void Edit(int serial) const {
    QFile file(middle_);
    if (!file.open(QIODevice::ReadWrite)) return;
    QByteArray bytes = file.readAll();
    const qsizetype line = bytes.indexOf("\n20", bytes.size() / 2) + 1;
    const qsizetype end = bytes.indexOf('\n', line);
    const QByteArray header = bytes.mid(line, end - line);
    const qsizetype memo = header.indexOf(" | ");
    bytes.replace(
        line, end - line,
        (memo < 0 ? header : header.left(memo)) + " | edit " + QByteArray::number(serial));
    file.resize(0);
    file.write(bytes);
  }

 private:
  QTemporaryDir dir_;
  QString middle_;
};

}  // namespace quintavel::bench
