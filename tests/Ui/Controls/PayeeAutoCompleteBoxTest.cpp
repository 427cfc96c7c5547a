#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include "Support/QmlViewTest.h"
#include "Ui/Controls/AutoCompleteItems.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Controls/PayeeAutoCompleteBox.h"
#include "Ui/Fixtures/Controls/ControlHostViewModel.h"

namespace quintavel::testing {
namespace {

Account Savings() { return Account{AccountPath(QStringLiteral("Assets:Savings"), false)}; }

std::vector<AutoCompleteRow> HintAndTwoPayees() {
  return {PayeeGroup(QStringLiteral("Known Payees")), KnownPayee(QStringLiteral("Grocer")),
          KnownPayee(QStringLiteral("Bakery"))};
}

TEST(PayeeAutoCompleteRowsTest, KindsTextsAndEquality) {
  const TransferPayee transfer(QStringLiteral("Transfer To: Savings"), Savings(),
                               TransferDirection::To);
  EXPECT_TRUE(transfer.IsPayee());
  EXPECT_EQ(transfer.ToString(), "Transfer To: Savings");
  EXPECT_EQ(transfer.TransferAccount(), Savings());
  EXPECT_EQ(PayeeGroup(QStringLiteral("Known Payees")).ToString(), "");
  EXPECT_FALSE(PayeeGroup(QStringLiteral("Known Payees")).IsPayee());
  EXPECT_FALSE(AutoCompleteRow(QStringLiteral("Type to search")).IsPayee());
  EXPECT_EQ(KnownPayee(QStringLiteral("Grocer")), KnownPayee(QStringLiteral("Grocer")));
  EXPECT_FALSE(KnownPayee(QStringLiteral("Grocer")) == AutoCompleteRow(QStringLiteral("Grocer")));
  EXPECT_FALSE(transfer == TransferPayee(QStringLiteral("Transfer To: Savings"), Savings(),
                                         TransferDirection::From));
  EXPECT_FALSE(AutoCompleteItems::IsHitTestable(
      QVariant::fromValue<AutoCompleteRow>(PayeeGroup(QStringLiteral("Known Payees")))));
  EXPECT_TRUE(AutoCompleteItems::IsHitTestable(QStringLiteral("plain")));
}

TEST(PayeeAutoCompleteBoxKeysTest, DownAndUpSkipHintRowsAndRunPastTheEndsToNothing) {
  const auto rows = HintAndTwoPayees();
  EXPECT_EQ(PayeeAutoCompleteBox::NextSelectableIndex(rows, -1, +1), 1);
  EXPECT_EQ(PayeeAutoCompleteBox::NextSelectableIndex(rows, 1, +1), 2);
  EXPECT_EQ(PayeeAutoCompleteBox::NextSelectableIndex(rows, 2, +1), -1);
  EXPECT_EQ(PayeeAutoCompleteBox::NextSelectableIndex(rows, 2, -1), 1);
  EXPECT_EQ(PayeeAutoCompleteBox::NextSelectableIndex(rows, 1, -1), -1);
  // Up with nothing selected keeps nothing selected.
  EXPECT_EQ(PayeeAutoCompleteBox::NextSelectableIndex(rows, -1, -1), -1);
  EXPECT_EQ(PayeeAutoCompleteBox::NextSelectableIndex({}, -1, +1), -1);
  const std::vector<AutoCompleteRow> headers_only = {PayeeGroup(QStringLiteral("Known Payees"))};
  EXPECT_EQ(PayeeAutoCompleteBox::NextSelectableIndex(headers_only, -1, +1), -1);
}

TEST(PayeeAutoCompleteBoxKeysTest, LeavesOtherKeysAndUnmixedListsToTheBox) {
  const QVariantList mixed = AutoCompleteRow::ToVariantList(HintAndTwoPayees());
  EXPECT_EQ(PayeeAutoCompleteBox::OnKeyDown(Qt::Key_Down, true, mixed, -1), 1);
  EXPECT_EQ(PayeeAutoCompleteBox::OnKeyDown(Qt::Key_Up, true, mixed, 2), 1);
  EXPECT_EQ(PayeeAutoCompleteBox::OnKeyDown(Qt::Key_Down, false, mixed, -1), std::nullopt);
  EXPECT_EQ(PayeeAutoCompleteBox::OnKeyDown(Qt::Key_Return, true, mixed, 1), std::nullopt);
  const QVariantList payees_only = AutoCompleteRow::ToVariantList(
      {KnownPayee(QStringLiteral("Grocer")), KnownPayee(QStringLiteral("Bakery"))});
  EXPECT_EQ(PayeeAutoCompleteBox::OnKeyDown(Qt::Key_Down, true, payees_only, -1), std::nullopt);
  const QVariantList hints_only = AutoCompleteRow::ToVariantList(
      {PayeeGroup(QStringLiteral("Known Payees")), AutoCompleteRow(QStringLiteral("Type..."))});
  EXPECT_EQ(PayeeAutoCompleteBox::OnKeyDown(Qt::Key_Down, true, hints_only, -1), std::nullopt);
  EXPECT_EQ(PayeeAutoCompleteBox::OnKeyDown(Qt::Key_Down, true, {}, -1), std::nullopt);
}

class PayeeAutoCompleteBoxTest : public QmlViewTest {
 protected:
  // Opens the drop-down from outside, as the register does when an edit of a payee starts.
  QQuickItem* OpenBox(std::vector<AutoCompleteRow> rows, const QString& text = {}) {
    view_model_.SetRows(AutoCompleteRow::ToVariantList(rows));
    QObject* view = LoadViewFromUrl(ControlFixture("PayeeBoxHost.qml"), &view_model_);
    if (view == nullptr) return nullptr;
    QQuickItem* box = FindItem(view, "payeeBox");
    box->setProperty("text", text);
    Window().requestActivate();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Window()));
    FindItem(box, "TextBox")->forceActiveFocus();
    box->setProperty("isDropDownOpen", true);
    EXPECT_TRUE(WaitUntil([&] { return box->property("items").toList().size() == rows.size(); }));
    DrainEvents();
    return box;
  }
  int Selected(QQuickItem* box) const { return box->property("selectedIndex").toInt(); }
  QString Text(QQuickItem* box) const { return box->property("text").toString(); }

  ControlHostViewModel view_model_;
};

TEST_F(PayeeAutoCompleteBoxTest, DownAndUpMoveOnlyBetweenThePayees) {
  QQuickItem* box = OpenBox(HintAndTwoPayees());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(view_model_.RequestedTexts(), QStringList{QString()});
  EXPECT_EQ(Selected(box), -1);

  PressKey(Window(), Qt::Key_Down);
  EXPECT_EQ(Selected(box), 1);
  EXPECT_EQ(Text(box), "Grocer");
  PressKey(Window(), Qt::Key_Down);
  EXPECT_EQ(Selected(box), 2);
  EXPECT_EQ(Text(box), "Bakery");
  PressKey(Window(), Qt::Key_Down);
  EXPECT_EQ(Selected(box), -1);
  EXPECT_EQ(Text(box), "");
  PressKey(Window(), Qt::Key_Down);
  EXPECT_EQ(Selected(box), 1);
  PressKey(Window(), Qt::Key_Up);
  EXPECT_EQ(Selected(box), -1);
  PressKey(Window(), Qt::Key_Up);
  EXPECT_EQ(Selected(box), -1);
}

TEST_F(PayeeAutoCompleteBoxTest, WithoutHintRowsTheBoxsOwnArrowKeysApply) {
  QQuickItem* box =
      OpenBox({KnownPayee(QStringLiteral("Grocer")), KnownPayee(QStringLiteral("Bakery"))});
  ASSERT_NE(box, nullptr);
  PressKey(Window(), Qt::Key_Up);
  EXPECT_EQ(Selected(box), 1);
  PressKey(Window(), Qt::Key_Down);
  EXPECT_EQ(Selected(box), -1);
  PressKey(Window(), Qt::Key_Down);
  EXPECT_EQ(Selected(box), 0);
}

TEST_F(PayeeAutoCompleteBoxTest, EnterChoosesThePayeeAndEscapeRestoresTheTypedText) {
  QQuickItem* box = OpenBox(HintAndTwoPayees());
  ASSERT_NE(box, nullptr);
  PressKey(Window(), Qt::Key_Down);
  PressKey(Window(), Qt::Key_Return);
  EXPECT_EQ(Text(box), "Grocer");
  EXPECT_FALSE(box->property("isDropDownOpen").toBool());

  QTest::keyClick(&Window(), 'B', Qt::ShiftModifier);
  QTest::keyClick(&Window(), 'a');
  ASSERT_TRUE(WaitUntil([&] { return box->property("isDropDownOpen").toBool(); }));
  // One request per edit.
  EXPECT_EQ(view_model_.RequestedTexts(),
            (QStringList{QString(), QStringLiteral("GrocerB"), QStringLiteral("GrocerBa")}));
  PressKey(Window(), Qt::Key_Down);
  EXPECT_EQ(Text(box), "Grocer");
  PressKey(Window(), Qt::Key_Escape);
  EXPECT_EQ(Text(box), "GrocerBa");
  EXPECT_FALSE(box->property("isDropDownOpen").toBool());
}

TEST_F(PayeeAutoCompleteBoxTest, AnEditOfAPayeeKeepsItsTextUntilARowIsChosen) {
  // The drop-down opens with the payee the record already has: Enter with no row selected, or a
  // move back to no selection, or Escape, leaves that payee, not an empty box.
  QQuickItem* box = OpenBox(HintAndTwoPayees(), QStringLiteral("Landlord"));
  ASSERT_NE(box, nullptr);
  PressKey(Window(), Qt::Key_Return);
  EXPECT_EQ(Text(box), "Landlord");
  EXPECT_FALSE(box->property("isDropDownOpen").toBool());

  PressKey(Window(), Qt::Key_Down);
  ASSERT_TRUE(box->property("isDropDownOpen").toBool());
  PressKey(Window(), Qt::Key_Down);
  EXPECT_EQ(Text(box), "Grocer");
  PressKey(Window(), Qt::Key_Up);
  EXPECT_EQ(Text(box), "Landlord");
  PressKey(Window(), Qt::Key_Down);
  PressKey(Window(), Qt::Key_Escape);
  EXPECT_EQ(Text(box), "Landlord");
}

TEST_F(PayeeAutoCompleteBoxTest, AClickChoosesAPayeeButNotAHeader) {
  QQuickItem* box = OpenBox(HintAndTwoPayees());
  ASSERT_NE(box, nullptr);
  QQuickItem* list = FindItem(box, "DropDownList");
  ASSERT_TRUE(WaitUntil([&] { return list->isVisible() && list->height() > 0; }));
  const auto row_at = [&](int index) {
    QQuickItem* row = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row),
                              Q_ARG(int, index));
    return row;
  };
  // The list lays out its rows at the next frame.
  ASSERT_TRUE(WaitUntil([&] { return row_at(2) != nullptr; }));
  const auto row_point = [&](int index) {
    QQuickItem* row = row_at(index);
    return row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
  };
  QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier, row_point(0));
  DrainEvents();
  EXPECT_TRUE(box->property("isDropDownOpen").toBool());
  EXPECT_EQ(Text(box), "");
  QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier, row_point(2));
  DrainEvents();
  EXPECT_EQ(Text(box), "Bakery");
  EXPECT_FALSE(box->property("isDropDownOpen").toBool());
}

}  // namespace
}  // namespace quintavel::testing
