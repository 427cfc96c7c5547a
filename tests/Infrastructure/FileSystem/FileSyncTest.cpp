#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include "Infrastructure/FileSystem/FileSync.h"
#include "Support/TempDirTest.h"

namespace quintavel {
namespace file_sync_test {

class ResolvesInsideTest : public testing::TempDirTest {};

// A folder whose name starts with the journal folder's name ("books-old" beside "books") is
// another folder: a write there would land outside the journal.
TEST_F(ResolvesInsideTest, AFolderSharingTheNameAsAPrefixIsOutside) {
  WriteFile(QStringLiteral("books/main.journal"), "");
  WriteFile(QStringLiteral("books-old/main.journal"), "");
  WriteFile(QStringLiteral("booksX"), "");
  ASSERT_TRUE(QFile::link(Path(QStringLiteral("books-old")), Path(QStringLiteral("books/old"))));
  struct Case {
    const char* path;
    bool inside;
  };
  const Case cases[] = {
      {"books", true},
      {"books/main.journal", true},
      {"books/2025/new.journal", true},
      {"books-old", false},
      {"books-old/main.journal", false},
      {"books-old/new.journal", false},
      {"booksX", false},
      {"books/../books-old/main.journal", false},
      // A link inside the folder that leads to the other folder.
      {"books/old/main.journal", false},
  };
  for (const QString& folder : {Path(QStringLiteral("books")), Path(QStringLiteral("books/"))}) {
    for (const Case& c : cases) {
      EXPECT_EQ(ResolvesInside(Path(QString::fromUtf8(c.path)), folder), c.inside)
          << c.path << " in " << folder.toStdString();
    }
  }
}

}  // namespace file_sync_test
}  // namespace quintavel
