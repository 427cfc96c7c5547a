/*
 * Exercises the modal dialogs' QML views with simulated clicks, keys and drags, and checks both
 * what they show and what they answer. The storage questions run inside the main view's modal
 * host, while the file picker, add-price and attachment views are loaded directly on their view
 * models. A command sent over the bus pushes a dialog and its task stays pending until that dialog
 * is answered, so the tests send, drain events, act on the view, await the task and only then read
 * the result. The view models are held by the fixtures or the modal service, since the views
 * merely point at them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QMimeData>
#include <QQuickItem>
#include <QTest>

#include "Infrastructure/Pricing/PriceRepo.h"
#include "Infrastructure/Settings/SettingsService.h"
#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Fixtures/ShellFixture.h"
#include "Ui/Services/ViewLocator.h"
#include "Ui/Services/ViewRegistry.h"
#include "Ui/ViewModels/Modals/AddPriceViewModel.h"
#include "Ui/ViewModels/Modals/AttachmentTestFixture.h"
#include "Ui/ViewModels/Modals/FilesystemViewModel.h"
#include "Ui/ViewModels/Modals/ModalDialogFactories.h"
#include "Ui/ViewModels/Modals/ShowAddPriceCommand.h"
#include "Ui/ViewModels/Modals/StorageChoiceViewModel.h"

namespace quintavel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Types `text` into the item, which takes the keyboard focus first.
void Type(QQuickItem* item, const QString& text) {
  // A failed assertion returns from this helper only; the calling test carries on.
  ASSERT_NE(item, nullptr);
  Click(item);
  item->forceActiveFocus();
  // Old text is selected and deleted first, so typing EUR over "$" leaves "EUR" and not "$EUR".
  // The keys go to the window's focus item, which is why the focus is forced above.
  QTest::keyClick(item->window(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(item->window(), Qt::Key_Delete);
  // toLatin1() gives 0 for a character outside Latin-1, so `text` has to stay within that set.
  for (const QChar c : text) QTest::keyClick(item->window(), c.toLatin1());
  DrainEvents();
}

// A null item reads as disabled, so only a `true` result also shows that the item exists.
bool IsEnabled(QQuickItem* item) { return item != nullptr && item->isEnabled(); }

// The storage questions, shown by the main view's modal layer over the real modal service.
class StorageDialogsTest : public QmlViewTest {
 protected:
  void SetUp() override {
    ViewLocator::Reset();
    // The application's own view registrations and dialog factories are used. Both are in place
    // before a command is sent, because the service builds the dialog and the host looks up its
    // view from them.
    ViewRegistry::Register();
    shell_.modals->SetDialogs(MakeModalDialogs());
    view_ = LoadView(QStringLiteral("MainView"), shell_.Make().get());
    ASSERT_NE(view_, nullptr);
    Window().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
  }
  void TearDown() override {
    // The base tears down while the view registrations still stand; they are cleared only
    // afterwards.
    QmlViewTest::TearDown();
    ViewLocator::Reset();
  }

  // Reads the host's current view at the time of the call, so call it again for another dialog. It
  // is null when the host is missing or shows nothing.
  QQuickItem* ShownView() const {
    auto* host = view_->findChild<QQuickItem*>(QStringLiteral("ModalHost"));
    return host ? host->property("view").value<QQuickItem*>() : nullptr;
  }

  QTemporaryDir folder_;
  ShellFixture shell_{folder_.path()};
  QObject* view_ = nullptr;
};

TEST_F(StorageDialogsTest, EscapeOnTheStorageQuestionRefusesAndOnTheRevokedOneAsksAgain) {
  ShowStorageChoiceCommand storage;
  storage.AppPrivatePath = QStringLiteral("/home/ana/.local/share/quintavel");
  // The task cannot finish before the dialog is answered, so it is kept and awaited after the key
  // press. Draining events gives the host time to build the view.
  QCoro::Task<> storage_sent = shell_.bus->SendAsync(storage);
  DrainEvents();
  ASSERT_NE(ShownView(), nullptr);
  EXPECT_EQ(FindItem(ShownView(), "PrivatePathText")->property("text").toString(),
            storage.AppPrivatePath);
  PressKey(Window(), Qt::Key_Escape);
  WaitFor(std::move(storage_sent));
  EXPECT_EQ(WaitFor(storage.Result.Task()), StorageChoice::Deny);

  ShowPermissionRevokedCommand revoked;
  QCoro::Task<> revoked_sent = shell_.bus->SendAsync(revoked);
  DrainEvents();
  ASSERT_NE(ShownView(), nullptr);
  PressKey(Window(), Qt::Key_Escape);
  WaitFor(std::move(revoked_sent));
  // Escape maps to a different answer here: the storage question is refused with Deny, while a
  // revoked permission is asked for again with ReGrant.
  EXPECT_EQ(WaitFor(revoked.Result.Task()), PermissionRevokedChoice::ReGrant);
  EXPECT_FALSE(shell_.modals->HasModals());
}

TEST_F(StorageDialogsTest, TheButtonsAnswerAndASecondClickChangesNothing) {
  struct Case {
    const char* button;
    StorageChoice answer;
  };
  for (const Case& c :
       {Case{"AllowButton", StorageChoice::Allow}, Case{"DenyButton", StorageChoice::Deny}}) {
    // A new command is needed for each button, because a command's Result is completed once.
    ShowStorageChoiceCommand command;
    QCoro::Task<> sent = shell_.bus->SendAsync(command);
    DrainEvents();
    // Confirms which question is on top before its button is clicked.
    ASSERT_NE(qobject_cast<StorageChoiceViewModel*>(shell_.modals->Current()), nullptr);
    Click(FindItem(ShownView(), c.button));
    WaitFor(std::move(sent));
    EXPECT_EQ(WaitFor(command.Result.Task()), c.answer) << c.button;
  }

  ShowPermissionRevokedCommand revoked;
  QCoro::Task<> sent = shell_.bus->SendAsync(revoked);
  DrainEvents();
  Click(FindItem(ShownView(), "SwitchButton"));
  WaitFor(std::move(sent));
  EXPECT_EQ(WaitFor(revoked.Result.Task()), PermissionRevokedChoice::SwitchToPrivate);
}

// Works on the view models alone, without a view. Deny comes first, so the later Allow and Cancel
// must be ignored. Allow is the telling one, as cancelling this question gives Deny as well.
TEST(StorageDialogsAnswerTest, TheFirstAnswerWins) {
  StorageChoiceViewModel storage(QStringLiteral("/private"));
  storage.DenyCommand()->Execute();
  storage.AllowCommand()->Execute();
  storage.Cancel();
  EXPECT_EQ(WaitFor(storage.Completion().Task()), StorageChoice::Deny);

  PermissionRevokedViewModel revoked;
  revoked.SwitchCommand()->Execute();
  revoked.ReGrantCommand()->Execute();
  EXPECT_EQ(WaitFor(revoked.Completion().Task()), PermissionRevokedChoice::SwitchToPrivate);
}

TEST_F(StorageDialogsTest, ALongPrivatePathWrapsInsideTheDialog) {
  ShowStorageChoiceCommand command;
  // The path is 13 + 200 = 213 characters, and its last 200 offer no space or slash to break at,
  // so the text has to wrap inside a word to stay within the card.
  command.AppPrivatePath = QStringLiteral("/data/user/0/") + QString(200, QLatin1Char('q'));
  QCoro::Task<> sent = shell_.bus->SendAsync(command);
  DrainEvents();
  QQuickItem* card = FindItem(ShownView(), "Card");
  QQuickItem* path = FindItem(ShownView(), "PrivatePathText");
  ASSERT_NE(card, nullptr);
  ASSERT_NE(path, nullptr);
  EXPECT_LE(card->width(), 420);
  EXPECT_LE(path->width(), card->width());
  EXPECT_GT(path->property("lineCount").toInt(), 1);
  // Cancelling lets the pending command finish, so that its task does not outlive the test body.
  shell_.modals->Current()->Cancel();
  WaitFor(std::move(sent));
}

// The picker's view on a temporary folder tree.
class FilesystemViewTest : public QmlViewTest {
 protected:
  FilesystemViewTest() {
    // mkpath() creates missing parents, so `tree` itself comes from this call.
    QDir(folder_.path()).mkpath(QStringLiteral("tree/alpha"));
    QDir(folder_.path()).mkpath(QStringLiteral("tree/Beta"));
    for (const char* name : {"tree/Budget.JOURNAL", "tree/notes.txt", "tree/alpha/2024.journal"}) {
      QFile file(QDir(folder_.path()).filePath(QLatin1String(name)));
      // The files stay empty, since only their names and places matter. EXPECT is used because the
      // ASSERT macros return from the function and cannot be used in a constructor.
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
  }
  QString Path(const char* relative) const {
    return QDir(folder_.path()).filePath(QLatin1String(relative));
  }
  // The picker lives until the end of the test, after its view.
  FilesystemViewModel* Picker(FilesystemPickRequest request) {
    // The start folder "tree/gone" does not exist. The picker is expected to open on its parent
    // "tree" instead, where the tests find their entries at once.
    picker_ = std::make_unique<FilesystemViewModel>(files_, std::move(request), Path("tree/gone"),
                                                    "Choose a journal");
    WaitFor(picker_->InitializeAsync());
    return picker_.get();
  }
  QQuickItem* Entry(QObject* view, const QString& name) {
    // The temporary byte array lives until the end of the full expression, so the pointer stays
    // valid for the whole FindItem call but must not be stored.
    return FindItem(view, ("Entry_" + name).toUtf8().constData());
  }

  QTemporaryDir folder_;
  std::shared_ptr<DesktopFileSystem> files_ = std::make_shared<DesktopFileSystem>();
  std::unique_ptr<FilesystemViewModel> picker_;
};

TEST_F(FilesystemViewTest, ATapEntersAFolderOrSelectsAFileAndOkAnswersIt) {
  FilesystemViewModel* picker = Picker(FilesystemPickFile{{"journal"}});
  QObject* view = LoadView(QStringLiteral("FilesystemView"), picker);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(FindItem(view, "TitleText")->property("text").toString(), "Choose a journal");
  EXPECT_FALSE(FindItem(view, "NewFolderButton")->isVisible()) << "files are picked";
  EXPECT_FALSE(IsEnabled(FindItem(view, "OkButton")));

  // One click on a folder enters it without answering the picker; a file below is only selected by
  // the same click.
  Click(Entry(view, "alpha"));
  EXPECT_EQ(picker->CurrentPath(), Path("tree/alpha"));
  Click(FindItem(view, "UpButton"));
  EXPECT_EQ(picker->CurrentPath(), Path("tree"));

  // The filter is "journal" and the file ends in ".JOURNAL", so this also shows that extensions
  // match regardless of case.
  Click(Entry(view, "Budget.JOURNAL"));
  EXPECT_TRUE(IsEnabled(FindItem(view, "OkButton")));
  Click(FindItem(view, "OkButton"));
  ASSERT_TRUE(picker->IsCompleted());
  // Completion alone does not mean something was picked: a cancelled picker completes too, with an
  // empty Option. The value is therefore checked before it is read.
  const Option<FilesystemPick> pick = WaitFor(picker->Completion().Task());
  ASSERT_TRUE(pick.HasValue());
  EXPECT_EQ(pick.Value(), FilesystemPick(SelectedFile{Path("tree/Budget.JOURNAL")}));
}

TEST_F(FilesystemViewTest, AFolderIsMadeFromTheNewFolderRow) {
  FilesystemViewModel* picker = Picker(FilesystemPickFolder{});
  QObject* view = LoadView(QStringLiteral("FilesystemView"), picker);
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(FindItem(view, "NewFolderRow")->isVisible());
  Click(FindItem(view, "NewFolderButton"));
  EXPECT_TRUE(FindItem(view, "NewFolderRow")->isVisible());
  Type(FindItem(view, "FolderNameField"), QStringLiteral("Taxes"));
  Click(FindItem(view, "CreateButton"));
  // The flag has to clear before the disk and the list are checked, as the click alone does not
  // show that creating the folder has finished.
  ASSERT_TRUE(WaitUntil([&] { return !picker->IsCreatingFolder(); }));
  EXPECT_TRUE(QDir(Path("tree/Taxes")).exists());
  EXPECT_NE(Entry(view, "Taxes"), nullptr);

  // The folder made above does not count as an answer, so cancelling still gives an empty Option.
  Click(FindItem(view, "CancelButton"));
  ASSERT_TRUE(picker->IsCompleted());
  EXPECT_FALSE(WaitFor(picker->Completion().Task()).HasValue());
}

// The add-price dialog over the real modal service, price repository and prices file.
class AddPriceViewTest : public QmlViewTest {
 protected:
  // Writes a one-transaction journal and loads it before subscribing. The first load therefore
  // stays out of loads_ and commits_, which the tests compare with exact counts.
  AddPriceViewTest() {
    QFile main(Path("main.journal"));
    EXPECT_TRUE(main.open(QIODevice::WriteOnly));
    main.write("2024-05-01 Lunch\n    Expenses:Food    12.00 EUR\n    Assets:Cash\n");
    main.close();
    EXPECT_TRUE(WaitFor(journal_->LoadAsync(Path("main.journal"))).IsOk());
    bus_->Subscribe<JournalChangedEvent>(
        [this](JournalChangedEvent changed) { commits_ << changed.CommitMessage; });
    bus_->Subscribe<JournalLoadedEvent>([this](JournalLoadedEvent) { ++loads_; });
  }
  // Disposes the repository while the bus, the file system and the folder still exist, as members
  // are destroyed only after this body.
  ~AddPriceViewTest() override { journal_->Dispose(); }

  QString Path(const char* relative) const {
    return QDir(folder_.path()).filePath(QLatin1String(relative));
  }
  // The application's dialogs, each kept until the end of the test so that its view never sees
  // it go.
  ModalDialogs KeptDialogs() {
    ModalDialogs dialogs = MakeModalDialogs();
    // `make` captures a copy of the original factory before the member is overwritten; calling
    // dialogs.AddPrice inside the lambda would call the lambda itself. The wrapper stores a shared
    // reference in kept_ and returns the same dialog to the service.
    dialogs.AddPrice = [this, make = dialogs.AddPrice](SharedTextList suggested, QString reporting,
                                                       PriceSaver save) {
      kept_.push_back(make(std::move(suggested), std::move(reporting), std::move(save)));
      return kept_.back();
    };
    return dialogs;
  }
  // A missing or unreadable file gives an empty array, the same as an empty file.
  QByteArray Prices() const {
    QFile file(Path("prices.journal"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Sends the command and shows the dialog the service pushed.
  QObject* Show(ShowAddPriceCommand& command, QCoro::Task<>& sent) {
    sent = bus_->SendAsync(command);
    DrainEvents();
    dialog_ = qobject_cast<AddPriceViewModel*>(modals_.Current());
    EXPECT_NE(dialog_, nullptr);
    return dialog_ ? LoadView(QStringLiteral("AddPriceView"), dialog_) : nullptr;
  }

  QTemporaryDir folder_;
  // Members are built in this order and destroyed in reverse: modals_ takes files_, journal_ and
  // bus_ in its initializer, and kept_ is filled by the factory wrapper it holds, so these stand
  // above it.
  std::vector<SharedModal<Option<Price>>> kept_;
  std::shared_ptr<LocalBus> bus_ = std::make_shared<LocalBus>();
  std::shared_ptr<RecordingFileSystem> files_ = std::make_shared<RecordingFileSystem>();
  std::shared_ptr<JournalRepo> journal_ = std::make_shared<JournalRepo>(files_, bus_);
  ModalService modals_{
      files_,
      AttachmentViewModelFactory{},
      std::make_shared<PriceRepo>(journal_, bus_, std::make_shared<PricesJournalWriter>(files_)),
      std::make_shared<SettingsService>(Path("app")),
      journal_,
      *bus_,
      KeptDialogs()};
  AddPriceViewModel* dialog_ = nullptr;
  QStringList commits_;
  int loads_ = 0;
};

TEST_F(AddPriceViewTest, ConfirmingAppendsOnePriceLineReloadsCommitsAndAnswersOne) {
  ShowAddPriceCommand command(MakeTextList({"EUR", "GBP"}), QStringLiteral("USD"));
  QCoro::Task<> sent;
  QObject* view = Show(command, sent);
  ASSERT_NE(view, nullptr);
  QQuickItem* add = FindItem(view, "AddButton");
  EXPECT_FALSE(IsEnabled(add));
  EXPECT_TRUE(IsEnabled(FindItem(view, "CancelButton")));
  EXPECT_EQ(FindItem(view, "ReportingCodeText")->property("text").toString(), "USD");

  // The rate alone turns the Add button on, so the commodity and the date already hold usable
  // values when the dialog opens. The comma is a thousands separator.
  Type(FindItem(view, "RateField"), QStringLiteral("1,234.5"));
  EXPECT_TRUE(IsEnabled(add));
  // "$" is taken as USD, which is the reporting currency here, so the pair would be USD in USD.
  Type(FindItem(view, "CommodityBox"), QStringLiteral("$"));
  EXPECT_FALSE(IsEnabled(add)) << "the reporting currency cannot be priced in itself";
  Type(FindItem(view, "CommodityBox"), QStringLiteral("EUR"));
  Type(FindItem(view, "DateField"), QStringLiteral("2024-05-03"));
  EXPECT_TRUE(IsEnabled(add));

  Click(add);
  WaitFor(std::move(sent));
  EXPECT_EQ(WaitFor(command.Result()), 1);
  // Traced from the input: the typed date, EUR from the box, "1,234.5" without its separator, then
  // the reporting currency USD.
  EXPECT_EQ(Prices(), "P 2024-05-03 EUR 1234.5 USD\n");
  // One confirmed price leads to exactly one reload and one commit, whose message carries the
  // count.
  EXPECT_EQ(loads_, 1);
  EXPECT_THAT(commits_, ElementsAre("Add 1 price(s)"));
  EXPECT_FALSE(modals_.HasModals());
}

TEST_F(AddPriceViewTest, APriceTheFileHoldsAlreadyAnswersZeroAndCancellingWritesNothing) {
  QFile prices(Path("prices.journal"));
  ASSERT_TRUE(prices.open(QIODevice::WriteOnly));
  prices.write("P 2024-05-03 EUR 1.1 USD\n");
  prices.close();
  // The prices file was written directly to disk, so the journal is loaded again. That load passes
  // through the subscription made in the constructor, hence the reset of loads_ below.
  ASSERT_TRUE(WaitFor(journal_->LoadAsync(Path("main.journal"))).IsOk());
  loads_ = 0;

  ShowAddPriceCommand duplicate(MakeTextList({"EUR"}), QStringLiteral("USD"));
  QCoro::Task<> sent;
  QObject* view = Show(duplicate, sent);
  ASSERT_NE(view, nullptr);
  // The rate differs from the stored 1.1, yet the price counts as already held: the same commodity
  // and date decide, not the rate. The file must keep 1.1 and the answer is 0.
  Type(FindItem(view, "RateField"), QStringLiteral("1.2"));
  Type(FindItem(view, "DateField"), QStringLiteral("2024-05-03"));
  Click(FindItem(view, "AddButton"));
  WaitFor(std::move(sent));
  EXPECT_EQ(WaitFor(duplicate.Result()), 0);

  // Cancelling answers 0 as well, so the unchanged file, loads_ and commits_ below are what show
  // that nothing was written.
  ShowAddPriceCommand cancelled(MakeTextList({"GBP"}), QStringLiteral("USD"));
  view = Show(cancelled, sent);
  ASSERT_NE(view, nullptr);
  Type(FindItem(view, "RateField"), QStringLiteral("1.3"));
  Click(FindItem(view, "CancelButton"));
  WaitFor(std::move(sent));
  EXPECT_EQ(WaitFor(cancelled.Result()), 0);

  EXPECT_EQ(Prices(), "P 2024-05-03 EUR 1.1 USD\n");
  EXPECT_EQ(loads_, 0);
  EXPECT_THAT(commits_, IsEmpty());
}

TEST_F(AddPriceViewTest, AFailedWriteIsShownInTheOpenDialog) {
  // The failure is set up before the dialog opens, so that the write triggered by the Add button
  // meets it.
  files_->FailWritesTo(Path("prices.journal"));
  ShowAddPriceCommand command(MakeTextList({"EUR"}), QStringLiteral("USD"));
  QCoro::Task<> sent;
  QObject* view = Show(command, sent);
  ASSERT_NE(view, nullptr);
  QQuickItem* error = FindItem(view, "ErrorText");
  EXPECT_FALSE(error->isVisible());
  Type(FindItem(view, "RateField"), QStringLiteral("1.08"));
  Click(FindItem(view, "AddButton"));

  // `sent` is not awaited at this point: the dialog is still open, so the task would not finish
  // until the Cancel click below.
  EXPECT_TRUE(modals_.HasModals()) << "the dialog stays open";
  EXPECT_TRUE(error->isVisible());
  // The dialog's own sentence is followed by the reason that the file system reported.
  EXPECT_EQ(error->property("text").toString(), "The price could not be saved: disk full");
  EXPECT_THAT(commits_, IsEmpty());

  Click(FindItem(view, "CancelButton"));
  WaitFor(std::move(sent));
  EXPECT_EQ(WaitFor(command.Result()), 0);
}

// The attachments view with real input: clicks, and drags from outside the window.
class AttachmentViewTest : public QmlViewTest, public AttachmentFixture {
 protected:
  void SetUp() override {
    // The first stored record comes with three attachments: a.png, b.txt and c.bin at indexes 0 to
    // 2. Settle() lets the dialog's pending work finish before a test acts.
    dialog_ = Open(Stored(0));
    view_ = LoadView(QStringLiteral("AttachmentView"), dialog_.get());
    ASSERT_NE(view_, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    Settle(*dialog_);
  }
  void TearDown() override {
    // Pending work is finished while the view still exists. dialog_ can be null when SetUp failed
    // early.
    if (dialog_) Settle(*dialog_);
    QmlViewTest::TearDown();
  }

  // Gives an invalid colour when the button or its icon is missing, which differs from a real one.
  QColor RemoveIconColor() const {
    QQuickItem* button = FindItem(view_, "RemoveButton");
    auto* icon = button ? button->property("contentItem").value<QQuickItem*>() : nullptr;
    return icon ? icon->property("color").value<QColor>() : QColor();
  }
  QColor FrameColor() const {
    QQuickItem* frame = FindItem(view_, "DropRoot");
    auto* border = frame ? frame->property("border").value<QObject*>() : nullptr;
    return border ? border->property("color").value<QColor>() : QColor();
  }

  // Drags `data` from outside onto the middle of the dialog, moves over it and drops it
  // (or leaves again when `drop` is false).
  void Drag(QMimeData& data, bool drop = true) {
    QQuickItem* frame = FindItem(view_, "DropRoot");
    ASSERT_NE(frame, nullptr);
    // The events are sent to the window, so the position is mapped from the frame's own
    // coordinates to the scene's.
    const QPoint centre =
        frame->mapToScene(QPointF(frame->width() / 2, frame->height() / 2)).toPoint();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() delivers synchronously, so the events can live on the stack and their effect can
    // be read right after the call.
    QCoreApplication::sendEvent(&Window(), &enter);
    QDragMoveEvent move(centre + QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&Window(), &move);
    // Sampled between the move and the end of the drag, because the highlight is gone afterwards.
    // Both the view model's flag and the painted frame must agree.
    lit_while_dragging_ = dialog_->IsDropActive() && FrameColor() == QColor("#F2C200");
    // A drag ends either with a drop or by leaving, so just one of the two events is sent.
    if (drop) {
      QDropEvent dropped(QPointF(centre + QPoint(2, 2)), Qt::CopyAction, &data, Qt::LeftButton,
                         Qt::NoModifier);
      QCoreApplication::sendEvent(&Window(), &dropped);
    } else {
      QDragLeaveEvent leave;
      QCoreApplication::sendEvent(&Window(), &leave);
    }
    DrainEvents();
  }

  std::unique_ptr<AttachmentViewModel> dialog_;
  // Holds a second dialog as a member, so that it outlives the view loaded on it until after
  // TearDown.
  std::unique_ptr<AttachmentViewModel> other_;
  QObject* view_ = nullptr;
  bool lit_while_dragging_ = false;
};

TEST_F(AttachmentViewTest, TheRemoveButtonArmsInRedAndTheSecondClickRemovesWithOneCommit) {
  // The idle colour is the baseline for the checks below, so it is read before the button is
  // armed.
  const QColor muted = RemoveIconColor();
  Click(FindItem(view_, "AttachmentChooser"));
  PressKey(Window(), Qt::Key_Escape);
  dialog_->SetSelectedIndex(2);
  Click(FindItem(view_, "RemoveButton"));
  EXPECT_TRUE(dialog_->IsRemoveArmed());
  EXPECT_NE(RemoveIconColor(), muted);
  dialog_->SetSelectedIndex(1);
  EXPECT_EQ(RemoveIconColor(), muted) << "another entry disarms";

  dialog_->SetSelectedIndex(2);
  // Changing the selection disarmed the button, so two clicks are needed again: the first arms,
  // the second removes c.bin at index 2 from the record and from disk.
  Click(FindItem(view_, "RemoveButton"));
  Click(FindItem(view_, "RemoveButton"));
  Settle(*dialog_);
  EXPECT_THAT(Names(Stored(0)), ElementsAre("a.png", "b.txt"));
  EXPECT_FALSE(Exists("journal/attachments/c.bin"));
  EXPECT_THAT(commits_, ElementsAre("Update record: Shop"));
  EXPECT_EQ(FindItem(view_, "AttachmentChooser")->property("displayText").toString(),
            "Attachment 1");
  EXPECT_FALSE(FindItem(view_, "SnapButton")->isVisible());
}

TEST_F(AttachmentViewTest, PreviewsAreShownByKind) {
  EXPECT_TRUE(FindItem(view_, "ImagePreview")->isVisible());
  EXPECT_FALSE(FindItem(view_, "TextPreview")->isVisible());
  dialog_->SetSelectedIndex(1);
  // Previews are loaded after the selection changes, so the dialog has to settle before its
  // preview is read.
  Settle(*dialog_);
  EXPECT_TRUE(FindItem(view_, "TextPreview")->isVisible());
  EXPECT_EQ(FindItem(view_, "TextPreviewContent")->property("text").toString(),
            "bread and butter\n");
  EXPECT_EQ(FindItem(view_, "FileNameText")->property("text").toString(), "b.txt");
  dialog_->SetSelectedIndex(2);
  Settle(*dialog_);
  EXPECT_TRUE(FindItem(view_, "GenericPreview")->isVisible());
}

TEST_F(AttachmentViewTest, ThreeDroppedFilesAreAttachedInTheirOrder) {
  WriteFile("inbox/1.txt", "first");
  WriteFile("inbox/2.txt", "second");
  WriteFile("inbox/3.txt", "third");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(Path("inbox/1.txt")), QUrl::fromLocalFile(Path("inbox/2.txt")),
                QUrl::fromLocalFile(Path("inbox/3.txt"))});
  Drag(data);
  EXPECT_TRUE(lit_while_dragging_);
  Settle(*dialog_);

  EXPECT_FALSE(dialog_->IsDropActive());
  // Three stored files plus three dropped ones make 6. The last dropped file is selected at index
  // 5, and the first one sits at index 3, directly after the old entries.
  ASSERT_EQ(dialog_->Items().Count(), 6);
  EXPECT_EQ(dialog_->SelectedIndex(), 5);
  EXPECT_EQ(dialog_->PreviewText(), "third");
  dialog_->SetSelectedIndex(3);
  Settle(*dialog_);
  EXPECT_EQ(dialog_->PreviewText(), "first");
  EXPECT_EQ(Names(Stored(0)).size(), 6);
  // The three files are saved together, so there is one commit and not three.
  EXPECT_THAT(commits_, ElementsAre("Update record: Shop"));
}

TEST_F(AttachmentViewTest, TextOrAFolderDraggedOverLightsTheFrameAndAttachesNothing) {
  QDir(Path("inbox/folder")).mkpath(QStringLiteral("."));
  QMimeData folder;
  folder.setUrls({QUrl::fromLocalFile(Path("inbox/folder"))});
  // The frame lights up for content that cannot be attached too; what was dragged is judged only
  // when it is dropped.
  Drag(folder);
  EXPECT_TRUE(lit_while_dragging_);
  QMimeData text;
  text.setText(QStringLiteral("just words"));
  Drag(text);
  EXPECT_TRUE(lit_while_dragging_);
  Drag(text, false);
  Settle(*dialog_);

  EXPECT_FALSE(dialog_->IsDropActive());
  // The idle border is fully transparent, so an alpha of 0 shows that the highlight has gone.
  EXPECT_EQ(FrameColor().alpha(), 0);
  EXPECT_EQ(dialog_->Items().Count(), 3);
  EXPECT_THAT(commits_, IsEmpty());
}

TEST_F(AttachmentViewTest, WithoutAttachmentsTheListAndTheFileRowAreHidden) {
  other_ = Open(Stored(0).WithAttachments(std::vector<Attachment>{}));
  AttachmentViewModel* empty = other_.get();
  QObject* view = LoadView(QStringLiteral("AttachmentView"), empty);
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(FindItem(view, "AttachmentChooser")->isVisible());
  EXPECT_FALSE(FindItem(view, "FileRow")->isVisible());
  EXPECT_TRUE(FindItem(view, "EmptyPreviewText")->isVisible());
  Click(FindItem(view, "CloseButton"));
  EXPECT_TRUE(empty->IsCompleted());
}

}  // namespace
}  // namespace quintavel::testing
