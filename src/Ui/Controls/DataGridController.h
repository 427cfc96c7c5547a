#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractItemModel>
#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QQmlListProperty>
#include <QSet>
#include <QVariantList>

#include "Ui/Controls/DataGridColumn.h"

namespace quintavel {

// The non-visual part of DataGrid.qml: column widths, the selection, the current cell and the
// cell being edited. Rows are known by their item (the model's `item` role, a row view model), so
// the selection and the edit follow a row when the model is sorted again.
//
// Edits: a cell edit happens inside a row edit. Ending the cell edit (`commitCellEdit`,
// `cancelCellEdit`) announces `cellEditEnding` first, so the grid can write the editor's value
// back; ending the row edit (`commitEdit`, `cancelEdit`, or beginning an edit or selecting in
// another row) then announces `rowEditEnding` with the row's item, which the screen saves or
// reverts.
class DataGridController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QAbstractItemModel* model READ Model WRITE SetModel NOTIFY modelChanged FINAL)
  Q_PROPERTY(QQmlListProperty<quintavel::DataGridColumn> columns READ ColumnsProperty NOTIFY
                 columnsChanged FINAL)
  Q_PROPERTY(double viewportWidth READ ViewportWidth WRITE SetViewportWidth NOTIFY
                 viewportWidthChanged FINAL)
  Q_PROPERTY(QVariantList widths READ Widths NOTIFY widthsChanged FINAL)
  Q_PROPERTY(double totalWidth READ TotalWidth NOTIFY widthsChanged FINAL)
  Q_PROPERTY(int rowCount READ RowCount NOTIFY rowCountChanged FINAL)
  Q_PROPERTY(QObject* currentItem READ CurrentItem NOTIFY currentChanged FINAL)
  Q_PROPERTY(int currentRow READ CurrentRow NOTIFY currentChanged FINAL)
  Q_PROPERTY(
      int currentColumn READ CurrentColumn WRITE SetCurrentColumn NOTIFY currentChanged FINAL)
  Q_PROPERTY(int selectionRevision READ SelectionRevision NOTIFY selectionChanged FINAL)
  Q_PROPERTY(int selectedCount READ SelectedCount NOTIFY selectionChanged FINAL)
  Q_PROPERTY(QObject* editingItem READ EditingItem NOTIFY editingChanged FINAL)
  Q_PROPERTY(int editingColumn READ EditingColumn NOTIFY editingChanged FINAL)
  Q_PROPERTY(bool isEditing READ IsEditing NOTIFY editingChanged FINAL)

 public:
  explicit DataGridController(QObject* parent = nullptr);

  QAbstractItemModel* Model() const { return model_; }
  void SetModel(QAbstractItemModel* model);

  QQmlListProperty<DataGridColumn> ColumnsProperty();
  const QList<DataGridColumn*>& Columns() const { return columns_; }
  void AppendColumn(DataGridColumn* column);
  void ClearColumns();

  double ViewportWidth() const { return viewport_width_; }
  void SetViewportWidth(double width);
  QVariantList Widths() const;
  double TotalWidth() const;
  Q_INVOKABLE double columnWidth(int column) const;
  Q_INVOKABLE double columnX(int column) const;
  // The column under `x` (in the rows' coordinates), -1 outside every column.
  Q_INVOKABLE int columnAt(double x) const;
  // A user's resize: the column keeps `width` (at least its minimum) from now on.
  Q_INVOKABLE void resizeColumn(int column, double width);
  Q_INVOKABLE int columnIndexOf(const QString& header) const;

  int RowCount() const;
  Q_INVOKABLE QObject* itemAt(int row) const;
  Q_INVOKABLE int rowOf(QObject* item) const;

  QObject* CurrentItem() const;
  int CurrentRow() const;
  int CurrentColumn() const { return current_column_; }
  void SetCurrentColumn(int column);

  int SelectionRevision() const { return selection_revision_; }
  int SelectedCount() const { return static_cast<int>(selected_.size()); }
  Q_INVOKABLE bool isSelected(QObject* item) const;
  // The selected items in the order they were added.
  Q_INVOKABLE QVariantList selectedItems() const;
  QList<QObject*> SelectedItems() const;

  // Makes `row` the only selected row and the current one (ending an edit in another row).
  Q_INVOKABLE void select(int row);
  // Adds the row to the selection or removes it; the current row is kept while it stays selected.
  Q_INVOKABLE void toggle(int row);
  // Selects the rows from the current one to `row`, both included; nothing without a current row.
  // Returns whether it selected.
  Q_INVOKABLE bool selectRange(int row);
  Q_INVOKABLE void clearSelection();
  // Moves the single selection by `delta` rows, staying inside the list.
  Q_INVOKABLE void moveCurrent(int delta);

  QObject* EditingItem() const { return editing_item_; }
  int EditingColumn() const { return editing_column_; }
  bool IsEditing() const { return editing_item_ != nullptr; }
  Q_INVOKABLE bool isColumnEditable(int column) const;
  // Puts the cell in edit mode (selecting its row); false when the column cannot be edited.
  Q_INVOKABLE bool beginEdit(int row, int column);
  // Edits the current cell.
  Q_INVOKABLE bool beginEditCurrent();
  Q_INVOKABLE void commitCellEdit();
  Q_INVOKABLE void cancelCellEdit();
  // Ends the cell edit and the row edit.
  Q_INVOKABLE void commitEdit();
  Q_INVOKABLE void cancelEdit();
  // Tab: commits the cell and edits the next editable cell (previous with `forward` false),
  // going on to the next row past the last column. False when there is none.
  Q_INVOKABLE bool editNextCell(bool forward);

 signals:
  void modelChanged();
  void columnsChanged();
  void viewportWidthChanged();
  void widthsChanged();
  void rowCountChanged();
  void currentChanged();
  // The items added to and removed from the selection by one change.
  void selectionChanged(const QVariantList& added, const QVariantList& removed);
  void editingChanged();
  void cellEditEnding(bool commit);
  void rowEditEnding(QObject* item, bool commit);

 private:
  static void AppendColumnAt(QQmlListProperty<DataGridColumn>* list, DataGridColumn* column);
  static qsizetype ColumnCountAt(QQmlListProperty<DataGridColumn>* list);
  static DataGridColumn* ColumnAt(QQmlListProperty<DataGridColumn>* list, qsizetype index);
  static void ClearColumnsAt(QQmlListProperty<DataGridColumn>* list);

  void Recalculate();
  void SetCurrent(const QModelIndex& index);
  void ReplaceSelection(const QList<QObject*>& items);
  void AnnounceSelection(const QVariantList& added, const QVariantList& removed);
  void EndRowEditIfOther(QObject* item);
  void OnModelReset();
  void ForgetRows(int first, int last);
  int ItemRole() const;
  void PruneSelection();
  // Drops from the selection and the edit the items the rows no longer show.
  void ForgetAbsentItems();

  QPointer<QAbstractItemModel> model_;
  mutable int item_role_ = -1;
  QList<DataGridColumn*> columns_;
  QList<double> widths_;
  QList<double> user_widths_;  // < 0: the declared rule applies
  double viewport_width_ = 0;

  QPersistentModelIndex current_;
  int current_column_ = -1;
  QList<QPointer<QObject>> selected_;
  QSet<QObject*> selected_set_;
  int selection_revision_ = 0;

  QPointer<QObject> editing_item_;
  int editing_column_ = -1;
  QPointer<QObject> row_edit_item_;
  QList<QMetaObject::Connection> model_connections_;
};

}  // namespace quintavel
