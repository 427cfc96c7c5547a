#include <gtest/gtest.h>

#include <QDir>
#include <memory>

#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Parsing/IncludeResolver.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using testing::WaitFor;

class IncludeResolverTest : public testing::TempDirTest {
 protected:
  Result<QStringList> Resolve(const QString& include, const QString& folder) {
    return WaitFor(IncludeResolver::ResolveAsync(include, folder, files_));
  }

  std::shared_ptr<DesktopFileSystem> files_ = std::make_shared<DesktopFileSystem>();
};

TEST_F(IncludeResolverTest, APlainPathNamesOneFileWhetherOrNotItExists) {
  struct Case {
    QString include;
    QString folder;
    QString path;
  };
  const Case cases[] = {
      {"accounts.journal", "/j", "/j/accounts.journal"},
      {"years/2024.journal", "/j/", "/j/years/2024.journal"},
      {"../shared.journal", "/j", "/j/../shared.journal"},
      {"/data/x.journal", "/j", "/data/x.journal"},
      {"C:/books/x.journal", "/j", "C:/books/x.journal"},
      {"a:b.journal", "/j", "a:b.journal"},
      {"main.journal", "", "main.journal"},
      // No home-folder or variable expansion.
      {"~/x.journal", "/j", "/j/~/x.journal"},
      {"$HOME/x.journal", "/j", "/j/$HOME/x.journal"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Resolve(c.include, c.folder).Value(), QStringList{c.path}) << c.include.toStdString();
  }
}

TEST_F(IncludeResolverTest, AWildcardListsMatchingFilesAtEveryDepth) {
  for (const char* relative : {"inc/a.journal", "inc/sub/b.journal", "inc/sub/deeper/c.journal",
                               "inc/notes.txt", "inc/ab.journal", "other/d.journal"}) {
    WriteFile(relative, "");
  }
  const auto resolve_sorted = [&](const QString& include) {
    QStringList paths = Resolve(include, Path()).Value();
    paths.sort();
    return paths;
  };
  EXPECT_EQ(resolve_sorted("inc/*.journal"),
            (QStringList{Path("inc/a.journal"), Path("inc/ab.journal"), Path("inc/sub/b.journal"),
                         Path("inc/sub/deeper/c.journal")}));
  EXPECT_EQ(resolve_sorted("inc/?.journal"),
            (QStringList{Path("inc/a.journal"), Path("inc/sub/b.journal"),
                         Path("inc/sub/deeper/c.journal")}));
  EXPECT_EQ(resolve_sorted(Path("other") + "/*"), QStringList{Path("other/d.journal")});
  EXPECT_EQ(resolve_sorted("inc/*.ledger"), QStringList{});
}

TEST_F(IncludeResolverTest, OnlyTheLastComponentIsAPattern) {
  WriteFile("inc/a.journal", "");
  const Result<QStringList> resolved = Resolve("in*/a.journal", Path());
  EXPECT_EQ(resolved.Error(),
            (Error{ErrorCode::FileSystem::ListFiles, QStringLiteral("No such file or directory")}));
}

}  // namespace
}  // namespace quintavel
