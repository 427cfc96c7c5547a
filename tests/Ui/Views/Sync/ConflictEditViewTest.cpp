// The sync's conflict panel open beside the register, driven with real key and mouse input:
// while the journal's files wait for the user's choices, an edit in the register is refused on
// screen and never shown as saved, and once Apply ends the merge the register shows what the
// file holds.
#include <gtest/gtest.h>

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include "Application/ValueObjects/SyncCredentialKeys.h"
#include "Infrastructure/Attachments/AttachmentService.h"
#include "Infrastructure/Attachments/SkiaImageResizer.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Controls/DataGridController.h"
#include "Ui/Themes/Theme.h"
#include "Ui/ViewModels/Register/RecordsViewModel.h"
#include "Ui/ViewModels/Register/RegisterJournal.h"
#include "Ui/ViewModels/Sync/SyncScreenFixture.h"

namespace quintavel::testing {
namespace conflict_edit_view_test {

const QByteArray kJournal =
    "2024-01-01 Bakery\n    Expenses:Food    $3.00\n    Assets:Checking\n\n"
    "2024-01-02 Grocer\n    Expenses:Food    $7.00\n    Assets:Checking\n";

class ConflictEditViewTest : public QmlViewTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(journal_.Load(kJournal));
    device_ = std::make_unique<SyncDevice>(journal_.Folder(), temp_.filePath("app"));
    device_->Open();
    ASSERT_TRUE(WaitFor(device_->git->CommitAsync(QStringLiteral("Start history"))).IsOk());
    const QString bare = temp_.filePath("remote.git");
    int code = -1;
    RunGit(temp_.path(), {"init", "--quiet", "--bare", "--initial-branch=main", bare}, &code);
    ASSERT_EQ(code, 0);
    RunGit(journal_.Folder(), {"push", "--quiet", bare, "main"}, &code);
    ASSERT_EQ(code, 0);

    // The other device changes the bakery's amount one way and pushes it ...
    const QString other = temp_.filePath("other");
    RunGit(temp_.path(), {"clone", "--quiet", bare, other}, &code);
    ASSERT_EQ(code, 0);
    QByteArray theirs = kJournal;
    WriteAll(other + QStringLiteral("/main.journal"), theirs.replace("$3.00", "$5.00"));
    RunGit(other, {"commit", "--quiet", "-am", "Bakery is five"}, &code);
    ASSERT_EQ(code, 0);
    RunGit(other, {"push", "--quiet", "origin", "main"}, &code);
    ASSERT_EQ(code, 0);
    // ... and this one another way.
    QByteArray ours = kJournal;
    WriteAll(journal_.MainPath(), ours.replace("$3.00", "$4.00"));
    ASSERT_TRUE(WaitFor(device_->git->CommitAsync(QStringLiteral("Bakery is four"))).IsOk());
    ASSERT_TRUE(WaitFor(journal_.Journal()->ReloadAsync()).IsOk());

    device_->screen->AddRemote();
    card_ = device_->screen->Remotes().At(0);
    card_->SetSelectedRemoteType(QStringLiteral("Generic Git"));
    card_->SetServerUrl(QStringLiteral("file://") + bare);
    device_->secrets->secrets.insert(SyncCredentialKeys::Pat(card_->RemoteId()),
                                     QStringLiteral("token"));

    attachments_ = std::make_shared<AttachmentService>(
        std::make_shared<DesktopFileSystem>(), journal_.Journal(),
        std::make_shared<SkiaImageResizer>(2048, 82));
    records_ =
        std::make_unique<RecordsViewModel>(journal_.Records(), journal_.Accounts(),
                                           journal_.BulkRename(), attachments_, journal_.Bus());
    WaitFor(records_->LoadAsync());
  }
  void TearDown() override {
    QmlViewTest::TearDown();
    records_.reset();
    device_.reset();
  }

  static void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  void Layout() {
    Window().grabWindow();
    DrainEvents();
  }
  RecordRowViewModel* Row(const QString& payee) const {
    for (RecordRowViewModel* row : records_->Records().Typed()) {
      if (row->Payee() == payee) return row;
    }
    return nullptr;
  }
  int RowIndex(const QString& payee) const {
    for (int i = 0; i < records_->Records().rowCount(); ++i) {
      if (records_->Records().At(i)->Payee() == payee) return i;
    }
    return -1;
  }
  // The middle of a cell of the register's grid (rows under a 32 high header), in the window.
  QPoint CellPoint(QQuickItem* grid, int row, int column) const {
    auto* controller = grid->property("controller").value<DataGridController*>();
    const double row_height = grid->property("rowHeight").toDouble();
    const double x = controller->columnX(column) + controller->columnWidth(column) / 2;
    return grid->mapToScene(QPointF(x, 32 + row * row_height + row_height / 2)).toPoint();
  }
  QString Main() const { return QString::fromUtf8(journal_.ReadMain()); }

  QTemporaryDir temp_;
  RegisterJournal journal_;
  std::unique_ptr<SyncDevice> device_;
  SyncRemoteItemViewModel* card_ = nullptr;
  std::shared_ptr<AttachmentService> attachments_;
  std::unique_ptr<RecordsViewModel> records_;
  Theme theme_;
};

// Each way out of the conflict panel, and the amount the journal holds after it.
struct WayOut {
  const char* Name;
  bool Apply;
  const char* Amount;
};

class ConflictEditWayOutTest : public ConflictEditViewTest,
                               public ::testing::WithParamInterface<WayOut> {
 protected:
  // Types `memo` into the grocer's memo cell of the register and enters it.
  void EditGrocersMemo(QQuickItem* grid, const char* memo) {
    const int grocer = RowIndex(QStringLiteral("Grocer"));
    ASSERT_GE(grocer, 0);
    QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier, CellPoint(grid, grocer, 6));
    DrainEvents();
    ASSERT_NE(FindItem(grid, "MemoEditor"), nullptr);
    for (const char* c = memo; *c != 0; ++c) QTest::keyClick(&Window(), *c);
    QTest::keyClick(&Window(), Qt::Key_Return);
    DrainEvents();
  }
};

TEST_P(ConflictEditWayOutTest, AnEditWhileThePanelWaitsIsRefusedOnScreenAndNeverShownAsSaved) {
  const WayOut way_out = GetParam();
  auto* sync =
      qobject_cast<QQuickItem*>(LoadView(QStringLiteral("SyncView"), device_->screen.get()));
  ASSERT_NE(sync, nullptr);
  Layout();
  card_->SyncNowCommand()->Execute();
  ASSERT_TRUE(WaitUntil([&] { return card_->HasDetailedConflicts() || !card_->IsSyncing(); },
                        std::chrono::seconds(60)));
  ASSERT_TRUE(card_->HasDetailedConflicts()) << card_->ErrorMessage().toStdString();
  Layout();
  ASSERT_NE(FindItem(sync, "ConflictPanel"), nullptr);
  ASSERT_TRUE(FindItem(sync, "ConflictPanel")->isVisible());

  // The register over the sync screen: the grocer's memo typed in and entered.
  auto* register_view =
      qobject_cast<QQuickItem*>(LoadView(QStringLiteral("RecordsView"), records_.get()));
  ASSERT_NE(register_view, nullptr);
  QQuickItem* grid = FindItem(register_view, "RecordGrid");
  ASSERT_NE(grid, nullptr);
  Layout();
  EditGrocersMemo(grid, "coffee");
  ASSERT_TRUE(
      WaitUntil([&] { return !records_->IsSaving() && !records_->ErrorMessage().isEmpty(); }));
  Layout();
  QQuickItem* strip = FindItem(register_view, "ErrorBar");
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(strip->isVisible());
  EXPECT_TRUE(strip->property("message").toString().contains(
      QStringLiteral("a sync is waiting for your choices on the Sync screen")))
      << strip->property("message").toString().toStdString();
  EXPECT_FALSE(Main().contains(QStringLiteral("coffee")));
  // Not shown as saved: the row either still marks its edit as unsaved or shows the file's memo.
  RecordRowViewModel* row = Row(QStringLiteral("Grocer"));
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->IsDirty() || row->Memo() != QStringLiteral("coffee"));

  // Back on the sync screen: this device's amount applied, or the merge cancelled (the cancel
  // arms on the first click and cancels on the second), with the mouse.
  register_view->setVisible(false);
  Layout();
  QQuickItem* button =
      FindItem(sync, way_out.Apply ? "ApplyResolutionsButton" : "ConflictCancelButton");
  ASSERT_NE(button, nullptr);
  Click(button);
  if (!way_out.Apply) {
    Layout();
    ASSERT_TRUE(card_->IsConflictCancelArmed());
    Click(button);
  }
  ASSERT_TRUE(WaitUntil([&] { return !card_->IsSyncing(); }, std::chrono::seconds(60)));
  if (way_out.Apply) {
    ASSERT_EQ(card_->ErrorMessage(), QString());
    EXPECT_EQ(card_->SuccessMessage(), QStringLiteral("Sync complete"));
  }
  EXPECT_FALSE(QFile::exists(journal_.Folder() + QStringLiteral("/.git/quintavel-sync-merge")));

  // The program reads the journal again after a sync; the register then shows the file.
  ASSERT_TRUE(WaitFor(journal_.Journal()->ReloadAsync()).IsOk());
  WaitFor(records_->WaitForQueriesAsync());
  DrainEvents();
  EXPECT_TRUE(Main().contains(QString::fromLatin1(way_out.Amount))) << Main().toStdString();
  EXPECT_FALSE(Main().contains(QStringLiteral("<<<<<<<")));
  EXPECT_FALSE(Main().contains(QStringLiteral("coffee")));
  row = Row(QStringLiteral("Grocer"));
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(row->IsDirty());
  EXPECT_TRUE(row->Memo().isEmpty()) << row->Memo().toStdString();
  EXPECT_EQ(journal_.Check().first, 0) << journal_.Check().second.toStdString();

  // With the merge ended the same edit is saved.
  register_view->setVisible(true);
  Layout();
  EditGrocersMemo(grid, "coffee");
  ASSERT_TRUE(WaitUntil([&] { return Main().contains(QStringLiteral("coffee")); }))
      << records_->ErrorMessage().toStdString();
}

INSTANTIATE_TEST_SUITE_P(WaysOut, ConflictEditWayOutTest,
                         ::testing::Values(WayOut{"Apply", true, "$4.00"},
                                           WayOut{"Cancel", false, "$4.00"}),
                         [](const ::testing::TestParamInfo<WayOut>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace conflict_edit_view_test
}  // namespace quintavel::testing
