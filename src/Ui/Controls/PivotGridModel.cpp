#include "Ui/Controls/PivotGridModel.h"

#include <QCollator>
#include <QCoreApplication>
#include <QJSValue>
#include <QLocale>
#include <QVariantMap>
#include <algorithm>
#include <utility>

#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/ViewModels/Reports/PivotCellClickedArgs.h"

namespace quintavel {

namespace {

const QEvent::Type kRebuildEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

constexpr int kHeaderWeight = 700;
constexpr int kGroupWeight = 600;
constexpr int kPlainWeight = 400;
constexpr int kTotalWeight = 600;

QVariantMap Cell(int column, QString text, int weight, bool align_right, const char* background,
                 bool clickable) {
  return QVariantMap{{QStringLiteral("column"), column},
                     {QStringLiteral("text"), std::move(text)},
                     {QStringLiteral("weight"), weight},
                     {QStringLiteral("alignRight"), align_right},
                     {QStringLiteral("background"), QString::fromLatin1(background)},
                     {QStringLiteral("clickable"), clickable}};
}

// Compares two lines by one column: labels by the current culture's rules, amounts as numbers.
class LineOrder {
 public:
  LineOrder(int column, int month_count) : column_(column), month_count_(month_count) {
    collator_.setLocale(QLocale());
  }

  // -1, 0 or 1.
  int Compare(const PivotRowViewModel* a, const PivotRowViewModel* b) const {
    if (column_ == 0) {
      const int order = collator_.compare(a->Label(), b->Label());
      return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    const Decimal x = Key(a);
    const Decimal y = Key(b);
    return x < y ? -1 : y < x ? 1 : 0;
  }

 private:
  Decimal Key(const PivotRowViewModel* line) const {
    if (column_ > month_count_) return line->Total();
    const auto at = static_cast<std::size_t>(column_ - 1);
    return at < line->MonthlyAmounts().size() ? line->MonthlyAmounts()[at] : Decimal();
  }

  int column_;
  int month_count_;
  QCollator collator_;
};

}  // namespace

QString DecimalCurrencyExtensions::FormatCurrency(const Decimal& amount) {
  if (const std::shared_ptr<ICurrencyFormatter> formatter = CurrencyFormatConverter::Formatter()) {
    return formatter->FormatDisplay(amount);
  }
  const QLocale locale;
  return locale.toCurrencyString(amount.ToDouble(), locale.currencySymbol(), 2);
}

PivotGridModel::PivotGridModel(QObject* parent) : QObject(parent) {}

void PivotGridModel::SetMonthHeaders(const QStringList& headers) {
  // Every load brings new headers, even equal ones: the sort starts afresh.
  month_headers_ = headers;
  sort_column_.reset();
  sort_ascending_ = false;
  emit monthHeadersChanged();
  ScheduleRebuild();
}

void PivotGridModel::SetMonthHeadersValue(const QVariant& headers) {
  QVariant value = headers;
  if (value.canConvert<QJSValue>()) value = value.value<QJSValue>().toVariant();
  SetMonthHeaders(value.toStringList());
}

void PivotGridModel::SetRows(ObjectListModel* rows) {
  if (rows_ == rows) return;
  rows_ = rows;
  emit rowsChanged();
  ScheduleRebuild();
}

void PivotGridModel::SetTotalRow(PivotRowViewModel* row) {
  if (total_row_ == row) return;
  total_row_ = row;
  emit totalRowChanged();
  ScheduleRebuild();
}

void PivotGridModel::SetCellClickedCommand(Command* command) {
  if (cell_clicked_command_ == command) return;
  cell_clicked_command_ = command;
  emit cellClickedCommandChanged();
}

void PivotGridModel::ScheduleRebuild() {
  if (rebuild_pending_) return;
  rebuild_pending_ = true;
  QCoreApplication::postEvent(this, new QEvent(kRebuildEvent), Qt::LowEventPriority);
}

bool PivotGridModel::event(QEvent* event) {
  if (event->type() != kRebuildEvent) return QObject::event(event);
  rebuild_pending_ = false;
  RebuildGrid();
  return true;
}

void PivotGridModel::OnHeaderClicked(int column) {
  if (sort_column_ == column) {
    sort_ascending_ = !sort_ascending_;
  } else {
    sort_column_ = column;
    sort_ascending_ = column == 0;
  }
  RebuildGrid();
}

std::vector<PivotRowViewModel*> PivotGridModel::SortRows(
    const std::vector<PivotRowViewModel*>& lines, int column, int month_count, bool ascending) {
  struct Group {
    PivotRowViewModel* Head;
    std::vector<PivotRowViewModel*> Children;
  };
  std::vector<Group> groups;
  for (PivotRowViewModel* line : lines) {
    if (line->Depth() <= 0) {
      groups.push_back(Group{line, {}});
    } else if (!groups.empty()) {
      groups.back().Children.push_back(line);
    }
  }
  const LineOrder order(column, month_count);
  auto before = [&order, ascending](const PivotRowViewModel* a, const PivotRowViewModel* b) {
    const int compared = order.Compare(a, b);
    return ascending ? compared < 0 : compared > 0;
  };
  std::stable_sort(groups.begin(), groups.end(),
                   [&before](const Group& a, const Group& b) { return before(a.Head, b.Head); });
  std::vector<PivotRowViewModel*> sorted;
  sorted.reserve(lines.size());
  for (Group& group : groups) {
    sorted.push_back(group.Head);
    std::stable_sort(group.Children.begin(), group.Children.end(), before);
    sorted.insert(sorted.end(), group.Children.begin(), group.Children.end());
  }
  return sorted;
}

void PivotGridModel::RebuildGrid() {
  const QStringList months = month_headers_;
  std::vector<PivotRowViewModel*> lines;
  if (rows_) {
    for (QObject* item : rows_->Items()) {
      if (auto* line = qobject_cast<PivotRowViewModel*>(item)) lines.push_back(line);
    }
  }
  if (months.isEmpty()) {
    show_no_data_ = true;
    month_count_ = 0;
    grid_rows_.clear();
    actions_.clear();
    emit gridRowsChanged();
    return;
  }
  if (sort_column_) {
    lines = SortRows(lines, *sort_column_, static_cast<int>(months.size()), sort_ascending_);
  }
  BuildPivotGrid(months, lines);
}

void PivotGridModel::BuildPivotGrid(const QStringList& months,
                                    const std::vector<PivotRowViewModel*>& lines) {
  const int month_count = static_cast<int>(months.size());
  const int total_column = month_count + 1;
  QVariantList rows;
  std::vector<std::vector<std::function<void()>>> actions;

  // The header row: every column sorts.
  {
    QVariantList cells;
    std::vector<std::function<void()>> row_actions;
    for (int column = 0; column <= total_column; ++column) {
      QString text = column == 0              ? QString()
                     : column == total_column ? QStringLiteral("Total")
                                              : months[column - 1];
      if (sort_column_ == column) {
        const QString arrow = sort_ascending_ ? QStringLiteral("▲") : QStringLiteral("▼");
        text = text.isEmpty() ? arrow : text + u' ' + arrow;
      }
      cells.append(Cell(column, std::move(text), kHeaderWeight, column != 0, "header", true));
      row_actions.push_back([this, column] { OnHeaderClicked(column); });
    }
    rows.append(QVariantMap{{QStringLiteral("cells"), cells}});
    actions.push_back(std::move(row_actions));
  }

  const QPointer<Command> command = cell_clicked_command_;
  auto click = [command](const QString& label, int month) -> std::function<void()> {
    if (!command) return {};
    return [command, label, month] {
      if (command) command->Execute(QVariant::fromValue(PivotCellClickedArgs{label, month}));
    };
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    PivotRowViewModel* line = lines[i];
    const char* background = i % 2 == 0 ? "even" : "odd";
    QVariantList cells;
    std::vector<std::function<void()>> row_actions;
    if (line->IsExpandable()) {
      cells.append(Cell(0, line->DisplayLabel(), kGroupWeight, false, background, true));
      const QPointer<PivotRowViewModel> toggled(line);
      row_actions.push_back([toggled] {
        if (toggled) toggled->ToggleExpandCommand()->Execute();
      });
    } else {
      std::function<void()> action = click(line->Label(), -1);
      cells.append(Cell(0, line->DisplayLabel(), kPlainWeight, false, background, bool(action)));
      row_actions.push_back(std::move(action));
    }
    const std::vector<Decimal>& amounts = line->MonthlyAmounts();
    for (int j = 0; j < month_count && j < static_cast<int>(amounts.size()); ++j) {
      std::function<void()> action = click(line->Label(), j);
      cells.append(Cell(j + 1, DecimalCurrencyExtensions::FormatCurrency(amounts[j]), kPlainWeight,
                        true, background, bool(action)));
      row_actions.push_back(std::move(action));
    }
    std::function<void()> action = click(line->Label(), -1);
    cells.append(Cell(total_column, DecimalCurrencyExtensions::FormatCurrency(line->Total()),
                      kTotalWeight, true, background, bool(action)));
    row_actions.push_back(std::move(action));
    rows.append(QVariantMap{{QStringLiteral("cells"), cells}});
    actions.push_back(std::move(row_actions));
  }

  if (total_row_) {
    QVariantList cells;
    cells.append(Cell(0, total_row_->Label(), kHeaderWeight, false, "header", false));
    const std::vector<Decimal>& amounts = total_row_->MonthlyAmounts();
    for (int j = 0; j < month_count && j < static_cast<int>(amounts.size()); ++j) {
      cells.append(Cell(j + 1, DecimalCurrencyExtensions::FormatCurrency(amounts[j]), kHeaderWeight,
                        true, "header", false));
    }
    cells.append(Cell(total_column, DecimalCurrencyExtensions::FormatCurrency(total_row_->Total()),
                      kHeaderWeight, true, "header", false));
    rows.append(QVariantMap{{QStringLiteral("cells"), cells}});
    actions.emplace_back(static_cast<std::size_t>(cells.size()));
  }

  show_no_data_ = false;
  month_count_ = month_count;
  grid_rows_ = std::move(rows);
  actions_ = std::move(actions);
  emit gridRowsChanged();
}

void PivotGridModel::activate(int row, int cell) {
  if (row < 0 || row >= static_cast<int>(actions_.size())) return;
  const auto& row_actions = actions_[static_cast<std::size_t>(row)];
  if (cell < 0 || cell >= static_cast<int>(row_actions.size())) return;
  // A copy: the action may rebuild the grid, which replaces the actions.
  const std::function<void()> action = row_actions[static_cast<std::size_t>(cell)];
  if (action) action();
}

}  // namespace quintavel
