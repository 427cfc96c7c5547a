#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QString>
#include <vector>

#include "Common/Decimal.h"

namespace quintavel {

// One node of a Sankey diagram: its identity (links name it), its label, the amount it stands
// for and its column (only the order of the distinct columns matters).
struct SankeyNode {
  Q_GADGET
  QML_VALUE_TYPE(sankeyNode)
  Q_PROPERTY(QString id READ GetId CONSTANT FINAL)
  Q_PROPERTY(QString label READ GetLabel CONSTANT FINAL)
  Q_PROPERTY(double value READ GetValue CONSTANT FINAL)
  Q_PROPERTY(int column READ GetColumn CONSTANT FINAL)

 public:
  QString Id;
  QString Label;
  Decimal Value;
  int Column = 0;

  QString GetId() const { return Id; }
  QString GetLabel() const { return Label; }
  double GetValue() const { return Value.ToDouble(); }
  int GetColumn() const { return Column; }

  friend bool operator==(const SankeyNode&, const SankeyNode&) = default;
};

// One flow of a Sankey diagram, from the node `SourceId` into the node `TargetId`.
struct SankeyLink {
  Q_GADGET
  QML_VALUE_TYPE(sankeyLink)
  Q_PROPERTY(QString sourceId READ GetSourceId CONSTANT FINAL)
  Q_PROPERTY(QString targetId READ GetTargetId CONSTANT FINAL)
  Q_PROPERTY(double value READ GetValue CONSTANT FINAL)

 public:
  QString SourceId;
  QString TargetId;
  Decimal Value;

  QString GetSourceId() const { return SourceId; }
  QString GetTargetId() const { return TargetId; }
  double GetValue() const { return Value.ToDouble(); }

  friend bool operator==(const SankeyLink&, const SankeyLink&) = default;
};

// A node with its rectangle (origin top left, y downwards). `ColorIndex` is its place in its
// column counted from the top.
struct PositionedNode {
  SankeyNode Node;
  double X = 0;
  double Y = 0;
  double Width = 0;
  double Height = 0;
  int ColorIndex = 0;

  friend bool operator==(const PositionedNode&, const PositionedNode&) = default;
};

// A link as a band: where it leaves the right edge of its source, where it enters the left edge
// of its target, and its thickness at both ends.
struct PositionedLink {
  SankeyLink Link;
  double SourceX = 0;
  double SourceY = 0;
  double TargetX = 0;
  double TargetY = 0;
  double Thickness = 0;
  int SourceColorIndex = 0;

  friend bool operator==(const PositionedLink&, const PositionedLink&) = default;
};

struct SankeyLayoutResult {
  // Column by column from the left, each from the top.
  std::vector<PositionedNode> Nodes;
  // In drawing order: by the source's Y, then the target's Y.
  std::vector<PositionedLink> Links;

  friend bool operator==(const SankeyLayoutResult&, const SankeyLayoutResult&) = default;
};

// Places the nodes of a Sankey diagram in columns spread over a width, each column stacked from
// the top by value, largest first, with heights in proportion to value within the column, and
// turns the links into bands whose thickness is their share of the source's height. Pure and
// stateless; any thread.
class SankeyLayout {
 public:
  SankeyLayout() = delete;

  // The smallest height a node is drawn with, unless its column's share per node is smaller.
  static constexpr double kMinimumNodeHeight = 4;

  // Nothing at all for no nodes or a width or height that is not above 0 (NaN included).
  static SankeyLayoutResult Compute(const QList<SankeyNode>& nodes, const QList<SankeyLink>& links,
                                    double width, double height, double gap, double node_width);
};

QString ToString(const SankeyNode& node);
QString ToString(const SankeyLink& link);
QString ToString(const PositionedNode& node);
QString ToString(const PositionedLink& link);

}  // namespace quintavel
