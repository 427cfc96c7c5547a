#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace quintavel::testing {

// A fixture with a fresh temporary folder, removed after the test.
class TempDirTest : public ::testing::Test {
 protected:
  TempDirTest();

  // Absolute path of `relative` inside the folder.
  QString Path(const QString& relative = {}) const;
  // Writes the file, creating its parent folders.
  void WriteFile(const QString& relative, const QByteArray& bytes) const;
  QByteArray ReadFile(const QString& relative) const;
  bool Exists(const QString& relative) const;

  QTemporaryDir temp_dir_;
};

}  // namespace quintavel::testing
