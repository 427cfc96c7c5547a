#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <memory>

#include "../Platform/StandInOpeners.h"
#include "Common/Bus/LocalBus.h"
#include "Infrastructure/Attachments/AttachmentService.h"
#include "Infrastructure/Attachments/DesktopAttachmentOpener.h"
#include "Infrastructure/Attachments/DesktopFileRevealer.h"
#include "Infrastructure/Attachments/SkiaImageResizer.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using ::quintavel::testing::StandInOpeners;
using ::quintavel::testing::WaitFor;
using ::quintavel::testing::WaitUntil;
using ::testing::ElementsAre;

class DesktopAttachmentOpenerTest : public testing::TempDirTest {
 protected:
  DesktopAttachmentOpenerTest() {
    // A folder name with a space and a quote: it must reach the opener as it is.
    WriteFile("my 'books'/main.journal", "");
    WriteFile("my 'books'/attachments/ab12cd.pdf", "%PDF-1.4\n");
  }

  void Load() { ASSERT_TRUE(WaitFor(journal_->LoadAsync(Path("my 'books'/main.journal"))).IsOk()); }
  QString Stored() const {
    return QFileInfo(Path("my 'books'/attachments/ab12cd.pdf")).absoluteFilePath();
  }
  // After a call that must start nothing, a call that starts one opener: only that one comes.
  void ExpectOnlyTheLastRun(StandInOpeners& openers, const QStringList& arguments) {
    openers.WaitForRuns(1);
    EXPECT_FALSE(
        WaitUntil([&] { return openers.Runs().size() > 1; }, std::chrono::milliseconds(300)));
    const auto runs = openers.Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].Arguments, arguments);
  }

  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<DesktopFileSystem> files_ = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<AttachmentService> attachments_ = std::make_shared<AttachmentService>(
      files_, journal_, std::make_shared<SkiaImageResizer>(2048, 82));
};

TEST_F(DesktopAttachmentOpenerTest, OpeningRunsTheSystemViewerOnTheFullPath) {
  Load();
  StandInOpeners openers(Path("openers"));
  DesktopAttachmentOpener linux_opener(attachments_, OperatingSystemKind::Linux);
  DesktopAttachmentOpener mac_opener(attachments_, OperatingSystemKind::MacOS);

  WaitFor(linux_opener.OpenAsync(Attachment{"ab12cd.pdf"}));
  WaitFor(mac_opener.OpenAsync(Attachment{"ab12cd.pdf"}));

  auto runs = openers.WaitForRuns(2);
  ASSERT_EQ(runs.size(), 2u);
  std::sort(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.Program < b.Program; });
  EXPECT_EQ(runs[0].Program, "open");
  EXPECT_THAT(runs[0].Arguments, ElementsAre(Stored()));
  EXPECT_EQ(runs[1].Program, "xdg-open");
  EXPECT_THAT(runs[1].Arguments, ElementsAre(Stored()));
  EXPECT_EQ(linux_opener.Action(), AttachmentAction::Open);
}

TEST_F(DesktopAttachmentOpenerTest, RevealingShowsTheFileOrItsFolder) {
  Load();
  StandInOpeners openers(Path("openers"));
  DesktopFileRevealer linux_revealer(attachments_, OperatingSystemKind::Linux);
  DesktopFileRevealer mac_revealer(attachments_, OperatingSystemKind::MacOS);

  WaitFor(linux_revealer.RevealAsync(Attachment{"ab12cd.pdf"}));
  WaitFor(mac_revealer.RevealAsync(Attachment{"ab12cd.pdf"}));

  auto runs = openers.WaitForRuns(2);
  ASSERT_EQ(runs.size(), 2u);
  std::sort(runs.begin(), runs.end(), [](auto& a, auto& b) { return a.Program < b.Program; });
  EXPECT_EQ(runs[0].Program, "open");
  EXPECT_THAT(runs[0].Arguments, ElementsAre("-R", Stored()));
  EXPECT_EQ(runs[1].Program, "xdg-open");
  EXPECT_THAT(runs[1].Arguments, ElementsAre(QFileInfo(Stored()).absolutePath()));
}

TEST_F(DesktopAttachmentOpenerTest, AnAttachmentThatCannotBeResolvedStartsNothing) {
  StandInOpeners openers(Path("openers"));
  DesktopAttachmentOpener opener(attachments_, OperatingSystemKind::Linux);
  DesktopFileRevealer revealer(attachments_, OperatingSystemKind::Linux);

  // No journal loaded yet, then a name that leads outside the folder.
  WaitFor(opener.OpenAsync(Attachment{"ab12cd.pdf"}));
  Load();
  WaitFor(opener.OpenAsync(Attachment{"../main.journal"}));
  WaitFor(revealer.RevealAsync(Attachment{"/etc/passwd"}));
  WaitFor(opener.OpenAsync(Attachment{"ab12cd.pdf"}));

  ExpectOnlyTheLastRun(openers, {Stored()});
}

}  // namespace
}  // namespace quintavel
