#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "Support/TempDirTest.h"

namespace quintavel::testing {

// What one run of the git command line gave.
struct GitRun {
  int ExitCode = -1;
  QByteArray Output;
  QString Errors;
};

// Runs the git command line in `folder` with a configuration of its own (no system or user
// settings, a fixed author), so the result does not depend on the machine.
GitRun RunGitCommand(const QString& folder, const QStringList& arguments);

// A temporary folder with bare repositories built by the git command line, standing in for a
// remote, and a peer working clone per remote that plays another device pushing to it.
class BareRepositoryFixture : public TempDirTest {
 protected:
  // Runs git; a non-zero exit fails the test. Answers the output without its last line break.
  QString Git(const QString& folder, const QStringList& arguments);

  // Creates a bare repository whose HEAD names "main" at the folder `relative`; answers its path.
  QString CreateBareRepository(const QString& relative);
  static QString FileUrl(const QString& path) { return QStringLiteral("file://") + path; }

  // Commits on "main" of the bare repository from its peer clone, on top of the remote's tip,
  // and pushes. A file mapped to none is deleted. Answers the new tip's SHA.
  QString CommitToRemote(const QString& bare,
                         const std::map<QString, std::optional<QByteArray>>& files,
                         const QString& message);

  // The SHA that `revision` names in the repository at `folder`, or the empty text.
  QString RevParse(const QString& folder, const QString& revision);
  // The subjects of the commits reachable from `revision`, newest first.
  QStringList LogSubjects(const QString& folder, const QString& revision = QStringLiteral("HEAD"));
  // The bytes of `path` at `revision` in the repository at `folder`.
  QByteArray ShowFile(const QString& folder, const QString& revision, const QString& path);

 private:
  QHash<QString, QString> peers_;  // bare repository -> its peer clone
};

}  // namespace quintavel::testing
