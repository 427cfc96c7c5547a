#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Ui/Charts/SankeyLayout.h"

namespace quintavel {
void PrintTo(const PositionedNode& node, std::ostream* out) {
  *out << ToString(node).toStdString();
}
void PrintTo(const PositionedLink& link, std::ostream* out) {
  *out << ToString(link).toStdString();
}
}  // namespace quintavel

namespace quintavel::testing {
namespace sankey_layout_test {

SankeyNode Node(const char* id, int value, int column) {
  return SankeyNode{QString::fromLatin1(id), QString::fromLatin1(id), Decimal(value), column};
}

SankeyLink Link(const char* source, const char* target, int value) {
  return SankeyLink{QString::fromLatin1(source), QString::fromLatin1(target), Decimal(value)};
}

const PositionedNode& Placed(const SankeyLayoutResult& result, const char* id) {
  for (const PositionedNode& node : result.Nodes) {
    if (node.Node.Id == QLatin1String(id)) return node;
  }
  ADD_FAILURE() << "no node " << id;
  static const PositionedNode none;
  return none;
}

QStringList Ids(const SankeyLayoutResult& result) {
  QStringList ids;
  for (const PositionedNode& node : result.Nodes) ids.append(node.Node.Id);
  return ids;
}

QStringList LinkNames(const SankeyLayoutResult& result) {
  QStringList names;
  for (const PositionedLink& link : result.Links) {
    names.append(link.Link.SourceId + QStringLiteral(">") + link.Link.TargetId);
  }
  return names;
}

TEST(SankeyLayoutTest, StacksAColumnByValueWithHeightsInProportion) {
  // Given out of order: the column is sorted largest first.
  const SankeyLayoutResult result = SankeyLayout::Compute(
      {Node("c", 20, 0), Node("a", 50, 0), Node("b", 30, 0)}, {}, 300, 112, 6, 18);
  ASSERT_EQ(Ids(result), QStringList({"a", "b", "c"}));
  const double heights[] = {50, 30, 20};
  const double tops[] = {0, 56, 92};
  for (int i = 0; i < 3; ++i) {
    const PositionedNode& node = result.Nodes[static_cast<std::size_t>(i)];
    EXPECT_DOUBLE_EQ(node.Height, heights[i]) << i;
    EXPECT_DOUBLE_EQ(node.Y, tops[i]) << i;
    EXPECT_EQ(node.ColorIndex, i);
    EXPECT_DOUBLE_EQ(node.X, 0);
    EXPECT_DOUBLE_EQ(node.Width, 18);
  }
  EXPECT_TRUE(result.Links.empty());
}

TEST(SankeyLayoutTest, SpreadsTheColumnsOverTheWidthWhateverTheirKeys) {
  for (int right_key : {1, 5}) {
    const SankeyLayoutResult result =
        SankeyLayout::Compute({Node("r", 10, right_key), Node("l", 10, 0)}, {}, 300, 100, 6, 18);
    ASSERT_EQ(Ids(result), QStringList({"l", "r"})) << right_key;
    EXPECT_DOUBLE_EQ(Placed(result, "l").X, 0);
    EXPECT_DOUBLE_EQ(Placed(result, "r").X, 282) << right_key;
  }
  const SankeyLayoutResult three = SankeyLayout::Compute(
      {Node("a", 1, -3), Node("b", 1, 0), Node("c", 1, 9)}, {}, 318, 100, 6, 18);
  EXPECT_DOUBLE_EQ(Placed(three, "a").X, 0);
  EXPECT_DOUBLE_EQ(Placed(three, "b").X, 150);
  EXPECT_DOUBLE_EQ(Placed(three, "c").X, 300);
}

TEST(SankeyLayoutTest, OneColumnStaysAtTheLeftEdge) {
  const SankeyLayoutResult result =
      SankeyLayout::Compute({Node("a", 3, 4), Node("b", 2, 4)}, {}, 300, 100, 6, 18);
  for (const PositionedNode& node : result.Nodes) EXPECT_DOUBLE_EQ(node.X, 0);
}

TEST(SankeyLayoutTest, AColumnWithoutAPositiveTotalIsSplitEqually) {
  // Available 100 - 6 = 94.
  const SankeyLayoutResult zeros =
      SankeyLayout::Compute({Node("a", 0, 0), Node("b", 0, 0)}, {}, 300, 100, 6, 18);
  EXPECT_DOUBLE_EQ(Placed(zeros, "a").Height, 47);
  EXPECT_DOUBLE_EQ(Placed(zeros, "b").Height, 47);
  EXPECT_DOUBLE_EQ(Placed(zeros, "b").Y, 53);
  const SankeyLayoutResult negative =
      SankeyLayout::Compute({Node("a", 5, 0), Node("b", -10, 0)}, {}, 300, 100, 6, 18);
  EXPECT_DOUBLE_EQ(Placed(negative, "a").Height, 47);
  EXPECT_DOUBLE_EQ(Placed(negative, "b").Height, 47);
}

TEST(SankeyLayoutTest, ASmallNodeIsDrawnAtLeastFourHighUnlessTheColumnIsTooShort) {
  const SankeyLayoutResult result =
      SankeyLayout::Compute({Node("big", 1000, 0), Node("tiny", 1, 0)}, {}, 300, 106, 6, 18);
  // The tiny node's extra height comes out of the big one's: the column ends at the bottom.
  EXPECT_DOUBLE_EQ(Placed(result, "big").Height, 96);
  EXPECT_DOUBLE_EQ(Placed(result, "tiny").Height, 4);
  EXPECT_DOUBLE_EQ(Placed(result, "tiny").Y + 4, 106);

  // Many small nodes under a large one still fit the height (a phone's or a tall window's).
  QList<SankeyNode> crowded{Node("big", 100000, 0)};
  for (int i = 0; i < 12; ++i)
    crowded.append(Node(QByteArray::number(i).prepend('n').constData(), 1, 0));
  const SankeyLayoutResult fitted = SankeyLayout::Compute(crowded, {}, 300, 200, 6, 18);
  double bottom = 0;
  for (const PositionedNode& node : fitted.Nodes) bottom = std::max(bottom, node.Y + node.Height);
  EXPECT_NEAR(bottom, 200, 1e-9);

  // Three nodes in 10 with gaps of 1: 8 available, at most 8 / 3 each as the minimum.
  const SankeyLayoutResult short_column = SankeyLayout::Compute(
      {Node("a", 100, 0), Node("b", 0, 0), Node("c", 0, 0)}, {}, 300, 10, 1, 18);
  EXPECT_DOUBLE_EQ(Placed(short_column, "b").Height, 8.0 / 3);
  EXPECT_DOUBLE_EQ(Placed(short_column, "c").Height, 8.0 / 3);
}

TEST(SankeyLayoutTest, EqualValuesKeepTheirInputOrder) {
  const SankeyLayoutResult result = SankeyLayout::Compute(
      {Node("first", 10, 0), Node("big", 30, 0), Node("second", 10, 0)}, {}, 300, 100, 6, 18);
  EXPECT_EQ(Ids(result), QStringList({"big", "first", "second"}));
}

TEST(SankeyLayoutTest, NoRoomOrNoNodesGivesNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const QList<SankeyNode> nodes = {Node("a", 1, 0), Node("b", 1, 1)};
  const QList<SankeyLink> links = {Link("a", "b", 1)};
  const struct {
    double width;
    double height;
  } cases[] = {{0, 100}, {300, 0}, {-1, 100}, {300, -5}, {nan, 100}, {300, nan}};
  for (const auto& c : cases) {
    const SankeyLayoutResult result = SankeyLayout::Compute(nodes, links, c.width, c.height, 6, 18);
    EXPECT_TRUE(result.Nodes.empty()) << c.width << " x " << c.height;
    EXPECT_TRUE(result.Links.empty()) << c.width << " x " << c.height;
  }
  EXPECT_EQ(SankeyLayout::Compute({}, links, 300, 100, 6, 18), SankeyLayoutResult());
}

TEST(SankeyLayoutTest, LeavesOutLinksThatCannotBeDrawn) {
  const QList<SankeyNode> nodes = {Node("a", 10, 0), Node("zero", 0, 0), Node("x", 10, 1)};
  const QList<SankeyLink> links = {
      Link("a", "x", 0),        // no flow
      Link("a", "x", -4),       // negative flow
      Link("ghost", "x", 5),    // unknown source
      Link("a", "nowhere", 5),  // unknown target
      Link("zero", "x", 5),     // from a node worth nothing
      Link("a", "x", 5),        // the one that stays
  };
  const SankeyLayoutResult result = SankeyLayout::Compute(nodes, links, 300, 100, 6, 18);
  EXPECT_EQ(LinkNames(result), QStringList({"a>x"}));
}

TEST(SankeyLayoutTest, BandsLeavingOneNodeStackInTheOrderOfTheirTargets) {
  // a (100) fills the left column; x (60) sits above y (40) on the right.
  const QList<SankeyNode> nodes = {Node("a", 100, 0), Node("y", 40, 1), Node("x", 60, 1)};
  const QList<SankeyLink> links = {Link("a", "y", 40), Link("a", "x", 60)};
  const SankeyLayoutResult result = SankeyLayout::Compute(nodes, links, 300, 106, 6, 18);
  ASSERT_EQ(LinkNames(result), QStringList({"a>x", "a>y"}));
  const PositionedLink& to_x = result.Links[0];
  const PositionedLink& to_y = result.Links[1];
  EXPECT_DOUBLE_EQ(to_x.SourceX, 18);
  EXPECT_DOUBLE_EQ(to_x.SourceY, 0);
  EXPECT_DOUBLE_EQ(to_x.Thickness, 63.6);  // 60 % of a's 106
  EXPECT_DOUBLE_EQ(to_y.SourceY, 63.6);    // where the first ended
  EXPECT_DOUBLE_EQ(to_x.TargetX, 282);
  EXPECT_DOUBLE_EQ(to_x.TargetY, 0);
  EXPECT_DOUBLE_EQ(to_y.TargetY, Placed(result, "y").Y);
  EXPECT_EQ(to_x.SourceColorIndex, 0);
}

TEST(SankeyLayoutTest, IncomingBandsStackAtTheTargetScaledByTheirSources) {
  const QList<SankeyNode> nodes = {Node("a", 50, 0), Node("b", 50, 0), Node("x", 10, 1)};
  const QList<SankeyLink> links = {Link("b", "x", 50), Link("a", "x", 25)};
  const SankeyLayoutResult result = SankeyLayout::Compute(nodes, links, 300, 106, 6, 18);
  ASSERT_EQ(LinkNames(result), QStringList({"a>x", "b>x"}));
  // a and b are 50 high each; a's half flow is 25 thick, b's whole flow 50.
  EXPECT_DOUBLE_EQ(result.Links[0].Thickness, 25);
  EXPECT_DOUBLE_EQ(result.Links[1].Thickness, 50);
  EXPECT_DOUBLE_EQ(result.Links[1].SourceY, 56);
  EXPECT_DOUBLE_EQ(result.Links[1].TargetY, 25);
  EXPECT_EQ(result.Links[1].SourceColorIndex, 1);
}

TEST(SankeyLayoutTest, ABandIsItsShareOfTheSourceHeight) {
  // One node per column in a height of 80: the source is 80 high.
  const SankeyLayoutResult result = SankeyLayout::Compute({Node("s", 100, 0), Node("t", 100, 1)},
                                                          {Link("s", "t", 25)}, 300, 80, 6, 18);
  ASSERT_EQ(result.Links.size(), 1u);
  EXPECT_DOUBLE_EQ(result.Links[0].Thickness, 20);
}

TEST(SankeyLayoutTest, ValuesCompareNumerically) {
  EXPECT_EQ(SankeyNode({"a", "A", Decimal::Parse(u"1.0"), 0}),
            SankeyNode({"a", "A", Decimal::Parse(u"1.00"), 0}));
  EXPECT_NE(SankeyLink({"a", "b", Decimal(1)}), SankeyLink({"a", "B", Decimal(1)}));
}

}  // namespace sankey_layout_test
}  // namespace quintavel::testing
