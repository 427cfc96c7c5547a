#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

namespace quintavel {

// A clicked cell of a pivot table: the line's label and the 0-based month column, or -1 for the
// line's label or total cell.
struct PivotCellClickedArgs {
  Q_GADGET
  Q_PROPERTY(QString label MEMBER Label FINAL)
  Q_PROPERTY(int monthIndex MEMBER MonthIndex FINAL)

 public:
  QString Label;
  int MonthIndex = -1;

  friend bool operator==(const PivotCellClickedArgs&, const PivotCellClickedArgs&) = default;
};

}  // namespace quintavel

Q_DECLARE_METATYPE(quintavel::PivotCellClickedArgs)
