/*
 * Computes where the nodes and bands of a flow diagram go, without drawing anything. Nodes are
 * grouped into columns and given heights by value, then links are matched to the placed nodes by
 * id and stacked along their sides. The order matters: links need the final Y and height of both
 * ends. Coordinates start at 0,0, so margins are left to the caller.
 */
#include "Ui/Charts/SankeyLayout.h"

#include <QHash>
#include <algorithm>
#include <map>

namespace quintavel {

namespace {

// Points into the caller's links and into result.Nodes, so it may be filled only once no more
// nodes are added.
struct LinkEnds {
  const SankeyLink* Link;
  const PositionedNode* Source;
  const PositionedNode* Target;
};

}  // namespace

SankeyLayoutResult SankeyLayout::Compute(const QList<SankeyNode>& nodes,
                                         const QList<SankeyLink>& links, double width,
                                         double height, double gap, double node_width) {
  SankeyLayoutResult result;
  // `!(x > 0)` also turns NaN away.
  if (nodes.isEmpty() || !(width > 0) || !(height > 0)) return result;

  // Columns in ascending key order, each ordered by value, largest first; ties keep input order.
  std::map<int, std::vector<const SankeyNode*>> columns;
  for (const SankeyNode& node : nodes) columns[node.Column].push_back(&node);
  for (auto& [key, column] : columns) {
    std::stable_sort(column.begin(), column.end(),
                     [](const SankeyNode* a, const SankeyNode* b) { return a->Value > b->Value; });
  }

  const auto column_count = static_cast<double>(columns.size());
  // The last column ends exactly at `width`: with 320, nodes 18 wide and three columns, x is 0,
  // 151 and 302. A single column stays at 0, which also avoids dividing by zero.
  const double spacing = columns.size() >= 2 ? (width - node_width) / (column_count - 1) : 0;

  result.Nodes.reserve(static_cast<std::size_t>(nodes.size()));
  QHash<QString, std::size_t> by_id;
  int column_position = 0;
  for (const auto& [key, column] : columns) {
    const auto n = static_cast<double>(column.size());
    const double available = std::max(0.0, height - (n - 1) * gap);
    // Capped at an equal part of the room, so even a column with every node at the minimum still
    // fits.
    const double minimum = std::min(available / std::max(n, 1.0), kMinimumNodeHeight);
    Decimal total_value;
    for (const SankeyNode* node : column) total_value += node->Value;
    const double total = total_value.ToDouble();
    const double x = column_position * spacing;
    // Nodes raised to the minimum take their height from the others, so the column still ends
    // at the bottom: each round pins the nodes whose share of what is left falls below it.
    std::vector<bool> pinned(column.size(), false);
    double share_room = available;
    double share_total = total;
    // Pinning one node shrinks the room for the rest and can push another below the minimum, hence
    // the rounds. With a minimum of 10, room 100 and values 85, 10.5 and 4.5, the first round pins
    // 4.5; then 10.5 / 95.5 * 90 is 9.9 and is pinned too, leaving heights 80, 10 and 10. Each
    // repeat has pinned a node, so the loop ends.
    for (bool changed = true; changed;) {
      changed = false;
      for (std::size_t i = 0; i < column.size(); ++i) {
        if (pinned[i]) continue;
        const double value = column[i]->Value.ToDouble();
        const double proportional = share_total > 0 ? value / share_total * share_room : 0;
        if (share_total > 0 && proportional < minimum) {
          pinned[i] = true;
          share_room = std::max(0.0, share_room - minimum);
          share_total -= value;
          changed = true;
        }
      }
    }
    double y = 0;
    int color_index = 0;
    for (std::size_t i = 0; i < column.size(); ++i) {
      const SankeyNode* node = column[i];
      // Without a positive total the nodes share the room equally: three zero nodes in a height of
      // 300 with gaps of 6 get 288 / 3 = 96 each.
      const double node_height =
          pinned[i]         ? minimum
          : share_total > 0 ? node->Value.ToDouble() / share_total * share_room
          : total > 0       ? std::max(node->Value.ToDouble() / total * available, minimum)
                            : available / n;
      // Must come before push_back, while the size is still this node's index. A repeated id
      // replaces the earlier entry, so links attach to the later node.
      by_id.insert(node->Id, result.Nodes.size());
      result.Nodes.push_back(PositionedNode{*node, x, y, node_width, node_height, color_index});
      y += node_height + gap;
      ++color_index;
    }
    // Counts columns, not keys: keys 0 and 5 stand side by side.
    ++column_position;
  }

  // Links that can be drawn, by the source's Y and then the target's Y.
  std::vector<LinkEnds> kept;
  for (const SankeyLink& link : links) {
    if (!(link.Value > Decimal())) continue;
    const auto source = by_id.constFind(link.SourceId);
    const auto target = by_id.constFind(link.TargetId);
    if (source == by_id.cend() || target == by_id.cend()) continue;
    kept.push_back(LinkEnds{&link, &result.Nodes[*source], &result.Nodes[*target]});
  }
  // Bands of one source are stacked in the order of their targets, and those into one target in
  // the order of their sources, which keeps crossings down.
  std::stable_sort(kept.begin(), kept.end(), [](const LinkEnds& a, const LinkEnds& b) {
    if (a.Source->Y != b.Source->Y) return a.Source->Y < b.Source->Y;
    return a.Target->Y < b.Target->Y;
  });

  // Each band starts where the previous one of its source ended, and ends where the previous
  // one into its target ended.
  QHash<QString, double> outgoing;
  QHash<QString, double> incoming;
  for (const LinkEnds& ends : kept) {
    const PositionedNode& source = *ends.Source;
    const PositionedNode& target = *ends.Target;
    // The link's part of its source's height: 300 out of 1000 on a node 200 high gives 60. The
    // same thickness is used at the target.
    const double thickness =
        source.Node.Value > Decimal()
            ? ends.Link->Value.ToDouble() / source.Node.Value.ToDouble() * source.Height
            : 0;
    if (!(thickness > 0)) continue;
    // A missing entry starts at 0. The two references lie in separate hashes, so creating the
    // second cannot invalidate the first.
    double& out = outgoing[source.Node.Id];
    double& in = incoming[target.Node.Id];
    result.Links.push_back(PositionedLink{*ends.Link, source.X + source.Width, source.Y + out,
                                          target.X, target.Y + in, thickness, source.ColorIndex});
    // Moves both ends on for the next band: after a band of 60 from a source at Y 10, the next
    // starts at 70.
    out += thickness;
    in += thickness;
  }
  return result;
}

QString ToString(const SankeyNode& node) {
  return QStringLiteral("SankeyNode { Id = %1, Label = %2, Value = %3, Column = %4 }")
      .arg(node.Id, node.Label, node.Value.ToString())
      .arg(node.Column);
}

// One arg() call fills all markers in a single pass, so a percent sign inside an id is not taken
// for a marker.
QString ToString(const SankeyLink& link) {
  return QStringLiteral("SankeyLink { SourceId = %1, TargetId = %2, Value = %3 }")
      .arg(link.SourceId, link.TargetId, link.Value.ToString());
}

QString ToString(const PositionedNode& node) {
  return QStringLiteral(
             "PositionedNode { Node = %1, X = %2, Y = %3, Width = %4, Height = %5, ColorIndex = "
             "%6 }")
      .arg(ToString(node.Node))
      .arg(node.X)
      .arg(node.Y)
      .arg(node.Width)
      .arg(node.Height)
      .arg(node.ColorIndex);
}

// Each chained arg() fills the lowest-numbered marker left, so the calls must stay in marker
// order.
QString ToString(const PositionedLink& link) {
  return QStringLiteral(
             "PositionedLink { Link = %1, SourceX = %2, SourceY = %3, TargetX = %4, TargetY = %5, "
             "Thickness = %6, SourceColorIndex = %7 }")
      .arg(ToString(link.Link))
      .arg(link.SourceX)
      .arg(link.SourceY)
      .arg(link.TargetX)
      .arg(link.TargetY)
      .arg(link.Thickness)
      .arg(link.SourceColorIndex);
}

}  // namespace quintavel
