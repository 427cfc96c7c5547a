#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

namespace quintavel {

// What a report hands its chart: plain data that names its colours by their position in the chart
// palette, so the view draws it with whatever chart items it uses and a theme switch recolours
// nothing here. A report exposes its series and axes as QVariantLists of these.
class ChartSeriesData {
  Q_GADGET
  Q_PROPERTY(int kind MEMBER Kind)
  Q_PROPERTY(QString name MEMBER Name)
  Q_PROPERTY(QList<double> values MEMBER Values)
  Q_PROPERTY(int fillPaletteIndex MEMBER FillPaletteIndex)
  Q_PROPERTY(int strokePaletteIndex MEMBER StrokePaletteIndex)
  Q_PROPERTY(double strokeThickness MEMBER StrokeThickness)
  Q_PROPERTY(double geometrySize MEMBER GeometrySize)
  Q_PROPERTY(int geometryStrokePaletteIndex MEMBER GeometryStrokePaletteIndex)
  Q_PROPERTY(double geometryStrokeThickness MEMBER GeometryStrokeThickness)
  Q_PROPERTY(double maxBarWidth MEMBER MaxBarWidth)

 public:
  enum SeriesKind { Column = 0, StackedColumn = 1, Line = 2, Pie = 3 };
  Q_ENUM(SeriesKind)

  // No palette entry: nothing drawn (a line without fill, a column without outline).
  static constexpr int kNoPaint = -1;

  int Kind = Column;
  QString Name;
  QList<double> Values;
  int FillPaletteIndex = kNoPaint;
  int StrokePaletteIndex = kNoPaint;
  double StrokeThickness = 0;
  // Point markers of a line; 0 draws none.
  double GeometrySize = 0;
  int GeometryStrokePaletteIndex = kNoPaint;
  double GeometryStrokeThickness = 0;
  // 0: as wide as the slot allows.
  double MaxBarWidth = 0;

  friend bool operator==(const ChartSeriesData&, const ChartSeriesData&) = default;
};

// One axis: its category labels (none for a value axis), their rotation and size, and for a value
// axis the text of a value.
class ChartAxisData {
  Q_GADGET
  Q_PROPERTY(QStringList labels MEMBER Labels)
  Q_PROPERTY(double labelsRotation MEMBER LabelsRotation)
  Q_PROPERTY(double textSize MEMBER TextSize)

 public:
  using Labeler = std::function<QString(double)>;

  QStringList Labels;
  double LabelsRotation = 0;
  double TextSize = 0;
  // Shared so that copies of the axis stay cheap; empty for a category axis.
  std::shared_ptr<const Labeler> LabelFor;

  // The text of a value on this axis; the number itself without a labeler.
  Q_INVOKABLE QString label(double value) const {
    return LabelFor && *LabelFor ? (*LabelFor)(value) : QString::number(value);
  }
};

}  // namespace quintavel

Q_DECLARE_METATYPE(quintavel::ChartSeriesData)
Q_DECLARE_METATYPE(quintavel::ChartAxisData)
