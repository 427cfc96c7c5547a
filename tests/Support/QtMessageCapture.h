#pragma once

#include <QString>
#include <QStringList>

namespace quintavel::testing {

// Qt's own timing notes that no view or model of ours causes: the animation timer says so when
// a busy machine lets a window's frame driver stop before it ran.
bool IsQtTimingNote(const QString& message);

// Makes every Qt warning or critical message a test failure (QML binding errors arrive this way,
// under the category "default"). Installed once by the test mains.
void InstallFailOnQtWarnings();

// While alive, takes Qt warnings instead of failing the test, for tests that expect them.
class ScopedQtMessageCapture {
 public:
  ScopedQtMessageCapture();
  ~ScopedQtMessageCapture();
  ScopedQtMessageCapture(const ScopedQtMessageCapture&) = delete;
  ScopedQtMessageCapture& operator=(const ScopedQtMessageCapture&) = delete;

  QStringList Messages() const;
  bool Contains(const QString& fragment) const;

 private:
  ScopedQtMessageCapture* previous_;
};

}  // namespace quintavel::testing
