#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "Desktop/DesktopApplication.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

TEST(DesktopApplicationTest, MainWindowIs1200By768TitledQuintavel) {
  QQmlApplicationEngine engine;
  QQuickWindow* window = DesktopApplication::LoadMainWindow(engine);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_EQ(window->size(), QSize(1200, 768));
  EXPECT_EQ(window->title(), "Quintavel");
  // Its content is the main view, filling it.
  auto* main_view = window->findChild<QQuickItem*>(QStringLiteral("mainView"));
  ASSERT_NE(main_view, nullptr);
  EXPECT_EQ(main_view->size(), QSizeF(1200, 768));
}

TEST(DesktopApplicationTest, TheStartupJournalComesFromTheArgumentsElseTheEnvironment) {
  qputenv(DesktopApplication::kJournalVariable, "/from/env");
  EXPECT_EQ(DesktopApplication::StartupJournal({"quintavel", "--verbose", "/from/args"}),
            (JournalLocation::LocalPath{"/from/args"}));
  EXPECT_EQ(DesktopApplication::StartupJournal({"quintavel"}),
            (JournalLocation::LocalPath{"/from/env"}));
  qunsetenv(DesktopApplication::kJournalVariable);
  EXPECT_EQ(DesktopApplication::StartupJournal({"quintavel"}), std::nullopt);
  EXPECT_EQ(DesktopApplication::StartupJournal({"quintavel", "relative"}),
            (JournalLocation::LocalPath{QDir::current().absoluteFilePath("relative")}));
}

// The program itself, offscreen, with a home folder of its own and a journal folder in the
// environment: it loads that journal (after making its git repository) and says so.
TEST(QuintavelProgramTest, OpensTheJournalFolderItIsGiven) {
  QTemporaryDir home;
  QTemporaryDir books;
  ASSERT_TRUE(home.isValid() && books.isValid());
  {
    QFile main(books.filePath("main.journal"));
    ASSERT_TRUE(main.open(QIODevice::WriteOnly));
    main.write("2026-01-02 Cafe\n    Expenses:Food  $3.00\n    Assets:Cash\n");
  }
  SettingsService settings(SettingsService::ApplicationFolderIn(home.path()));
  testing::WaitFor(settings.UpdateAsync([](Settings s) {
    s.TermsAccepted = true;
    return s;
  }));

  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HOME", home.path());
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert(DesktopApplication::kJournalVariable, books.path());
  program.setProcessEnvironment(environment);
  program.setProcessChannelMode(QProcess::SeparateChannels);
  program.start(QStringLiteral(QUINTAVEL_EXECUTABLE), {});
  ASSERT_TRUE(program.waitForStarted());

  const QString expected = QStringLiteral("Journal loaded: ") + books.filePath("main.journal");
  QString output;
  const bool loaded = testing::WaitUntil(
      [&] {
        output += QString::fromUtf8(program.readAllStandardError());
        return output.contains(expected) || program.state() == QProcess::NotRunning;
      },
      std::chrono::seconds(60));
  program.kill();
  program.waitForFinished();
  output += QString::fromUtf8(program.readAllStandardError());

  EXPECT_TRUE(loaded && output.contains(expected)) << output.toStdString();
  EXPECT_TRUE(QDir(books.filePath(".git")).exists());
  EXPECT_FALSE(output.contains("Journal load failed")) << output.toStdString();
  // A QML error in the window (its content left empty) names the file it came from.
  EXPECT_FALSE(output.contains("qrc:/")) << output.toStdString();
}

}  // namespace
}  // namespace quintavel
