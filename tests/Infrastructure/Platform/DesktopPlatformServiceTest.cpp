#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "Common/Exceptions.h"
#include "Infrastructure/Platform/DesktopDialogService.h"
#include "Infrastructure/Platform/DesktopPlatformService.h"
#include "Infrastructure/Platform/Shell.h"
#include "Infrastructure/Security/ChildProcess.h"
#include "StandInOpeners.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel {
namespace {

using ::quintavel::testing::StandInOpeners;
using ::quintavel::testing::WaitFor;
using ::quintavel::testing::WaitUntil;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Picked = Result<std::optional<PickedLocation>>;

// The first field is the one expected back as the storage root: "/home/sam/Journals", not the last
// field "Journals".
const PickedLocation kFolder{QStringLiteral("/home/sam/Journals"), std::nullopt,
                             QStringLiteral("Journals")};

// ---- pickers ----

TEST(DesktopDialogServiceTest, PickersFailUntilTheShellInstallsThem) {
  DesktopDialogService dialogs;

  // Without a picker the task still completes, with an error instead of an exception. File and
  // folder use separate codes, so a caller can tell which one was missing.
  const Picked file = WaitFor(dialogs.PickFileAsync("Open", {"journal"}));
  ASSERT_FALSE(file.IsOk());
  EXPECT_EQ(file.Error(),
            (Error{ErrorCode::DialogService::PickFile, "File picker not configured"}));

  const Picked folder = WaitFor(dialogs.PickFolderAsync("Choose"));
  ASSERT_FALSE(folder.IsOk());
  EXPECT_EQ(folder.Error(),
            (Error{ErrorCode::DialogService::PickFolder, "Folder picker not configured"}));
}

TEST(DesktopDialogServiceTest, FilePickerGetsTheTitleAndExtensionsAndItsChoiceComesBack) {
  DesktopDialogService dialogs;
  QString seen_title;
  QStringList seen_extensions;
  // The captures live in the closure, not in the coroutine's frame, so the picker and these locals
  // must outlive the task. WaitFor finishes it before the test goes on.
  dialogs.SetFilePicker(
      [&](QString title, QStringList extensions) -> QCoro::Task<std::optional<PickedLocation>> {
        seen_title = title;
        seen_extensions = extensions;
        co_return PickedLocation{"/tmp/a.journal", std::nullopt, "a.journal"};
      });

  // The third argument has no way to the picker, whose signature takes just a title and
  // extensions.
  const Picked picked =
      WaitFor(dialogs.PickFileAsync("Select Journal File", {"journal", "ledger"}, "/ignored"));

  ASSERT_TRUE(picked.IsOk());
  EXPECT_EQ(picked.Value(), (PickedLocation{"/tmp/a.journal", std::nullopt, "a.journal"}));
  EXPECT_EQ(seen_title, "Select Journal File");
  EXPECT_EQ(seen_extensions, QStringList({"journal", "ledger"}));
}

TEST(DesktopDialogServiceTest, ACancelledPickerIsASuccessWithoutAValue) {
  DesktopDialogService dialogs;
  dialogs.SetFilePicker([](QString, QStringList) -> QCoro::Task<std::optional<PickedLocation>> {
    co_return std::nullopt;
  });
  dialogs.SetFolderPicker(
      [](QString) -> QCoro::Task<std::optional<PickedLocation>> { co_return std::nullopt; });

  const Picked file = WaitFor(dialogs.PickFileAsync("Open", {}));
  const Picked folder = WaitFor(dialogs.PickFolderAsync("Choose"));

  // Cancelling has two layers: the result is OK, and the optional inside it is empty. Callers must
  // check both before using a location.
  ASSERT_TRUE(file.IsOk());
  EXPECT_FALSE(file.Value().has_value());
  ASSERT_TRUE(folder.IsOk());
  EXPECT_FALSE(folder.Value().has_value());
}

TEST(DesktopDialogServiceTest, APickerThatThrowsFailsWithItsCodeAndTheMessage) {
  DesktopDialogService dialogs;
  dialogs.SetFilePicker([](QString, QStringList) -> QCoro::Task<std::optional<PickedLocation>> {
    throw std::runtime_error("no window");
    // Never reached, but it makes the lambda a coroutine, so the exception is raised inside the
    // task and surfaces when that is awaited.
    co_return std::nullopt;
  });
  // With no co_return this is a plain function: the exception leaves the call itself, before a
  // task exists. It must still end up as an error result.
  dialogs.SetFolderPicker([](QString) -> QCoro::Task<std::optional<PickedLocation>> {
    throw InvalidStateError("no storage provider");
  });

  const Picked file = WaitFor(dialogs.PickFileAsync("Open", {}));
  const Picked folder = WaitFor(dialogs.PickFolderAsync("Choose"));

  ASSERT_FALSE(file.IsOk());
  EXPECT_EQ(file.Error(), (Error{ErrorCode::DialogService::PickFile, "no window"}));
  ASSERT_FALSE(folder.IsOk());
  EXPECT_EQ(folder.Error(), (Error{ErrorCode::DialogService::PickFolder, "no storage provider"}));
}

// ---- storage root ----

class DesktopPlatformServiceTest : public testing::TempDirTest {
 protected:
  // Installs a picker that notes its title and gives a fixed answer; nullopt acts as a cancelled
  // dialog. Tests that skip this call leave the folder picker unset.
  void AnswerFolder(std::optional<PickedLocation> answer) {
    dialogs_->SetFolderPicker(
        [this, answer](QString title) -> QCoro::Task<std::optional<PickedLocation>> {
          titles_.append(title);
          co_return answer;
        });
  }

  // Shared with the platform service, so a picker installed here is the one it asks. Each test
  // gets a new fixture, hence no picker carries over.
  std::shared_ptr<DesktopDialogService> dialogs_ = std::make_shared<DesktopDialogService>();
  QStringList titles_;
};

TEST_F(DesktopPlatformServiceTest, StorageRootIsTheChosenFolder) {
  AnswerFolder(kFolder);
  DesktopPlatformService platform(dialogs_);

  const Result<QString> root = WaitFor(platform.GetStorageRootAsync());

  ASSERT_TRUE(root.IsOk());
  EXPECT_EQ(root.Value(), "/home/sam/Journals");
  EXPECT_THAT(titles_, ElementsAre("Choose journal folder"));
}

TEST_F(DesktopPlatformServiceTest, ACancelledStorageRootChoiceFailsAsCancelled) {
  AnswerFolder(std::nullopt);
  DesktopPlatformService platform(dialogs_);

  const Result<QString> root = WaitFor(platform.GetStorageRootAsync());

  ASSERT_FALSE(root.IsOk());
  // The dialog service reports a cancel as success without a value, but a QString result has no
  // such state, so here it becomes an error.
  EXPECT_EQ(root.Error(), (Error{ErrorCode::Cancelled, "Folder selection cancelled."}));
}

TEST_F(DesktopPlatformServiceTest, AStorageRootPickerFailureIsPassedOn) {
  // AnswerFolder is not called, so the error comes from the unset folder picker and must keep its
  // code on the way through.
  DesktopPlatformService platform(dialogs_);

  const Result<QString> root = WaitFor(platform.GetStorageRootAsync());

  ASSERT_FALSE(root.IsOk());
  EXPECT_EQ(root.Error().Code, ErrorCode::DialogService::PickFolder);
}

TEST_F(DesktopPlatformServiceTest, ChangingTheStorageRootDoesNothingOnTheDesktop) {
  DesktopPlatformService platform(dialogs_);
  EXPECT_TRUE(WaitFor(platform.ChangeStorageRootAsync()).IsOk());
  EXPECT_THAT(titles_, IsEmpty());
}

// ---- opening URLs ----

// A URL with characters a shell would act on: it must reach the opener as one argument, as is.
const QString kUrl = QStringLiteral("https://example.com/a b?x=1&y=$(touch pwned);'\"");

TEST_F(DesktopPlatformServiceTest, OpenUrlOnLinuxRunsXdgOpenWithTheUrlAlone) {
  StandInOpeners openers(Path("openers"));
  DesktopPlatformService platform(dialogs_, OperatingSystemKind::Linux);

  platform.OpenUrl(kUrl);

  // The opener runs as a separate process, so its record may appear after OpenUrl has returned.
  const auto runs = openers.WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Program, "xdg-open");
  EXPECT_THAT(runs[0].Arguments, ElementsAre(kUrl));
  // A shell would run the $(touch pwned) part and create that file; this backs up the argument
  // check.
  EXPECT_FALSE(Exists("pwned"));
}

TEST_F(DesktopPlatformServiceTest, OpenUrlOnMacRunsOpenWithTheUrl) {
  StandInOpeners openers(Path("openers"));
  // The system kind is passed in, so the macOS choice can be tested on another host.
  DesktopPlatformService platform(dialogs_, OperatingSystemKind::MacOS);

  platform.OpenUrl(kUrl);

  const auto runs = openers.WaitForRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].Program, "open");
  EXPECT_THAT(runs[0].Arguments, ElementsAre(kUrl));
}

TEST_F(DesktopPlatformServiceTest, OpenUrlOnAnotherSystemStartsNothing) {
  // The same startable command fills all three slots, so an empty return means that none was
  // chosen, not that a slot was blank.
  const ShellStartInfo any{QStringLiteral("xdg-open"), {QStringLiteral("x")}};
  EXPECT_FALSE(Shell::Start(OperatingSystemKind::Other, any, any, any).has_value());

  StandInOpeners openers(Path("openers"));
  DesktopPlatformService other(dialogs_, OperatingSystemKind::Other);
  other.OpenUrl(kUrl);
  // A run that never happens cannot be waited for, so a second call that does start an opener
  // marks the point to wait for.
  DesktopPlatformService linux_platform(dialogs_, OperatingSystemKind::Linux);
  linux_platform.OpenUrl(QStringLiteral("https://example.com/"));

  openers.WaitForRuns(1);
  // Any run of the first call would have been started before the second one's.
  EXPECT_FALSE(
      WaitUntil([&] { return openers.Runs().size() > 1; }, std::chrono::milliseconds(300)));
  const auto runs = openers.Runs();
  ASSERT_EQ(runs.size(), 1u);
  // The single run must carry the second URL; kUrl here would mean the first call had started
  // something.
  EXPECT_THAT(runs[0].Arguments, ElementsAre("https://example.com/"));
}

TEST_F(DesktopPlatformServiceTest, OpenUrlRefusesATextTheOpenerWouldTakeForAnOption) {
  DesktopPlatformService platform(dialogs_, OperatingSystemKind::MacOS);
  // A leading hyphen would make the opener read the text as an option: "open -a" picks an
  // application. Passing it as one argument does not prevent that, so it is rejected with an
  // exception.
  EXPECT_THROW(platform.OpenUrl(QStringLiteral("-a Calculator")), BadArgumentError);
}

TEST_F(DesktopPlatformServiceTest, AnOpenerThatCannotBeStartedRaisesThePlatformError) {
  const ShellStartInfo missing{QStringLiteral("quintavel-no-such-opener"), {QStringLiteral("x")}};
  try {
    Shell::Start(OperatingSystemKind::Linux, missing, missing, missing);
    // Without this, a start that throws nothing would let the test pass. The try block is used
    // because the message is needed as well as the type.
    FAIL() << "expected ChildProcessException";
  } catch (const ChildProcessException& error) {
    EXPECT_TRUE(error.Message().startsWith("Could not start quintavel-no-such-opener"))
        << error.Message().toStdString();
  }
}

}  // namespace
}  // namespace quintavel
