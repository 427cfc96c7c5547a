#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

class QPainter;

namespace quintavel {

// A doughnut chart drawn by us: one slice per pie series (SpendingChartSeries of the pie kind,
// one value each), starting at the top and running clockwise, each named in white inside when
// it fits. The slice under the pointer is pushed out and described in a tooltip of white text;
// a press on a slice raises `slicePressed` with its series' name.
//
// `innerRadius` is the hole's radius in pixels (0: a full pie); a slice never grows wider than
// its series' MaxRadialColumnWidth, so on a large chart the hole grows instead.
class DonutChartControl : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariantList series READ SeriesValue WRITE SetSeriesValue NOTIFY seriesChanged FINAL)
  Q_PROPERTY(
      double innerRadius READ InnerRadius WRITE SetInnerRadius NOTIFY innerRadiusChanged FINAL)
  Q_PROPERTY(QColor background READ Background WRITE SetBackground NOTIFY backgroundChanged FINAL)
  Q_PROPERTY(int hoveredIndex READ HoveredIndex NOTIFY hoveredIndexChanged FINAL)
  Q_PROPERTY(QString toolTipText READ ToolTipText NOTIFY hoveredIndexChanged FINAL)

 public:
  struct Slice {
    QString Name;
    double Value = 0;
    QColor Fill;
    QString DataLabel;
    double DataLabelsSize = 12;
    QString ToolTip;
    double MaxRadialWidth = 0;
  };

  static constexpr double kMargin = 8;
  static constexpr double kHoverPushout = 6;
  static constexpr double kLabelPadding = 4;

  explicit DonutChartControl(QQuickItem* parent = nullptr);

  const std::vector<Slice>& Slices() const { return slices_; }
  double InnerRadius() const { return inner_radius_; }
  void SetInnerRadius(double radius);
  QColor Background() const { return background_; }
  void SetBackground(const QColor& color);
  int HoveredIndex() const { return hovered_index_; }
  QString ToolTipText() const;

  QPointF Centre() const { return QPointF(width() / 2, height() / 2); }
  // The outer radius of a slice that is not pushed out.
  double OuterRadius() const;
  // The radius the slices start from: the hole, or more when a slice would be too wide.
  double RingInnerRadius() const;
  // Where slice `index` starts and how far it runs, in degrees clockwise from the top.
  double StartAngle(int index) const;
  double SweepAngle(int index) const;
  // A point in the middle of slice `index`'s ring, in item coordinates.
  QPointF SliceCentre(int index) const;
  // The slice under `position` (item coordinates), -1 for none.
  int SliceAt(const QPointF& position) const;

  void paint(QPainter* painter) override;

  void PointerMoved(const QPointF& position);
  void PointerExited();
  // A press at `position`: raises slicePressed when a slice is there.
  void PointerPressed(const QPointF& position);

 signals:
  void seriesChanged();
  void innerRadiusChanged();
  void backgroundChanged();
  void hoveredIndexChanged();
  void slicePressed(const QString& name);

 protected:
  void hoverEnterEvent(QHoverEvent* event) override;
  void hoverMoveEvent(QHoverEvent* event) override;
  void hoverLeaveEvent(QHoverEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QVariantList SeriesValue() const { return series_value_; }
  void SetSeriesValue(const QVariantList& values);
  double Total() const;
  void SetHoveredIndex(int index);
  void DrawToolTip(QPainter& painter);

  QVariantList series_value_;
  std::vector<Slice> slices_;
  double inner_radius_ = 0;
  QColor background_ = Qt::transparent;
  int hovered_index_ = -1;
  QPointF pointer_;
};

}  // namespace quintavel
