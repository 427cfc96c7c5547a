/*
 * Draws pie series as a ring of slices, clockwise from the top, and turns pointer positions into a
 * hovered or pressed slice. SetSeriesValue reduces the incoming values to slices, and painting and
 * hit testing both derive their angles and radii from those slices and the current item size, so
 * the two agree without a stored layout. Pointer moves set the hovered index and the pointer
 * position; the next paint uses them to push that slice out and place the tooltip.
 */
#include "Ui/Charts/DonutChartControl.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "Ui/Charts/ChartTheme.h"
#include "Ui/ViewModels/Reports/SpendingChartSeries.h"

namespace quintavel {

namespace {

constexpr double kToolTipPadding = 8;
constexpr double kToolTipOffset = 14;
constexpr int kToolTipTextSize = 12;
// The tooltip's text is white in every theme, so its bubble is dark in every theme.
const QColor kToolTipBackground(24, 26, 32, 235);

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The point at `radius` from `centre` at `degrees` clockwise from the top.
QPointF Polar(const QPointF& centre, double radius, double degrees) {
  const double a = Radians(degrees);
  // Y grows downwards, so the cosine is subtracted: 0 degrees lands above the centre, 90 degrees
  // to its right.
  return QPointF(centre.x() + radius * std::sin(a), centre.y() - radius * std::cos(a));
}

QFont ChartFont(double pixel_size, QFont::Weight weight = QFont::Normal) {
  QFont font = ChartTheme::CreateTypeface();
  // Qt needs a pixel size above zero, so a size such as 0.4, which rounds to 0, becomes 1.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixel_size))));
  font.setWeight(weight);
  return font;
}

}  // namespace

DonutChartControl::DonutChartControl(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAcceptHoverEvents(true);
  // Quick items accept no mouse buttons by default; without this mousePressEvent would not be
  // called.
  setAcceptedMouseButtons(Qt::LeftButton);
  setAntialiasing(true);
}

void DonutChartControl::SetSeriesValue(const QVariantList& values) {
  series_value_ = values;
  slices_.clear();
  for (const QVariant& value : values) {
    // Skipped values leave no gap, so a slice's index can be lower than its place in the incoming
    // list.
    if (value.metaType() != QMetaType::fromType<SpendingChartSeries>()) continue;
    const auto series = value.value<SpendingChartSeries>();
    if (series.Kind != SpendingChartSeries::SeriesKind::Pie || series.Values.isEmpty()) continue;
    Slice slice;
    slice.Name = series.Name;
    // A negative value counts as zero, which keeps the total and every sweep from going below
    // zero.
    slice.Value = std::max(0.0, series.Values.first());
    slice.Fill =
        series.PaletteIndex >= 0 ? ChartTheme::PaintFor(series.PaletteIndex).Color : series.Fill;
    slice.DataLabel = series.DataLabel;
    if (series.DataLabelsSize > 0) slice.DataLabelsSize = series.DataLabelsSize;
    slice.ToolTip = series.ToolTips.isEmpty() ? QString() : series.ToolTips.first();
    slice.MaxRadialWidth = series.MaxRadialColumnWidth;
    slices_.push_back(std::move(slice));
  }
  // The old index referred to the previous slices; it stays -1 until the pointer moves again.
  SetHoveredIndex(-1);
  emit seriesChanged();
  update();
}

void DonutChartControl::SetInnerRadius(double radius) {
  if (inner_radius_ == radius) return;
  inner_radius_ = radius;
  emit innerRadiusChanged();
  update();
}

void DonutChartControl::SetBackground(const QColor& color) {
  if (background_ == color) return;
  background_ = color;
  emit backgroundChanged();
  update();
}

double DonutChartControl::Total() const {
  double total = 0;
  for (const Slice& slice : slices_) total += slice.Value;
  return total;
}

double DonutChartControl::OuterRadius() const {
  // The push-out distance is reserved here so that a hovered slice still fits inside the item.
  return std::max(0.0, std::min(width(), height()) / 2 - kMargin - kHoverPushout);
}

double DonutChartControl::RingInnerRadius() const {
  const double outer = OuterRadius();
  // The radius is stored as given and limited only here, so it takes full effect again once the
  // item grows.
  double inner = std::clamp(inner_radius_, 0.0, outer);
  double widest = 0;
  for (const Slice& slice : slices_) {
    if (slice.MaxRadialWidth > 0) {
      // Despite its name this ends as the narrowest positive limit; zero sets none. With an outer
      // radius of 100, an inner radius of 40 and limits 0, 50 and 30, it is 30 and the hole grows
      // to 70.
      widest = widest > 0 ? std::min(widest, slice.MaxRadialWidth) : slice.MaxRadialWidth;
    }
  }
  if (widest > 0) inner = std::max(inner, outer - widest);
  return inner;
}

double DonutChartControl::StartAngle(int index) const {
  const double total = Total();
  if (total <= 0) return 0;
  double before = 0;
  // Sums the slices before this one: for values 1, 2 and 1, index 2 starts at 3 / 4 of the circle,
  // 270 degrees.
  for (int i = 0; i < index && i < static_cast<int>(slices_.size()); ++i) {
    before += slices_[static_cast<std::size_t>(i)].Value;
  }
  return before / total * 360.0;
}

double DonutChartControl::SweepAngle(int index) const {
  const double total = Total();
  if (total <= 0 || index < 0 || index >= static_cast<int>(slices_.size())) return 0;
  return slices_[static_cast<std::size_t>(index)].Value / total * 360.0;
}

QPointF DonutChartControl::SliceCentre(int index) const {
  const double middle = StartAngle(index) + SweepAngle(index) / 2;
  return Polar(Centre(), (OuterRadius() + RingInnerRadius()) / 2, middle);
}

int DonutChartControl::SliceAt(const QPointF& position) const {
  if (slices_.empty() || Total() <= 0) return -1;
  const QPointF offset = position - Centre();
  const double distance = std::hypot(offset.x(), offset.y());
  // The outer limit includes the push-out, so a hovered slice stays hit at its displaced rim. It
  // applies to every slice, hovered or not.
  const double outer = OuterRadius() + kHoverPushout;
  if (distance < RingInnerRadius() || distance > outer) return -1;
  // Taking x first and negated y measures clockwise from the top, matching Polar. A point straight
  // left of the centre gives -90, which becomes 270.
  double angle = std::atan2(offset.x(), -offset.y()) * 180.0 / std::numbers::pi;
  if (angle < 0) angle += 360.0;
  for (int i = 0; i < static_cast<int>(slices_.size()); ++i) {
    const double start = StartAngle(i);
    // The end is exclusive, so a shared edge belongs to the later slice and a slice of value zero
    // is never hit.
    if (angle >= start && angle < start + SweepAngle(i)) return i;
  }
  return -1;
}

QString DonutChartControl::ToolTipText() const {
  if (hovered_index_ < 0 || hovered_index_ >= static_cast<int>(slices_.size())) return {};
  const Slice& slice = slices_[static_cast<std::size_t>(hovered_index_)];
  return slice.ToolTip.isEmpty() ? slice.Name : slice.Name + QStringLiteral(": ") + slice.ToolTip;
}

void DonutChartControl::paint(QPainter* painter) {
  if (painter == nullptr) return;
  painter->setRenderHint(QPainter::Antialiasing, true);
  if (background_.alpha() > 0) painter->fillRect(QRectF(0, 0, width(), height()), background_);
  const double total = Total();
  const double outer = OuterRadius();
  if (slices_.empty() || total <= 0 || outer <= 0) return;
  const double inner = RingInnerRadius();
  const QPointF centre = Centre();

  for (int i = 0; i < static_cast<int>(slices_.size()); ++i) {
    const Slice& slice = slices_[static_cast<std::size_t>(i)];
    const double start = StartAngle(i);
    const double sweep = SweepAngle(i);
    if (sweep <= 0) continue;
    // Pushed out along its middle while hovered.
    QPointF at = centre;
    if (i == hovered_index_) {
      const QPointF out = Polar(QPointF(), kHoverPushout, start + sweep / 2);
      at += out;
    }
    const QRectF outer_box(at.x() - outer, at.y() - outer, 2 * outer, 2 * outer);
    const QRectF inner_box(at.x() - inner, at.y() - inner, 2 * inner, 2 * inner);
    // Qt's angles run counter-clockwise from three o'clock.
    const double qt_start = 90.0 - start;
    // The outline follows the outer arc clockwise, then the inner arc back, with arcTo adding the
    // straight edge between them. A slice from 90 to 180 degrees runs from Qt angle 0 to -90
    // outside and returns to 0 inside. Without a hole it is a wedge to the centre.
    QPainterPath path;
    path.arcMoveTo(outer_box, qt_start);
    path.arcTo(outer_box, qt_start, -sweep);
    if (inner > 0) {
      path.arcTo(inner_box, qt_start - sweep, sweep);
    } else {
      path.lineTo(at);
    }
    path.closeSubpath();
    painter->fillPath(path, slice.Fill);
    // A thin seam in the background colour keeps neighbouring slices apart.
    if (background_.alpha() > 0 && slices_.size() > 1) {
      painter->strokePath(path, QPen(background_, 1));
    }
  }

  // Names inside the slices that have room for them.
  for (int i = 0; i < static_cast<int>(slices_.size()); ++i) {
    // Labels get their own pass after all fills, so no later slice can cover them.
    const Slice& slice = slices_[static_cast<std::size_t>(i)];
    if (slice.DataLabel.isEmpty()) continue;
    const QFont font = ChartFont(slice.DataLabelsSize);
    const QFontMetricsF metrics(font);
    const double text_width = metrics.horizontalAdvance(slice.DataLabel);
    const double ring = outer - inner;
    const double mid_radius = (outer + inner) / 2;
    const double arc = Radians(SweepAngle(i)) * mid_radius;
    // The label must fit along the arc at mid-ring and across the ring. With radii 100 and 60 and
    // a sweep of 45 degrees, the arc is about 63 and the width limit 64, so the padded text may be
    // about 63 wide and at most 40 high.
    if (text_width + 2 * kLabelPadding > std::max(arc, 0.0) ||
        text_width + 2 * kLabelPadding > ring * 1.6 || metrics.height() > ring) {
      continue;
    }
    QPointF at = SliceCentre(i);
    if (i == hovered_index_) {
      at += Polar(QPointF(), kHoverPushout, StartAngle(i) + SweepAngle(i) / 2);
    }
    painter->setFont(font);
    painter->setPen(QColor(Qt::white));
    painter->drawText(QRectF(at.x() - text_width / 2 - 1, at.y() - metrics.height() / 2,
                             text_width + 2, metrics.height()),
                      Qt::AlignCenter, slice.DataLabel);
  }

  DrawToolTip(*painter);
}

void DonutChartControl::DrawToolTip(QPainter& painter) {
  const QString text = ToolTipText();
  if (text.isEmpty()) return;
  const QFont font = ChartFont(kToolTipTextSize);
  const QFontMetricsF metrics(font);
  const QSizeF size(metrics.horizontalAdvance(text) + 2 * kToolTipPadding,
                    metrics.height() + 2 * kToolTipPadding);
  double x = pointer_.x() + kToolTipOffset;
  // Flips to the left of the pointer when the right side is too narrow: in an item 200 wide, a
  // bubble of 80 at pointer 150 would end at 244, so it starts at 56.
  if (x + size.width() > width() - 2) x = pointer_.x() - kToolTipOffset - size.width();
  // The inner max keeps the upper bound from falling below 2 when the bubble is wider than the
  // item, since std::clamp requires ordered bounds.
  x = std::clamp(x, 2.0, std::max(2.0, width() - size.width() - 2));
  const double y = std::clamp(pointer_.y() - size.height() - 4, 2.0,
                              std::max(2.0, height() - size.height() - 2));
  const QRectF bubble(QPointF(x, y), size);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kToolTipBackground);
  painter.drawRoundedRect(bubble, 6, 6);
  painter.setBrush(Qt::NoBrush);
  painter.setFont(font);
  painter.setPen(QColor(Qt::white));
  painter.drawText(bubble, Qt::AlignCenter, text);
}

// ---- pointer ----

void DonutChartControl::hoverEnterEvent(QHoverEvent* event) {
  PointerMoved(event->position());
  QQuickPaintedItem::hoverEnterEvent(event);
}

void DonutChartControl::hoverMoveEvent(QHoverEvent* event) {
  PointerMoved(event->position());
  QQuickPaintedItem::hoverMoveEvent(event);
}

void DonutChartControl::hoverLeaveEvent(QHoverEvent* event) {
  PointerExited();
  QQuickPaintedItem::hoverLeaveEvent(event);
}

void DonutChartControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  // The press is accepted even when it hits no slice, so items beneath do not receive it.
  PointerPressed(event->position());
  event->accept();
}

void DonutChartControl::PointerMoved(const QPointF& position) {
  pointer_ = position;
  const int index = SliceAt(position);
  if (index >= 0) {
    setCursor(QCursor(Qt::PointingHandCursor));
  } else {
    unsetCursor();
  }
  SetHoveredIndex(index);
  // Repaints even when the index is unchanged, because the tooltip follows the pointer within a
  // slice.
  update();
}

void DonutChartControl::PointerExited() {
  unsetCursor();
  SetHoveredIndex(-1);
  update();
}

void DonutChartControl::PointerPressed(const QPointF& position) {
  // Tests the press position itself instead of the hovered index, so a press works without an
  // earlier move.
  const int index = SliceAt(position);
  if (index < 0) return;
  // A copy, because a handler of the signal may replace the series and clear the slices. Only a
  // null name is held back; an empty but non-null one is still sent.
  const QString name = slices_[static_cast<std::size_t>(index)].Name;
  if (name.isNull()) return;
  emit slicePressed(name);
}

void DonutChartControl::SetHoveredIndex(int index) {
  // Signals only real changes and does not repaint; callers request the update themselves.
  if (hovered_index_ == index) return;
  hovered_index_ = index;
  emit hoveredIndexChanged();
}

}  // namespace quintavel
