/*
 * Runs the SimpleFIN page against a bridge that serves one EUR account with one transaction, next
 * to a journal kept in dollars. The first test connects by typing a token, maps the account and
 * disconnects; the second starts with a stored access URL and a saved mapping and goes through the
 * import flyout to the review. Both call LoadForImportAsync before Show, so the view is created
 * over a page that has already settled on setup or connected mode. Secrets, journal and bridge all
 * belong to the screen fixture.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QQuickItem>
#include <QTest>

#include "Domain/ImportReview/ReviewFixtures.h"
#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Fixtures/SimpleFinScreen.h"

namespace quintavel::testing {
namespace {

// The SimpleFIN page over the real page model, journal and a loopback bridge, used by pointer
// and keyboard.
class SimpleFinViewTest : public QmlViewTest {
 protected:
  SimpleFinViewTest() {
    EXPECT_TRUE(screen_.Load(
        "account Assets:Checking\n\n2024-03-02 Grocer\n    Assets:Checking    $-12.50\n"
        "    Expenses:Food    $12.50\n"));
    // The %1 is filled with the posting time, noon UTC on 12 March 2024. Noon keeps the
    // transaction on that day in any time zone less than twelve hours from UTC.
    screen_.SetBridge(QString::fromUtf8(R"j({"errors": [], "accounts": [
        {"id": "A1", "name": "Checking", "org": {"name": "First Bank"}, "balance": "-1234.5",
         "currency": "EUR", "transactions": [
           {"id": "t1", "posted": %1, "amount": "-3.00", "description": "BAKERY"}]}]})j")
                          .arg(NoonUtc(QDate(2024, 3, 12)))
                          .toUtf8());
  }
  void TearDown() override { QmlViewTest::TearDown(); }

  // The width picks the layout: at the default 1000 the header is 70 high, while at 560 the page
  // uses its narrow form with a header of 56.
  void Show(int width = 1000) {
    view_ = qobject_cast<QQuickItem*>(
        LoadView(QStringLiteral("SimpleFinView"), screen_.simplefin.get()));
    ASSERT_NE(view_, nullptr);
    Window().resize(width, 700);
    view_->setSize(QSizeF(width, 700));
    DrainEvents();
  }
  void ClickCentre(QQuickItem* item) {
    // On null this returns from the helper alone, so the test fails but still runs its next lines.
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(&Window(), Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    DrainEvents();
  }
  // Sends one key click per character to whatever has the focus, so a box must be clicked first.
  // Characters outside Latin-1 turn into 0 and cannot be typed this way.
  void Type(const QString& text) {
    for (const QChar c : text) QTest::keyClick(&Window(), c.toLatin1());
    DrainEvents();
  }
  SimpleFinViewModel& Page() { return *screen_.simplefin; }

  // The expected balance text, with its comma for thousands and point for decimals, relies on
  // English number formatting.
  review_fixtures::ScopedLocale english_{QLocale(QLocale::English, QLocale::UnitedStates)};
  WebImportScreen screen_;
  QQuickItem* view_ = nullptr;
};

TEST_F(SimpleFinViewTest, ATokenTypedAndConnectedShowsTheAccountMapAndDisconnectTakesTwoPresses) {
  WaitFor(Page().LoadForImportAsync());
  Show();
  EXPECT_TRUE(FindItem(view_, "SetupCard")->isVisible());
  EXPECT_FALSE(FindItem(view_, "AccountCard")->isVisible());
  EXPECT_FALSE(FindItem(view_, "ImportDropDown")->isVisible());
  EXPECT_FALSE(FindItem(view_, "DisconnectButton")->isVisible());
  EXPECT_EQ(FindItem(view_, "SimpleFinViewHeader")->height(), 70);

  // The token is typed (masked) and Connect pressed.
  QQuickItem* box = FindItem(view_, "SetupTokenBox");
  ClickCentre(box);
  Type(screen_.SetupToken());
  EXPECT_EQ(Page().SetupToken(), screen_.SetupToken());
  // The model holds the real token while the box displays something else, which is how the masking
  // is checked.
  EXPECT_NE(box->property("displayText").toString(), screen_.SetupToken());
  ClickCentre(FindItem(view_, "ConnectButton"));
  // On a timeout the page's own error text is printed, which tells a refused connection from a
  // slow one.
  ASSERT_TRUE(WaitUntil([&] { return FindItem(view_, "AccountCard")->isVisible(); }))
      << Page().ErrorMessageText().toStdString();
  ASSERT_TRUE(WaitUntil([&] { return !Page().IsLoading(); }));
  // The typed token must not linger in the box once it has been used.
  EXPECT_EQ(box->property("text").toString(), "");
  EXPECT_FALSE(FindItem(view_, "SetupCard")->isVisible());
  // The bridge sent -1234.5; the view adds the grouping, a second decimal and the currency.
  EXPECT_EQ(FindItem(view_, "Balance0")->property("text").toString(), "-1,234.50 EUR");
  QQuickItem* note = FindItem(view_, "CurrencyNote0");
  // The journal's amounts are in dollars and the account's are in EUR, so the row warns of the
  // difference.
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->property("text").toString(), "(mismatch: EUR - will be tagged)");
  EXPECT_TRUE(FindItem(view_, "NewBadge0")->isVisible());

  // Editing a row's account disables the import until Save.
  QQuickItem* account = FindItem(view_, "AccountBox0");
  QQuickItem* dropdown = FindItem(view_, "ImportDropDown");
  EXPECT_TRUE(dropdown->isEnabled());
  ClickCentre(account);
  // Selects the proposed account, so that the typed one replaces it instead of being added to it.
  QTest::keyClick(&Window(), Qt::Key_A, Qt::ControlModifier);
  Type("Assets:Checking");
  EXPECT_EQ(Page().Accounts().At(0)->QuintavelAccount(), "Assets:Checking");
  // The edit counts as unsaved from the first change, and the badge goes because Assets:Checking
  // is in the journal already.
  EXPECT_FALSE(dropdown->isEnabled());
  EXPECT_FALSE(FindItem(view_, "NewBadge0")->isVisible());
  QTest::keyClick(&Window(), Qt::Key_Escape);
  ClickCentre(FindItem(view_, "SaveButton"));
  ASSERT_TRUE(WaitUntil([&] { return dropdown->isEnabled(); }));
  EXPECT_TRUE(FindItem(view_, "SimpleFinSuccess")->isVisible());

  // Disconnect: armed by the first press, disarmed by a press on the heading, done by two.
  QQuickItem* disconnect = FindItem(view_, "DisconnectButton");
  ClickCentre(disconnect);
  ASSERT_TRUE(WaitUntil([&] { return Page().IsDisconnectArmed(); }));
  // The heading is not a control, so this shows that a press anywhere on it reaches the page and
  // cancels the pending disconnect.
  ClickCentre(FindItem(view_, "AccountMapHeading"));
  EXPECT_FALSE(Page().IsDisconnectArmed());
  ClickCentre(disconnect);
  ASSERT_TRUE(WaitUntil([&] { return Page().IsDisconnectArmed(); }));
  ClickCentre(disconnect);
  ASSERT_TRUE(WaitUntil([&] { return FindItem(view_, "SetupCard")->isVisible(); }));
  // Going back to setup is not enough: the stored access URL has to be gone too, or a later load
  // would find it.
  EXPECT_EQ(screen_.secrets->values[ISimpleFinService::kAccessUrlSecretKey], QString());
}

TEST_F(SimpleFinViewTest, TheFlyoutsImportOpensTheReviewOverThePage) {
  // With the access URL in place before the load, the page starts connected and no token has to be
  // typed.
  screen_.secrets->values[ISimpleFinService::kAccessUrlSecretKey] = screen_.AccessUrl();
  WaitFor(Page().LoadForImportAsync());
  Page().Accounts().At(0)->SetQuintavelAccount(QStringLiteral("Assets:Checking"));
  // An unsaved mapping keeps the import disabled, so it is saved before the view is shown.
  WaitFor(Page().SaveMappingsAsync());
  Show(560);
  // Narrow: the smaller header and margin.
  EXPECT_EQ(FindItem(view_, "SimpleFinViewHeader")->height(), 56);
  EXPECT_EQ(FindItem(view_, "SimpleFinContentPanel")->x(), 12);

  ClickCentre(FindItem(view_, "ImportDropDown"));
  QQuickItem* import = FindItem(view_, "FlyoutImportButton");
  ASSERT_TRUE(WaitUntil([&] { return import->isVisible(); }));
  // Every account unticked: nothing to import; Select All brings them back.
  ClickCentre(FindItem(view_, "UnselectAllButton"));
  EXPECT_FALSE(import->isEnabled());
  ClickCentre(FindItem(view_, "SelectAllButton"));
  EXPECT_TRUE(import->isEnabled());
  // The window's lower bound off: its picker is disabled but keeps its date.
  QQuickItem* before = FindItem(view_, "IgnoreBeforePicker");
  // Read before the box is unticked, to compare with what the disabled picker shows afterwards.
  const QString kept = Page().IgnoreBeforeDateText();
  ClickCentre(FindItem(view_, "IgnoreBeforeCheck"));
  EXPECT_FALSE(Page().IgnoreBeforeEnabled());
  EXPECT_FALSE(before->isEnabled());
  EXPECT_EQ(before->property("dateText").toString(), kept);
  ClickCentre(FindItem(view_, "IgnoreBeforeCheck"));
  EXPECT_TRUE(before->isEnabled());
  // A date typed into the upper bound's box is the window's end.
  QQuickItem* after = FindItem(view_, "IgnoreAfterPicker");
  // Searched inside the upper bound's picker and not the whole view, so that a part of the same
  // name in the other picker cannot be taken.
  QQuickItem* after_text = FindItem(after, "DateText");
  ClickCentre(after_text);
  QTest::keyClick(&Window(), Qt::Key_A, Qt::ControlModifier);
  Type("2024-03-20");
  // The typed date is checked in the model after Return, which ends the entry.
  QTest::keyClick(&Window(), Qt::Key_Return);
  EXPECT_EQ(Page().IgnoreAfterDate(), QDate(2024, 3, 20));
  // The window now runs from 1 to 20 March 2024, so the bridge's transaction of 12 March lies
  // within it and the review has something to show.
  Page().SetIgnoreBeforeDate(QDate(2024, 3, 1));

  ClickCentre(import);
  // On failure both messages are printed, since an import that finds nothing may report it in
  // either.
  ASSERT_TRUE(WaitUntil([&] { return Page().IsReviewOpen(); }))
      << Page().ErrorMessageText().toStdString() << Page().SuccessMessageText().toStdString();
  QQuickItem* review = FindItem(view_, "SimpleFinReviewPanel");
  EXPECT_TRUE(review->isVisible());
  EXPECT_FALSE(FindItem(view_, "SimpleFinContainer")->isVisible());
  // Going back through the review's own model closes it, and the page's container takes its place
  // again.
  Page().ReviewViewModel()->GoBack();
  DrainEvents();
  EXPECT_FALSE(review->isVisible());
  EXPECT_TRUE(FindItem(view_, "SimpleFinContainer")->isVisible());
}

}  // namespace
}  // namespace quintavel::testing
