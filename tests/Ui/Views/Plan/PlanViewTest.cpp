/*
 * Runs the plan's QML view in its own window over the view model and journal files of the plan
 * fixture. A test loads the journal, calls Show(), acts through mouse and keys, and then checks
 * both the view and the view model. A write or rename reloads the plan and remakes its rows, so
 * items and row objects found earlier may be gone; the helpers find them again by name, and
 * WaitUntil() covers the time in between. Writes and commits are counted to show that an action
 * saved once, or not at all.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <memory>

#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/ViewModels/Plan/PlanFixture.h"

namespace quintavel::testing {
namespace {

// The plan's view over the plan fixture, offscreen, driven by mouse and keys.
class PlanViewTest : public PlanTest {
 protected:
  // The application's QML module is compiled in as a resource; this path lets the engine resolve
  // its import.
  PlanViewTest() { engine_.addImportPath(QStringLiteral("qrc:/qt/qml")); }
  // The view goes first, then the window it is shown in, while the engine and the fixture's plan
  // are still alive.
  ~PlanViewTest() override {
    view_.reset();
    window_.reset();
  }

  // Call Load() first, since the view is created on the plan as it stands.
  void Show(int width = 1000) {
    QQmlComponent component(&engine_);
    component.setData("import Quintavel.Ui\nPlanView {}\n",
                      QUrl(QStringLiteral("qrc:/PlanViewTest.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // The view model is passed as an initial property, so it is set before the bindings are first
    // evaluated and they do not see a null one.
    view_.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(plan_.get())}})));
    ASSERT_NE(view_, nullptr) << component.errorString().toStdString();
    window_->resize(width, 800);
    // This sets only the visual parent; view_ remains the owner of the item.
    view_->setParentItem(window_->contentItem());
    view_->setSize(QSizeF(width, 800));
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    DrainEvents();
  }
  // The view is not anchored to the window, so both have to be given the new width.
  void Resize(int width) {
    window_->resize(width, 800);
    view_->setWidth(width);
    DrainEvents();
  }

  QQuickWindow& Window() { return *window_; }
  QQuickItem* Named(const char* name) { return FindItem(view_.get(), name); }
  // The visible items named `name`, in the view or in an open popup (the window's overlay).
  QList<QQuickItem*> Visible(const char* name) {
    QList<QQuickItem*> visible;
    for (QQuickItem* item : FindItems(window_->contentItem(), name)) {
      // An item also counts as hidden when one of its ancestors is, so parts of the layout that is
      // switched off drop out here.
      if (item->isVisible()) visible.append(item);
    }
    return visible;
  }
  // The row item (category or group) whose name text shows `name`.
  QQuickItem* NameText(const char* kind, const QString& name, bool required = true) {
    for (QQuickItem* item : Visible(kind)) {
      if (item->property("text").toString() == name) return item;
    }
    if (required) ADD_FAILURE() << "no " << kind << " " << name.toStdString();
    return nullptr;
  }
  // The part of a category's row named `part` ("AssignedAmountBox", "AvailablePill").
  QQuickItem* PartOf(const QString& category, const char* part, bool required = true) {
    QQuickItem* name = NameText("CategoryName", category, required);
    // Climbs from the name text to the first ancestor that has an `amountBox` property, which
    // marks the row, and searches only below it. This way another category's part of the same name
    // is not returned.
    for (QQuickItem* row = name; row != nullptr; row = row->parentItem()) {
      if (row->property("amountBox").isValid()) {
        const QList<QQuickItem*> found = FindItems(row, part);
        return found.isEmpty() ? nullptr : found.first();
      }
    }
    return nullptr;
  }
  void Type(const QString& text) {
    for (const QChar c : text) QTest::keyClick(window_.get(), c.toLatin1());
    DrainEvents();
  }
  // `local` is relative to the item and may lie outside it: a negative x presses to the left of
  // it.
  void PressAt(QQuickItem* item, QPointF local) {
    QTest::mouseClick(window_.get(), Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(local).toPoint());
    DrainEvents();
  }
  // Whether the move-money popup shows (its amount box is visible).
  bool MoveMoneyShown() { return !Visible("MoveAmountBox").isEmpty(); }
  // Reads the colour through a small throwaway object bound to the theme, so that expectations
  // follow the theme and not a fixed value.
  QColor ThemeColor(const char* name) {
    QQmlComponent component(&engine_);
    component.setData(
        QByteArray("import QtQuick\nimport Quintavel.Ui\nQtObject { property color c: Theme.") +
            name + " }\n",
        QUrl(QStringLiteral("qrc:/ThemeColor.qml")));
    std::unique_ptr<QObject> object(component.create());
    return object ? object->property("c").value<QColor>() : QColor();
  }

  // The engine is declared first and so destroyed last, after the view it created.
  QQmlEngine engine_;
  std::unique_ptr<QQuickWindow> window_ = std::make_unique<QQuickWindow>();
  std::unique_ptr<QQuickItem> view_;
};

// Forty categories, more than the window shows: a write reloads every row, and the list stays
// where the user had scrolled it with the same row selected; a category added far down is
// brought into sight.
TEST_F(PlanViewTest, AWriteKeepsTheScrollPositionAndANewCategoryComesIntoSight) {
  QByteArray accounts = kAccounts;
  // Runs from 10 to 49, giving forty categories, each with an expense and a budget account.
  for (int i = 10; i < 50; ++i) {
    accounts += "account Expenses:Bills:Bill " + QByteArray::number(i) + "\n";
    accounts += "account Budget:Bills:Bill " + QByteArray::number(i) + "\n";
  }
  Load(kMain, accounts);
  Show();
  QQuickItem* list = Named("RowList");
  // The content must be more than twice the visible height, or the list could not be scrolled as
  // far as the next step needs.
  ASSERT_GT(list->property("contentHeight").toDouble(), 2 * list->height());
  list->setProperty("contentY", 900.0);
  DrainEvents();
  // The position is read back because the list may correct it; the later comparison uses where it
  // really came to rest.
  const double kept = list->property("contentY").toDouble();
  ASSERT_GT(kept, 800.0);

  // A category shown on screen now: its amount is written with Enter.
  QQuickItem* name = nullptr;
  QString shown;
  for (QQuickItem* item : Visible("CategoryName")) {
    // Rows beyond the edge can exist and count as visible, so the position within the list
    // decides. In a list 600 high, a top between 40 and 520 passes, which keeps the row clear of
    // both edges.
    const QPointF top = item->mapToItem(list, QPointF(0, 0));
    if (top.y() > 40 && top.y() < list->height() - 80) {
      name = item;
      shown = item->property("text").toString();
      break;
    }
  }
  ASSERT_NE(name, nullptr);
  Click(name);
  QQuickItem* box = PartOf(shown, "AssignedAmountBox");
  ASSERT_NE(box, nullptr);
  Click(box);
  Type(QStringLiteral("3"));
  PressKey(Window(), Qt::Key_Return);
  Settle();
  ASSERT_EQ(budget_->Writes, 1);
  DrainEvents();
  EXPECT_NEAR(list->property("contentY").toDouble(), kept, 1.0);
  // The write remade the rows, so the selection is compared by name and not by pointer.
  ASSERT_NE(plan_->SelectedRow(), nullptr);
  EXPECT_EQ(plan_->SelectedRow()->property("name").toString(), shown);

  // Back at the top, a category added to the last group shows without scrolling by hand.
  list->setProperty("contentY", 0.0);
  DrainEvents();
  // The cast makes the variant hold a plain QObject pointer instead of the row's own type.
  plan_->AddCategoryToGroupCommand()->Execute(
      QVariant::fromValue(static_cast<QObject*>(Group("Food"))));
  DrainEvents();
  ASSERT_TRUE(WaitUntil([&] {
    for (QQuickItem* editor : Visible("RowNameEditor")) {
      // The editor has to lie wholly inside the list, top and bottom, and it is found anew on each
      // poll because the rows may still be changing.
      const QPointF top = editor->mapToItem(list, QPointF(0, 0));
      if (top.y() >= 0 && top.y() + editor->height() <= list->height()) return true;
    }
    return false;
  }));
}

TEST_F(PlanViewTest, TheWidthSetsTheNarrowAndStackedLayouts) {
  Load();
  Show();
  struct Case {
    int width;
    bool narrow;
    bool stacked;
  };
  // The values sit on both sides of the two limits: below 600 is narrow and below 840 is stacked.
  // So 600 is no longer narrow but still stacked, and 840 is neither.
  const Case cases[] = {
      {599, true, true}, {600, false, true}, {839, false, true}, {840, false, false}};
  for (const Case& c : cases) {
    Resize(c.width);
    EXPECT_EQ(plan_->IsNarrow(), c.narrow) << c.width;
    EXPECT_EQ(plan_->IsHeaderStacked(), c.stacked) << c.width;
    EXPECT_EQ(Named("StackedHeader")->isVisible(), c.stacked) << c.width;
    EXPECT_EQ(Named("OneLineHeader")->isVisible(), !c.stacked) << c.width;
    EXPECT_EQ(Named("ColumnCaptions")->isVisible(), !c.narrow) << c.width;
    // Cards belong to the narrow layout and bands to the wide one, so exactly one kind is present
    // at a given width.
    EXPECT_EQ(Visible("CategoryCard").isEmpty(), !c.narrow) << c.width;
    EXPECT_EQ(Visible("CategoryBand").isEmpty(), c.narrow) << c.width;
  }
}

TEST_F(PlanViewTest, ALayoutSwitchKeepsTheSelectionTheRenameAndTheValues) {
  Load();
  Show();
  Click(NameText("CategoryName", "Groceries"));
  ASSERT_EQ(plan_->SelectedRow(), Row("Food:Groceries"));
  Click(Visible("RenameButton").first());
  // value(0) gives null for an empty list, so the assertion below can report it; first() requires
  // an element.
  QQuickItem* editor = Visible("RowNameEditor").value(0);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return editor->hasActiveFocus(); }));
  Type(QStringLiteral("Market"));

  // At 500 the narrow layout takes over and shows its own editor, so it is looked up again. The
  // half-typed name must carry over, although it has not been saved.
  Resize(500);
  editor = Visible("RowNameEditor").value(0);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->hasActiveFocus());
  EXPECT_EQ(editor->property("text").toString(), "Market");
  EXPECT_EQ(plan_->SelectedRow(), Row("Food:Groceries"));
  EXPECT_FALSE(Visible("CategoryCard").isEmpty());

  Resize(1000);
  editor = Visible("RowNameEditor").value(0);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->hasActiveFocus());
  EXPECT_EQ(editor->property("text").toString(), "Market");
  // The old editor disappears on a switch, and that must not count as finishing the rename.
  EXPECT_TRUE(commits_.isEmpty());
}

// A tap on another category ends the rename and selects that category: ending the rename can
// remake the rows, the tapped one among them, while its tap is still being handled.
TEST_F(PlanViewTest, ATapOnAnotherCategorySavesTheRenameAndSelectsIt) {
  Load();
  Show();
  Click(NameText("CategoryName", "Groceries"));
  Click(Visible("RenameButton").first());
  QQuickItem* editor = Visible("RowNameEditor").value(0);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return editor->hasActiveFocus(); }));
  Type(QStringLiteral("Market"));
  Click(NameText("CategoryName", "Dining"));
  // Asks the view model for its rows on each call, because saving the rename remakes them.
  const auto shown = [&](const QString& name) {
    const auto rows = plan_->AllCategoryRows();
    return std::any_of(rows.begin(), rows.end(),
                       [&](auto* row) { return row->FullName() == name; });
  };
  ASSERT_TRUE(WaitUntil([&] { return shown("Food:Market"); }));
  EXPECT_FALSE(shown("Food:Groceries"));
  EXPECT_EQ(commits_.size(), 1);
  EXPECT_TRUE(Visible("RowNameEditor").isEmpty());
  // Row() is evaluated inside the poll, so the selection is compared with the current Dining row
  // and not with one from before the reload.
  ASSERT_TRUE(WaitUntil([&] { return plan_->SelectedRow() == Row("Food:Dining"); }));
}

TEST_F(PlanViewTest, EnterInTheAmountBoxWritesAndKeepsTheFocus) {
  Load();
  Show();
  QQuickItem* box = PartOf(QStringLiteral("Dining"), "AssignedAmountBox");
  ASSERT_NE(box, nullptr);
  Click(box);
  ASSERT_TRUE(box->hasActiveFocus());
  // With the whole amount selected, the typed "12.5" replaces the old amount instead of being
  // added to it.
  ASSERT_TRUE(WaitUntil([&] {
    return box->property("selectedText").toString() == box->property("text").toString();
  })) << "focusing selects the whole amount";

  Type(QStringLiteral("12.5"));
  PressKey(Window(), Qt::Key_Return);
  Settle();
  EXPECT_EQ(budget_->Writes, 1);
  EXPECT_EQ(Row("Food:Dining")->Budgeted(), Usd("12.50"));
  // The reload after the write makes new rows; the same category's box has the focus again.
  ASSERT_TRUE(WaitUntil([&] {
    box = PartOf(QStringLiteral("Dining"), "AssignedAmountBox", false);
    return box != nullptr && box->hasActiveFocus();
  }));
  // The box shows the saved amount in its normal form, so the typed 12.5 comes back as 12.50.
  EXPECT_EQ(box->property("text").toString(), "12.50");
}

TEST_F(PlanViewTest, APressOutsideTheAmountBoxWritesItAndAPressInsideDoesNot) {
  Load();
  Show();
  QQuickItem* box = PartOf(QStringLiteral("Dining"), "AssignedAmountBox");
  ASSERT_NE(box, nullptr);
  Click(box);
  Type(QStringLiteral("7"));
  // Four pixels from the left edge and halfway down is still inside the box, so the amount stays
  // in editing.
  PressAt(box, QPointF(4, box->height() / 2));
  Settle();
  EXPECT_EQ(budget_->Writes, 0) << "a press inside the box writes nothing";

  // The bare background of another category's row, left of its name.
  QQuickItem* other = NameText("CategoryName", "Groceries");
  // The press lands on no control, yet it must end the editing of the Dining box and save its 7.
  PressAt(other, QPointF(-20, other->height() / 2));
  Settle();
  EXPECT_EQ(budget_->Writes, 1);
  EXPECT_EQ(Row("Food:Dining")->Budgeted(), Usd("7"));
}

TEST_F(PlanViewTest, TabWritesThroughFocusLossAndAnUnchangedBoxWritesNothing) {
  Load();
  Show();
  QQuickItem* box = PartOf(QStringLiteral("Groceries"), "AssignedAmountBox");
  ASSERT_NE(box, nullptr);
  Click(box);
  PressKey(Window(), Qt::Key_Tab);
  Settle();
  // The box gained and lost the focus with its amount unchanged, so leaving it must not write.
  EXPECT_EQ(budget_->Writes, 0);

  box = PartOf(QStringLiteral("Groceries"), "AssignedAmountBox");
  Click(box);
  Type(QStringLiteral("60"));
  PressKey(Window(), Qt::Key_Tab);
  Settle();
  EXPECT_EQ(budget_->Writes, 1);
  EXPECT_EQ(Row("Food:Groceries")->Budgeted(), Usd("60"));
}

TEST_F(PlanViewTest, ATapSelectsGroupsAndCategoriesButNotTheUncategorizedRow) {
  Load();
  // April is the month in which the uncategorized band is expected. It is loaded before Show(), so
  // the view starts on it.
  plan_->SetCurrentMonth(kApril);
  WaitFor(plan_->LoadAsync());
  Show();
  QQuickItem* rename = Visible("RenameButton").first();
  QQuickItem* remove = Visible("DeleteButton").first();
  EXPECT_FALSE(rename->isEnabled());
  EXPECT_FALSE(remove->isEnabled());

  QQuickItem* uncategorized = Visible("UncategorizedBand").value(0);
  ASSERT_NE(uncategorized, nullptr);
  // The band takes the press but is no category, so nothing is selected and the buttons stay off.
  PressAt(uncategorized, QPointF(60, uncategorized->height() / 2));
  EXPECT_EQ(plan_->SelectedRow(), nullptr);
  EXPECT_FALSE(rename->isEnabled());

  Click(NameText("GroupName", "Food"));
  EXPECT_EQ(plan_->SelectedRow(), Group("Food"));
  EXPECT_TRUE(rename->isEnabled());
  EXPECT_TRUE(remove->isEnabled());
}

TEST_F(PlanViewTest, TheBannersDeleteIsOffWhileADeleteRuns) {
  Load();
  Show();
  Click(NameText("CategoryName", "Fuel"));
  Click(Visible("DeleteButton").first());
  ASSERT_TRUE(Named("DeleteBanner")->isVisible());
  QQuickItem* confirm = Named("ConfirmDeleteButton");
  EXPECT_TRUE(confirm->isEnabled());
  const QPointF centre = confirm->mapToScene(QPointF(confirm->width() / 2, confirm->height() / 2));
  // Sent without draining events afterwards, so a delete that is still running can be seen. The
  // check holds in both cases: the button is enabled exactly when the command is not running.
  QTest::mouseClick(window_.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
  EXPECT_FALSE(confirm->isEnabled() && plan_->ConfirmDeleteCommand()->IsRunning());
  EXPECT_EQ(confirm->isEnabled(), !plan_->ConfirmDeleteCommand()->IsRunning());
  Settle();
  EXPECT_FALSE(AccountsFile().contains("Auto:Fuel"));
}

TEST_F(PlanViewTest, TheMoveMoneyPopupOpensEmptyAndStaysOpenOnInvalidInput) {
  Load();
  Show();
  Click(PartOf(QStringLiteral("Groceries"), "AvailablePill"));
  ASSERT_TRUE(WaitUntil([&] { return MoveMoneyShown(); }));
  QQuickItem* amount = Visible("MoveAmountBox").value(0);
  QQuickItem* target = Visible("MoveTargetBox").value(0);
  ASSERT_NE(amount, nullptr);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(amount->property("text").toString(), "");
  EXPECT_EQ(target->property("displayText").toString(), "To category...");

  Type(QStringLiteral("5"));
  // An amount without a target is not enough: the popup stays open and nothing is written.
  Click(Visible("MoveOkButton").value(0));
  EXPECT_TRUE(MoveMoneyShown()) << "no target chosen";
  EXPECT_EQ(budget_->Writes, 0);

  // Closed and opened again: empty once more.
  Click(Visible("CancelMoveButton").value(0));
  // A closing popup can stay visible for a moment, so its end is awaited before the pill is
  // clicked again.
  ASSERT_TRUE(WaitUntil([&] { return !MoveMoneyShown(); }));
  QQuickItem* pill = PartOf(QStringLiteral("Groceries"), "AvailablePill");
  ASSERT_NE(pill, nullptr);
  Click(pill);
  EXPECT_TRUE(Row("Food:Groceries")->IsMoveMoneyOpen());
  ASSERT_TRUE(WaitUntil([&] { return MoveMoneyShown(); }));
  // The 5 typed before cancelling must not come back.
  EXPECT_EQ(Visible("MoveAmountBox").value(0)->property("text").toString(), "");
}

// A category whose name holds "&" is listed in the move-money targets as its name, not as a
// shortcut mark.
TEST_F(PlanViewTest, MoveMoneyTargetsShowNamesAsText) {
  Load(kMain,
       QByteArray(kAccounts) +
           "account Expenses:Bills:Phone & Internet\naccount Budget:Bills:Phone & Internet\n");
  Show();
  Click(PartOf(QStringLiteral("Groceries"), "AvailablePill"));
  ASSERT_TRUE(WaitUntil([&] { return MoveMoneyShown(); }));
  QQuickItem* target = Visible("MoveTargetBox").value(0);
  ASSERT_NE(target, nullptr);
  Click(target);
  QQuickItem* option = nullptr;
  // The options appear only after the list opens, so they are polled. Just one category contains
  // "Phone", which makes the match unique.
  ASSERT_TRUE(WaitUntil([&] {
    for (QQuickItem* item : Visible("MoveTargetOption")) {
      auto* text = item->property("contentItem").value<QQuickItem*>();
      if (text != nullptr && text->property("text").toString().contains("Phone")) option = item;
    }
    return option != nullptr;
  }));
  auto* text = option->property("contentItem").value<QQuickItem*>();
  // Targets are listed with their group in front, and the ampersand must come through unchanged.
  EXPECT_EQ(text->property("text").toString(), "Bills:Phone & Internet");
  // Plain text also means that markup in a name would be shown as written.
  EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText);
}

TEST_F(PlanViewTest, ThePricesButtonShowsWithAFetcherAndExposures) {
  Load();
  Show();
  EXPECT_TRUE(Visible("PricesButton").isEmpty()) << "no exposures";

  // Loads again under the open view, now with 100 EUR in an account, which gives the plan a
  // foreign currency exposure.
  Load(QByteArray(kMain) +
       "\n2025-03-02 Exchange\n    Assets:Wallet    100 EUR\n    Income:Salary\n");
  // The view model learns of the exposure first and the button follows, so the two are awaited in
  // turn.
  ASSERT_TRUE(WaitUntil([&] { return plan_->CurrencyExposure()->HasCurrencyExposures(); }));
  ASSERT_TRUE(WaitUntil([&] { return !Visible("PricesButton").isEmpty(); }));
  const QList<QQuickItem*> prices = Visible("PricesButton");
  ASSERT_FALSE(prices.isEmpty());
  // The button's menu.
  QStringList items;
  for (const char* name : {"FetchPricesItem", "AddPriceItem"}) {
    QQuickItem* item = FindItem(prices.first(), name);
    // A missing item leaves the list short, so the comparison below reports it.
    if (item != nullptr) items.append(item->property("text").toString());
  }
  EXPECT_EQ(items, (QStringList{"Fetch prices", "Add price"}));
}

TEST_F(PlanViewTest, ThePillsColourBySign) {
  // One cent is budgeted for Groceries and one cent is spent from Dining without a budget, so they
  // stand at 0.01 and -0.01, with Fuel untouched at 0. The smallest amounts show that the colour
  // changes right at zero.
  Load(
      "include accounts.journal\n\n"
      "2025-03-01 * Budget allocation\n"
      "    [Budget:Food:Groceries]    $0.01\n"
      "    [Income:Ready to Assign]\n\n"
      "2025-03-05 Diner\n"
      "    Expenses:Food:Dining    $0.01\n"
      "    Assets:Bank\n");
  Show();
  EXPECT_EQ(Row("Food:Groceries")->Available(), Usd("0.01"));
  const std::pair<const char*, const char*> cases[] = {
      {"Groceries", "positive"}, {"Dining", "destructive"}, {"Fuel", "contentMuted"}};
  for (const auto& [category, colour] : cases) {
    QQuickItem* pill = PartOf(QString::fromLatin1(category), "AvailablePill");
    ASSERT_NE(pill, nullptr) << category;
    EXPECT_EQ(pill->property("color").value<QColor>(), ThemeColor(colour)) << category;
  }
}

}  // namespace
}  // namespace quintavel::testing
