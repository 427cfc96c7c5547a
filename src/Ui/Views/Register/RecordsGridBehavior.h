#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>

#include "Ui/Controls/DataGridController.h"

namespace quintavel {

class RecordsViewModel;
class RecordRowViewModel;

// What the register's grid does to the register: a press on the status dot cycles the status,
// one on a split record's category opens its split editor, Delete marks and then deletes,
// Escape cancels a pending delete (before any control of the view sees the key) or the row's
// edit, a picked suggestion writes the row and saves it, an ended row edit saves or reverts the
// row, the grid's selection becomes the register's, a dropped row takes the date of the row it
// lands on, dropped files become attachments, and rows shown near the end load the next batch.
class RecordsGridBehavior : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(quintavel::RecordsViewModel* viewModel READ ViewModel WRITE SetViewModel NOTIFY
                 viewModelChanged FINAL)
  Q_PROPERTY(QQuickItem* view READ View WRITE SetView NOTIFY viewChanged FINAL)
  Q_PROPERTY(quintavel::DataGridController* grid READ Grid WRITE SetGrid NOTIFY gridChanged FINAL)
  // The row that shows the split editor under it: the selected row while it edits its split.
  Q_PROPERTY(QObject* detailsItem READ DetailsItem NOTIFY detailsItemChanged FINAL)

 public:
  // The register's columns, in the grid's order.
  enum Column {
    kHandleColumn = 0,
    kStatusColumn = 1,
    kCategoryColumn = 8,
    kBalanceColumn = 11,
  };

  explicit RecordsGridBehavior(QObject* parent = nullptr);
  ~RecordsGridBehavior() override;

  RecordsViewModel* ViewModel() const { return view_model_; }
  void SetViewModel(RecordsViewModel* view_model);
  QQuickItem* View() const { return view_; }
  void SetView(QQuickItem* view);
  DataGridController* Grid() const { return grid_; }
  void SetGrid(DataGridController* grid);
  QObject* DetailsItem() const;

  // The grid's hooks; each answers whether it took the press or key.
  Q_INVOKABLE bool cellPressed(int row, int column, int modifiers);
  Q_INVOKABLE bool keyPressed(int key, bool from_text_field);
  // Whether a key from `item` comes from a text field (or a box holding one).
  Q_INVOKABLE static bool isTextField(QObject* item);
  Q_INVOKABLE void nearEnd(double percent);
  // A header click: the register sorts every filtered record by the column (a header text).
  Q_INVOKABLE void sortBy(const QString& column, bool descending);
  Q_INVOKABLE void rowDropped(QObject* item, int target_row);
  Q_INVOKABLE void filesDropped(int row, const QVariantList& urls);

  // The toolbar and the category cell.
  Q_INVOKABLE void openSplit(QObject* row);
  Q_INVOKABLE void enterSplitModeOfSelected();
  Q_INVOKABLE void makeTransferOfSelected();

  // Suggestion boxes: opened with their text selected and the list open; a picked suggestion
  // that differs from the text at opening writes the row and commits it.
  Q_INVOKABLE void prepareSuggestionBox(QQuickItem* box);
  Q_INVOKABLE void suggestionPicked(QQuickItem* box, const QString& header);

 signals:
  void viewModelChanged();
  void viewChanged();
  void gridChanged();
  void detailsItemChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  RecordRowViewModel* RowAt(int row) const;
  void OnGridSelectionChanged(const QVariantList& added, const QVariantList& removed);
  void OnRowEditEnding(QObject* item, bool commit);
  void OnSelectedRecordChanged();
  void TrackRow(RecordRowViewModel* row);
  void UpdateDetails();
  void WatchWindow();

  QPointer<RecordsViewModel> view_model_;
  QPointer<QQuickItem> view_;
  QPointer<QQuickWindow> window_;
  QPointer<DataGridController> grid_;
  QPointer<RecordRowViewModel> tracked_;
  QPointer<QObject> details_item_;
  QString text_at_opening_;
  bool syncing_selection_ = false;
  QList<QMetaObject::Connection> view_model_connections_;
  QList<QMetaObject::Connection> grid_connections_;
  QMetaObject::Connection tracked_connection_;
};

}  // namespace quintavel
