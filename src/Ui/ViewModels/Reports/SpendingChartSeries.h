#pragma once

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

namespace quintavel {

// How many colours the chart palette has ("Chart1" to "Chart8"); a series at position i takes
// colour i modulo this.
inline constexpr int kChartPaletteSize = 8;
// The fill of the part that gathers the rest ("Everything Else", "Other").
inline constexpr QRgb kChartRestColor = 0xFF999999;

// One series of the spending charts, as their views draw it: a slice of the doughnut, a stacked
// column series or the line through the monthly totals.
struct SpendingChartSeries {
  Q_GADGET
  Q_PROPERTY(int kind READ KindValue CONSTANT FINAL)
  Q_PROPERTY(QString name MEMBER Name CONSTANT FINAL)
  Q_PROPERTY(QList<double> values MEMBER Values CONSTANT FINAL)
  Q_PROPERTY(int paletteIndex MEMBER PaletteIndex CONSTANT FINAL)
  Q_PROPERTY(QColor fill MEMBER Fill CONSTANT FINAL)
  Q_PROPERTY(QColor stroke MEMBER Stroke CONSTANT FINAL)
  Q_PROPERTY(double strokeThickness MEMBER StrokeThickness CONSTANT FINAL)
  Q_PROPERTY(double geometrySize MEMBER GeometrySize CONSTANT FINAL)
  Q_PROPERTY(double maxBarWidth MEMBER MaxBarWidth CONSTANT FINAL)
  Q_PROPERTY(double maxRadialColumnWidth MEMBER MaxRadialColumnWidth CONSTANT FINAL)
  Q_PROPERTY(QString dataLabel MEMBER DataLabel CONSTANT FINAL)
  Q_PROPERTY(double dataLabelsSize MEMBER DataLabelsSize CONSTANT FINAL)
  Q_PROPERTY(QStringList toolTips MEMBER ToolTips CONSTANT FINAL)
  Q_PROPERTY(bool isHoverable MEMBER IsHoverable CONSTANT FINAL)

 public:
  enum class SeriesKind { Pie = 0, StackedColumn = 1, Line = 2 };

  SeriesKind Kind = SeriesKind::Pie;
  QString Name;
  QList<double> Values;
  // The palette colour, or -1 for a series with a fixed fill (the grey rest, the line).
  int PaletteIndex = -1;
  // Only when PaletteIndex is -1; transparent for no fill.
  QColor Fill = QColor(Qt::transparent);
  // The line's stroke and point outline; transparent for none.
  QColor Stroke = QColor(Qt::transparent);
  double StrokeThickness = 0;
  double GeometrySize = 0;
  double MaxBarWidth = 0;
  double MaxRadialColumnWidth = 0;
  // The text drawn in a slice (white, in the middle); empty for none.
  QString DataLabel;
  double DataLabelsSize = 0;
  // One tooltip per value; empty for a series that shows none.
  QStringList ToolTips;
  bool IsHoverable = true;

  int KindValue() const { return static_cast<int>(Kind); }

  friend bool operator==(const SpendingChartSeries&, const SpendingChartSeries&) = default;
};

// One axis of the trends chart: month labels along X, amounts up Y.
struct SpendingChartAxis {
  Q_GADGET
  Q_PROPERTY(QStringList labels MEMBER Labels CONSTANT FINAL)
  Q_PROPERTY(double labelsRotation MEMBER LabelsRotation CONSTANT FINAL)
  Q_PROPERTY(double textSize MEMBER TextSize CONSTANT FINAL)

 public:
  QStringList Labels;
  double LabelsRotation = 0;
  double TextSize = 11;
  // Turns a value on the axis into its text; absent for an axis with fixed labels.
  std::function<QString(double)> Labeler;

  Q_INVOKABLE QString label(double value) const {
    return Labeler ? Labeler(value) : QString::number(value);
  }
};

// A list of gadgets as QML reads it.
template <class T>
QVariantList ToVariantList(const std::vector<T>& items) {
  QVariantList list;
  list.reserve(static_cast<qsizetype>(items.size()));
  for (const T& item : items) list.append(QVariant::fromValue(item));
  return list;
}

}  // namespace quintavel

Q_DECLARE_METATYPE(quintavel::SpendingChartSeries)
Q_DECLARE_METATYPE(quintavel::SpendingChartAxis)
