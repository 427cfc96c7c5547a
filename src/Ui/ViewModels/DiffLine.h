#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

namespace quintavel {

// The kind of one line of a commit's diff.
enum class DiffLineType {
  Context = 0,  // the same on both sides
  Addition = 1,
  Removal = 2,
  Header = 3,  // a file header or a gap marker
};

// One line of a commit's diff as the history screen shows it.
struct DiffLine {
  Q_GADGET
  QML_VALUE_TYPE(diffLine)
  Q_PROPERTY(QString text READ GetText CONSTANT FINAL)
  Q_PROPERTY(int lineType READ LineTypeNumber CONSTANT FINAL)
  Q_PROPERTY(QString lineNo READ GetLineNo CONSTANT FINAL)

 public:
  // One line of a file without its line break, or a header or gap text.
  QString Text;
  DiffLineType LineType = DiffLineType::Context;
  // The line number in decimal; empty for header and gap lines.
  QString LineNo;

  QString GetText() const { return Text; }
  int LineTypeNumber() const { return static_cast<int>(LineType); }
  QString GetLineNo() const { return LineNo; }

  friend bool operator==(const DiffLine&, const DiffLine&) = default;
};

}  // namespace quintavel
