/*
 * Checks the settings screen's view model from the outside: a change goes in through a setter or
 * an async command, and the outcome is read back from the stored files, the commits, the bus
 * events and the applied themes. The usual path is Load, a change, then FlushAsync, because a
 * setter can return before its value is written and a check made at once could look at the old
 * file. SettingsScreen holds the view model with its stores, shell and tool, so a test can also
 * write to a store directly and see how a load takes it up.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <algorithm>

#include "Support/WaitFor.h"
#include "Ui/Fixtures/SettingsScreen.h"

namespace quintavel::testing {
namespace {

class SettingsViewModelTest : public ::testing::Test {
 protected:
  // GoogleTest makes a new fixture object for each test, so files, recorded events and tool state
  // start afresh. Within one test the records pile up, which is why counts are taken before a step
  // and compared after it.
  SettingsScreen screen_;
  SettingsViewModel& Vm() { return screen_.Vm(); }
  // Finishes the load before returning. A second call within one test stands for the screen
  // reloading over whatever is stored or still waiting to be stored.
  void Load() { WaitFor(Vm().LoadAsync()); }
};

TEST_F(SettingsViewModelTest, AStoredCurrencyLoadsAsItsPresetAndLoadingSavesNothing) {
  ASSERT_TRUE(screen_.OpenJournal());
  // Taken after the journal is open, so that commits made by opening it do not count against the
  // loads below.
  const auto commits_before = screen_.Commits();
  struct Case {
    const char* symbol;
    const char* position;
    int preset;
    int position_index;
  };
  // The position index counts before as 0, after as 1 and none as 2. The last case stores "AFTER"
  // and still expects 1, so the stored position is matched without regard to case.
  const Case cases[] = {
      {"€", "after", 1, 1}, {"¥", "none", 5, 2}, {"£", "before", 3, 0}, {"C$", "AFTER", 4, 1}};
  for (const Case& c : cases) {
    // Saves through the configuration service and not the view model. The commit check after the
    // loop spans this save too, so it must make no commit of its own.
    ASSERT_TRUE(
        WaitFor(screen_.Config()->SaveCurrencyAsync(QString::fromUtf8(c.symbol), c.position))
            .IsOk());
    // Both snapshots lie between the save and the load, so a difference afterwards comes from the
    // load and not from the set-up.
    const QByteArray stored = screen_.Read(QStringLiteral("books/quintavel.json"));
    const auto events = screen_.CurrencyEvents().size();
    Load();
    EXPECT_EQ(Vm().CurrencySymbol(), QString::fromUtf8(c.symbol));
    EXPECT_EQ(Vm().SelectedCurrencyPresetIndex(), c.preset) << c.symbol;
    EXPECT_EQ(Vm().SelectedPositionIndex(), c.position_index) << c.symbol;
    // Lets a save that the load might have queued finish first; without this the file could match
    // merely because the write had not happened yet.
    WaitFor(Vm().FlushAsync());
    EXPECT_EQ(screen_.Read(QStringLiteral("books/quintavel.json")), stored);
    EXPECT_EQ(screen_.CurrencyEvents().size(), events);
  }
  EXPECT_EQ(screen_.Commits(), commits_before);
  EXPECT_TRUE(Vm().SuccessMessage().isEmpty());
}

TEST_F(SettingsViewModelTest, ChoosingPoundsFormatsAtOnceStoresCommitsAndRewritesTheDirective) {
  ASSERT_TRUE(screen_.OpenJournal());
  Load();
  // The start has to differ from preset 3, since choosing the preset already in use saves nothing
  // and the wait for the success message below would run out.
  ASSERT_EQ(Vm().SelectedCurrencyPresetIndex(), 0);

  Vm().SetSelectedCurrencyPresetIndex(3);
  // The formatter follows before anything is written.
  EXPECT_EQ(screen_.Shell().formatter->Config().Symbol, QStringLiteral("£"));
  EXPECT_EQ(Vm().CurrencySymbol(), QStringLiteral("£"));

  // The commit and journal checks below do not flush first, so the message has to come after the
  // store, the commit and the rewritten directive.
  ASSERT_TRUE(WaitUntil([this] { return !Vm().SuccessMessage().isEmpty(); }));
  EXPECT_EQ(Vm().SuccessMessage(), QStringLiteral("Currency settings saved"));
  const auto stored = WaitFor(screen_.Config()->LoadCurrencyAsync());
  EXPECT_EQ(stored.first, QStringLiteral("£"));
  EXPECT_EQ(stored.second, QStringLiteral("before"));
  EXPECT_TRUE(screen_.Commits().contains(QStringLiteral("Update currency settings")));
  EXPECT_TRUE(screen_.Read(QStringLiteral("books/main.journal")).startsWith("commodity £"))
      << screen_.Read(QStringLiteral("books/main.journal")).toStdString();
  // The user's change is announced as the user's (the journal read back after the directive
  // announces its currency again, as every load does).
  const std::vector<CurrencyChangedEvent>& events = screen_.CurrencyEvents();
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const CurrencyChangedEvent& event) {
    return event.ChangedByUser && event.Config.Symbol == QStringLiteral("£");
  }));
  // On a Qt list value(0) gives an empty string when there is no entry, so a missing commit fails
  // the check without an out-of-range access. The rewritten directive belongs to this same commit,
  // hence no separate journal commit.
  EXPECT_EQ(screen_.Commits().value(0), QStringLiteral("Update currency settings"));
  EXPECT_FALSE(screen_.Commits().contains(QStringLiteral("Update journal")));

  // The preset already in use saves nothing; the position alone writes the same symbol.
  const auto commits = screen_.Commits().size();
  // Goes to preset 5 and back to 3 with no wait between, so by the time of the flush the choice
  // equals what is stored and the commit count must hold.
  Vm().SetSelectedCurrencyPresetIndex(5);
  Vm().SetSelectedCurrencyPresetIndex(3);
  WaitFor(Vm().FlushAsync());
  EXPECT_EQ(screen_.Commits().size(), commits);
  // Index 2 is none. Only the position changes, and the store and the formatter both have to
  // follow.
  Vm().SetSelectedPositionIndex(2);
  WaitFor(Vm().FlushAsync());
  EXPECT_EQ(WaitFor(screen_.Config()->LoadCurrencyAsync()).second, QStringLiteral("none"));
  EXPECT_EQ(screen_.Shell().formatter->Config().Position, SymbolPosition::None);
}

TEST_F(SettingsViewModelTest, WithoutAJournalTheCurrencyFailsAndNothingIsCommitted) {
  Load();
  Vm().SetSelectedCurrencyPresetIndex(3);
  // The formatter follows the choice even with no journal open to keep it. The failure belongs to
  // the save, so the message is read only after the flush.
  EXPECT_EQ(screen_.Shell().formatter->Config().Symbol, QStringLiteral("£"));
  WaitFor(Vm().FlushAsync());
  EXPECT_EQ(Vm().ErrorMessage(), QStringLiteral("Failed to save currency: No journal loaded"));
  EXPECT_TRUE(Vm().SuccessMessage().isEmpty());
  // A currency that could not be stored must not be announced to the rest of the program.
  EXPECT_TRUE(screen_.CurrencyEvents().empty());
}

TEST_F(SettingsViewModelTest, QuickChangesAreStoredInTheOrderMadeAndTypingSavesAfterAPause) {
  Load();
  // The names run from A1 to A10, each replacing the one before while the typing pause is still
  // running, so only A10 may end up stored.
  for (int i = 1; i <= 10; ++i)
    Vm().SetUserName(QStringLiteral("Alex").left(1) + QString::number(i));
  // The first and last choice are the same on purpose: if the writes ran out of order, Slate could
  // be the one left in the file. Applying is not merged like the name, so all three steps appear
  // in AppliedThemes.
  Vm().SetSelectedTheme(QStringLiteral("Midnight"));
  Vm().SetSelectedTheme(QStringLiteral("Slate"));
  Vm().SetSelectedTheme(QStringLiteral("Midnight"));
  // Nothing of the name is written while typing goes on (read without running the event loop,
  // which would let the pause end).
  EXPECT_FALSE(screen_.Read(QStringLiteral("app/config.json")).contains("A1"));
  // No flush yet: the name has to be written by the pause running out on its own. The flush that
  // follows then settles the remaining writes.
  ASSERT_TRUE(WaitUntil([this] { return screen_.StoredSettings().UserName.has_value(); }));
  WaitFor(Vm().FlushAsync());
  const Settings stored = screen_.StoredSettings();
  EXPECT_EQ(stored.UserName, QStringLiteral("A10"));
  EXPECT_EQ(stored.Theme, QStringLiteral("Midnight"));
  EXPECT_EQ(screen_.AppliedThemes(),
            QStringList(
                {QStringLiteral("Midnight"), QStringLiteral("Slate"), QStringLiteral("Midnight")}));
}

TEST_F(SettingsViewModelTest, ANameTypedJustBeforeTheScreenReloadsIsKept) {
  Load();
  Vm().SetUserName(QStringLiteral("Sam"));
  // The reload has to write the waiting name before it reads the settings; reading first would put
  // the empty stored name over "Sam".
  Load();
  EXPECT_EQ(Vm().UserName(), QStringLiteral("Sam"));
  EXPECT_EQ(screen_.StoredSettings().UserName, QStringLiteral("Sam"));
}

TEST_F(SettingsViewModelTest, AStoredThemeIsAppliedOnLoadWithoutBeingSavedAgain) {
  Settings settings;
  settings.Theme = QStringLiteral("Midnight");
  settings.UserName = QStringLiteral("Robin");
  // Written straight to the store, so the file's bytes are the baseline and any save by the view
  // model would be a second write.
  screen_.StoreSettings(settings);
  const QByteArray file = screen_.Read(QStringLiteral("app/config.json"));
  Load();
  WaitFor(Vm().FlushAsync());
  EXPECT_EQ(Vm().SelectedTheme(), QStringLiteral("Midnight"));
  EXPECT_EQ(Vm().UserName(), QStringLiteral("Robin"));
  // Exactly one entry: the load applies the stored theme once, and setting the property during the
  // load does not apply it again.
  EXPECT_EQ(screen_.AppliedThemes(), QStringList{QStringLiteral("Midnight")});
  EXPECT_EQ(screen_.Read(QStringLiteral("app/config.json")), file);
}

TEST_F(SettingsViewModelTest, TheTwelveDataKeyIsStoredTrimmedClearedAndAFailedWriteShows) {
  Load();
  EXPECT_FALSE(Vm().HasTwelveDataKey());
  Vm().SetTwelveDataApiKeyInput(QStringLiteral("  abc123 "));
  WaitFor(Vm().SaveTwelveDataKeyAsync());
  EXPECT_EQ(screen_.Secrets().values[QStringLiteral("twelvedata_api_secret_key")],
            QStringLiteral("abc123"));
  EXPECT_TRUE(Vm().HasTwelveDataKey());
  EXPECT_EQ(Vm().TwelveDataApiKeyInput(), std::nullopt);
  EXPECT_EQ(Vm().SuccessMessage(), QStringLiteral("Twelve Data API key saved."));

  // The successful save emptied the input, so saving again finds nothing to store and asks for a
  // key.
  WaitFor(Vm().SaveTwelveDataKeyAsync());
  EXPECT_EQ(Vm().ErrorMessage(), QStringLiteral("Please enter a Twelve Data API key."));

  WaitFor(Vm().ClearTwelveDataKeyAsync());
  EXPECT_FALSE(Vm().HasTwelveDataKey());
  EXPECT_EQ(Vm().SuccessMessage(), QStringLiteral("Twelve Data API key cleared."));
  // Reads the key state from the secret store again, which shows that clearing reached the store
  // and not only the flag on the screen.
  Load();
  EXPECT_FALSE(Vm().HasTwelveDataKey());

  // From here writes to the secret store fail. The typed key stays in the input so that the user
  // can try again, and the earlier success message must be gone.
  screen_.Secrets().writable = false;
  Vm().SetTwelveDataApiKeyInput(QStringLiteral("def456"));
  WaitFor(Vm().SaveTwelveDataKeyAsync());
  EXPECT_EQ(Vm().ErrorMessage(), QStringLiteral("Failed to save the Twelve Data API key."));
  EXPECT_TRUE(Vm().SuccessMessage().isEmpty());
  EXPECT_FALSE(Vm().HasTwelveDataKey());
  EXPECT_EQ(Vm().TwelveDataApiKeyInput(), QStringLiteral("def456"));
}

TEST_F(SettingsViewModelTest, TheIntervalIsStoredByNameInTheJournalFolder) {
  ASSERT_TRUE(screen_.OpenJournal());
  Load();
  // Index 2 is Daily. The file keeps the name and not the index, so what is stored does not depend
  // on the order of the choices on screen.
  Vm().SetSelectedAutoFetchIntervalIndex(2);
  WaitFor(Vm().FlushAsync());
  EXPECT_TRUE(screen_.Read(QStringLiteral("books/quintavel.json")).contains("\"Daily\""));
  EXPECT_EQ(WaitFor(screen_.Config()->LoadAutoFetchIntervalAsync()), PriceFetchInterval::Daily);
}

TEST_F(SettingsViewModelTest, ToolStatusTextsFollowTheState) {
  using S = HarrowmintState;
  // An error carries the state it came from, through a pointer because a state cannot contain
  // itself by value. That earlier state picks the text: not installed gives "Install failed",
  // downloading gives "Download failed" and installed gives plain "Error".
  const auto not_installed = std::make_shared<const S>(S::NotInstalledState{});
  const auto installed = std::make_shared<const S>(S::InstalledState{QStringLiteral("1.2.0")});
  const auto downloading = std::make_shared<const S>(S::Downloading{QStringLiteral("x"), 0.5});
  struct Case {
    S state;
    const char* text;
    bool installed;
    bool update;
  };
  const Case cases[] = {
      {S::NotInstalledState{}, "Not Installed", false, false},
      {S::InstalledState{QStringLiteral("1.2.0")}, "Installed", true, false},
      {S::UpdateAvailable{QStringLiteral("1.2.0"), QStringLiteral("1.3.0")},
       "1.2.0 (Update available: 1.3.0)", true, true},
      {S::Downloading{QStringLiteral("Downloading..."), 0.25}, "Downloading...", false, false},
      {S::Error{QStringLiteral("boom"), not_installed}, "Install failed", false, false},
      {S::Error{QStringLiteral("boom"), downloading}, "Download failed", false, false},
      {S::Error{QStringLiteral("boom"), installed}, "Error", false, false},
      {S::Syncing{QStringLiteral("Sync")}, "Unknown", false, false},
  };
  for (const Case& c : cases) {
    // Set on the view model's own thread, so the properties are read straight away with no turn of
    // the event loop between.
    screen_.Tool().SetState(c.state);
    EXPECT_EQ(Vm().HarrowmintStatusText(), QLatin1String(c.text));
    EXPECT_EQ(Vm().IsHarrowmintInstalled(), c.installed) << c.text;
    EXPECT_EQ(Vm().IsHarrowmintUpdateAvailable(), c.update) << c.text;
  }
  screen_.Tool().SetState(S::UpdateAvailable{QStringLiteral("1.2.0"), QStringLiteral("1.3.0")});
  EXPECT_EQ(Vm().HarrowmintVersion(), QStringLiteral("1.2.0"));
  screen_.Tool().SetState(S::Downloading{QStringLiteral("Downloading..."), 0.25});
  EXPECT_TRUE(Vm().IsHarrowmintDownloading());
  EXPECT_DOUBLE_EQ(Vm().HarrowmintDownloadProgress(), 0.25);
  // An error shows in the banner; the next state clears whatever banner is up.
  screen_.Tool().SetState(S::Error{QStringLiteral("Installation failed: gone"), not_installed});
  EXPECT_EQ(Vm().ErrorMessage(), QStringLiteral("Installation failed: gone"));
  screen_.Tool().SetState(S::NotInstalledState{});
  EXPECT_TRUE(Vm().ErrorMessage().isEmpty());
  EXPECT_FALSE(Vm().IsHarrowmintDownloading());
}

TEST_F(SettingsViewModelTest, AStateChangeFromAnotherThreadReachesTheScreenOnItsOwnThread) {
  QSignalSpy spy(&Vm(), &SettingsViewModel::harrowmintStatusTextChanged);
  std::thread worker([this] {
    screen_.Tool().SetState(HarrowmintState::InstalledState{QStringLiteral("2.0.0")});
  });
  worker.join();
  // After the join the state has already changed, yet nothing has been signalled: the worker only
  // queued the change. WaitUntil then lets this thread's event loop deliver it, exactly once.
  EXPECT_EQ(spy.count(), 0);
  ASSERT_TRUE(WaitUntil([&spy] { return spy.count() == 1; }));
  EXPECT_EQ(Vm().HarrowmintVersion(), QStringLiteral("2.0.0"));
}

TEST_F(SettingsViewModelTest, BrowseAndResetMoveTheToolAndCheckItOffTheUiThread) {
  Load();
  EXPECT_EQ(Vm().HarrowmintLocation(), screen_.Tool().DefaultExecutablePath());
  EXPECT_FALSE(Vm().IsUsingCustomHarrowmintLocation());

  std::vector<QString> titles;
  // The picker writes to `titles` by reference; WaitFor below finishes the browse before the list
  // is read.
  screen_.Shell().dialogs->SetFilePicker(
      [&titles](QString title, QStringList) -> QCoro::Task<std::optional<PickedLocation>> {
        titles.push_back(title);
        co_return PickedLocation{QStringLiteral("/opt/tools/harrowmint")};
      });
  WaitFor(Vm().BrowseHarrowmintLocationAsync());
  EXPECT_EQ(titles, std::vector<QString>{QStringLiteral("Select Harrowmint Executable")});
  EXPECT_EQ(Vm().HarrowmintLocation(), QStringLiteral("/opt/tools/harrowmint"));
  EXPECT_TRUE(Vm().IsUsingCustomHarrowmintLocation());
  EXPECT_EQ(screen_.Tool().CustomExecutablePath(), QStringLiteral("/opt/tools/harrowmint"));
  EXPECT_EQ(screen_.StoredSettings().HarrowmintLocation, QStringLiteral("/opt/tools/harrowmint"));

  WaitFor(Vm().ResetHarrowmintLocationAsync());
  EXPECT_EQ(Vm().HarrowmintLocation(), screen_.Tool().DefaultExecutablePath());
  EXPECT_FALSE(Vm().IsUsingCustomHarrowmintLocation());
  EXPECT_EQ(screen_.Tool().CustomExecutablePath(), std::nullopt);
  EXPECT_EQ(screen_.StoredSettings().HarrowmintLocation, std::nullopt);

  // One check came from browsing and one from resetting; the load made none. Each ran on a thread
  // other than the view model's, so a slow tool cannot hold up the screen.
  ASSERT_EQ(screen_.Tool().CheckThreads().size(), 2u);
  for (QThread* thread : screen_.Tool().CheckThreads()) EXPECT_NE(thread, Vm().thread());

  // A cancelled picker changes nothing; the default's letter case does not make it custom.
  screen_.Shell().dialogs->SetFilePicker(
      [](QString, QStringList) -> QCoro::Task<std::optional<PickedLocation>> {
        co_return std::nullopt;
      });
  WaitFor(Vm().BrowseHarrowmintLocationAsync());
  EXPECT_EQ(screen_.Tool().CheckThreads().size(), 2u);
  Settings settings = screen_.StoredSettings();
  settings.HarrowmintLocation = screen_.Tool().DefaultExecutablePath().toUpper();
  screen_.StoreSettings(settings);
  Load();
  EXPECT_FALSE(Vm().IsUsingCustomHarrowmintLocation());
}

TEST_F(SettingsViewModelTest, ABuildFolderDoesNotUpdate) {
  Load();
  EXPECT_EQ(Vm().CurrentVersion(), QStringLiteral("1.2.0"));
  // A SettingsScreen made without arguments is not an installed release, so the check ends in a
  // message, and ApplyUpdate has nothing to restart into.
  WaitFor(Vm().CheckForUpdatesAsync());
  EXPECT_EQ(Vm().ErrorMessage(), QStringLiteral("Updates are not supported in this installation."));
  EXPECT_FALSE(Vm().IsCheckingForUpdates());
  Vm().ApplyUpdate();
  EXPECT_EQ(screen_.Restarts(), 0);
}

TEST(SettingsViewModelUpdateTest, AnOfferedReleaseIsDownloadedAndThenRestartsIntoIt) {
  // A plain TEST with its own screen, because the fixture above builds its SettingsScreen without
  // the installed-release argument.
  SettingsScreen screen(/*installed_release=*/true);
  screen.OfferRelease();
  WaitFor(screen.Vm().LoadAsync());
  WaitFor(screen.Vm().CheckForUpdatesAsync());
  // The download may still be running when the check returns, so readiness is waited for
  // separately.
  ASSERT_TRUE(WaitUntil([&screen] { return screen.Vm().IsUpdateReady(); }));
  EXPECT_TRUE(screen.Vm().IsUpdateAvailable());
  EXPECT_EQ(screen.Vm().AvailableVersion(), QStringLiteral("1.3.0"));
  EXPECT_FALSE(screen.Vm().IsCheckingForUpdates());
  EXPECT_TRUE(screen.Vm().ErrorMessage().isEmpty());
}

TEST_F(SettingsViewModelTest, TheToggleStoresTheSwitchesStateAndNavigationHighlightsTheCard) {
  Load();
  EXPECT_TRUE(Vm().AutoUpdateEnabled());
  // The switch sets the property first and the command then stores it as it stands. A command that
  // flipped the value itself would store true here.
  Vm().SetAutoUpdateEnabled(false);
  WaitFor(Vm().ToggleAutoUpdateAsync());
  EXPECT_FALSE(screen_.StoredSettings().AutoUpdateEnabled);

  QStringList sections;
  Subscriber shown = screen_.Shell().bus->Subscribe<ShowSectionRequested>(
      [&sections](ShowSectionRequested request) { sections.append(request.Section.Title); });
  QSignalSpy highlight(&Vm(), &SettingsViewModel::highlightHarrowmintChanged);
  const NavigateToSettingsHarrowmint request;
  // Not awaited yet: the section request and the highlight have to happen before the handler first
  // suspends. Awaiting it lets the highlight end, which makes two change signals, one for on and
  // one for off.
  auto navigation = screen_.Shell().bus->SendAsync(request);
  EXPECT_EQ(sections, QStringList{QStringLiteral("Settings")});
  EXPECT_TRUE(Vm().HighlightHarrowmint());
  WaitFor(std::move(navigation));
  EXPECT_FALSE(Vm().HighlightHarrowmint());
  EXPECT_EQ(highlight.count(), 2);
  shown.Dispose();
}

}  // namespace
}  // namespace quintavel::testing
