#include <gtest/gtest.h>

#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include "Support/QmlViewTest.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Controls/DataGridController.h"
#include "Ui/Controls/DataGridSortModel.h"
#include "Ui/Fixtures/Controls/GridFixture.h"

namespace quintavel::testing {
namespace data_grid_test {

void TypeText(QQuickWindow& window, const char* text) {
  for (const char* c = text; *c != 0; ++c) QTest::keyClick(&window, *c);
  DrainEvents();
}

// The controller alone: widths and the selection's bookkeeping.

DataGridColumn* Column(QObject* parent, double width, bool star = false, double min_width = 20) {
  auto* column = new DataGridColumn(parent);
  column->SetWidth(width);
  column->SetStar(star);
  column->SetMinWidth(min_width);
  return column;
}

TEST(DataGridControllerTest, StarColumnsShareTheWidthLeftAndKeepTheirMinimum) {
  DataGridController controller;
  controller.AppendColumn(Column(&controller, 24));
  controller.AppendColumn(Column(&controller, 0, true));
  controller.AppendColumn(Column(&controller, 0, true, 150));
  controller.AppendColumn(Column(&controller, 100));
  controller.SetViewportWidth(524);
  // 400 left: 200 each.
  EXPECT_EQ(controller.Widths(), (QVariantList{24.0, 200.0, 200.0, 100.0}));
  controller.SetViewportWidth(324);
  // 200 left: the second star keeps its 150, the first gets the other 50.
  EXPECT_EQ(controller.Widths(), (QVariantList{24.0, 50.0, 150.0, 100.0}));
  EXPECT_EQ(controller.columnAt(0), 0);
  EXPECT_EQ(controller.columnAt(73.9), 1);
  EXPECT_EQ(controller.columnAt(74), 2);
  EXPECT_EQ(controller.columnAt(324), -1);
  EXPECT_EQ(controller.columnAt(-1), -1);

  // A user's width holds, never below the minimum; a column that forbids resizing keeps its own.
  controller.resizeColumn(3, 160);
  controller.resizeColumn(2, 10);
  EXPECT_EQ(controller.columnWidth(3), 160);
  EXPECT_EQ(controller.columnWidth(2), 150);
  controller.Columns()[0]->SetCanUserResize(false);
  controller.resizeColumn(0, 80);
  EXPECT_EQ(controller.columnWidth(0), 24);
}

class DataGridControllerSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_.Fill(6);
    controller_.AppendColumn(Column(&controller_, 24));
    auto* editable = Column(&controller_, 100);
    editable->SetEditor(&editor_);
    controller_.AppendColumn(editable);
    controller_.AppendColumn(Column(&controller_, 100));
    auto* second_editable = Column(&controller_, 100);
    second_editable->SetEditor(&editor_);
    controller_.AppendColumn(second_editable);
    controller_.SetModel(fixture_.Rows());
    QObject::connect(
        &controller_, &DataGridController::rowEditEnding, [this](QObject* item, bool commit) {
          ends_.append((commit ? "commit " : "cancel ") + item->property("name").toString());
        });
  }
  QStringList Names(const QList<QObject*>& items) {
    QStringList names;
    for (QObject* item : items) names.append(item->property("name").toString());
    return names;
  }

  GridFixture fixture_;
  QQmlEngine engine_;
  QQmlComponent editor_{&engine_};
  DataGridController controller_;
  QStringList ends_;
};

TEST_F(DataGridControllerSelectionTest, TogglesKeepTheOrderOfAddingAndRangesRunFromTheCurrentRow) {
  controller_.select(4);
  controller_.toggle(1);
  controller_.toggle(2);
  EXPECT_EQ(Names(controller_.SelectedItems()), (QStringList{"Row 4", "Row 1", "Row 2"}));
  controller_.toggle(1);
  EXPECT_EQ(Names(controller_.SelectedItems()), (QStringList{"Row 4", "Row 2"}));
  // Removing the current row makes the first selected one current.
  controller_.toggle(4);
  EXPECT_EQ(controller_.CurrentRow(), 2);

  EXPECT_TRUE(controller_.selectRange(5));
  EXPECT_EQ(Names(controller_.SelectedItems()), (QStringList{"Row 2", "Row 3", "Row 4", "Row 5"}));
  controller_.clearSelection();
  EXPECT_FALSE(controller_.selectRange(3));
  EXPECT_TRUE(controller_.SelectedItems().isEmpty());
}

TEST_F(DataGridControllerSelectionTest, EditingAnotherRowEndsTheRowEditOnlyOnce) {
  EXPECT_FALSE(controller_.beginEdit(1, 2));  // read-only: no editor
  EXPECT_TRUE(controller_.beginEdit(1, 1));
  EXPECT_TRUE(controller_.beginEdit(1, 3));  // same row: the row edit goes on
  EXPECT_TRUE(ends_.isEmpty());
  EXPECT_TRUE(controller_.beginEdit(3, 1));
  EXPECT_EQ(ends_, (QStringList{"commit Row 1"}));
  EXPECT_EQ(Names(controller_.SelectedItems()), (QStringList{"Row 3"}));
  controller_.cancelEdit();
  controller_.cancelEdit();
  EXPECT_EQ(ends_, (QStringList{"commit Row 1", "cancel Row 3"}));
  EXPECT_FALSE(controller_.IsEditing());

  // Tab order: the next editable cell, then on to the next row.
  controller_.beginEdit(3, 1);
  EXPECT_TRUE(controller_.editNextCell(true));
  EXPECT_EQ(controller_.EditingColumn(), 3);
  EXPECT_TRUE(controller_.editNextCell(true));
  EXPECT_EQ(controller_.EditingItem(), fixture_.Row(4));
  EXPECT_EQ(controller_.EditingColumn(), 1);
  EXPECT_TRUE(controller_.editNextCell(false));
  EXPECT_EQ(controller_.EditingItem(), fixture_.Row(3));
  EXPECT_EQ(controller_.EditingColumn(), 3);
}

// Remaking the rows (a new sort or filter pass) commits the open edit first, cell then row,
// while the row still exists, so the screen saves what was typed.
TEST_F(DataGridControllerSelectionTest, AResetOfTheRowsCommitsTheOpenEditFirst) {
  QStringList events;
  QObject::connect(&controller_, &DataGridController::cellEditEnding,
                   [&](bool commit) { events.append(commit ? "cell commit" : "cell cancel"); });
  QObject::connect(fixture_.Rows(), &QAbstractItemModel::modelReset,
                   [&] { events.append("reset"); });
  ASSERT_TRUE(controller_.beginEdit(2, 1));
  fixture_.TypedRows().Reset({new GridFixtureRow("Other", 0, QDate(2025, 1, 1), 0)});
  EXPECT_EQ(events, (QStringList{"cell commit", "reset"}));
  EXPECT_EQ(ends_, (QStringList{"commit Row 2"}));
  EXPECT_FALSE(controller_.IsEditing());
  // Without an open edit a reset ends nothing.
  fixture_.TypedRows().Reset({new GridFixtureRow("Again", 0, QDate(2025, 1, 1), 0)});
  EXPECT_EQ(ends_, (QStringList{"commit Row 2"}));
}

TEST_F(DataGridControllerSelectionTest, RowsThatLeaveTheListLeaveTheSelection) {
  controller_.select(1);
  controller_.toggle(2);
  QStringList removed;
  QObject::connect(&controller_, &DataGridController::selectionChanged,
                   [&](const QVariantList&, const QVariantList& gone) {
                     for (const QVariant& item : gone) {
                       removed.append(item.value<QObject*>()->property("name").toString());
                     }
                   });
  fixture_.TypedRows().RemoveAt(2);
  DrainEvents();  // the removed row is deleted later
  EXPECT_EQ(Names(controller_.SelectedItems()), (QStringList{"Row 1"}));
  EXPECT_EQ(removed, (QStringList{"Row 2"}));
  EXPECT_EQ(controller_.CurrentRow(), 1);
  fixture_.TypedRows().Reset({new GridFixtureRow("Other", 0, QDate(2025, 1, 1), 0)});
  EXPECT_EQ(removed, (QStringList{"Row 2", "Row 1"}));
  EXPECT_TRUE(controller_.SelectedItems().isEmpty());
}

// An update in place: the open edit is committed before any row changes, and an item whose row
// now shows another one leaves the selection, while the items that stay keep theirs.
TEST_F(DataGridControllerSelectionTest, AnUpdateInPlaceCommitsTheEditAndForgetsTheItemsReplaced) {
  auto& rows = fixture_.TypedRows();
  ASSERT_TRUE(controller_.beginEdit(2, 1));
  controller_.toggle(4);
  QStringList removed;
  QObject::connect(&controller_, &DataGridController::selectionChanged,
                   [&](const QVariantList&, const QVariantList& gone) {
                     for (const QVariant& item : gone) {
                       removed.append(item.value<QObject*>()->property("name").toString());
                     }
                   });
  std::vector<GridFixtureRow*> next = rows.Typed();
  auto* fresh = new GridFixtureRow("New", 9, QDate(2025, 1, 1), 9);
  next[2] = fresh;  // Row 2 leaves and New takes its row
  std::swap(next[4], next[5]);
  rows.Update(next);
  EXPECT_EQ(ends_, (QStringList{"commit Row 2"}));
  EXPECT_FALSE(controller_.IsEditing());
  EXPECT_EQ(removed, (QStringList{"Row 2"}));
  EXPECT_EQ(Names(controller_.SelectedItems()), (QStringList{"Row 4"}));
  EXPECT_EQ(controller_.itemAt(2), fresh);
}

TEST(DataGridSortModelTest, SortsByAPropertyWithTheTieBreakTheOtherWay) {
  GridFixture fixture;
  auto& rows = fixture.TypedRows();
  rows.Append(new GridFixtureRow("b", 1, QDate(2025, 1, 2), 0));
  rows.Append(new GridFixtureRow("a", 2, QDate(2025, 1, 2), 1));
  rows.Append(new GridFixtureRow("B", 3, QDate(2025, 1, 1), 2));
  DataGridSortModel sorted;
  sorted.setSourceModel(fixture.Rows());
  sorted.SetTieBreakPath("Order");
  auto names = [&] {
    QStringList list;
    for (int i = 0; i < sorted.rowCount(); ++i)
      list.append(sorted.itemAt(i)->property("name").toString());
    return list;
  };
  // "Date" reads the property `date`; equal dates keep the order ascending.
  sorted.sortBy("Date", true);
  EXPECT_EQ(names(), (QStringList{"b", "a", "B"}));
  sorted.sortBy("Date", false);
  EXPECT_EQ(names(), (QStringList{"B", "a", "b"}));
  // Texts ignore case; the tie-break then runs against the primary direction.
  sorted.sortBy("name", false);
  EXPECT_EQ(names(), (QStringList{"a", "B", "b"}));
  // A row added later takes its sorted place; a changed key is used at the next sort.
  rows.Append(new GridFixtureRow("aa", 4, QDate(2025, 1, 3), 3));
  EXPECT_EQ(names(), (QStringList{"a", "aa", "B", "b"}));
  fixture.Row(0)->SetName("c");
  sorted.sortBy("name", false);
  EXPECT_EQ(names(), (QStringList{"a", "aa", "B", "c"}));
  sorted.sortBy("", false);
  EXPECT_EQ(names(), (QStringList{"c", "a", "B", "aa"}));
}

// The grid driven with the pointer and keys.

class DataGridTest : public QmlViewTest {
 protected:
  QObject* Load(int rows = 5) {
    fixture_.Fill(rows);
    QObject* view = LoadViewFromUrl(ControlFixture("DataGridHost.qml"), &fixture_);
    if (view == nullptr) return nullptr;
    grid_ = FindItem(view, "Grid");
    sort_model_ = view->findChild<DataGridSortModel*>("SortModel");
    controller_ = grid_->property("controller").value<DataGridController*>();
    DrainEvents();
    return view;
  }
  // The middle of a cell (rows 30 high under a 32 high header), in the window.
  QPoint CellPoint(int row, int column) const {
    const double x = controller_->columnX(column) + controller_->columnWidth(column) / 2;
    return grid_->mapToScene(QPointF(x, 32 + row * 30 + 15)).toPoint();
  }
  void ClickCell(int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(&Window(), Qt::LeftButton, modifiers, CellPoint(row, column));
    DrainEvents();
  }
  QQuickItem* Editor(const char* name) {
    QList<QQuickItem*> found = FindItems(grid_, name);
    return found.size() == 1 ? found.first() : nullptr;
  }
  QString NameAt(int row) const { return controller_->itemAt(row)->property("name").toString(); }
  QStringList SelectedNames() const {
    QStringList names;
    for (QObject* item : controller_->SelectedItems())
      names.append(item->property("name").toString());
    return names;
  }

  GridFixture fixture_;
  QQuickItem* grid_ = nullptr;
  DataGridSortModel* sort_model_ = nullptr;
  DataGridController* controller_ = nullptr;
};

TEST_F(DataGridTest, ASingleClickEditsTheCellWithItsTextSelectedAndEscapeCancels) {
  ASSERT_NE(Load(), nullptr);
  ClickCell(2, 1);
  QQuickItem* editor = Editor("NameEditor");
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->hasActiveFocus());
  EXPECT_EQ(editor->property("selectedText").toString(), "Row 2");
  EXPECT_EQ(SelectedNames(), (QStringList{"Row 2"}));

  TypeText(Window(), "Renamed");
  PressKey(Window(), Qt::Key_Escape);
  EXPECT_EQ(Editor("NameEditor"), nullptr);
  EXPECT_EQ(fixture_.Row(2)->Name(), "Row 2");
  EXPECT_EQ(fixture_.log_, (QStringList{"cancel Row 2"}));
  // Keys reach the grid again: Up selects the row above.
  PressKey(Window(), Qt::Key_Up);
  EXPECT_EQ(SelectedNames(), (QStringList{"Row 1"}));
}

TEST_F(DataGridTest, TabWritesTheCellAndMovesOnEnterCommitsTheRow) {
  ASSERT_NE(Load(), nullptr);
  ClickCell(1, 1);
  TypeText(Window(), "Rent");
  PressKey(Window(), Qt::Key_Tab);
  EXPECT_EQ(fixture_.Row(1)->Name(), "Rent");
  QQuickItem* amount = Editor("AmountEditor");
  ASSERT_NE(amount, nullptr);
  EXPECT_TRUE(amount->hasActiveFocus());
  EXPECT_EQ(amount->property("selectedText").toString(), "10");
  EXPECT_TRUE(fixture_.log_.isEmpty());  // still the same row edit

  TypeText(Window(), "75");
  PressKey(Window(), Qt::Key_Return);
  EXPECT_EQ(fixture_.Row(1)->Amount(), 75);
  EXPECT_EQ(fixture_.log_, (QStringList{"commit Rent"}));
  EXPECT_FALSE(controller_->IsEditing());
}

TEST_F(DataGridTest, ClicksOutsideTheRowsOrOnAnotherRowCommitTheEdit) {
  ASSERT_NE(Load(3), nullptr);
  ClickCell(0, 1);
  TypeText(Window(), "X");
  ClickCell(2, 2);  // another row
  EXPECT_EQ(fixture_.log_, (QStringList{"commit X"}));
  ASSERT_NE(Editor("AmountEditor"), nullptr);
  // Below the last row.
  QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier, CellPoint(6, 1));
  DrainEvents();
  EXPECT_EQ(fixture_.log_, (QStringList{"commit X", "commit Row 2"}));
  EXPECT_FALSE(controller_->IsEditing());
  // A read-only cell selects without editing.
  ClickCell(1, 3);
  EXPECT_FALSE(controller_->IsEditing());
  EXPECT_EQ(SelectedNames(), (QStringList{"Row 1"}));
}

TEST_F(DataGridTest, ControlClickTogglesAndShiftClickSelectsARange) {
  ASSERT_NE(Load(6), nullptr);
  ClickCell(1, 3);
  ClickCell(4, 1, Qt::ControlModifier);
  ClickCell(3, 1, Qt::ControlModifier);
  EXPECT_EQ(SelectedNames(), (QStringList{"Row 1", "Row 4", "Row 3"}));
  EXPECT_FALSE(controller_->IsEditing());
  ClickCell(4, 1, Qt::ControlModifier);
  EXPECT_EQ(SelectedNames(), (QStringList{"Row 1", "Row 3"}));

  ClickCell(4, 3, Qt::ShiftModifier);
  EXPECT_EQ(SelectedNames(), (QStringList{"Row 1", "Row 2", "Row 3", "Row 4"}));
  // The selection is drawn on every selected row.
  int drawn = 0;
  for (QQuickItem* background : FindItems(grid_, "RowBackground")) {
    auto* mark = background->childItems().value(0);
    if (mark != nullptr && mark->property("color").value<QColor>().alpha() > 0) ++drawn;
  }
  EXPECT_EQ(drawn, 4);
}

TEST_F(DataGridTest, HeaderClicksSortSortableColumnsOnlyAndTheSelectionFollows) {
  ASSERT_NE(Load(4), nullptr);
  fixture_.Row(2)->SetName("A first");
  ClickCell(3, 3);
  auto click_header = [&](int column) {
    const QPointF middle(controller_->columnX(column) + controller_->columnWidth(column) / 2, 16);
    QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier,
                      grid_->mapToScene(middle).toPoint());
    DrainEvents();
  };
  click_header(1);
  EXPECT_EQ(NameAt(0), "A first");
  EXPECT_FALSE(sort_model_->SortDescending());
  click_header(1);
  EXPECT_TRUE(sort_model_->SortDescending());
  EXPECT_EQ(NameAt(0), "Row 3");
  // The selected row is still the same one, now at the top.
  EXPECT_EQ(SelectedNames(), (QStringList{"Row 3"}));
  EXPECT_EQ(controller_->CurrentRow(), 0);
  click_header(3);  // "Balance" has no sort key
  click_header(0);
  EXPECT_EQ(fixture_.log_, (QStringList{"sort 1 false", "sort 1 true"}));
  EXPECT_EQ(sort_model_->SortPath(), "name");
}

TEST_F(DataGridTest, TheGripResizesAColumnThatAllowsIt) {
  ASSERT_NE(Load(2), nullptr);
  const double name_width = controller_->columnWidth(1);
  QList<QQuickItem*> grips = FindItems(grid_, "ResizeGrip");
  ASSERT_EQ(grips.size(), 4);
  EXPECT_FALSE(grips[0]->isVisible());  // the handle column cannot be resized
  QQuickItem* amount_grip = grips[2];
  const QPoint start = amount_grip->mapToScene(QPointF(4, 10)).toPoint();
  QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, start);
  QTest::mouseMove(&Window(), start + QPoint(20, 0));
  QTest::mouseMove(&Window(), start + QPoint(40, 0));
  QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier, start + QPoint(40, 0));
  DrainEvents();
  EXPECT_EQ(controller_->columnWidth(2), 140);
  // The star column gives up the width.
  EXPECT_EQ(controller_->columnWidth(1), name_width - 40);
  // No sort from the grip's press.
  EXPECT_TRUE(fixture_.log_.isEmpty());
}

TEST_F(DataGridTest, ShowingRowsNearTheEndAsksForMore) {
  ASSERT_NE(Load(100), nullptr);
  // The first screen shows about 24 rows: nothing asked.
  EXPECT_TRUE(fixture_.near_end_.isEmpty());
  auto* list = FindItem(grid_, "GridRows");
  list->setProperty("contentY", 100 * 30 - list->height());
  DrainEvents();
  ASSERT_FALSE(fixture_.near_end_.isEmpty());
  EXPECT_GT(fixture_.near_end_.last(), 90);
  for (double percent : fixture_.near_end_) EXPECT_GT(percent, 70);
}

TEST_F(DataGridTest, ARowSelectedFromOutsideIsScrolledIntoView) {
  ASSERT_NE(Load(100), nullptr);
  auto* list = FindItem(grid_, "GridRows");
  controller_->select(80);
  DrainEvents();
  const double top = list->property("contentY").toDouble();
  EXPECT_LE(top, 80 * 30);
  EXPECT_GE(top + list->height(), 81 * 30);
}

TEST_F(DataGridTest, TheWheelScrollsTheRows) {
  ASSERT_NE(Load(100), nullptr);
  auto* list = FindItem(grid_, "GridRows");
  QWheelEvent wheel(QPointF(200, 200), grid_->mapToScene(QPointF(200, 200)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&Window(), &wheel);
  DrainEvents();
  EXPECT_GT(list->property("contentY").toDouble(), 0);
}

TEST_F(DataGridTest, DraggingARowByItsHandleDropsItOnTheRowUnderThePointer) {
  ASSERT_NE(Load(5), nullptr);
  const QPoint start = CellPoint(3, 0);
  QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, start);
  QTest::mouseMove(&Window(), CellPoint(2, 0));
  QTest::mouseMove(&Window(), CellPoint(1, 0));
  DrainEvents();
  EXPECT_EQ(grid_->property("dropTargetRow").toInt(), 1);
  int marked = 0;
  for (QQuickItem* mark : FindItems(grid_, "DropTargetMark")) marked += mark->isVisible();
  EXPECT_EQ(marked, 1);
  // Back over the dragged row: no target.
  QTest::mouseMove(&Window(), CellPoint(3, 0));
  EXPECT_EQ(grid_->property("dropTargetRow").toInt(), -1);
  QTest::mouseMove(&Window(), CellPoint(1, 0));
  QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier, CellPoint(1, 0));
  DrainEvents();
  EXPECT_EQ(fixture_.log_, (QStringList{"dropped Row 3 on 1"}));
  EXPECT_EQ(grid_->property("dropTargetRow").toInt(), -1);
  EXPECT_EQ(SelectedNames(), (QStringList{"Row 3"}));

  // A press and release that moves 5 pixels or less only selects; so does one on the row itself.
  fixture_.log_.clear();
  QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, CellPoint(4, 0));
  QTest::mouseMove(&Window(), CellPoint(4, 0) + QPoint(0, 5));
  QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier, CellPoint(4, 0) + QPoint(0, 5));
  DrainEvents();
  EXPECT_TRUE(fixture_.log_.isEmpty());
  EXPECT_EQ(SelectedNames(), (QStringList{"Row 4"}));
  EXPECT_FALSE(controller_->IsEditing());
}

TEST_F(DataGridTest, DroppedFilesNameTheRowUnderThemAndTheFrameFollowsThePointer) {
  ASSERT_NE(Load(4), nullptr);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/receipt.pdf"), QUrl::fromLocalFile("/tmp/bill.png")});
  auto send = [&](QEvent::Type type, QPoint point) {
    if (type == QEvent::DragEnter) {
      QDragEnterEvent event(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(&Window(), &event);
    } else if (type == QEvent::DragMove) {
      QDragMoveEvent event(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(&Window(), &event);
    } else if (type == QEvent::DragLeave) {
      QDragLeaveEvent event;
      QCoreApplication::sendEvent(&Window(), &event);
    } else {
      QDropEvent event(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(&Window(), &event);
    }
    DrainEvents();
  };
  send(QEvent::DragEnter, CellPoint(1, 2));
  EXPECT_EQ(grid_->property("fileDropRow").toInt(), 1);
  send(QEvent::DragMove, CellPoint(2, 2));
  EXPECT_EQ(grid_->property("fileDropRow").toInt(), 2);
  int framed = 0;
  for (QQuickItem* mark : FindItems(grid_, "FileDropMark")) framed += mark->isVisible();
  EXPECT_EQ(framed, 1);
  send(QEvent::DragLeave, {});
  EXPECT_EQ(grid_->property("fileDropRow").toInt(), -1);

  send(QEvent::DragEnter, CellPoint(2, 2));
  send(QEvent::Drop, CellPoint(2, 2));
  send(QEvent::DragEnter, CellPoint(8, 2));
  send(QEvent::Drop, CellPoint(8, 2));
  EXPECT_EQ(fixture_.log_,
            (QStringList{"files 2: receipt.pdf,bill.png", "files -1: receipt.pdf,bill.png"}));
  EXPECT_EQ(grid_->property("fileDropRow").toInt(), -1);
}

}  // namespace data_grid_test
}  // namespace quintavel::testing
