#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "Common/Exceptions.h"
#include "Composition/CompositionModules.h"
#include "Composition/UiComposition.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Platform/DesktopDialogService.h"
#include "Infrastructure/Pricing/AutoPriceFetcher.h"
#include "Support/WaitFor.h"
#include "Ui/Services/ScreenRegistry.h"
#include "Ui/ViewModels/MainViewModel.h"

namespace quintavel::testing {
namespace {

// Services that say when they are made and released.
struct Log {
  std::vector<std::string> entries;
  std::mutex mutex;
  void Add(std::string entry) {
    std::lock_guard lock(mutex);
    entries.push_back(std::move(entry));
  }
};
struct Journal {
  explicit Journal(Log& log) : log(log) { log.Add("make journal"); }
  ~Journal() { log.Add("drop journal"); }
  Log& log;
};
struct Git {
  Git(Log& log, std::shared_ptr<Journal> journal) : log(log), journal(std::move(journal)) {
    log.Add("make git");
  }
  ~Git() { log.Add("drop git"); }
  Log& log;
  std::shared_ptr<Journal> journal;
};
struct Fetcher {
  Fetcher(Log& log, std::shared_ptr<Git> git) : log(log), git(std::move(git)) {
    log.Add("make fetcher");
  }
  ~Fetcher() { log.Add("drop fetcher"); }
  Log& log;
  std::shared_ptr<Git> git;
};

class UiCompositionTest : public ::testing::Test {
 protected:
  UiCompositionTest() {
    root_.Add<Journal>(
        [this](UiComposition&) {
          ++journals_made_;
          // Slow enough that a second thread asks while the first is making it.
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          return std::make_shared<Journal>(log_);
        },
        [this](Journal&) { log_.Add("dispose journal"); });
    root_.Add<Git>(
        [this](UiComposition& r) { return std::make_shared<Git>(log_, r.Resolve<Journal>()); },
        [this](Git&) { log_.Add("dispose git"); });
    root_.Add<Fetcher>(
        [this](UiComposition& r) { return std::make_shared<Fetcher>(log_, r.Resolve<Git>()); },
        [this](Fetcher&) { log_.Add("dispose fetcher"); });
  }

  Log log_;
  std::atomic<int> journals_made_ = 0;
  UiComposition root_{UiComposition::Empty{}};
};

TEST_F(UiCompositionTest, AServiceIsMadeOnceEvenWhenTwoThreadsAskAtOnce) {
  std::shared_ptr<Journal> first;
  std::shared_ptr<Journal> second;
  std::thread other([&] { first = root_.Resolve<Journal>(); });
  second = root_.Resolve<Journal>();
  other.join();
  EXPECT_EQ(first, second);
  EXPECT_EQ(root_.Resolve<Journal>(), first);
  EXPECT_EQ(journals_made_, 1);
}

TEST_F(UiCompositionTest, DisposingReleasesLastMadeFirstAndLaterResolutionsMakeNewOnes) {
  std::weak_ptr<Journal> journal = root_.Resolve<Fetcher>()->git->journal;
  EXPECT_EQ(log_.entries, (std::vector<std::string>{"make journal", "make git", "make fetcher"}));
  log_.entries.clear();

  root_.Dispose();

  EXPECT_EQ(log_.entries,
            (std::vector<std::string>{"dispose fetcher", "drop fetcher", "dispose git", "drop git",
                                      "dispose journal", "drop journal"}));
  EXPECT_TRUE(journal.expired());
  EXPECT_EQ(root_.CreatedCount(), 0u);
  EXPECT_NE(root_.Resolve<Journal>(), nullptr);
  EXPECT_EQ(journals_made_, 2);
}

TEST_F(UiCompositionTest, AnUnregisteredOrSelfDependentServiceIsAClearError) {
  EXPECT_THROW(root_.Resolve<int>(), InvalidStateError);
  root_.Add<double>([](UiComposition& r) { return r.Resolve<double>(); });
  EXPECT_THROW(root_.Resolve<double>(), InvalidStateError);
  // The lock was given back: others still resolve.
  EXPECT_NE(root_.Resolve<Git>(), nullptr);
}

TEST(ApplicationCompositionTest, TheMainViewModelResolvesWithTheWholeGraphOnce) {
  QTemporaryDir home;
  UiComposition root;
  root.Add<ApplicationFolder>([&](UiComposition&) {
    return std::make_shared<ApplicationFolder>(ApplicationFolder{home.filePath("app")});
  });
  const std::shared_ptr<MainViewModel> main = root.Resolve<MainViewModel>();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(root.Resolve<MainViewModel>(), main);
  // The dialog service is one object behind both of its types.
  EXPECT_EQ(root.Resolve<IDialogService>().get(),
            static_cast<IDialogService*>(root.Resolve<DesktopDialogService>().get()));
  EXPECT_NE(root.Resolve<AutoPriceFetcher>(), nullptr);
  EXPECT_TRUE(main->ShowWelcome());
}

TEST(ApplicationCompositionTest, EverySectionGetsItsOwnScreenWithARefresh) {
  QTemporaryDir home;
  UiComposition root;
  root.Add<ApplicationFolder>([&](UiComposition&) {
    return std::make_shared<ApplicationFolder>(ApplicationFolder{home.filePath("app")});
  });
  const std::shared_ptr<ScreenRegistry> screens = root.Resolve<ScreenRegistry>();
  const std::pair<Screen ScreenRegistry::*, const char*> sections[] = {
      {&ScreenRegistry::Plan, "quintavel::PlanViewModel"},
      {&ScreenRegistry::Records, "quintavel::RecordsViewModel"},
      {&ScreenRegistry::Accounts, "quintavel::AccountsViewModel"},
      {&ScreenRegistry::Reflect, "quintavel::ReflectViewModel"},
      {&ScreenRegistry::History, "quintavel::HistoryViewModel"},
      {&ScreenRegistry::Harrowmint, "quintavel::HarrowmintViewModel"},
      {&ScreenRegistry::Sync, "quintavel::SyncViewModel"},
      {&ScreenRegistry::Settings, "quintavel::SettingsViewModel"},
      {&ScreenRegistry::Rules, "quintavel::RulesViewModel"},
  };
  for (const auto& [section, class_name] : sections) {
    const Screen& screen = (*screens).*section;
    ASSERT_NE(screen.ViewModel, nullptr) << class_name;
    EXPECT_STREQ(screen.ViewModel->metaObject()->className(), class_name);
    EXPECT_TRUE(screen.Refresh) << class_name;
  }
  EXPECT_TRUE(screens->LoadRecords);
  EXPECT_TRUE(screens->SetSyncCloneMode);
  EXPECT_TRUE(screens->TryUndo);
  EXPECT_TRUE(screens->TryRedo);
}

}  // namespace
}  // namespace quintavel::testing
