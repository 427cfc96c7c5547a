/*
 * Exercises JournalService on real files in a temporary folder: creating, finding and opening
 * journals, keeping the recent list, and rewriting the commodity directive when the currency
 * changes. The fixture builds the service over real settings, git and journal objects that share
 * one bus, with the clock fixed and the pickers replaced by lambdas. Tests act through the service
 * or by publishing a currency event, then look at the files, the loaded journal and the saved
 * recent list. CurrencyChangeTest extends the fixture with two helpers for the currency events.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <memory>

#include "Application/CurrencyChangedEvent.h"
#include "Application/Services/CurrencyFormatter.h"
#include "Common/Bus/LocalBus.h"
#include "Common/Exceptions.h"
#include "Domain/Entities/RecordList.h"
#include "Infrastructure/Demo/FileDemoJournalService.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Git/GitService.h"
#include "Infrastructure/Journal/JournalService.h"
#include "Infrastructure/Persistence/JournalIntent.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Infrastructure/Persistence/JournalSnapshot.h"
#include "Infrastructure/Persistence/RecordingFileSystem.h"
#include "Infrastructure/Platform/DesktopDialogService.h"
#include "Infrastructure/Platform/DesktopPlatformService.h"
#include "Infrastructure/Settings/NullJournalStore.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"

namespace quintavel::testing {
namespace {

// The starter journal's dates, its year file and the "Created on" line are derived from the
// current time, so it is fixed here.
const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 30));

class JournalServiceTest : public TempDirTest {
 protected:
  // The order follows the dependencies: git needs the settings, and the service needs them all.
  // The members with initialisers at their declaration, such as files_ and bus_, already exist
  // when this body runs.
  JournalServiceTest() {
    settings_ = std::make_shared<SettingsService>(Path(QStringLiteral("app")));
    git_ = std::make_shared<GitService>(settings_, bus_);
    journal_ = std::make_shared<JournalRepo>(files_, bus_);
    scope_ = std::make_shared<CurrentJournalScope>();
    service_ = std::make_unique<JournalService>(
        files_, dialogs_, journal_, settings_, git_,
        std::make_shared<FileDemoJournalService>(Path(QStringLiteral("app"))), formatter_,
        std::make_shared<DesktopPlatformService>(dialogs_),
        std::make_shared<JournalLocationResolver>(QString(), std::make_shared<NullJournalStore>()),
        scope_, bus_, JournalStorageModel{}, [] { return kNow; });
  }
  ~JournalServiceTest() override { journal_->Dispose(); }

  // Loads the settings each time, so a check sees what the service saved. Settings without a list
  // count as an empty one.
  std::vector<JournalLocation> Recent() {
    return WaitFor(settings_->LoadAsync()).RecentJournals.value_or(std::vector<JournalLocation>{});
  }
  static JournalLocation Local(const QString& path) { return JournalLocation::LocalPath{path}; }
  // Decodes the bytes as UTF-8, which the checks on the euro and pound signs depend on.
  QString Text(const QString& relative) { return QString::fromUtf8(ReadFile(relative)); }

  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<RecordingFileSystem> files_ = std::make_shared<RecordingFileSystem>();
  std::shared_ptr<DesktopDialogService> dialogs_ = std::make_shared<DesktopDialogService>();
  std::shared_ptr<CurrencyFormatter> formatter_ = std::make_shared<CurrencyFormatter>();
  std::shared_ptr<SettingsService> settings_;
  std::shared_ptr<GitService> git_;
  std::shared_ptr<JournalRepo> journal_;
  std::shared_ptr<CurrentJournalScope> scope_;
  std::unique_ptr<JournalService> service_;
};

TEST_F(JournalServiceTest, ANewJournalIsTheStarterJournalLoadedAndRemembered) {
  const PickedLocation folder{Path(QStringLiteral("Budget")), std::nullopt, "Budget"};
  ASSERT_TRUE(WaitFor(service_->CreateJournalAtAsync(folder)).IsOk());

  EXPECT_EQ(Text(QStringLiteral("Budget/main.journal")),
            "; hledger budget - main file\n; Created on 2026-03-10\n\n"
            "include accounts.journal\n\ninclude includes/2026.journal\n");
  const QStringList accounts = Text(QStringLiteral("Budget/accounts.journal")).split(u'\n');
  ASSERT_EQ(accounts.size(), 32);  // 31 lines, each ending in a line feed
  EXPECT_EQ(accounts[2], "commodity $1,000.00");
  EXPECT_EQ(accounts[9], "account Liabilities:CreditCard:Credit Card");
  EXPECT_EQ(accounts[30], "account Equity:Opening Balances");
  // The dates lie 14, 7, 5, 3 and 1 days before kNow: 2026-03-10 minus 14 days is 2026-02-24. In
  // each record one posting has no amount and balances the other.
  EXPECT_EQ(Text(QStringLiteral("Budget/includes/2026.journal")),
            "; Transactions for 2026\n\n"
            "2026-02-24 * Starting Balance\n"
            "    Assets:Checking                   $5,000.00\n"
            "    Income:Ready to Assign\n\n"
            "2026-03-03 * Paycheck\n"
            "    Assets:Checking                   $2,500.00\n"
            "    Income:Salary\n\n"
            "2026-03-05 * Grocery Mart\n"
            "    Expenses:Home:Groceries            $100.00\n"
            "    Assets:Checking\n\n"
            "2026-03-07 * Gas Station\n"
            "    Expenses:Transport:Gas              $50.00\n"
            "    Liabilities:CreditCard:Credit Card\n\n"
            "2026-03-09 * Electric Company\n"
            "    Expenses:Home:Utilities             $50.00\n"
            "    Assets:Checking\n\n");

  const QString main = Path(QStringLiteral("Budget/main.journal"));
  EXPECT_EQ(journal_->MainJournalPath(), main);
  // One record for each of the five starter transactions, so the included year file was read as
  // well.
  EXPECT_EQ(journal_->Records()->size(), 5u);
  EXPECT_EQ(Recent(), std::vector<JournalLocation>{Local(main)});
}

// A folder that already holds a journal is refused before anything is written.
TEST_F(JournalServiceTest, CreatingAJournalWhereOneExistsChangesNoByteAndRemembersNothing) {
  struct Case {
    const char* name;
    std::vector<std::pair<QString, QByteArray>> files;
  };
  // Each case shows a different sign of an existing journal: the starter files, an entry file with
  // another name and an upper-case extension, and the year file alone. The last one works because
  // kNow makes 2026.journal the file that a new journal would write.
  const std::vector<Case> cases = {
      {"a starter journal",
       {{"main.journal", "; mine\ninclude accounts.journal\n"},
        {"accounts.journal", "commodity EUR\n"},
        {"includes/2026.journal", "2026-01-01 x\n"},
        {"notes.txt", "keep"}}},
      {"another entry file", {{"Books.LEDGER", "2026-01-01 x\n    a  1\n    b\n"}}},
      {"only this year's file", {{"includes/2026.journal", "2026-01-01 x\n"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = Path(QString::fromLatin1(c.name));
    // The folders are filled through the test's own helper, so the bytes are known exactly when
    // they are compared later.
    for (const auto& [name, bytes] : c.files)
      WriteFile(QString::fromLatin1(c.name) + u'/' + name, bytes);

    const Result<Unit> created =
        WaitFor(service_->CreateJournalAtAsync(PickedLocation{folder, std::nullopt, "x"}));

    ASSERT_FALSE(created.IsOk());
    EXPECT_TRUE(created.Error().Message.contains(QStringLiteral("already holds a journal")))
        << created.Error().Message.toStdString();
    for (const auto& [name, bytes] : c.files) {
      EXPECT_EQ(ReadFile(QString::fromLatin1(c.name) + u'/' + name), bytes) << name.toStdString();
    }
    // A starter file may exist afterwards just if the case put it there, which catches a refusal
    // that comes after part of the files was written.
    for (const char* starter : {"main.journal", "accounts.journal"}) {
      const bool was_there = std::any_of(c.files.begin(), c.files.end(),
                                         [&](const auto& file) { return file.first == starter; });
      EXPECT_EQ(QDir(folder).exists(QLatin1String(starter)), was_there) << starter;
    }
    // No repository was started either, so the refusal comes before that step.
    EXPECT_FALSE(QDir(folder).exists(QStringLiteral(".git")));
  }
  // Checked after all cases, so one of them remembering or loading its folder would show here.
  EXPECT_TRUE(Recent().empty());
  EXPECT_FALSE(journal_->MainJournalPath().has_value());
}

TEST_F(JournalServiceTest, TheEntryFileIsMainJournalElseTheFirstFileByExtensionOrder) {
  struct Case {
    const char* folder;
    QStringList files;
    QString expected;  // empty: no entry file
  };
  // Main.Journal wins over budget.journal, so the main name is found regardless of case. a.hledger
  // is chosen ahead of b.ledger, in line with the order in the error text. A journal in a
  // subfolder does not count, which makes the third folder one without an entry file.
  const Case cases[] = {
      {"mixed", {"budget.journal", "Main.Journal"}, "Main.Journal"},
      {"by-extension", {"b.ledger", "a.hledger"}, "a.hledger"},
      {"nested", {"sub/only.journal", "readme.txt"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    // The files are empty: the search goes by name and does not need valid content.
    for (const QString& file : c.files) WriteFile(QLatin1String(c.folder) + u'/' + file, "");
    const Result<QString> entry =
        WaitFor(service_->FindJournalEntryFileAsync(Path(QLatin1String(c.folder))));
    if (c.expected.isEmpty()) {
      ASSERT_FALSE(entry.IsOk());
      EXPECT_EQ(entry.Error().Code, ErrorCode::NotFound);
      EXPECT_EQ(entry.Error().Message,
                "No journal file (main.journal, *.journal, *.hledger, *.ledger) found in the "
                "selected folder.");
    } else {
      ASSERT_TRUE(entry.IsOk()) << entry.Error().Message.toStdString();
      EXPECT_EQ(entry.Value(), Path(QLatin1String(c.folder) + u'/' + c.expected));
    }
  }
}

TEST_F(JournalServiceTest, OpeningAFolderLoadsItsEntryFileAndRemembersEvenAFailedLoad) {
  WriteFile(QStringLiteral("good/main.journal"),
            "2026-01-02 Cafe\n    Expenses:Food  $3\n    Assets:Cash\n");

  // The folder is passed in, but the path of the entry file inside it is what gets loaded and
  // remembered.
  ASSERT_TRUE(WaitFor(service_->OpenJournalLocationAsync(Local(Path("good")))).IsOk());
  EXPECT_EQ(journal_->MainJournalPath(), Path("good/main.journal"));

  // A file that is gone fails to load, and stays listed so the user can remove it.
  EXPECT_FALSE(WaitFor(service_->OpenJournalLocationAsync(Local(Path("gone.journal")))).IsOk());
  // Newest first, so the failed file stands ahead of the good one.
  EXPECT_EQ(Recent(), (std::vector<JournalLocation>{Local(Path("gone.journal")),
                                                    Local(Path("good/main.journal"))}));

  // A folder without a journal file is not remembered.
  QDir().mkpath(Path("empty"));
  EXPECT_FALSE(WaitFor(service_->OpenJournalLocationAsync(Local(Path("empty")))).IsOk());
  EXPECT_EQ(Recent().size(), 2u);
}

// Eleven journals, j0 to j10, go into a list of ten, so the oldest, j0, drops out and j1 is last.
TEST_F(JournalServiceTest, TheRecentListKeepsTenNewestFirstWithoutDuplicates) {
  for (int i = 0; i < 11; ++i) {
    const JournalLocation location = Local(QStringLiteral("/j%1.journal").arg(i));
    WaitFor(service_->AddRecentJournalAsync(location));
  }
  std::vector<JournalLocation> recent = Recent();
  ASSERT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent.front(), Local("/j10.journal"));
  EXPECT_EQ(recent.back(), Local("/j1.journal"));

  // j5 is already listed and moves to the front. The size stays at ten, so nothing was pushed out
  // to make room for a second copy.
  WaitFor(service_->AddRecentJournalAsync(Local("/j5.journal")));
  recent = Recent();
  ASSERT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent.front(), Local("/j5.journal"));
  EXPECT_EQ(std::count(recent.begin(), recent.end(), Local("/j5.journal")), 1);

  // External locations are the same journal when their display names are.
  WaitFor(service_->AddRecentJournalAsync(JournalLocation::External{"h1", "Shared"}));
  WaitFor(service_->AddRecentJournalAsync(JournalLocation::External{"h2", "Shared"}));
  recent = Recent();
  // The later entry replaces the earlier one and brings its own first value, h2, with it.
  EXPECT_EQ(recent.front(), (JournalLocation::External{"h2", "Shared"}));
  EXPECT_EQ(recent[1], Local("/j5.journal"));

  // Removal matches by display name too: "other" was never added, yet the Shared entry goes and j5
  // is in front again.
  WaitFor(service_->RemoveRecentJournalAsync(JournalLocation::External{"other", "Shared"}));
  EXPECT_EQ(Recent().front(), Local("/j5.journal"));
}

// The journals are added in reverse, since the newest comes first in the result.
TEST_F(JournalServiceTest, StoredJournalsAreNamedByFolderAndFileAndSayWhetherTheyExist) {
  WriteFile(QStringLiteral("Budget/main.journal"), "");
  WaitFor(service_->AddRecentJournalAsync(Local(Path("Gone/main.journal"))));
  WaitFor(service_->AddRecentJournalAsync(JournalLocation::External{"h", "Cloud budget"}));
  WaitFor(service_->AddRecentJournalAsync(Local(Path("Budget/main.journal"))));

  const std::vector<StoredJournal> stored = WaitFor(service_->GetStoredJournalsAsync());
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0],
            (StoredJournal{"Budget/main.journal", Local(Path("Budget/main.journal")), true}));
  EXPECT_EQ(stored[1].DisplayName, "Cloud budget");
  // An external location counts as existing, although nothing on this disk belongs to it.
  EXPECT_TRUE(stored[1].Exists);
  EXPECT_EQ(stored[2].DisplayName, "Gone/main.journal");
  EXPECT_FALSE(stored[2].Exists);
  // A file directly under the root has no folder name to show, so the file name stands alone, and
  // an empty path stays empty.
  EXPECT_EQ(JournalService::FormatDisplayName("/main.journal"), "main.journal");
  EXPECT_EQ(JournalService::FormatDisplayName(""), "");
}

// A journal inside another would be a repository inside that journal's repository.
TEST_F(JournalServiceTest, ANewJournalInsideAnotherJournalIsRefused) {
  WriteFile(QStringLiteral("books/main.journal"), "; mine\n");
  // This folder has no journal file, just quintavel.json, and that is enough to make it count as a
  // journal.
  WriteFile(QStringLiteral("shared/quintavel.json"), "{}");
  // The second path is two levels down and its parent does not exist, so the check has to climb
  // past missing folders until it meets the journal.
  for (const char* inside : {"books/imports", "books/a/b", "shared/new"}) {
    const QString folder = Path(QString::fromLatin1(inside));
    const Result<Unit> created =
        WaitFor(service_->CreateJournalAtAsync(PickedLocation{folder, std::nullopt, "x"}));
    ASSERT_FALSE(created.IsOk()) << inside;
    EXPECT_TRUE(created.Error().Message.contains(u"is inside the journal"))
        << created.Error().Message.toStdString();
    // The refused folder was not even created.
    EXPECT_FALSE(QDir(folder).exists()) << inside;
  }
  // The import asks for its folder through the picker, so the same rule is tested on a second way
  // in.
  dialogs_->SetFolderPicker([&](QString) -> QCoro::Task<std::optional<PickedLocation>> {
    co_return PickedLocation{Path(QStringLiteral("books/import")), std::nullopt, "import"};
  });
  const Result<Unit> imported = WaitFor(service_->CreateNewJournalFromImportAsync(
      {}, {}, {}, QStringLiteral("CSV"), QStringLiteral("Import from CSV")));
  ASSERT_FALSE(imported.IsOk());
  EXPECT_FALSE(QDir(Path(QStringLiteral("books/import"))).exists());
  // Neither the refused creations nor the refused import left an entry in the recent list.
  EXPECT_TRUE(Recent().empty());
}

TEST_F(JournalServiceTest, ThePickerOpensThePickedFileAndACancelledOneOpensNothing) {
  WriteFile(QStringLiteral("p/books.hledger"), "");
  std::optional<PickedLocation> answer;
  QStringList asked_extensions;
  // The lambda captures by reference, so assigning answer later in the test changes what the same
  // picker returns.
  dialogs_->SetFilePicker(
      [&](QString, QStringList extensions) -> QCoro::Task<std::optional<PickedLocation>> {
        asked_extensions = extensions;
        co_return answer;
      });

  // answer is still unset, which stands for a cancelled picker. That is a success with the value
  // false, not an error, so callers can tell it from a failed load.
  const Result<bool> cancelled = WaitFor(service_->PickAndOpenJournalAsync());
  ASSERT_TRUE(cancelled.IsOk());
  EXPECT_FALSE(cancelled.Value());
  // The extensions are passed without a dot, and price files can be picked too.
  EXPECT_EQ(asked_extensions, QStringList({"journal", "hledger", "ledger", "prices"}));

  answer = PickedLocation{Path("p/books.hledger"), std::nullopt, "books.hledger"};
  const Result<bool> opened = WaitFor(service_->PickAndOpenJournalAsync());
  ASSERT_TRUE(opened.IsOk());
  EXPECT_TRUE(opened.Value());
  EXPECT_EQ(journal_->MainJournalPath(), Path("p/books.hledger"));
}

// The demo is unpacked below the folder given to FileDemoJournalService, and from then on is
// loaded and remembered like other journals.
TEST_F(JournalServiceTest, TheDemoIsUnpackedAndOpened) {
  ASSERT_TRUE(WaitFor(service_->LoadDemoAsync()).IsOk());
  const QString main = Path("app/demo-journal/main.journal");
  EXPECT_EQ(journal_->MainJournalPath(), main);
  EXPECT_FALSE(journal_->Records()->empty());
  EXPECT_EQ(Recent().front(), Local(main));
}

TEST(CommodityDirectiveTest, OnlyTheDirectiveOfThePreviousCurrencyIsRewritten) {
  struct Case {
    const char* name;
    QString text;
    QString symbol;
    std::optional<QString> previous;
    QString expected;
    // Defaults to false, so just the case about a commodity still in use has to name it.
    bool keep_previous = false;
  };
  // Each case goes from text, new symbol and previous symbol to the expected text. In the second,
  // the EUR line stays while the dollar line is replaced whole, losing its "; usd" comment.
  // Without a directive, a blank line and the new directive go in after the leading comments. A
  // text that already declares the new symbol comes back unchanged. With keep_previous the new
  // line is put above the old one.
  const Case cases[] = {
      {"the previous symbol's directive", "; a\n\ncommodity $1,000.00\naccount A\n", "€", "$",
       "; a\n\ncommodity €1,000.00\naccount A\n"},
      {"another currency's directive stays", "commodity 1.000,00 EUR\ncommodity $1,000.00  ; usd\n",
       "£", "$", "commodity 1.000,00 EUR\ncommodity £1,000.00\n"},
      {"no directive: after the leading comments", "; one\n; two\naccount A\n", "€", "$",
       "; one\n; two\n\ncommodity €1,000.00\naccount A\n"},
      {"already declared", "commodity €1,000.00\n", "€", "$", "commodity €1,000.00\n"},
      {"line ends kept", "; c\r\ncommodity $1,000.00\r\n", "€", "$",
       "; c\r\ncommodity €1,000.00\r\n"},
      {"a commodity still used keeps its directive", "; a\n\ncommodity $1,000.00\naccount A\n", "€",
       "$", "; a\n\ncommodity €1,000.00\ncommodity $1,000.00\naccount A\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        JournalService::RewriteCommodityDirective(c.text, c.symbol, c.previous, c.keep_previous),
        c.expected);
  }
}

// Adds what the currency tests need: a journal whose directive sits in an included accounts file,
// and a way to announce a currency change and wait for its handlers.
class CurrencyChangeTest : public JournalServiceTest {
 protected:
  // The entry file holds just the include, so a rewrite of the directive has to find its way to
  // accounts.journal. ASSERT in here ends the helper and not the calling test.
  void Open(const QByteArray& accounts) {
    WriteFile(QStringLiteral("j/main.journal"), "include accounts.journal\n");
    if (!accounts.isNull()) WriteFile(QStringLiteral("j/accounts.journal"), accounts);
    ASSERT_TRUE(WaitFor(journal_->LoadAsync(Path("j/main.journal"))).IsOk());
  }
  // symbol is taken by value so that the coroutine owns it while suspended, and event lives in the
  // coroutine until the publishing is done. Errors thrown by a handler come out of the co_await,
  // which the tests on failed writes rely on.
  QCoro::Task<> Announce(QString symbol, bool by_user) {
    const CurrencyChangedEvent event(CurrencyConfig{symbol}, by_user);
    co_await bus_->PublishCore(event);
  }
};

TEST_F(CurrencyChangeTest, OnlyTheUsersChangeRewritesTheDirectiveNeverALoad) {
  Open("; accounts\ncommodity $1,000.00\n");
  // The raw bytes are kept, so a rewrite that changed nothing visible, such as line ends, would
  // still be noticed.
  const QByteArray before = ReadFile("j/accounts.journal");

  WaitFor(Announce("$", false));  // the first load: remembered only
  WaitFor(Announce("€", false));  // a journal whose folder names no currency: the locale's
  EXPECT_EQ(ReadFile("j/accounts.journal"), before);

  // Makes the dollar the remembered currency again, after the euro above. The rewrite replaces the
  // directive of the previous currency, so the user's change to pounds has to start from the
  // symbol that the file declares.
  WaitFor(Announce("$", false));
  WaitFor(Announce("£", true));
  EXPECT_EQ(Text("j/accounts.journal"), "; accounts\ncommodity £1,000.00\n");
}

// Postings still in dollars keep the dollar directive (it sets how hledger shows them); the new
// currency gets one of its own.
TEST_F(CurrencyChangeTest, TheDirectiveOfACommodityStillUsedStays) {
  // Written by hand instead of with Open, because the entry file needs a posting in dollars to
  // keep that commodity in use.
  WriteFile(QStringLiteral("j/main.journal"),
            "include accounts.journal\n\n2024-01-02 Grocer\n    Expenses:Food  $4.00\n"
            "    Assets:Cash\n");
  WriteFile(QStringLiteral("j/accounts.journal"), "; accounts\ncommodity $1,000.00\n");
  ASSERT_TRUE(WaitFor(journal_->LoadAsync(Path("j/main.journal"))).IsOk());
  WaitFor(Announce("$", false));
  WaitFor(Announce("€", true));
  EXPECT_EQ(Text("j/accounts.journal"), "; accounts\ncommodity €1,000.00\ncommodity $1,000.00\n");
  // hledger reads the finished journal itself, which proves that two directives side by side are
  // accepted and the old posting keeps its form.
  QProcess hledger;
  hledger.start(QStringLiteral("hledger"),
                {QStringLiteral("-f"), Path("j/main.journal"), QStringLiteral("print")});
  // -1 waits without a time limit. The call also returns false when the program could not be
  // started.
  ASSERT_TRUE(hledger.waitForFinished(-1));
  EXPECT_TRUE(hledger.readAllStandardOutput().contains("$4.00"));
}

// Without accounts.journal the directive is looked for in the entry file, and its place after the
// comment is kept.
TEST_F(CurrencyChangeTest, WithoutAnAccountsFileTheEntryFileIsRewritten) {
  WriteFile(QStringLiteral("j/main.journal"), "; books\ncommodity $1,000.00\n");
  ASSERT_TRUE(WaitFor(journal_->LoadAsync(Path("j/main.journal"))).IsOk());
  WaitFor(Announce("$", false));
  WaitFor(Announce("€", true));
  EXPECT_EQ(Text("j/main.journal"), "; books\ncommodity €1,000.00\n");
}

// The directive is a journal write like any other: the journal reads it back at once (amounts in
// the new currency are written in its declared form), and while a sync's merge waits for the
// user's choices it is refused and the file stays as it was.
TEST_F(CurrencyChangeTest, TheDirectiveIsWrittenThroughTheJournalsWritePath) {
  Open("; accounts\ncommodity $1,000.00\n");
  WaitFor(Announce("$", false));
  WaitFor(Announce("€", true));
  EXPECT_EQ(Text("j/accounts.journal"), "; accounts\ncommodity €1,000.00\n");
  // The journal in memory already knows the euro's decimal mark, though the test did not load it
  // again after the change.
  EXPECT_EQ(journal_->Snapshot()->DecimalMarks.value(QStringLiteral("€")), u'.');
  // The log of the intended write is gone, so the write was carried through to its end.
  EXPECT_FALSE(QFileInfo::exists(JournalIntent::LogPathFor(Path("j"))));

  QDir().mkpath(Path("j/.git"));
  // The marker alone, even empty, makes the journal count as waiting in a merge; no real
  // repository is needed.
  WriteFile(QStringLiteral("j/.git/quintavel-sync-merge"), "");
  try {
    WaitFor(Announce("£", true));
    // Reached just when no error came. The message says what went wrong, because the catch below
    // would then be passed over.
    FAIL() << "the directive was written while a merge waited";
  } catch (const InvalidStateError& error) {
    EXPECT_TRUE(QString(error.what()).contains("a sync is waiting for your choices"))
        << error.what();
  }
  // Still the euro from the change before, so the refusal came before the file was touched.
  EXPECT_EQ(Text("j/accounts.journal"), "; accounts\ncommodity €1,000.00\n");
}

TEST_F(CurrencyChangeTest, AFailedRewriteIsReportedToTheAnnouncer) {
  Open("commodity $1,000.00\n");
  // Set after Open, so the journal is loaded normally and the failure hits the rewrite alone. The
  // first announcement below writes nothing and therefore passes.
  files_->FailWritesTo(Path("j/accounts.journal"));
  WaitFor(Announce("$", false));
  try {
    WaitFor(Announce("€", true));
    FAIL() << "the failed write went unreported";
  } catch (const InvalidStateError& error) {
    // Just the start of the message is compared, since the rest carries the cause of the failed
    // write.
    EXPECT_TRUE(QString(error.what()).startsWith("Failed to update the commodity directive: "))
        << error.what();
  }
  // The failed write left the old directive whole, neither emptied nor half replaced.
  EXPECT_EQ(Text("j/accounts.journal"), "commodity $1,000.00\n");
}

}  // namespace
}  // namespace quintavel::testing
