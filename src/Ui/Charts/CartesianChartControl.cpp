/*
 * Draws column, stacked column and line series in a painted Quick item and shows a tooltip for the
 * category under the pointer. The setters turn variant values into internal series and axes, clear
 * the hover where the categories may change, and request a repaint. The geometry methods keep no
 * results: each derives the category count, value scale and plot area again from the current data,
 * fonts and item size. Painting and hit testing use the same methods, so the hover band and the
 * tooltip belong to the slot the pointer is in.
 */
#include "Ui/Charts/CartesianChartControl.h"

#include <QFontMetricsF>
#include <QHoverEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <utility>

#include "Common/Decimal.h"
#include "Ui/Charts/ChartSeriesData.h"
#include "Ui/Charts/ChartTheme.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/ViewModels/Reports/SpendingChartSeries.h"

namespace quintavel {

namespace {

constexpr double kToolTipPadding = 8;
constexpr double kToolTipOffset = 14;
constexpr int kToolTipTextSize = 12;
constexpr double kHoverBandOpacity = 0.08;
// The tooltip's text is white in every theme, so its bubble is dark in every theme.
const QColor kToolTipBackground(24, 26, 32, 235);

// A negative index stands for no colour: the invalid QColor it gives is refused by Paints, so that
// part is not drawn.
QColor PaletteColor(int index) {
  if (index < 0) return {};
  return ChartTheme::PaintFor(index).Color;
}

bool Paints(const QColor& color) { return color.isValid() && color.alpha() > 0; }

// An amount in the display format of the shared formatter, else the locale's currency.
QString FormatAmount(double value) {
  if (const auto formatter = CurrencyFormatConverter::Formatter()) {
    // The value passes through text with two decimals, so 12.346 reaches the formatter as "12.35".
    // Without a formatter, or when the text does not parse, the locale's format below is used.
    const std::optional<Decimal> amount = Decimal::TryParse(QString::number(value, 'f', 2));
    if (amount) return formatter->FormatDisplay(*amount);
  }
  return QLocale().toCurrencyString(value);
}

QFont ChartFont(double pixel_size) {
  QFont font = ChartTheme::CreateTypeface();
  // Rounded to whole pixels (11.6 becomes 12) and held at 1 or more, since QFont refuses a pixel
  // size of zero or less.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixel_size))));
  return font;
}

}  // namespace

CartesianChartControl::CartesianChartControl(QQuickItem* parent) : QQuickPaintedItem(parent) {
  // Quick items get no hover events unless they ask; without this the tooltip would never appear.
  setAcceptHoverEvents(true);
  setAntialiasing(true);
}

// ---- values ----

bool CartesianChartControl::ToSeries(const QVariant& value, Series& out) {
  // The type must match exactly, no conversion is tried. A pie or an unknown type returns false
  // and leaves `out` as it was.
  if (value.metaType() == QMetaType::fromType<ChartSeriesData>()) {
    const auto data = value.value<ChartSeriesData>();
    if (data.Kind == ChartSeriesData::Pie) return false;
    out = Series{};
    out.SeriesKind = data.Kind == ChartSeriesData::StackedColumn ? Kind::StackedColumn
                     : data.Kind == ChartSeriesData::Line        ? Kind::Line
                                                                 : Kind::Column;
    out.Name = data.Name;
    out.Values = data.Values;
    out.Fill = PaletteColor(data.FillPaletteIndex);
    out.Stroke = PaletteColor(data.StrokePaletteIndex);
    out.StrokeThickness = data.StrokeThickness;
    out.GeometrySize = data.GeometrySize;
    out.GeometryStroke = PaletteColor(data.GeometryStrokePaletteIndex);
    out.MaxBarWidth = data.MaxBarWidth;
    return true;
  }
  if (value.metaType() == QMetaType::fromType<SpendingChartSeries>()) {
    const auto data = value.value<SpendingChartSeries>();
    if (data.Kind == SpendingChartSeries::SeriesKind::Pie) return false;
    out = Series{};
    out.SeriesKind =
        data.Kind == SpendingChartSeries::SeriesKind::Line ? Kind::Line : Kind::StackedColumn;
    out.Name = data.Name;
    out.Values = data.Values;
    // A palette index, when there is one, wins over the explicit fill colour.
    out.Fill = data.PaletteIndex >= 0 ? PaletteColor(data.PaletteIndex) : data.Fill;
    out.Stroke = data.Stroke;
    out.StrokeThickness = data.StrokeThickness;
    out.GeometrySize = data.GeometrySize;
    out.GeometryStroke = data.Stroke;
    out.MaxBarWidth = data.MaxBarWidth;
    out.ToolTips = data.ToolTips;
    out.IsHoverable = data.IsHoverable;
    return true;
  }
  return false;
}

// A recognised value first resets `out` to the defaults, so a text size of zero or less keeps the
// default size. An unrecognised one leaves `out` untouched.
bool CartesianChartControl::ToAxis(const QVariant& value, Axis& out) {
  if (value.metaType() == QMetaType::fromType<ChartAxisData>()) {
    const auto data = value.value<ChartAxisData>();
    out = Axis{};
    out.Labels = data.Labels;
    if (data.TextSize > 0) out.TextSize = data.TextSize;
    // Both the holder and the function inside it may be empty; the ticks then show plain numbers.
    if (data.LabelFor && *data.LabelFor) out.Labeler = *data.LabelFor;
    return true;
  }
  if (value.metaType() == QMetaType::fromType<SpendingChartAxis>()) {
    const auto data = value.value<SpendingChartAxis>();
    out = Axis{};
    out.Labels = data.Labels;
    if (data.TextSize > 0) out.TextSize = data.TextSize;
    out.Labeler = data.Labeler;
    return true;
  }
  return false;
}

void CartesianChartControl::SetSeriesValue(const QVariantList& values) {
  series_value_ = values;
  series_.clear();
  for (const QVariant& value : values) {
    Series series;
    // Values that cannot be drawn here are skipped, so series indices elsewhere count the accepted
    // series and not positions in the given list.
    if (ToSeries(value, series)) series_.push_back(std::move(series));
  }
  // The old index refers to the old data, so it is cleared before listeners hear of the change.
  SetHoveredIndex(-1);
  emit seriesChanged();
  update();
}

void CartesianChartControl::SetXAxesValue(const QVariantList& values) {
  x_axes_value_ = values;
  x_axis_ = Axis{};
  // Only the first axis is used. With an empty list or an unknown type the default axis set above
  // stays.
  if (!values.isEmpty()) ToAxis(values.first(), x_axis_);
  SetHoveredIndex(-1);
  emit xAxesChanged();
  update();
}

void CartesianChartControl::SetYAxesValue(const QVariantList& values) {
  y_axes_value_ = values;
  y_axis_ = Axis{};
  if (!values.isEmpty()) ToAxis(values.first(), y_axis_);
  emit yAxesChanged();
  update();
}

void CartesianChartControl::SetBackground(const QColor& color) {
  // Setting the same colour again causes neither a signal nor a repaint. The four colour setters
  // share one change signal.
  if (background_ == color) return;
  background_ = color;
  emit colorsChanged();
  update();
}

void CartesianChartControl::SetTextColor(const QColor& color) {
  if (text_color_ == color) return;
  text_color_ = color;
  emit colorsChanged();
  update();
}

void CartesianChartControl::SetGridColor(const QColor& color) {
  if (grid_color_ == color) return;
  grid_color_ = color;
  emit colorsChanged();
  update();
}

void CartesianChartControl::SetLightBackgroundStroke(const QColor& color) {
  if (light_background_stroke_ == color) return;
  light_background_stroke_ = color;
  emit colorsChanged();
  update();
}

// ---- geometry ----

int CartesianChartControl::CategoryCount() const {
  // Labels decide when there are any: with 12 labels and 14 values the last two values are not
  // drawn. Without labels the longest series decides.
  qsizetype count = x_axis_.Labels.size();
  if (count == 0) {
    for (const Series& series : series_) count = std::max(count, series.Values.size());
  }
  return static_cast<int>(count);
}

// Widens the range to include zero, the base line of the columns, and rounds it outwards to whole
// steps. For 0 to 870 with 5 target ticks, the raw step is 174, the magnitude 100 and the residual
// 1.74, so the step is 200 and the scale runs from 0 to 1000.
CartesianChartControl::Scale CartesianChartControl::NiceScale(double low, double high,
                                                              int target_ticks) {
  low = std::min(low, 0.0);
  high = std::max(high, 0.0);
  // All values zero would make the logarithm below infinite. The negated test also catches NaN,
  // for which every comparison is false.
  if (!(high > low)) return Scale{0, 1, 1};
  const double raw = (high - low) / std::max(1, target_ticks);
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double residual = raw / magnitude;
  const double nice = residual <= 1 ? 1 : residual <= 2 ? 2 : residual <= 5 ? 5 : 10;
  const double step = nice * magnitude;
  // Rounds away from zero at both ends: with a step of 200, -130 to 870 becomes -200 to 1000.
  return Scale{std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

// Stacked values count by their sums, positive and negative ones apart, just as Bars() piles them
// up; other series count by each value alone. Stacked 30, 20 and -10 beside a line at 45 span -10
// to 50.
CartesianChartControl::Scale CartesianChartControl::ValueScale() const {
  const int count = CategoryCount();
  double low = 0;
  double high = 0;
  for (int point = 0; point < count; ++point) {
    double stack_up = 0;
    double stack_down = 0;
    for (const Series& series : series_) {
      if (point >= series.Values.size()) continue;
      const double value = series.Values[point];
      if (series.SeriesKind == Kind::StackedColumn) {
        (value >= 0 ? stack_up : stack_down) += value;
      } else {
        low = std::min(low, value);
        high = std::max(high, value);
      }
    }
    low = std::min(low, stack_down);
    high = std::max(high, stack_up);
  }
  return NiceScale(low, high, kTargetTicks);
}

QFont CartesianChartControl::LabelFont(const Axis& axis) const { return ChartFont(axis.TextSize); }

double CartesianChartControl::YLabelWidth(const Scale& scale) const {
  const QFontMetricsF metrics(LabelFont(y_axis_));
  double widest = 0;
  // The half step of slack keeps the last tick when repeated addition lands slightly above the
  // maximum. The loop in paint() must step the same way, as the width measured here is the room
  // its labels get.
  for (double tick = scale.Min; tick <= scale.Max + scale.Step / 2; tick += scale.Step) {
    const QString text = y_axis_.Labeler ? y_axis_.Labeler(tick) : QString::number(tick);
    widest = std::max(widest, metrics.horizontalAdvance(text));
  }
  return widest;
}

// The left edge depends on the widest value label, and therefore on the data. Half a label's
// height is kept free at the top because the highest tick's label is centred on its line. The max
// calls stop the rectangle from turning negative in a very small item.
QRectF CartesianChartControl::PlotArea() const {
  const double left = kPadding + YLabelWidth(ValueScale()) + kLabelGap;
  const double label_height = QFontMetricsF(LabelFont(x_axis_)).height();
  const double top = kPadding + label_height / 2;
  const double bottom = height() - kPadding - label_height - kLabelGap;
  const double right = width() - kPadding;
  return QRectF(QPointF(left, top), QPointF(std::max(left, right), std::max(top, bottom)));
}

double CartesianChartControl::SlotWidth() const {
  const int count = CategoryCount();
  return count > 0 ? PlotArea().width() / count : 0;
}

// Screen y grows downwards, so the scale's minimum lies at the plot's bottom. On a scale of 0 to
// 1000, in a plot 200 high with its bottom at 220, the value 250 lands at 170.
double CartesianChartControl::ValueToY(double value, const Scale& scale, const QRectF& plot) const {
  const double span = scale.Max - scale.Min;
  return plot.bottom() - (value - scale.Min) / span * plot.height();
}

// Splits the filled part of each slot into equal places, one per plain column series and one
// shared by all stacked series. Bars come out category by category, each with the index of its
// series so that paint() can find the fill.
std::vector<CartesianChartControl::Bar> CartesianChartControl::Bars() const {
  std::vector<Bar> bars;
  const int count = CategoryCount();
  if (count == 0) return bars;
  const QRectF plot = PlotArea();
  const Scale scale = ValueScale();
  const double slot = SlotWidth();
  std::vector<int> grouped;
  bool any_stacked = false;
  double stacked_max_width = 0;
  for (std::size_t i = 0; i < series_.size(); ++i) {
    if (series_[i].SeriesKind == Kind::Column) grouped.push_back(static_cast<int>(i));
    if (series_[i].SeriesKind == Kind::StackedColumn) {
      any_stacked = true;
      if (series_[i].MaxBarWidth > 0) {
        // The smallest positive limit holds for the whole stack, so its segments line up; zero
        // means no limit. Limits of 40, 0 and 24 give 24.
        stacked_max_width = stacked_max_width > 0
                                ? std::min(stacked_max_width, series_[i].MaxBarWidth)
                                : series_[i].MaxBarWidth;
      }
    }
  }
  // Side-by-side columns share the slot with one stack, if any.
  const int places = static_cast<int>(grouped.size()) + (any_stacked ? 1 : 0);
  // A chart of lines alone has no places, and the division below would fail.
  if (places == 0) return bars;
  const double place_width = slot * kSlotFill / places;
  const double zero = ValueToY(0, scale, plot);
  for (int point = 0; point < count; ++point) {
    // The unfilled part is shared by both sides: with a fill of 0.6, a slot 100 wide starts its
    // columns 20 in.
    const double slot_left = plot.left() + point * slot + slot * (1 - kSlotFill) / 2;
    for (int place = 0; place < static_cast<int>(grouped.size()); ++place) {
      const Series& series = series_[static_cast<std::size_t>(grouped[place])];
      // A series shorter than the category count has no bar at the later points.
      if (point >= series.Values.size()) continue;
      const double width =
          series.MaxBarWidth > 0 ? std::min(place_width, series.MaxBarWidth) : place_width;
      // A column narrowed by its limit stays centred in its place.
      const double x = slot_left + place * place_width + (place_width - width) / 2;
      const double y = ValueToY(series.Values[point], scale, plot);
      // The corners are ordered by min and max, so a negative value gives a bar hanging below the
      // zero line, still with a positive height.
      bars.push_back(
          Bar{grouped[place], point,
              QRectF(QPointF(x, std::min(y, zero)), QPointF(x + width, std::max(y, zero)))});
    }
    if (!any_stacked) continue;
    const double width =
        stacked_max_width > 0 ? std::min(place_width, stacked_max_width) : place_width;
    // The stack takes the last place, to the right of the plain columns.
    const double x =
        slot_left + static_cast<double>(grouped.size()) * place_width + (place_width - width) / 2;
    double up = 0;
    double down = 0;
    for (std::size_t i = 0; i < series_.size(); ++i) {
      const Series& series = series_[i];
      if (series.SeriesKind != Kind::StackedColumn || point >= series.Values.size()) continue;
      const double value = series.Values[point];
      if (value == 0) continue;
      // Each sign has its own running base. Values 30, -10 and 20 give segments from 0 to 30, from
      // 0 down to -10, and from 30 to 50.
      double& base = value > 0 ? up : down;
      const double y0 = ValueToY(base, scale, plot);
      base += value;
      const double y1 = ValueToY(base, scale, plot);
      bars.push_back(
          Bar{static_cast<int>(i), point,
              QRectF(QPointF(x, std::min(y0, y1)), QPointF(x + width, std::max(y0, y1)))});
    }
  }
  return bars;
}

// The point sits in the middle of its slot: with slots 40 wide, point 2 lies 100 right of the
// plot's left edge. A missing value counts as 0, and a series index out of range throws.
QPointF CartesianChartControl::PointAt(int series, int point) const {
  const QRectF plot = PlotArea();
  const double slot = SlotWidth();
  const Series& line = series_.at(static_cast<std::size_t>(series));
  const double value = point < line.Values.size() ? line.Values[point] : 0;
  return QPointF(plot.left() + (point + 0.5) * slot, ValueToY(value, ValueScale(), plot));
}

int CartesianChartControl::SlotAt(double x) const {
  const int count = CategoryCount();
  if (count == 0) return -1;
  const QRectF plot = PlotArea();
  // The right edge is excluded. In a plot of no width every x fails this test, so the division
  // below never meets a zero slot width.
  if (x < plot.left() || x >= plot.right()) return -1;
  // The clamp guards against rounding just before the right edge, which could otherwise give an
  // index equal to the count.
  return std::clamp(static_cast<int>((x - plot.left()) / SlotWidth()), 0, count - 1);
}

QColor CartesianChartControl::StrokeOf(const QColor& stroke) const {
  // Only fully opaque white is replaced, and only on a visible background whose lightness is above
  // one half, where a white line would hardly show.
  const bool white = stroke.rgba() == 0xFFFFFFFF;
  if (white && light_background_stroke_.isValid() && background_.alpha() > 0 &&
      background_.lightnessF() > 0.5) {
    return light_background_stroke_;
  }
  return stroke;
}

// ---- drawing ----

void CartesianChartControl::paint(QPainter* painter) {
  if (painter == nullptr) return;
  painter->setRenderHint(QPainter::Antialiasing, true);
  if (background_.alpha() > 0) painter->fillRect(QRectF(0, 0, width(), height()), background_);
  const int count = CategoryCount();
  // The background is already filled, so an empty or very small chart still shows it, but without
  // axes or tooltip.
  if (count == 0 || series_.empty() || width() < 60 || height() < 40) return;

  const QRectF plot = PlotArea();
  const Scale scale = ValueScale();
  const double slot = SlotWidth();

  // Value ticks with their grid lines.
  const QFont y_font = LabelFont(y_axis_);
  const QFontMetricsF y_metrics(y_font);
  painter->setFont(y_font);
  for (double tick = scale.Min; tick <= scale.Max + scale.Step / 2; tick += scale.Step) {
    const double y = ValueToY(tick, scale, plot);
    painter->setPen(QPen(grid_color_, 1));
    painter->drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    const QString text = y_axis_.Labeler ? y_axis_.Labeler(tick) : QString::number(tick);
    painter->setPen(text_color_);
    // The box is as wide as YLabelWidth() measured, so the widest label just fits between the
    // padding and the gap.
    const QRectF box(kPadding, y - y_metrics.height() / 2, plot.left() - kLabelGap - kPadding,
                     y_metrics.height());
    painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
  }

  // Hover band behind the month under the pointer.
  if (hovered_index_ >= 0 && hovered_index_ < count) {
    QColor band = text_color_;
    band.setAlphaF(kHoverBandOpacity);
    painter->fillRect(QRectF(plot.left() + hovered_index_ * slot, plot.top(), slot, plot.height()),
                      band);
  }

  // Category labels; every n-th when they would overlap.
  const QFont x_font = LabelFont(x_axis_);
  const QFontMetricsF x_metrics(x_font);
  double widest = 0;
  for (const QString& label : x_axis_.Labels) {
    widest = std::max(widest, x_metrics.horizontalAdvance(label));
  }
  // Eight pixels are kept between labels. A widest label of 52 in slots of 25 gives 60 / 25 = 2.4,
  // rounded up, so every third label is drawn.
  const int every = widest > 0 ? std::max(1, static_cast<int>(std::ceil((widest + 8) / slot))) : 1;
  painter->setFont(x_font);
  painter->setPen(text_color_);
  for (int i = 0; i < x_axis_.Labels.size() && i < count; i += every) {
    const double centre = plot.left() + (i + 0.5) * slot;
    // The box spans as many slots as one label stands for, so a long label may reach over its
    // unlabelled neighbours.
    const QRectF box(centre - slot * every / 2, plot.bottom() + kLabelGap, slot * every,
                     x_metrics.height());
    painter->drawText(box, Qt::AlignHCenter | Qt::AlignTop, x_axis_.Labels[i]);
  }

  // Columns, then lines over them.
  painter->setPen(Qt::NoPen);
  for (const Bar& bar : Bars()) {
    const Series& series = series_[static_cast<std::size_t>(bar.SeriesIndex)];
    if (!Paints(series.Fill)) continue;
    painter->fillRect(bar.Rect, series.Fill);
  }
  for (std::size_t i = 0; i < series_.size(); ++i) {
    const Series& series = series_[i];
    if (series.SeriesKind != Kind::Line || series.Values.isEmpty()) continue;
    const QColor stroke = StrokeOf(series.Stroke);
    QPainterPath path;
    // Bounded by the category count too, as a series may hold more values than there are labels.
    for (int point = 0; point < series.Values.size() && point < count; ++point) {
      const QPointF at = PointAt(static_cast<int>(i), point);
      if (point == 0) {
        path.moveTo(at);
      } else {
        path.lineTo(at);
      }
    }
    if (Paints(stroke) && series.StrokeThickness > 0) {
      painter->strokePath(
          path, QPen(stroke, series.StrokeThickness, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    if (series.GeometrySize > 0) {
      const QColor outline = StrokeOf(series.GeometryStroke);
      const double radius = series.GeometrySize / 2;
      painter->setPen(Paints(outline) ? QPen(outline, std::max(1.0, series.StrokeThickness))
                                      : QPen(Qt::NoPen));
      // Markers come after the line and are filled with the background colour, which hides the
      // line inside them; on a transparent background they stay hollow.
      painter->setBrush(background_.alpha() > 0 ? QBrush(background_) : QBrush(Qt::NoBrush));
      for (int point = 0; point < series.Values.size() && point < count; ++point) {
        painter->drawEllipse(PointAt(static_cast<int>(i), point), radius, radius);
      }
      painter->setBrush(Qt::NoBrush);
      painter->setPen(Qt::NoPen);
    }
  }

  // Last, so that the tooltip covers everything else.
  DrawToolTip(*painter, plot);
}

// The category label comes first, if there is one, then one line per hoverable series that has a
// value there. A text supplied with the series wins over the formatted amount. DrawToolTip()
// splits the result at the line breaks again.
QString CartesianChartControl::ToolTipText() const {
  if (hovered_index_ < 0) return {};
  QStringList lines;
  if (hovered_index_ < x_axis_.Labels.size()) lines.append(x_axis_.Labels[hovered_index_]);
  for (const Series& series : series_) {
    if (!series.IsHoverable || hovered_index_ >= series.Values.size()) continue;
    const QString amount = hovered_index_ < series.ToolTips.size()
                               ? series.ToolTips[hovered_index_]
                               : FormatAmount(series.Values[hovered_index_]);
    lines.append(series.Name + QStringLiteral(": ") + amount);
  }
  return lines.join(QLatin1Char('\n'));
}

void CartesianChartControl::DrawToolTip(QPainter& painter, const QRectF& plot) {
  if (hovered_index_ < 0) return;
  const QString text = ToolTipText();
  if (text.isEmpty()) return;
  const QFont font = ChartFont(kToolTipTextSize);
  const QFontMetricsF metrics(font);
  const QStringList lines = text.split(QLatin1Char('\n'));
  double text_width = 0;
  for (const QString& line : lines)
    text_width = std::max(text_width, metrics.horizontalAdvance(line));
  const double line_height = metrics.height();
  const QSizeF size(text_width + 2 * kToolTipPadding,
                    line_height * static_cast<double>(lines.size()) + 2 * kToolTipPadding);
  // Beside the pointer, flipped to its left near the right edge, kept inside the item.
  double x = pointer_.x() + kToolTipOffset;
  // In an item 400 wide, with the pointer at 360 and a bubble 100 wide, the right side would end
  // at 474, so the bubble starts at 246 instead.
  if (x + size.width() > width() - 2) x = pointer_.x() - kToolTipOffset - size.width();
  // The inner max keeps the upper bound from falling below the lower one when the bubble is wider
  // than the item; std::clamp is undefined for such bounds.
  x = std::clamp(x, 2.0, std::max(2.0, width() - size.width() - 2));
  const double y = std::clamp(pointer_.y() - size.height() / 2, plot.top(),
                              std::max(plot.top(), height() - size.height() - 2));
  const QRectF bubble(QPointF(x, y), size);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kToolTipBackground);
  painter.drawRoundedRect(bubble, 6, 6);
  painter.setBrush(Qt::NoBrush);
  painter.setFont(font);
  double line_y = bubble.top() + kToolTipPadding;
  for (int i = 0; i < lines.size(); ++i) {
    QFont line_font = font;
    // Only a category label is set in bold; without labels the first line is already a series.
    line_font.setWeight(i == 0 && hovered_index_ < x_axis_.Labels.size() ? QFont::DemiBold
                                                                         : QFont::Normal);
    painter.setFont(line_font);
    painter.setPen(QColor(Qt::white));
    painter.drawText(QRectF(bubble.left() + kToolTipPadding, line_y, text_width, line_height),
                     Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    line_y += line_height;
  }
}

// ---- pointer ----

void CartesianChartControl::hoverEnterEvent(QHoverEvent* event) {
  PointerMoved(event->position());
  QQuickPaintedItem::hoverEnterEvent(event);
}

void CartesianChartControl::hoverMoveEvent(QHoverEvent* event) {
  PointerMoved(event->position());
  QQuickPaintedItem::hoverMoveEvent(event);
}

void CartesianChartControl::hoverLeaveEvent(QHoverEvent* event) {
  PointerExited();
  QQuickPaintedItem::hoverLeaveEvent(event);
}

// Above or below the plot, or with no series, nothing is hovered. The repaint is requested even
// when the slot stays the same, because the tooltip follows the pointer within it.
void CartesianChartControl::PointerMoved(const QPointF& position) {
  pointer_ = position;
  const QRectF plot = PlotArea();
  const int slot = position.y() >= plot.top() && position.y() <= plot.bottom() && !series_.empty()
                       ? SlotAt(position.x())
                       : -1;
  SetHoveredIndex(slot);
  update();
}

void CartesianChartControl::PointerExited() {
  // The last pointer position may stay, as an index of -1 alone suppresses both the band and the
  // tooltip.
  SetHoveredIndex(-1);
  update();
}

// Signals only a real change and requests no repaint; callers do that themselves.
void CartesianChartControl::SetHoveredIndex(int index) {
  if (hovered_index_ == index) return;
  hovered_index_ = index;
  emit hoveredIndexChanged();
}

}  // namespace quintavel
