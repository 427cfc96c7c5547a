/*
 * Turns node and link lists into a painted flow diagram and answers the pointer over it. The
 * setters store their data, signal the change and request a repaint; paint then passes the lists
 * to SankeyLayout::Compute, moves the result into item coordinates and draws bands first, nodes
 * over them. The outlines stay in bands_, which PointerMoved tests, so hit testing answers for the
 * last paint and finds nothing before the first. A changed hover index goes back into the next
 * paint, which picks opacities by it, and into UpdateTooltip, which describes the same band.
 */
#include "Ui/Charts/SankeyDiagramControl.h"

#include <QFontMetricsF>
#include <QHoverEvent>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <utility>

#include "Ui/Charts/ChartTheme.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/Themes/AppResources.h"

namespace quintavel {

namespace {

constexpr int kNameSize = 12;
constexpr int kDetailSize = 11;
constexpr int kAmountSize = 10;

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with opacity
// 0.35 ends at 0.175.
QColor WithOpacity(QColor color, double opacity) {
  color.setAlphaF(color.alphaF() * opacity);
  return color;
}

// Wraps any index into the palette, negative ones too, since % keeps the sign in C++. With 8
// colours, index 9 gives 1, and -1 gives (-1 + 8) % 8 = 7. The palette must hold at least one
// colour.
const QColor& PaletteColor(int index) {
  const std::vector<QColor>& palette = SankeyDiagramControl::Palette();
  const auto size = static_cast<int>(palette.size());
  return palette[static_cast<std::size_t>(((index % size) + size) % size)];
}

// The brush is looked up on each call, so a repaint picks up whatever the resources hold by then;
// the fallback stands in when the key has no brush.
QColor ResourceColor(const char16_t* key, const QColor& fallback) {
  const SolidColorBrush* brush = AppResources::Current().FindBrush(QString::fromUtf16(key));
  return brush != nullptr ? brush->PaintColor() : fallback;
}

QColor GetLabelBrush() { return ResourceColor(u"ContentPrimary", QColor(Qt::white)); }
QColor GetMutedBrush() { return ResourceColor(u"ContentMuted", QColor(200, 200, 200, 180)); }

// Sizes are in pixels, like the layout constants the text is placed with.
QFont CreateFont(QFont::Weight weight, int size) {
  QFont font;
  font.setWeight(weight);
  font.setPixelSize(size);
  font.setStyle(QFont::StyleNormal);
  font.setStretch(QFont::Unstretched);
  return font;
}

// A share of a total as a whole percentage; 0 when the total is not above 0.
QString Share(Decimal value, Decimal total) {
  if (!(total > Decimal())) return QStringLiteral("0");
  // Halves round away from zero: 1 of 8 is 12.5 and reads "13". Shares are rounded one by one, so
  // a column need not add up to 100; three equal nodes read 33 each.
  return (value / total * Decimal(100)).ToFixed(0, MidpointRounding::AwayFromZero);
}

// Walks the whole list on every call. A column without nodes totals zero, which Share then turns
// into "0".
Decimal ColumnTotal(const QList<SankeyNode>& nodes, int column) {
  Decimal total;
  for (const SankeyNode& node : nodes) {
    if (node.Column == column) total += node.Value;
  }
  return total;
}

// Returns the first node with the id, or null. The pointer leads into the list passed in, so it
// must not outlive a change to that list.
const SankeyNode* FindNode(const QList<SankeyNode>& nodes, const QString& id) {
  for (const SankeyNode& node : nodes) {
    if (node.Id == id) return &node;
  }
  return nullptr;
}

}  // namespace

SankeyDiagramControl::SankeyDiagramControl(QQuickItem* parent) : QQuickPaintedItem(parent) {
  // Quick items receive no hover events by default; without this the hover handlers below would
  // not run.
  setAcceptHoverEvents(true);
  setAntialiasing(true);
}

// ---- properties ----

void SankeyDiagramControl::SetNodes(QList<SankeyNode> nodes) {
  // There is no comparison with the old list, so each call signals and repaints. bands_ still
  // describes the previous data until that paint has run.
  nodes_ = std::move(nodes);
  emit nodesChanged();
  update();
}

void SankeyDiagramControl::SetLinks(QList<SankeyLink> links) {
  links_ = std::move(links);
  emit linksChanged();
  update();
}

void SankeyDiagramControl::SetShowLabels(bool show) {
  if (show_labels_ == show) return;
  show_labels_ = show;
  emit showLabelsChanged();
  update();
}

QVariantList SankeyDiagramControl::NodesValue() const {
  QVariantList values;
  for (const SankeyNode& node : nodes_) values.append(QVariant::fromValue(node));
  return values;
}

void SankeyDiagramControl::SetNodesValue(const QVariantList& values) {
  QList<SankeyNode> nodes;
  for (const QVariant& value : values) {
    // Entries of another type are dropped without a message. Going through SetNodes once at the
    // end gives one signal for the whole list.
    if (value.canConvert<SankeyNode>()) nodes.append(value.value<SankeyNode>());
  }
  SetNodes(std::move(nodes));
}

QVariantList SankeyDiagramControl::LinksValue() const {
  QVariantList values;
  for (const SankeyLink& link : links_) values.append(QVariant::fromValue(link));
  return values;
}

void SankeyDiagramControl::SetLinksValue(const QVariantList& values) {
  QList<SankeyLink> links;
  for (const QVariant& value : values) {
    if (value.canConvert<SankeyLink>()) links.append(value.value<SankeyLink>());
  }
  SetLinks(std::move(links));
}

// ---- drawing ----

const std::vector<QColor>& SankeyDiagramControl::Palette() {
  // Copied from the theme on the first call and kept for the life of the program, so the returned
  // reference stays valid.
  static const std::vector<QColor> palette = [] {
    const ChartTheme::PaletteColors& colors = ChartTheme::Palette();
    return std::vector<QColor>(colors.begin(), colors.end());
  }();
  return palette;
}

// Layout coordinates know nothing of the label margin or the vertical margin, so both are added
// here; DrawNode must add the same offsets or bands would not meet their nodes.
QPainterPath SankeyDiagramControl::BuildLinkGeometry(const PositionedLink& link,
                                                     double label_margin, double expansion) {
  const double x0 = label_margin + link.SourceX;
  const double y0 = link.SourceY + kVerticalMargin - expansion;
  const double x1 = label_margin + link.TargetX;
  const double y1 = link.TargetY + kVerticalMargin - expansion;
  // The top edge has moved up by `expansion`, so the thickness takes it twice to grow evenly: a
  // band 10 thick at y 50 expanded by 2.5 runs from 47.5 to 62.5.
  const double t = link.Thickness + 2 * expansion;
  // Both control points sit at half the distance, level with their own end, so the band leaves the
  // source and reaches the target horizontally.
  const double mid = (x0 + x1) / 2;
  QPainterPath path;
  path.moveTo(x0, y0);
  path.cubicTo(mid, y0, mid, y1, x1, y1);
  path.lineTo(x1, y1 + t);
  path.cubicTo(mid, y1 + t, mid, y0 + t, x0, y0 + t);
  path.closeSubpath();
  return path;
}

QString SankeyDiagramControl::FormatMoney(Decimal amount) {
  // The app's formatter comes first; the system locale serves only while there is none. Both leave
  // out decimals.
  if (const auto formatter = CurrencyFormatConverter::Formatter()) {
    return formatter->FormatNoDecimals(amount);
  }
  return QLocale().toCurrencyString(amount.ToDouble(), QString(), 0);
}

void SankeyDiagramControl::paint(QPainter* painter) {
  if (painter == nullptr) return;
  const double bounds_width = width();
  const double bounds_height = height();
  if (nodes_.isEmpty() || bounds_width < kMinimumWidth || bounds_height < kMinimumHeight) {
    // Nothing is drawn here, so the old outlines must go too, or the pointer could still hit bands
    // that are no longer visible.
    bands_.clear();
    return;
  }
  // Must be set before any outline or node is built, since both add it to their x.
  label_margin_ = show_labels_ ? kLabelRoom : 0;
  // Labels take room on both sides: 600 wide leaves 600 - 140 - 140 = 320. At 280 or less this is
  // 0, and Compute returns an empty layout.
  const double layout_width =
      std::max(0.0, bounds_width - label_margin_ - (show_labels_ ? kLabelRoom : 0));
  const double layout_height = std::max(0.0, bounds_height - 2 * kVerticalMargin);
  const SankeyLayoutResult layout =
      SankeyLayout::Compute(nodes_, links_, layout_width, layout_height, kNodeGap, kNodeWidth);

  painter->setRenderHint(QPainter::Antialiasing, true);
  const bool any_hovered = hovered_index_ >= 0;
  bands_.clear();
  bands_.reserve(layout.Links.size());
  for (const PositionedLink& link : layout.Links) {
    // Stored without expansion and in layout order. The position in this list is what
    // hovered_index_ refers to, and a hovered band is hit by its normal outline, not the grown
    // one.
    bands_.push_back(Band{BuildLinkGeometry(link, label_margin_, 0), link});
  }

  painter->setPen(Qt::NoPen);
  for (std::size_t i = 0; i < bands_.size(); ++i) {
    // The hovered band is left for the block below, so that it lies over all the others.
    if (static_cast<int>(i) == hovered_index_) continue;
    const QColor& color = PaletteColor(bands_[i].Link.SourceColorIndex);
    painter->fillPath(bands_[i].Outline,
                      WithOpacity(color, any_hovered ? kBandOpacityBehindHover : kBandOpacity));
  }

  QString source_id;
  QString target_id;
  // The index was found in the bands of an earlier paint; new data may have left fewer, so the
  // upper bound is checked as well.
  if (hovered_index_ >= 0 && hovered_index_ < static_cast<int>(bands_.size())) {
    const PositionedLink& link = bands_[static_cast<std::size_t>(hovered_index_)].Link;
    const QColor& color = PaletteColor(link.SourceColorIndex);
    const QPainterPath grown = BuildLinkGeometry(link, label_margin_, kHoveredBandExpansion);
    painter->fillPath(grown, WithOpacity(color, kHoveredBandOpacity));
    painter->strokePath(grown, QPen(WithOpacity(color, kHoveredBandOutlineOpacity), 1));
    source_id = link.Link.SourceId;
    target_id = link.Link.TargetId;
  }

  // Names are placed top to bottom in each column, so a crowded run of small nodes keeps the
  // upper names rather than drawing them over each other.
  std::vector<const PositionedNode*> order;
  order.reserve(layout.Nodes.size());
  // These point into `layout`, which lives until the end of the paint.
  for (const PositionedNode& node : layout.Nodes) order.push_back(&node);
  std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
    return a->Node.Column != b->Node.Column ? a->Node.Column < b->Node.Column : a->Y < b->Y;
  });
  labelled_nodes_.clear();
  std::map<int, double> label_floors;
  for (const PositionedNode* node : order) {
    // try_emplace inserts only for a column's first node and otherwise finds the stored floor.
    // Starting at minus infinity lets the first name through wherever it lies; DrawNode changes
    // the map's value through the reference.
    const auto floor =
        label_floors.try_emplace(node->Node.Column, -std::numeric_limits<double>::infinity()).first;
    DrawNode(*painter, *node, source_id, target_id, any_hovered, floor->second);
  }
}

void SankeyDiagramControl::DrawNode(QPainter& painter, const PositionedNode& node,
                                    const QString& source_id, const QString& target_id,
                                    bool any_hovered, double& label_floor) {
  // Layout to item coordinates, with the same offsets as BuildLinkGeometry.
  const QRectF rect(label_margin_ + node.X, node.Y + kVerticalMargin, node.Width, node.Height);
  const bool highlighted = any_hovered && (node.Node.Id == source_id || node.Node.Id == target_id);
  const bool dimmed = any_hovered && !highlighted;

  painter.setPen(Qt::NoPen);
  painter.setBrush(WithOpacity(PaletteColor(node.ColorIndex), dimmed ? kDimmedNodeOpacity : 1));
  painter.drawRoundedRect(rect, kNodeCornerRadius, kNodeCornerRadius);
  if (highlighted) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 2));
    // The 2-pixel pen is centred one pixel outside the node, so the outline starts at the node's
    // edge and doesn't cover its fill.
    painter.drawRoundedRect(rect.adjusted(-1, -1, 1, 1), kNodeCornerRadius, kNodeCornerRadius);
  }

  const QColor label_color = dimmed ? GetMutedBrush() : GetLabelBrush();
  // Column key 0 writes its names to its left; every other column writes to its right.
  const bool left_column = node.Node.Column == 0;
  if (show_labels_) {
    const QString name = node.Node.Label;
    const QString detail = FormatMoney(node.Node.Value) + QStringLiteral("  ") +
                           Share(node.Node.Value, ColumnTotal(nodes_, node.Node.Column)) +
                           QStringLiteral("%");
    const QFont name_font = CreateFont(QFont::DemiBold, kNameSize);
    const QFont detail_font = CreateFont(QFont::Normal, kDetailSize);
    const QFontMetricsF name_metrics(name_font);
    const QFontMetricsF detail_metrics(detail_font);
    const double name_height = name_metrics.height();
    const double detail_height = detail_metrics.height();
    // Name and detail are centred on the node as one block. A node at y 100, 40 high, with lines
    // of 15 and 13 gives 120 - 14 = 106.
    const double top = rect.y() + node.Height / 2 - (name_height + detail_height) / 2;
    // Only the text is skipped, as the rectangle is already drawn. The floor stays where the last
    // written label ended, so the next node is measured against that one.
    if (top < label_floor) return;
    label_floor = top + name_height + detail_height;
    labelled_nodes_.append(node.Node.Id);
    // Long names are cut short to the room beside the node, so they stay inside the view.
    const double room =
        std::max(0.0, left_column ? rect.x() - kLabelDistance
                                  : width() - (rect.x() + node.Width + kLabelDistance));
    const QString shown_name = name_metrics.elidedText(name, Qt::ElideRight, room);
    const QString shown_detail = detail_metrics.elidedText(detail, Qt::ElideRight, room);
    // Measured after shortening, because the left column is aligned to its node by the width
    // really drawn.
    const double name_width = name_metrics.horizontalAdvance(shown_name);
    const double detail_width = detail_metrics.horizontalAdvance(shown_detail);
    const double name_x = left_column ? rect.x() - kLabelDistance - name_width
                                      : rect.x() + node.Width + kLabelDistance;
    const double detail_x = left_column ? rect.x() - kLabelDistance - detail_width
                                        : rect.x() + node.Width + kLabelDistance;
    painter.setFont(name_font);
    painter.setPen(label_color);
    painter.drawText(QRectF(name_x, top, name_width, name_height), Qt::AlignLeft | Qt::AlignTop,
                     shown_name);
    painter.setFont(detail_font);
    painter.setPen(GetMutedBrush());
    painter.drawText(QRectF(detail_x, top + name_height, detail_width, detail_height),
                     Qt::AlignLeft | Qt::AlignTop, shown_detail);
  } else if (node.Height >= kSmallestLabelledNode) {
    // With names off label_margin_ is 0, so column 0 touches the item's left edge and its amount
    // has to go to the right of the node. Nodes lower than kSmallestLabelledNode get no amount.
    const QString amount = FormatMoney(node.Node.Value);
    const QFont font = CreateFont(QFont::DemiBold, kAmountSize);
    const QFontMetricsF metrics(font);
    const double text_width = metrics.horizontalAdvance(amount);
    const double text_height = metrics.height();
    // Without names the amounts sit between the columns.
    const double x = left_column ? rect.x() + node.Width + kLabelDistance
                                 : rect.x() - kLabelDistance - text_width;
    const double y = rect.y() + node.Height / 2 - text_height / 2;
    painter.setFont(font);
    painter.setPen(label_color);
    painter.drawText(QRectF(x, y, text_width, text_height), Qt::AlignLeft | Qt::AlignTop, amount);
  }
}

// ---- pointer ----

// The pointer may enter straight onto a band: that counts as a move.
void SankeyDiagramControl::hoverEnterEvent(QHoverEvent* event) {
  PointerMoved(event->position());
  QQuickPaintedItem::hoverEnterEvent(event);
}

void SankeyDiagramControl::hoverMoveEvent(QHoverEvent* event) {
  PointerMoved(event->position());
  QQuickPaintedItem::hoverMoveEvent(event);
}

void SankeyDiagramControl::hoverLeaveEvent(QHoverEvent* event) {
  PointerExited();
  QQuickPaintedItem::hoverLeaveEvent(event);
}

void SankeyDiagramControl::PointerMoved(const QPointF& position) {
  int found = -1;
  // Later bands are painted over earlier ones, so searching from the end finds the upper one where
  // two overlap. The bounding box is a cheap first test before the curve itself.
  for (int i = static_cast<int>(bands_.size()) - 1; i >= 0; --i) {
    const QPainterPath& outline = bands_[static_cast<std::size_t>(i)].Outline;
    if (outline.boundingRect().contains(position) && outline.contains(position)) {
      found = i;
      break;
    }
  }
  // Moving about within one band ends here, without a signal or a repaint.
  if (found == hovered_index_) return;
  // The index must change before UpdateTooltip, which reads it.
  SetHoveredIndex(found);
  if (found >= 0) {
    setCursor(QCursor(Qt::PointingHandCursor));
  } else {
    unsetCursor();
  }
  UpdateTooltip();
  update();
}

void SankeyDiagramControl::PointerExited() {
  // Leaving without a hovered band changes nothing, so no repaint is requested.
  if (hovered_index_ < 0) return;
  SetHoveredIndex(-1);
  unsetCursor();
  SetToolTipText(QString());
  update();
}

void SankeyDiagramControl::UpdateTooltip() {
  if (hovered_index_ < 0 || hovered_index_ >= static_cast<int>(bands_.size()) || nodes_.isEmpty()) {
    SetToolTipText(QString());
    return;
  }
  const SankeyLink& link = bands_[static_cast<std::size_t>(hovered_index_)].Link.Link;
  const SankeyNode* source = FindNode(nodes_, link.SourceId);
  const SankeyNode* target = FindNode(nodes_, link.TargetId);
  if (source == nullptr || target == nullptr) return;
  // The shares are taken of columns 0 and 1. For a flow of 300 from Salary (1000 of 4000 in column
  // 0) to Rent (300 of 2000 in column 1), the first line gives the 300, the second Salary with
  // 25%, the third Rent with 15%.
  const QString text =
      source->Label + QStringLiteral(" → ") + target->Label + QStringLiteral(": ") +
      FormatMoney(link.Value) + QLatin1Char('\n') + source->Label + QStringLiteral(": ") +
      FormatMoney(source->Value) + QStringLiteral(" (") +
      Share(source->Value, ColumnTotal(nodes_, 0)) + QStringLiteral("% of income)\n") +
      target->Label + QStringLiteral(": ") + FormatMoney(target->Value) + QStringLiteral(" (") +
      Share(target->Value, ColumnTotal(nodes_, 1)) + QStringLiteral("% of destinations)");
  SetToolTipText(text);
}

void SankeyDiagramControl::SetToolTipText(QString text) {
  // Signals only on a real change, so bindings on the text are not run again for the same words.
  if (tool_tip_text_ == text) return;
  tool_tip_text_ = std::move(text);
  emit toolTipTextChanged();
}

// Stores and signals only; the callers see to the cursor, the tooltip and the repaint.
void SankeyDiagramControl::SetHoveredIndex(int index) {
  if (hovered_index_ == index) return;
  hovered_index_ = index;
  emit hoveredLinkIndexChanged();
}

}  // namespace quintavel
