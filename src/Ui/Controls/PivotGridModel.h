#pragma once

#include <QtQml/qqmlregistration.h>

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

#include "Common/Decimal.h"
#include "Ui/Commands/Command.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/ViewModels/Reports/PivotRowViewModel.h"

namespace quintavel {

// An amount as a pivot cell shows it, in cents like the report's totals: the shared formatter's
// display text, else the current culture's currency text with two decimals.
class DecimalCurrencyExtensions {
 public:
  DecimalCurrencyExtensions() = delete;
  static QString FormatCurrency(const Decimal& amount);
};

// What PivotGridControl.qml draws: a header row of month columns and a total column, one line per
// row model and a total line, as rows of cells. The cells are worked out again from scratch on
// each rebuild; changes of the inputs that arrive together (a report load sets headers, rows and
// total one after the other) make one rebuild, posted to the UI thread behind input and drawing.
// A click on a column header sorts by that column (group lines keep their category lines under
// them), a click on a group's label opens or closes it, and any other label or amount runs the
// cell command with a PivotCellClickedArgs.
//
// Each entry of `gridRows` is a map with `cells`, a list of maps: `column`, `text`, `weight`
// (font weight), `alignRight`, `background` ("header", "even" or "odd") and `clickable`.
class PivotGridModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Texts; whatever QML hands over (a string list, a JavaScript array, nothing).
  Q_PROPERTY(QVariant monthHeaders READ MonthHeadersValue WRITE SetMonthHeadersValue NOTIFY
                 monthHeadersChanged FINAL)
  Q_PROPERTY(quintavel::ObjectListModel* rows READ Rows WRITE SetRows NOTIFY rowsChanged FINAL)
  Q_PROPERTY(quintavel::PivotRowViewModel* totalRow READ TotalRow WRITE SetTotalRow NOTIFY
                 totalRowChanged FINAL)
  Q_PROPERTY(quintavel::Command* cellClickedCommand READ CellClickedCommand WRITE
                 SetCellClickedCommand NOTIFY cellClickedCommandChanged FINAL)
  Q_PROPERTY(bool showNoData READ ShowNoData NOTIFY gridRowsChanged FINAL)
  Q_PROPERTY(QVariantList gridRows READ GridRows NOTIFY gridRowsChanged FINAL)
  Q_PROPERTY(int monthCount READ MonthCount NOTIFY gridRowsChanged FINAL)
  Q_PROPERTY(int labelColumnWidth READ LabelColumnWidth CONSTANT FINAL)
  Q_PROPERTY(int amountColumnWidth READ AmountColumnWidth CONSTANT FINAL)

 public:
  static constexpr int kLabelColumnWidth = 200;
  // Wide enough for "$12,345.67" with its padding.
  static constexpr int kAmountColumnWidth = 96;
  int LabelColumnWidth() const { return kLabelColumnWidth; }
  int AmountColumnWidth() const { return kAmountColumnWidth; }

  explicit PivotGridModel(QObject* parent = nullptr);

  const QStringList& MonthHeaders() const { return month_headers_; }
  // New headers clear the sort.
  void SetMonthHeaders(const QStringList& headers);
  QVariant MonthHeadersValue() const { return month_headers_; }
  void SetMonthHeadersValue(const QVariant& headers);
  ObjectListModel* Rows() const { return rows_; }
  void SetRows(ObjectListModel* rows);
  PivotRowViewModel* TotalRow() const { return total_row_; }
  void SetTotalRow(PivotRowViewModel* row);
  Command* CellClickedCommand() const { return cell_clicked_command_; }
  // Rebuilds nothing: the next rebuild picks it up.
  void SetCellClickedCommand(Command* command);

  bool ShowNoData() const { return show_no_data_; }
  const QVariantList& GridRows() const { return grid_rows_; }
  int MonthCount() const { return month_count_; }

  // Runs what the cell does when clicked; nothing for a cell that does nothing.
  Q_INVOKABLE void activate(int row, int cell);

  // Sorts by `column` (0 the labels, 1 to n the months, n + 1 the totals): the same column again
  // flips the direction; another starts A to Z for labels and largest first for amounts.
  void OnHeaderClicked(int column);
  // Copies of the lines ordered by `column`, each top-level line followed by its own child lines
  // in the same order; child lines before any top-level line are left out.
  static std::vector<PivotRowViewModel*> SortRows(const std::vector<PivotRowViewModel*>& lines,
                                                  int column, int month_count, bool ascending);
  // Builds the cells now.
  void RebuildGrid();

 signals:
  void monthHeadersChanged();
  void rowsChanged();
  void totalRowChanged();
  void cellClickedCommandChanged();
  void gridRowsChanged();

 protected:
  bool event(QEvent* event) override;

 private:
  void ScheduleRebuild();
  void BuildPivotGrid(const QStringList& months, const std::vector<PivotRowViewModel*>& lines);

  QStringList month_headers_;
  QPointer<ObjectListModel> rows_;
  QPointer<PivotRowViewModel> total_row_;
  QPointer<Command> cell_clicked_command_;

  std::optional<int> sort_column_;
  bool sort_ascending_ = false;
  bool rebuild_pending_ = false;

  bool show_no_data_ = true;
  int month_count_ = 0;
  QVariantList grid_rows_;
  // What each cell of grid_rows_ does when clicked, by row and cell; empty for nothing.
  std::vector<std::vector<std::function<void()>>> actions_;
};

}  // namespace quintavel
