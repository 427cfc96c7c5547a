// The plain sync view over a screen whose cards run against a local bare repository.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Themes/Theme.h"
#include "Ui/ViewModels/Sync/SyncScreenFixture.h"

namespace quintavel::testing {
namespace {

class SyncViewTest : public QmlViewTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    device_ = std::make_unique<SyncDevice>(temp_.path() + QStringLiteral("/a"),
                                           temp_.path() + QStringLiteral("/app"));
    device_->Write(QStringLiteral("main.journal"),
                   "2024-01-01 Bakery\n    Expenses:Food    $3.00\n    Assets:Checking\n");
    device_->Open();
    std::vector<SyncConfig> stored{
        WebDavSyncConfig{.Id = "webdav_222222", .Server = {"https://dav"}, .Path = {"/j"}}};
    ASSERT_TRUE(WaitFor(device_->config_repo->SaveRemotesAsync(stored)).IsOk());
    WaitFor(device_->screen->LoadAsync());
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("SyncView"), device_->screen.get()));
    ASSERT_NE(view_, nullptr);
    Layout();
  }
  void TearDown() override {
    QmlViewTest::TearDown();
    device_.reset();
  }
  void Layout() {
    Window().grabWindow();
    DrainEvents();
  }

  QTemporaryDir temp_;
  std::unique_ptr<SyncDevice> device_;
  QQuickItem* view_ = nullptr;
  Theme theme_;
};

TEST_F(SyncViewTest, ShowsTheStoredRemoteAndAddRemoteAddsAnOpenEditor) {
  QQuickItem* title = FindItem(view_, "CardTitle");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->property("text").toString(), QStringLiteral("WebDAV - https://dav"));

  Click(FindItem(view_, "AddRemoteButton"));
  DrainEvents();
  Layout();

  ASSERT_EQ(device_->screen->Remotes().rowCount(), 2);
  EXPECT_TRUE(device_->screen->Remotes().At(1)->IsEditing());
}

TEST_F(SyncViewTest, TwoClicksOnDeleteRemoveTheCard) {
  QQuickItem* remove = FindItem(view_, "DeleteButton");
  ASSERT_NE(remove, nullptr);
  Click(remove);
  DrainEvents();
  EXPECT_EQ(remove->property("text").toString(), QStringLiteral("Confirm delete"));
  Click(remove);
  ASSERT_TRUE(WaitUntil([&] { return device_->screen->Remotes().rowCount() == 0; }));
  // The emptied list is stored and committed.
  ASSERT_TRUE(WaitUntil([&] {
    return RunGit(device_->folder, {QStringLiteral("log"), QStringLiteral("-1"),
                                    QStringLiteral("--format=%s")}) ==
           QStringLiteral("Update sync settings");
  }));
}

}  // namespace
}  // namespace quintavel::testing
