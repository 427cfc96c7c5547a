#pragma once

#include <QByteArray>
#include <QString>

namespace quintavel::testing {

// Writes an executable script (mode 0755), creating its folder.
void WriteExecutable(const QString& path, const QByteArray& script);

// Puts `folder` first on PATH for the object's lifetime, so child processes started by name
// find the stand-ins written there.
class ScopedPathPrefix {
 public:
  explicit ScopedPathPrefix(const QString& folder);
  ~ScopedPathPrefix();
  ScopedPathPrefix(const ScopedPathPrefix&) = delete;
  ScopedPathPrefix& operator=(const ScopedPathPrefix&) = delete;

 private:
  QByteArray previous_;
};

// Shell lines that append the command line of every running process to `file`, one a line, so
// a test can tell whether a secret stood among any process's arguments while it was in flight.
QByteArray ShellScanOfCommandLines(const QString& file);

}  // namespace quintavel::testing
