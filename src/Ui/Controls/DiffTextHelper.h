#pragma once

#include <QtQml/qqmlregistration.h>

#include <QAbstractItemModel>
#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <vector>

#include "Ui/Themes/SolidColorBrush.h"
#include "Ui/ViewModels/DiffLine.h"

namespace quintavel {

// Attached properties that draw a diff in colour in a Text item:
//
//   Text {
//     DiffTextHelper.lines: vm.diffLines
//     DiffTextHelper.additionBrush: Theme.brush("Positive")
//     ...
//   }
//
// `lines` takes a list model of diff lines (rows with a "modelData" role holding a DiffLine, or
// with "text" and "lineType" roles); the helper follows the model's changes and redraws the whole
// text at each. Anything else (a plain list, nothing) empties the text. Each line is one run in
// the brush of its kind (addition, removal, header, else context), read at every redraw; runs
// are separated by line breaks. The line texts are shown literally, never as markup. QML sets
// the properties in no fixed order, so a brush set while lines are shown redraws them too.
class DiffTextHelper : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_ATTACHED(DiffTextHelper)
  QML_UNCREATABLE("DiffTextHelper has attached properties only")
  Q_PROPERTY(QVariant lines READ Lines WRITE SetLines NOTIFY linesChanged FINAL)
  Q_PROPERTY(quintavel::SolidColorBrush* additionBrush READ AdditionBrush WRITE SetAdditionBrush
                 NOTIFY brushesChanged FINAL)
  Q_PROPERTY(quintavel::SolidColorBrush* removalBrush READ RemovalBrush WRITE SetRemovalBrush NOTIFY
                 brushesChanged FINAL)
  Q_PROPERTY(quintavel::SolidColorBrush* headerBrush READ HeaderBrush WRITE SetHeaderBrush NOTIFY
                 brushesChanged FINAL)
  Q_PROPERTY(quintavel::SolidColorBrush* contextBrush READ ContextBrush WRITE SetContextBrush NOTIFY
                 brushesChanged FINAL)

 public:
  // One coloured piece of the drawn text: one line.
  struct Run {
    QString Text;
    QColor Color;
    bool operator==(const Run&) const = default;
  };

  explicit DiffTextHelper(QObject* text_item);
  static DiffTextHelper* qmlAttachedProperties(QObject* object);

  QVariant Lines() const { return lines_; }
  void SetLines(const QVariant& lines);

  SolidColorBrush* AdditionBrush() const { return addition_brush_; }
  void SetAdditionBrush(SolidColorBrush* brush) { SetBrush(addition_brush_, brush); }
  SolidColorBrush* RemovalBrush() const { return removal_brush_; }
  void SetRemovalBrush(SolidColorBrush* brush) { SetBrush(removal_brush_, brush); }
  SolidColorBrush* HeaderBrush() const { return header_brush_; }
  void SetHeaderBrush(SolidColorBrush* brush) { SetBrush(header_brush_, brush); }
  SolidColorBrush* ContextBrush() const { return context_brush_; }
  void SetContextBrush(SolidColorBrush* brush) { SetBrush(context_brush_, brush); }

  // What was drawn at the last redraw, one run per line.
  const std::vector<Run>& Runs() const { return runs_; }

  // The markup of `runs` for a Text item's styled text.
  static QString StyledText(const std::vector<Run>& runs);

 signals:
  void linesChanged();
  void brushesChanged();

 private:
  void Rebuild();
  void SetBrush(SolidColorBrush*& slot, SolidColorBrush* brush);
  std::vector<DiffLine> ReadLines() const;
  QColor ColorFor(DiffLineType type) const;

  QObject* text_item_;
  QVariant lines_;
  QPointer<QAbstractItemModel> model_;
  QList<QMetaObject::Connection> connections_;
  SolidColorBrush* addition_brush_ = nullptr;
  SolidColorBrush* removal_brush_ = nullptr;
  SolidColorBrush* header_brush_ = nullptr;
  SolidColorBrush* context_brush_ = nullptr;
  std::vector<Run> runs_;
};

}  // namespace quintavel
