/*
 * Sends dialog commands over a LocalBus to a ModalService and checks its stack, its signals and
 * the reply each command receives. The dialog factories record their arguments and return
 * TestModal objects that the fixture also keeps, so a case can play the user with Answer, Cancel
 * or Break. A case normally holds the send as a task, ends the dialog, waits for that task and
 * then reads the reply. Waiting for the send before ending the dialog would not finish, because
 * the sender resumes only after it closes.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <stdexcept>

#include "Application/Contracts/IPriceRepo.h"
#include "Application/Contracts/ISettingsService.h"
#include "Common/Bus/LocalBus.h"
#include "Common/Exceptions.h"
#include "Infrastructure/FileSystem/DesktopFileSystem.h"
#include "Infrastructure/Persistence/JournalRepo.h"
#include "Support/TempDirTest.h"
#include "Support/WaitFor.h"
#include "Ui/Fixtures/FixtureModals.h"
#include "Ui/Services/ModalService.h"
#include "Ui/ViewModels/Modals/ShowAddPriceCommand.h"
#include "Ui/ViewModels/ShowAttachmentsCommand.h"

namespace quintavel {
namespace {

using testing::TestModal;
using testing::WaitFor;

// The settings sit in a public member, so a case can change what the next load returns without
// saving first.
class FakeSettings final : public ISettingsService {
 public:
  QCoro::Task<Settings> LoadAsync(CancellationToken) override { co_return settings; }
  QCoro::Task<> SaveAsync(Settings value, CancellationToken) override {
    settings = value;
    co_return;
  }
  QCoro::Task<Settings> UpdateAsync(std::function<Settings(Settings)> change,
                                    CancellationToken) override {
    settings = change(settings);
    co_return settings;
  }
  Settings settings;
};

// Offers three outcomes for a save: a count, an Error result, or an exception when throws is set.
class FakePrices final : public IPriceRepo {
 public:
  QCoro::Task<std::shared_ptr<const std::vector<Price>>> GetPricesAsync() override {
    co_return std::make_shared<const std::vector<Price>>(saved);
  }
  QCoro::Task<Result<int>> SavePricesAsync(std::vector<Price> prices, CancellationToken) override {
    if (throws) throw std::runtime_error("prices file locked");
    // The prices are stored even when answer holds an Error, so saved shows what was passed in and
    // not whether the save succeeded.
    saved.insert(saved.end(), prices.begin(), prices.end());
    co_return answer;
  }
  std::vector<Price> saved;
  // This is a fixed reply and is not counted from the list; 1 fits because the cases here save a
  // single price.
  Result<int> answer = 1;
  bool throws = false;
};

Price SomePrice() {
  return Price{QDate(2024, 5, 1), QStringLiteral("EUR"), QStringLiteral("USD"),
               Decimal::Parse(QStringLiteral("1.08"))};
}

class ModalServiceTest : public testing::TempDirTest {
 protected:
  // The dialogs have to be filled in before they are moved into the service, so the service is
  // created in the body and not in a member initializer.
  ModalServiceTest() {
    ModalDialogs dialogs;
    // The picker is the one factory here that returns a task, so it can fail asynchronously.
    // BuildPicker takes its arguments by value, which keeps them alive in its own coroutine frame.
    dialogs.Picker = [this](std::shared_ptr<IFileSystem>, FilesystemPickRequest request,
                            QString start, QString title) {
      return BuildPicker(std::move(request), std::move(start), std::move(title));
    };
    dialogs.StorageChoice = [this](QString path) {
      storage_paths_ << path;
      return Keep(storage_);
    };
    dialogs.PermissionRevoked = [this] { return Keep(revoked_); };
    dialogs.Attachments = [this](const AttachmentViewModelFactory&, Record record) {
      attachment_records_.push_back(record);
      return Keep(attachments_);
    };
    // The request is folded into one string: EUR and AAPL with reporting currency USD become
    // "EUR,AAPL>USD". The PriceSaver is ignored, so any price that reaches FakePrices was saved by
    // the service after the dialog answered.
    dialogs.AddPrice = [this](SharedTextList suggested, QString reporting, PriceSaver) {
      add_price_requests_ << (suggested->join(QLatin1Char(',')) + QLatin1Char('>') + reporting);
      return Keep(add_price_);
    };
    service_ = std::make_unique<ModalService>(files_, AttachmentViewModelFactory{}, prices_,
                                              settings_, journal_, *bus_, std::move(dialogs));
  }

  // Shares ownership of the new dialog with the service, so a case can still call it after the
  // service has dropped it. Dialogs are appended in the order they are made, so index 0 is the
  // first of its kind.
  template <class T>
  std::shared_ptr<ModalViewModelOf<T>> Keep(std::vector<std::shared_ptr<TestModal<T>>>& made) {
    made.push_back(MakeModal<TestModal<T>>());
    return made.back();
  }

  // Records the request before it may throw. As this is a coroutine, the exception ends up in the
  // returned task and not in the factory call.
  QCoro::Task<SharedModal<Option<FilesystemPick>>> BuildPicker(FilesystemPickRequest request,
                                                               QString start, QString title) {
    picker_requests_.push_back(request);
    picker_starts_ << start;
    picker_titles_ << title;
    if (picker_fails_) throw std::runtime_error("cannot list the folder");
    co_return Keep(pickers_);
  }

  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<DesktopFileSystem> files_ = std::make_shared<DesktopFileSystem>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  std::shared_ptr<FakePrices> prices_ = std::make_shared<FakePrices>();
  std::shared_ptr<FakeSettings> settings_ = std::make_shared<FakeSettings>();
  // Declared after bus_, which it uses by reference, so it is destroyed while the bus still
  // exists.
  std::unique_ptr<ModalService> service_;

  std::vector<std::shared_ptr<TestModal<Option<FilesystemPick>>>> pickers_;
  std::vector<std::shared_ptr<TestModal<StorageChoice>>> storage_;
  std::vector<std::shared_ptr<TestModal<PermissionRevokedChoice>>> revoked_;
  std::vector<std::shared_ptr<TestModal<Unit>>> attachments_;
  std::vector<std::shared_ptr<TestModal<Option<Price>>>> add_price_;
  std::vector<FilesystemPickRequest> picker_requests_;
  QStringList picker_starts_;
  QStringList picker_titles_;
  QStringList storage_paths_;
  std::vector<Record> attachment_records_;
  QStringList add_price_requests_;
  bool picker_fails_ = false;
};

TEST_F(ModalServiceTest, EachPushPutsTheDialogOnTopAndAnnouncesCurrentThenHasModals) {
  QSignalSpy changed(service_.get(), &ViewModelBase::PropertyChanged);
  QSignalSpy changing(service_.get(), &ViewModelBase::PropertyChanging);
  QSignalSpy current_changed(service_.get(), &IModalService::currentChanged);
  EXPECT_FALSE(service_->HasModals());
  EXPECT_EQ(service_->Current(), nullptr);

  ShowStorageChoiceCommand first;
  // The send stays pending while its dialog is open, so the task is kept and the second command
  // can be sent on top of it.
  QCoro::Task<> first_sent = bus_->SendAsync(first);
  ShowPermissionRevokedCommand second;
  QCoro::Task<> second_sent = bus_->SendAsync(second);

  EXPECT_EQ(service_->Current(), revoked_.at(0).get());
  EXPECT_TRUE(service_->HasModals());
  EXPECT_EQ(service_->Stack().Count(), 2);
  QStringList names;
  for (const auto& args : changed) names << args[0].toString();
  // Each push announces Current before HasModals, and the second push announces HasModals again
  // although it was already true.
  EXPECT_EQ(names, QStringList({"Current", "HasModals", "Current", "HasModals"}));
  EXPECT_EQ(changing.size(), 0);
  EXPECT_EQ(current_changed.size(), 2);

  // Both dialogs must end before the waits below, since each send finishes only with its own
  // dialog.
  revoked_[0]->Cancel();
  storage_[0]->Cancel();
  WaitFor(std::move(second_sent));
  WaitFor(std::move(first_sent));
  EXPECT_FALSE(service_->HasModals());
}

TEST_F(ModalServiceTest, CancellingTheTopDialogLeavesTheOneBelowShown) {
  ShowStorageChoiceCommand first;
  QCoro::Task<> first_sent = bus_->SendAsync(first);
  ShowPermissionRevokedCommand second;
  QCoro::Task<> second_sent = bus_->SendAsync(second);

  service_->Current()->Cancel();
  WaitFor(std::move(second_sent));

  // Cancelling gives the sender ReGrant, the default answer, instead of an exception. The first
  // command must remain unanswered, because only the top dialog was cancelled.
  EXPECT_EQ(WaitFor(second.Result.Task()), PermissionRevokedChoice::ReGrant);
  EXPECT_EQ(service_->Current(), storage_.at(0).get());
  EXPECT_TRUE(service_->HasModals());
  EXPECT_FALSE(first.Result.IsCompleted());

  storage_[0]->Answer(StorageChoice::Deny);
  WaitFor(std::move(first_sent));
  EXPECT_EQ(WaitFor(first.Result.Task()), StorageChoice::Deny);
}

TEST_F(ModalServiceTest, CancelledDialogsAnswerTheDefaultOfTheirAnswer) {
  ShowStorageChoiceCommand storage;
  storage.AppPrivatePath = QStringLiteral("/private");
  QCoro::Task<> storage_sent = bus_->SendAsync(storage);
  // A cancelled dialog produces an ordinary reply: Allow here, then Unit for attachments, 0 for
  // prices and nullopt for both pickers.
  service_->Current()->Cancel();
  WaitFor(std::move(storage_sent));
  EXPECT_EQ(WaitFor(storage.Result.Task()), StorageChoice::Allow);
  EXPECT_EQ(storage_paths_, QStringList{"/private"});

  ShowAttachmentsCommand attachments(Record().WithPayee(QStringLiteral("Cafe")));
  QCoro::Task<> attachments_sent = bus_->SendAsync(attachments);
  service_->Current()->Cancel();
  WaitFor(std::move(attachments_sent));
  EXPECT_EQ(WaitFor(attachments.Result.Task()), Unit{});
  EXPECT_EQ(attachment_records_.at(0).Payee, "Cafe");

  ShowAddPriceCommand add_price(MakeTextList({QStringLiteral("EUR"), QStringLiteral("AAPL")}),
                                QStringLiteral("USD"));
  QCoro::Task<> add_price_sent = bus_->SendAsync(add_price);
  service_->Current()->Cancel();
  WaitFor(std::move(add_price_sent));
  // The dialog answers with an optional price while the command replies with a number of saved
  // prices, so no price becomes 0.
  EXPECT_EQ(WaitFor(add_price.Result()), 0);
  EXPECT_TRUE(prices_->saved.empty()) << "a dismissed dialog writes nothing";
  EXPECT_EQ(add_price_requests_, QStringList{"EUR,AAPL>USD"});

  PickFileCommand pick_file;
  // An explicit start folder keeps this case independent of the storage root and the working
  // directory.
  pick_file.InitialPath = FolderPath{Path()};
  QCoro::Task<> pick_file_sent = bus_->SendAsync(pick_file);
  service_->Current()->Cancel();
  WaitFor(std::move(pick_file_sent));
  EXPECT_EQ(WaitFor(pick_file.Result.Task()), std::nullopt);

  PickFolderCommand pick_folder;
  pick_folder.InitialPath = FolderPath{Path()};
  QCoro::Task<> pick_folder_sent = bus_->SendAsync(pick_folder);
  service_->Current()->Cancel();
  WaitFor(std::move(pick_folder_sent));
  EXPECT_EQ(WaitFor(pick_folder.Result.Task()), std::nullopt);

  EXPECT_FALSE(service_->HasModals());
}

TEST_F(ModalServiceTest, ADialogConfirmedAndThenCancelledKeepsItsAnswer) {
  ShowStorageChoiceCommand command;
  QCoro::Task<> sent = bus_->SendAsync(command);
  storage_.at(0)->Answer(StorageChoice::Deny);
  // The first outcome wins. If the later Cancel replaced it, the reply would be Allow instead of
  // Deny.
  storage_[0]->Cancel();
  WaitFor(std::move(sent));
  EXPECT_EQ(WaitFor(command.Result.Task()), StorageChoice::Deny);
}

TEST_F(ModalServiceTest, ADialogBelowTheTopThatEndsLeavesFromItsPlace) {
  ShowStorageChoiceCommand first;
  QCoro::Task<> first_sent = bus_->SendAsync(first);
  ShowPermissionRevokedCommand second;
  QCoro::Task<> second_sent = bus_->SendAsync(second);

  // This ends the lower dialog while the other is still open, so the service has to remove that
  // particular entry and not simply pop the top.
  storage_.at(0)->Answer(StorageChoice::Deny);
  WaitFor(std::move(first_sent));

  EXPECT_EQ(service_->Stack().Count(), 1);
  EXPECT_EQ(service_->Current(), revoked_.at(0).get());
  revoked_[0]->Cancel();
  WaitFor(std::move(second_sent));
}

TEST_F(ModalServiceTest, TheSenderOfTheAttachmentsDialogResumesOnlyWhenItCloses) {
  ShowAttachmentsCommand command(Record{});
  bool resumed = false;
  // The closure must stay a named local until the task ends, because the suspended coroutine reads
  // its captures through it. A temporary lambda would be gone by then.
  auto sender = [&]() -> QCoro::Task<> {
    co_await bus_->SendAsync(command);
    resumed = true;
  };
  QCoro::Task<> sending = sender();
  // Running the pending events gives a sender that resumes too early the chance to do so;
  // otherwise the next check would prove little.
  testing::DrainEvents();
  EXPECT_FALSE(resumed);
  EXPECT_TRUE(service_->HasModals());

  attachments_.at(0)->Answer(Unit{});
  WaitFor(std::move(sending));
  EXPECT_TRUE(resumed);
  EXPECT_TRUE(command.Result.IsCompleted());
  EXPECT_FALSE(service_->HasModals());
}

TEST_F(ModalServiceTest, AConfirmedPriceIsSavedAndTheAnswerIsTheNumberSaved) {
  ShowAddPriceCommand command(MakeTextList({QStringLiteral("EUR")}), QStringLiteral("USD"));
  QCoro::Task<> sent = bus_->SendAsync(command);
  add_price_.at(0)->Answer(Option<Price>::Some(SomePrice()));
  WaitFor(std::move(sent));
  // The 1 is the answer of FakePrices passed on as the reply, while saved shows that the confirmed
  // price itself arrived.
  EXPECT_EQ(WaitFor(command.Result()), 1);
  EXPECT_EQ(prices_->saved, std::vector<Price>{SomePrice()});
  EXPECT_FALSE(service_->HasModals());
}

TEST_F(ModalServiceTest, AFailedPriceSaveAnswersZero) {
  // An Error result becomes the reply 0, the same as for a dismissed dialog, so the sender cannot
  // tell the two apart from the reply alone.
  prices_->answer = Error{ErrorCode::Exception, QStringLiteral("disk full")};
  ShowAddPriceCommand command(MakeTextList({QStringLiteral("EUR")}), QStringLiteral("USD"));
  QCoro::Task<> sent = bus_->SendAsync(command);
  add_price_.at(0)->Answer(Option<Price>::Some(SomePrice()));
  WaitFor(std::move(sent));
  EXPECT_EQ(WaitFor(command.Result()), 0);
}

TEST_F(ModalServiceTest, AHandlerThatThrowsStillRemovesItsDialogAndTheSenderSeesTheException) {
  prices_->throws = true;
  ShowAddPriceCommand command(MakeTextList({QStringLiteral("EUR")}), QStringLiteral("USD"));
  QCoro::Task<> sent = bus_->SendAsync(command);
  add_price_.at(0)->Answer(Option<Price>::Some(SomePrice()));
  // The send finishes normally even though saving threw. The exception travels in the command's
  // reply and appears only when that is awaited.
  WaitFor(std::move(sent));
  EXPECT_FALSE(service_->HasModals());
  try {
    WaitFor(command.Result());
    // Reached only if the reply did not throw. The try block is used so that the exception's
    // message can be checked as well as its type.
    ADD_FAILURE() << "the reply should have failed";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "prices file locked");
  }
}

TEST_F(ModalServiceTest, AWaitThatBreaksFailsTheReplyAndRemovesTheDialog) {
  ShowStorageChoiceCommand command;
  QCoro::Task<> sent = bus_->SendAsync(command);
  // Ends the dialog's wait with an exception instead of an answer. As with a failing save, the
  // send still completes, the dialog goes and the reply carries the error.
  storage_.at(0)->Break(std::make_exception_ptr(std::runtime_error("view gone")));
  WaitFor(std::move(sent));
  EXPECT_FALSE(service_->HasModals());
  EXPECT_THROW(WaitFor(command.Result.Task()), std::runtime_error);
}

TEST_F(ModalServiceTest, APickerThatCannotStartFailsTheReplyAndShowsNothing) {
  picker_fails_ = true;
  QSignalSpy changed(service_.get(), &ViewModelBase::PropertyChanged);
  PickFileCommand command;
  command.InitialPath = FolderPath{Path()};
  // No dialog ever opens, so the send can be waited for directly, without anything to answer or
  // cancel.
  WaitFor(bus_->SendAsync(command));
  EXPECT_THROW(WaitFor(command.Result.Task()), std::runtime_error);
  EXPECT_FALSE(service_->HasModals());
  // Zero signals show that nothing was pushed, not even for a moment; a push followed by a removal
  // would have been announced.
  EXPECT_EQ(changed.size(), 0);
}

TEST_F(ModalServiceTest, ACommandWithoutItsDialogFailsItsReply) {
  // Replaces all the factories with empty ones while the service stays registered on the bus, so
  // the command still reaches it and the reply fails with an error naming the command.
  service_->SetDialogs({});
  ShowPermissionRevokedCommand command;
  WaitFor(bus_->SendAsync(command));
  try {
    WaitFor(command.Result.Task());
    ADD_FAILURE() << "the reply should have failed";
  } catch (const InvalidStateError& error) {
    EXPECT_EQ(error.Message(), "No dialog is available for ShowPermissionRevokedCommand");
  }
  EXPECT_FALSE(service_->HasModals());
}

TEST_F(ModalServiceTest, ThePickerAnswersOnlyAPickOfTheKindAskedFor) {
  PickFileCommand file;
  file.Title = QStringLiteral("Choose a journal");
  file.InitialPath = FolderPath{Path()};
  file.Extensions = MakeTextList({QStringLiteral("journal")});
  QCoro::Task<> file_sent = bus_->SendAsync(file);
  pickers_.at(0)->Answer(Option<FilesystemPick>::Some(SelectedFile{Path("main.journal")}));
  WaitFor(std::move(file_sent));
  EXPECT_EQ(WaitFor(file.Result.Task()), FilePath{Path("main.journal")});
  EXPECT_EQ(picker_titles_.at(0), "Choose a journal");
  // The command's extensions must reach the picker as part of the request, here the single entry
  // "journal".
  EXPECT_EQ(picker_requests_.at(0),
            FilesystemPickRequest(FilesystemPickFile{{QStringLiteral("journal")}}));

  PickFileCommand wrong_kind;
  wrong_kind.InitialPath = FolderPath{Path()};
  QCoro::Task<> wrong_sent = bus_->SendAsync(wrong_kind);
  // A folder is answered to a request for a file. The mismatch counts as no pick, so the reply is
  // nullopt and not an error.
  pickers_.at(1)->Answer(Option<FilesystemPick>::Some(SelectedFolder{Path()}));
  WaitFor(std::move(wrong_sent));
  EXPECT_EQ(WaitFor(wrong_kind.Result.Task()), std::nullopt);

  PickFolderCommand folder;
  folder.InitialPath = FolderPath{Path()};
  QCoro::Task<> folder_sent = bus_->SendAsync(folder);
  // Index 2, because this is the third picker opened in this test and the fixture keeps the
  // finished ones.
  pickers_.at(2)->Answer(Option<FilesystemPick>::Some(SelectedFolder{Path("sub")}));
  WaitFor(std::move(folder_sent));
  EXPECT_EQ(WaitFor(folder.Result.Task()), FolderPath{Path("sub")});
  EXPECT_EQ(picker_requests_.at(2), FilesystemPickRequest(FilesystemPickFolder{}));
}

// A folder is picked for a journal: without a folder of the command's, it starts outside the
// open journal (a file picker starts in it).
TEST_F(ModalServiceTest, ThePickerStartsAtTheCommandsFolderElseTheStorageRoot) {
  // An unset initial leaves the command without a start folder, so the fallbacks apply. It is
  // passed only to the folder command, so a case with file set has to leave it empty.
  struct Case {
    const char* name;
    std::optional<QString> initial;
    std::optional<QString> storage_root;
    bool journal_loaded;
    QString expected;
    bool file = false;
  };
  WriteFile("books/main.journal", "2024-01-01 Cafe\n  Expenses:Food  5\n  Assets:Cash\n");
  // The journal's folder, whose parent is Path(). A storage root of books/sub lies inside it, so a
  // folder pick starts in the parent instead. The root books-old merely begins with the same
  // characters and is used as it is, so a plain string prefix test would get this case wrong.
  const QString books = Path("books");
  // Without a journal first: the journal stays loaded once a case has loaded it.
  const std::vector<Case> cases = {
      {"the working folder without a journal", std::nullopt, QStringLiteral("app-private"), false,
       QDir::currentPath()},
      {"the command's folder", Path("given"), Path("root"), true, Path("given")},
      {"the storage root", std::nullopt, Path("root"), true, Path("root")},
      {"beside the journal's folder when the root is app-private", std::nullopt,
       QStringLiteral("app-private"), true, Path()},
      {"beside the journal's folder when the root is empty", std::nullopt, QString(), true, Path()},
      {"beside the journal when the root is inside it", std::nullopt, books + "/sub", true, Path()},
      {"a folder beside the journal that shares its name as a prefix", std::nullopt, books + "-old",
       true, books + "-old"},
      {"a file in the journal's folder", std::nullopt, QString(), true, books, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings_->settings.StorageRoot = c.storage_root;
    // Loads the journal once, at the first case that needs it; later cases reuse it, so only the
    // storage root and the command change between them.
    if (c.journal_loaded && !journal_->MainJournalPath()) {
      ASSERT_TRUE(WaitFor(journal_->LoadAsync(Path("books/main.journal"))).IsOk());
    }
    PickFolderCommand command;
    PickFileCommand file_command;
    if (c.initial) command.InitialPath = FolderPath{*c.initial};
    QCoro::Task<> sent = c.file ? bus_->SendAsync(file_command) : bus_->SendAsync(command);
    // Finding the start folder can involve asynchronous steps, so pending events are run before
    // the dialog is expected.
    testing::DrainEvents();
    // A fatal check, because Current() is null without a dialog and the Cancel call below would
    // dereference it.
    ASSERT_TRUE(service_->HasModals());
    service_->Current()->Cancel();
    WaitFor(std::move(sent));
    // The list grows over all the cases, so the last entry is the one that belongs to this case.
    EXPECT_EQ(picker_starts_.last(), c.expected);
  }
}

TEST_F(ModalServiceTest, ASecondServiceOnTheSameBusIsRefused) {
  try {
    // The fixture's service already handles these commands on bus_. Registration happens during
    // construction, so the clash is thrown from the constructor and names the first command that
    // collides.
    ModalService second(files_, AttachmentViewModelFactory{}, prices_, settings_, journal_, *bus_);
    ADD_FAILURE() << "the second service should not register";
  } catch (const InvalidStateError& error) {
    EXPECT_EQ(error.Message(), "Command PickFileCommand already registered");
  }
}

}  // namespace
}  // namespace quintavel
