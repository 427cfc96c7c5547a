/*
 * Runs the commands of JournalUiService against a fake journal service, with the desktop dialog
 * and platform services and a local bus around it. A case sets the fake's answers or the folder
 * picker, waits for a command to finish, and then reads the error message, the loading flag or the
 * stored journals. Requests to show a section arrive over the bus and are kept as titles, which
 * shows whether the service asked to navigate.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Common/Bus/LocalBus.h"
#include "Common/Exceptions.h"
#include "Domain/Entities/Record.h"
#include "Infrastructure/Platform/DesktopDialogService.h"
#include "Infrastructure/Platform/DesktopPlatformService.h"
#include "Support/WaitFor.h"
#include "Ui/Services/JournalUiService.h"
#include "Ui/ViewModels/ShowSectionRequested.h"

namespace quintavel::testing {
namespace {

// Answers as the test says and records what it was asked.
class FakeJournalService final : public IJournalService {
 public:
  QCoro::Task<Result<Unit>> CreateJournalAtAsync(PickedLocation folder,
                                                 CancellationToken) override {
    created.push_back(folder.Path);
    co_return create_result;
  }
  QCoro::Task<Result<Unit>> OpenJournalLocationAsync(JournalLocation, CancellationToken) override {
    co_return Unit{};
  }
  QCoro::Task<Result<Unit>> OpenJournalFromPathAsync(QString, CancellationToken) override {
    co_return Unit{};
  }
  QCoro::Task<Result<bool>> PickAndOpenJournalAsync(CancellationToken) override { co_return false; }
  // Throws instead of returning an Error, to reach the path for unexpected exceptions. The
  // co_return keeps this a coroutine, so the exception surfaces when the task is awaited.
  QCoro::Task<Result<Unit>> LoadDemoAsync(CancellationToken) override {
    throw InvalidStateError(QStringLiteral("archive missing"));
    co_return Unit{};
  }
  QCoro::Task<Result<QString>> FindJournalEntryFileAsync(QString, CancellationToken) override {
    co_return QString();
  }
  QCoro::Task<QStringList> FindJournalFilesAsync(QString, CancellationToken) override {
    co_return {};
  }
  QCoro::Task<Result<Unit>> CreateNewJournalFromImportAsync(std::vector<Record>, QStringList,
                                                            QStringList, QString, QString,
                                                            CancellationToken) override {
    co_return Unit{};
  }
  QCoro::Task<std::vector<StoredJournal>> GetStoredJournalsAsync(CancellationToken) override {
    // A copy: QCoro moves from a named member given to co_return.
    co_return std::vector<StoredJournal>(stored);
  }
  QCoro::Task<> AddRecentJournalAsync(JournalLocation, CancellationToken) override { co_return; }
  QCoro::Task<> RemoveRecentJournalAsync(JournalLocation location, CancellationToken) override {
    // The entry is really erased, so the list shrinks if the service reads it again. Matching is
    // by location, not by display name.
    std::erase_if(stored, [&](const StoredJournal& s) { return s.Location == location; });
    co_return;
  }

  Result<Unit> create_result = Unit{};
  std::vector<QString> created;
  std::vector<StoredJournal> stored;
};

class JournalUiServiceTest : public ::testing::Test {
 protected:
  JournalUiServiceTest() {
    section_subscription_ = bus_->Subscribe<ShowSectionRequested>(
        [this](ShowSectionRequested request) { sections_.push_back(request.Section.Title); });
  }
  // The handler appends to sections_, which is destroyed before the subscription because it is
  // declared later, so the subscription must end first.
  ~JournalUiServiceTest() override { section_subscription_.Dispose(); }

  // The name doubles as the path, so entries with different names also differ in location, which
  // RemoveRecentJournalAsync matches on.
  static StoredJournal Entry(const char* name) {
    return {QLatin1String(name), JournalLocation::LocalPath{QLatin1String(name)}, true};
  }

  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<FakeJournalService> journals_ = std::make_shared<FakeJournalService>();
  // The service and its platform service share this object, so a folder picker set on it serves
  // both. It has to be declared before service_, which is built from it.
  std::shared_ptr<DesktopDialogService> dialogs_ = std::make_shared<DesktopDialogService>();
  JournalUiService service_{journals_, dialogs_, std::make_shared<DesktopPlatformService>(dialogs_),
                            bus_};
  Subscriber section_subscription_;
  QStringList sections_;
};

TEST_F(JournalUiServiceTest, ANewJournalGoesWhereTheUserPicksAndACancelChangesNothing) {
  std::optional<PickedLocation> picked;
  QString title;
  // Both locals are captured by reference, so assigning picked later changes the next answer.
  // While it is nullopt, the picker acts as if the user had cancelled.
  dialogs_->SetFolderPicker([&](QString asked) -> QCoro::Task<std::optional<PickedLocation>> {
    title = asked;
    co_return picked;
  });

  WaitFor(service_.NewJournalCommand()->ExecuteAsync());
  EXPECT_EQ(title, "Select folder for new journal");
  EXPECT_TRUE(journals_->created.empty());
  EXPECT_TRUE(service_.ErrorMessage().isEmpty());
  EXPECT_FALSE(service_.IsLoading());
  EXPECT_TRUE(sections_.isEmpty());

  picked = PickedLocation{QStringLiteral("/books"), std::nullopt, "books"};
  // An Error result is shown with its message unchanged, unlike an exception in the demo load,
  // which gets a prefix.
  journals_->create_result = Error{ErrorCode::JournalWriter, QStringLiteral("already holds one")};
  WaitFor(service_.NewJournalCommand()->ExecuteAsync());
  EXPECT_EQ(service_.ErrorMessage(), "already holds one");
  EXPECT_TRUE(sections_.isEmpty());

  // The same pick now succeeds, which must clear the earlier error and request the Records section
  // exactly once across all three runs.
  journals_->create_result = Unit{};
  WaitFor(service_.NewJournalCommand()->ExecuteAsync());
  EXPECT_TRUE(service_.ErrorMessage().isEmpty());
  EXPECT_EQ(sections_, QStringList{"Records"});
  EXPECT_FALSE(service_.IsLoading());
}

TEST_F(JournalUiServiceTest, AnExceptionWhileLoadingTheDemoIsShownWithItsPrefix) {
  WaitFor(service_.LoadDemoCommand()->ExecuteAsync());
  EXPECT_EQ(service_.ErrorMessage(), "Failed to load demo: archive missing");
  EXPECT_FALSE(service_.IsLoading());
}

TEST_F(JournalUiServiceTest, RemovingARememberedJournalTakesTwoClicksAndClosingTheMenuDisarms) {
  journals_->stored = {Entry("a"), Entry("b")};
  WaitFor(service_.RefreshStoredJournalsAsync());
  ASSERT_EQ(service_.StoredJournals().size(), 2u);
  StoredJournalInfo* a = service_.StoredJournals()[0];

  // The first call only arms the entry; a second call while it is armed removes it.
  WaitFor(service_.RemoveRecentJournalAsync(a));
  EXPECT_TRUE(a->IsPendingDelete());
  service_.ResetPendingDeletes();
  EXPECT_FALSE(a->IsPendingDelete());
  // The reset cancelled the first click, so this call counts as a first click again and the list
  // keeps both entries.
  WaitFor(service_.RemoveRecentJournalAsync(a));
  ASSERT_EQ(service_.StoredJournals().size(), 2u) << "armed again, not removed";

  WaitFor(service_.RemoveRecentJournalAsync(a));
  ASSERT_EQ(service_.StoredJournals().size(), 1u);
  // The list is read again rather than through a, whose entry has just been removed. The remaining
  // entry must not have inherited the armed state.
  EXPECT_EQ(service_.StoredJournals()[0]->DisplayName(), "b");
  EXPECT_FALSE(service_.StoredJournals()[0]->IsPendingDelete());
}

}  // namespace
}  // namespace quintavel::testing
