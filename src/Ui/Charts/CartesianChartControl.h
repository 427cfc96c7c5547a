#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QFont>
#include <QList>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

class QPainter;

namespace quintavel {

// A month-by-month chart drawn by us: columns side by side, stacked columns and lines with
// points over category labels along X and an amount scale up Y, with a tooltip of the month
// under the pointer. It draws the series the reports hand out as plain values (ChartSeriesData
// or SpendingChartSeries, and ChartAxisData or SpendingChartAxis), without animation.
//
// Colours of the frame (text, grid lines, background) are properties so that they follow the
// theme from QML; the series bring their own palette positions.
class CartesianChartControl : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList series READ SeriesValue WRITE SetSeriesValue NOTIFY seriesChanged FINAL)
  Q_PROPERTY(QVariantList xAxes READ XAxesValue WRITE SetXAxesValue NOTIFY xAxesChanged FINAL)
  Q_PROPERTY(QVariantList yAxes READ YAxesValue WRITE SetYAxesValue NOTIFY yAxesChanged FINAL)
  Q_PROPERTY(QColor background READ Background WRITE SetBackground NOTIFY colorsChanged FINAL)
  Q_PROPERTY(QColor textColor READ TextColor WRITE SetTextColor NOTIFY colorsChanged FINAL)
  Q_PROPERTY(QColor gridColor READ GridColor WRITE SetGridColor NOTIFY colorsChanged FINAL)
  // A stroke given as pure white is drawn in this colour instead while the background is light
  // (the trends' total line would vanish on a light surface); invalid: always white.
  Q_PROPERTY(QColor lightBackgroundStroke READ LightBackgroundStroke WRITE SetLightBackgroundStroke
                 NOTIFY colorsChanged FINAL)
  Q_PROPERTY(int hoveredIndex READ HoveredIndex NOTIFY hoveredIndexChanged FINAL)
  Q_PROPERTY(QString toolTipText READ ToolTipText NOTIFY hoveredIndexChanged FINAL)

 public:
  enum class Kind { Column, StackedColumn, Line };

  // One series as drawn, whatever report made it.
  struct Series {
    Kind SeriesKind = Kind::Column;
    QString Name;
    QList<double> Values;
    QColor Fill;    // invalid or transparent: no fill
    QColor Stroke;  // invalid or transparent: no line
    double StrokeThickness = 0;
    double GeometrySize = 0;
    QColor GeometryStroke;
    double MaxBarWidth = 0;
    // One text per value for the tooltip; empty: the value in the display format.
    QStringList ToolTips;
    bool IsHoverable = true;
  };
  struct Axis {
    QStringList Labels;
    double TextSize = 11;
    std::function<QString(double)> Labeler;
  };
  // A column's rectangle in item coordinates, for hit tests and tests.
  struct Bar {
    int SeriesIndex = 0;
    int Point = 0;
    QRectF Rect;
  };

  static constexpr double kPadding = 8;
  static constexpr double kLabelGap = 6;
  static constexpr double kSlotFill = 0.8;
  static constexpr int kTargetTicks = 5;

  explicit CartesianChartControl(QQuickItem* parent = nullptr);

  const std::vector<Series>& SeriesList() const { return series_; }
  const Axis& XAxis() const { return x_axis_; }
  const Axis& YAxis() const { return y_axis_; }
  QColor Background() const { return background_; }
  void SetBackground(const QColor& color);
  QColor TextColor() const { return text_color_; }
  void SetTextColor(const QColor& color);
  QColor GridColor() const { return grid_color_; }
  void SetGridColor(const QColor& color);
  QColor LightBackgroundStroke() const { return light_background_stroke_; }
  void SetLightBackgroundStroke(const QColor& color);
  int HoveredIndex() const { return hovered_index_; }
  QString ToolTipText() const;

  // How many categories the chart has: the X labels, else the longest series.
  int CategoryCount() const;
  // The area inside the axes at the current size.
  QRectF PlotArea() const;
  // The columns as the current size lays them out.
  std::vector<Bar> Bars() const;
  // The point of `series` at `point` (the middle of a slot for a line).
  QPointF PointAt(int series, int point) const;
  // The value scale from the lowest to the highest tick, and the step between ticks.
  struct Scale {
    double Min = 0;
    double Max = 1;
    double Step = 1;
  };
  Scale ValueScale() const;
  // The slot under `x` (item coordinates), -1 outside the plot.
  int SlotAt(double x) const;

  void paint(QPainter* painter) override;

  // What the pointer does, also reachable without a window.
  void PointerMoved(const QPointF& position);
  void PointerExited();

  // A series or axis value of either report type; false for anything else.
  static bool ToSeries(const QVariant& value, Series& out);
  static bool ToAxis(const QVariant& value, Axis& out);
  // Round ticks (1, 2 or 5 times a power of ten) that cover `low` to `high` and 0.
  static Scale NiceScale(double low, double high, int target_ticks);

 signals:
  void seriesChanged();
  void xAxesChanged();
  void yAxesChanged();
  void colorsChanged();
  void hoveredIndexChanged();

 protected:
  void hoverEnterEvent(QHoverEvent* event) override;
  void hoverMoveEvent(QHoverEvent* event) override;
  void hoverLeaveEvent(QHoverEvent* event) override;

 private:
  QVariantList SeriesValue() const { return series_value_; }
  void SetSeriesValue(const QVariantList& values);
  QVariantList XAxesValue() const { return x_axes_value_; }
  void SetXAxesValue(const QVariantList& values);
  QVariantList YAxesValue() const { return y_axes_value_; }
  void SetYAxesValue(const QVariantList& values);

  QFont LabelFont(const Axis& axis) const;
  double YLabelWidth(const Scale& scale) const;
  double SlotWidth() const;
  double ValueToY(double value, const Scale& scale, const QRectF& plot) const;
  QColor StrokeOf(const QColor& stroke) const;
  void DrawToolTip(QPainter& painter, const QRectF& plot);
  void SetHoveredIndex(int index);

  QVariantList series_value_;
  QVariantList x_axes_value_;
  QVariantList y_axes_value_;
  std::vector<Series> series_;
  Axis x_axis_;
  Axis y_axis_;
  QColor background_ = Qt::transparent;
  QColor text_color_ = QColor(200, 200, 200);
  QColor grid_color_ = QColor(128, 128, 128, 60);
  QColor light_background_stroke_;
  int hovered_index_ = -1;
  QPointF pointer_;
};

}  // namespace quintavel
