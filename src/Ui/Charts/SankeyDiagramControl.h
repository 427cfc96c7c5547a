#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QString>
#include <QVariantList>
#include <vector>

#include "Common/Decimal.h"
#include "Ui/Charts/SankeyLayout.h"

class QPainter;

namespace quintavel {

// A Sankey diagram drawn by us: coloured node rectangles in columns, curved bands between them
// as thick as their flow, name and amount labels, and on hover a highlight of the band under the
// pointer and its two nodes with a tooltip text describing the flow. The layout is worked out
// afresh on every paint; only the band outlines of the last paint are kept, for hit testing.
//
// `toolTipText` is what a tooltip over the item shows (empty for none); SankeyDiagram.qml shows it.
class SankeyDiagramControl : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  // SankeyNode and SankeyLink values.
  Q_PROPERTY(QVariantList nodes READ NodesValue WRITE SetNodesValue NOTIFY nodesChanged FINAL)
  Q_PROPERTY(QVariantList links READ LinksValue WRITE SetLinksValue NOTIFY linksChanged FINAL)
  Q_PROPERTY(bool showLabels READ ShowLabels WRITE SetShowLabels NOTIFY showLabelsChanged FINAL)
  Q_PROPERTY(QString toolTipText READ ToolTipText NOTIFY toolTipTextChanged FINAL)
  Q_PROPERTY(int hoveredLinkIndex READ HoveredLinkIndex NOTIFY hoveredLinkIndexChanged FINAL)

 public:
  static constexpr double kMinimumWidth = 100;
  static constexpr double kMinimumHeight = 50;
  static constexpr double kLabelRoom = 140;
  static constexpr double kVerticalMargin = 10;
  static constexpr double kNodeGap = 6;
  static constexpr double kNodeWidth = 18;
  static constexpr double kNodeCornerRadius = 3;
  static constexpr double kBandOpacity = 0.35;
  static constexpr double kBandOpacityBehindHover = 0.1;
  static constexpr double kHoveredBandOpacity = 0.75;
  static constexpr double kHoveredBandExpansion = 2.5;
  static constexpr double kHoveredBandOutlineOpacity = 0.9;
  static constexpr double kDimmedNodeOpacity = 0.35;
  static constexpr double kLabelDistance = 8;
  static constexpr double kSmallestLabelledNode = 14;

  explicit SankeyDiagramControl(QQuickItem* parent = nullptr);

  const QList<SankeyNode>& Nodes() const { return nodes_; }
  void SetNodes(QList<SankeyNode> nodes);
  const QList<SankeyLink>& Links() const { return links_; }
  void SetLinks(QList<SankeyLink> links);
  bool ShowLabels() const { return show_labels_; }
  void SetShowLabels(bool show);
  const QString& ToolTipText() const { return tool_tip_text_; }
  // An index into the bands of the last paint; -1 for none.
  int HoveredLinkIndex() const { return hovered_index_; }
  // The left offset of the diagram in the last paint.
  double LabelMargin() const { return label_margin_; }
  // The bands of the last paint, in drawing order, each with its outline (not expanded).
  struct Band {
    QPainterPath Outline;
    PositionedLink Link;
  };
  const std::vector<Band>& Bands() const { return bands_; }
  // The ids of the nodes whose names the last paint wrote. A name that would run into the one
  // above it in its column is left out; the tooltips of its bands still name it.
  const QStringList& LabelledNodes() const { return labelled_nodes_; }

  void paint(QPainter* painter) override;

  // What the pointer does, also reachable without a window: a move over `position` (item
  // coordinates) hovers the band drawn last among those under it; leaving clears the hover.
  void PointerMoved(const QPointF& position);
  void PointerExited();

  // The chart palette (ChartTheme), shared by every diagram.
  static const std::vector<QColor>& Palette();
  // The band outline: a Bézier curve along the top, straight down at the target, back along the
  // bottom; `expansion` grows it on both sides.
  static QPainterPath BuildLinkGeometry(const PositionedLink& link, double label_margin,
                                        double expansion);
  // The whole amount with the currency symbol.
  static QString FormatMoney(Decimal amount);

 signals:
  void nodesChanged();
  void linksChanged();
  void showLabelsChanged();
  void toolTipTextChanged();
  void hoveredLinkIndexChanged();

 protected:
  void hoverEnterEvent(QHoverEvent* event) override;
  void hoverMoveEvent(QHoverEvent* event) override;
  void hoverLeaveEvent(QHoverEvent* event) override;

 private:
  QVariantList NodesValue() const;
  void SetNodesValue(const QVariantList& values);
  QVariantList LinksValue() const;
  void SetLinksValue(const QVariantList& values);

  // `label_floor`: where the last name drawn in the node's column ends; a name drawn moves it.
  void DrawNode(QPainter& painter, const PositionedNode& node, const QString& source_id,
                const QString& target_id, bool any_hovered, double& label_floor);
  void UpdateTooltip();
  void SetToolTipText(QString text);
  void SetHoveredIndex(int index);

  QList<SankeyNode> nodes_;
  QList<SankeyLink> links_;
  bool show_labels_ = true;
  std::vector<Band> bands_;
  QStringList labelled_nodes_;
  int hovered_index_ = -1;
  double label_margin_ = kLabelRoom;
  QString tool_tip_text_;
};

}  // namespace quintavel
