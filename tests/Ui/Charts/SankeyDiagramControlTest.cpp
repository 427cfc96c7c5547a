#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "Application/Services/CurrencyFormatter.h"
#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Charts/SankeyDiagramControl.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/ViewModels/Reports/CashFlowViewModel.h"

namespace quintavel::testing {
namespace sankey_diagram_control_test {

SankeyNode Node(const char* id, int value, int column) {
  return SankeyNode{QString::fromLatin1(id), QString::fromLatin1(id), Decimal(value), column};
}

SankeyLink Link(const char* source, const char* target, int value) {
  return SankeyLink{QString::fromLatin1(source), QString::fromLatin1(target), Decimal(value)};
}

// Two payees spread over a group and savings: A 600 and B 400 into X 700 and S 300.
const QList<SankeyNode> kNodes = {Node("A", 600, 0), Node("B", 400, 0), Node("X", 700, 1),
                                  Node("S", 300, 1)};
const QList<SankeyLink> kLinks = {Link("A", "X", 420), Link("A", "S", 180), Link("B", "X", 280),
                                  Link("B", "S", 120)};

QImage Render(SankeyDiagramControl& control) {
  QImage image(static_cast<int>(control.width()), static_cast<int>(control.height()),
               QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  control.paint(&painter);
  return image;
}

bool IsBlank(const QImage& image, QRect area = {}) {
  if (area.isNull()) area = image.rect();
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixelColor(x, y).alpha() != 0) return false;
    }
  }
  return true;
}

int Alpha(const QImage& image, QPointF at) { return image.pixelColor(at.toPoint()).alpha(); }

class SankeyDiagramControlTest : public ::testing::Test {
 protected:
  SankeyDiagramControlTest() {
    saved_formatter_ = CurrencyFormatConverter::Formatter();
    CurrencyFormatConverter::SetFormatter(std::make_shared<CurrencyFormatter>());
    control_.SetNodes(kNodes);
    control_.SetLinks(kLinks);
    control_.SetShowLabels(false);
    control_.setSize(QSizeF(600, 320));
  }
  ~SankeyDiagramControlTest() override { CurrencyFormatConverter::SetFormatter(saved_formatter_); }

  // A point well inside band `index`, near where it leaves its source and no other band runs.
  QPointF InsideBand(int index) const {
    const PositionedLink& link = control_.Bands()[static_cast<std::size_t>(index)].Link;
    return QPointF(control_.LabelMargin() + link.SourceX + 4,
                   link.SourceY + SankeyDiagramControl::kVerticalMargin + link.Thickness / 2);
  }

  std::shared_ptr<ICurrencyFormatter> saved_formatter_;
  SankeyDiagramControl control_;
};

TEST_F(SankeyDiagramControlTest, DrawsNothingBelowTheSmallestSize) {
  const struct {
    double width;
    double height;
    bool drawn;
  } cases[] = {{99, 200, false}, {200, 49, false}, {100, 50, true}};
  for (const auto& c : cases) {
    control_.setSize(QSizeF(c.width, c.height));
    const QImage image = Render(control_);
    EXPECT_EQ(!IsBlank(image), c.drawn) << c.width << " x " << c.height;
    EXPECT_EQ(!control_.Bands().empty(), c.drawn) << c.width << " x " << c.height;
  }
  control_.SetNodes({});
  EXPECT_TRUE(IsBlank(Render(control_)));
}

TEST_F(SankeyDiagramControlTest, LabelsReserveRoomOnBothSides) {
  control_.setSize(QSizeF(380, 200));
  control_.SetShowLabels(true);
  Render(control_);
  EXPECT_DOUBLE_EQ(control_.LabelMargin(), 140);
  // Laid out in 100: the bands run from 140 + 18 to 140 + 100 - 18.
  QRectF bounds = control_.Bands()[0].Outline.boundingRect();
  EXPECT_DOUBLE_EQ(bounds.left(), 158);
  EXPECT_DOUBLE_EQ(bounds.right(), 222);

  control_.SetShowLabels(false);
  Render(control_);
  EXPECT_DOUBLE_EQ(control_.LabelMargin(), 0);
  bounds = control_.Bands()[0].Outline.boundingRect();
  EXPECT_DOUBLE_EQ(bounds.left(), 18);
  EXPECT_DOUBLE_EQ(bounds.right(), 362);
}

TEST_F(SankeyDiagramControlTest, HoverRaisesTheHoveredBandAndDimsTheRest) {
  QImage image = Render(control_);
  ASSERT_EQ(control_.Bands().size(), 4u);
  const QPointF first = InsideBand(0);
  const QPointF last = InsideBand(3);
  // A node's middle: A (column 0, top), B below it, X and S on the right.
  const QPointF node_a(9, 10 + 40);
  const QPointF node_b(9, 320 - 10 - 20);
  const QPointF node_x(591, 10 + 40);
  const QPointF node_s(591, 320 - 10 - 20);
  EXPECT_NEAR(Alpha(image, first), 0.35 * 255, 2);
  EXPECT_NEAR(Alpha(image, last), 0.35 * 255, 2);
  for (const QPointF& node : {node_a, node_b, node_x, node_s}) EXPECT_EQ(Alpha(image, node), 255);

  control_.PointerMoved(first);
  EXPECT_EQ(control_.HoveredLinkIndex(), 0);
  image = Render(control_);
  EXPECT_NEAR(Alpha(image, first), 0.75 * 255, 2);
  EXPECT_NEAR(Alpha(image, last), 0.1 * 255, 2);
  EXPECT_EQ(Alpha(image, node_a), 255);
  EXPECT_EQ(Alpha(image, node_x), 255);
  EXPECT_NEAR(Alpha(image, node_b), 0.35 * 255, 2);
  EXPECT_NEAR(Alpha(image, node_s), 0.35 * 255, 2);
  // The white outline around a highlighted node, where the band leaves it.
  const QColor outline = image.pixelColor(19, 60);
  EXPECT_GT(outline.red(), 200);
  EXPECT_GT(outline.green(), 200);
  EXPECT_GT(outline.blue(), 200);

  // Leaving takes everything back.
  control_.PointerExited();
  EXPECT_EQ(control_.HoveredLinkIndex(), -1);
  EXPECT_TRUE(control_.ToolTipText().isEmpty());
  image = Render(control_);
  EXPECT_NEAR(Alpha(image, last), 0.35 * 255, 2);
  EXPECT_EQ(Alpha(image, node_b), 255);
}

TEST_F(SankeyDiagramControlTest, TheTooltipDescribesTheHoveredFlow) {
  Render(control_);
  QSignalSpy hovered(&control_, &SankeyDiagramControl::hoveredLinkIndexChanged);
  control_.PointerMoved(InsideBand(0));
  EXPECT_EQ(control_.ToolTipText(),
            "A → X: $420\nA: $600 (60% of income)\nX: $700 (70% of destinations)");
  // Moving within the band changes nothing.
  control_.PointerMoved(InsideBand(0) + QPointF(1, 1));
  EXPECT_EQ(hovered.count(), 1);
  // Off every band: no hover and no tooltip.
  control_.PointerMoved(QPointF(300, 319));
  EXPECT_EQ(control_.HoveredLinkIndex(), -1);
  EXPECT_TRUE(control_.ToolTipText().isEmpty());
}

TEST_F(SankeyDiagramControlTest, WhereBandsOverlapTheOneDrawnLaterWins) {
  Render(control_);
  const auto& bands = control_.Bands();
  // A → S (drawn second) crosses B → X (drawn third) somewhere in the middle.
  std::optional<QPointF> crossing;
  for (int y = 0; y < 320 && !crossing; ++y) {
    const QPointF point(300, y);
    if (bands[1].Outline.contains(point) && bands[2].Outline.contains(point)) crossing = point;
  }
  ASSERT_TRUE(crossing.has_value());
  control_.PointerMoved(*crossing);
  EXPECT_EQ(control_.HoveredLinkIndex(), 2);
}

TEST_F(SankeyDiagramControlTest, AmountsWithoutNamesOnlyOnNodesAtLeastFourteenHigh) {
  // In 400 x 50 the layout is 30 high: two left nodes share 24 between them.
  const struct {
    int upper;
    int lower;
    bool labelled;
  } cases[] = {{14, 10, true}, {13, 11, false}};
  for (const auto& c : cases) {
    control_.SetNodes({Node("u", c.upper, 0), Node("l", c.lower, 0), Node("r", 24, 1)});
    control_.SetLinks({});
    control_.setSize(QSizeF(400, 50));
    const QImage image = Render(control_);
    // To the right of the upper node, and of the lower one.
    EXPECT_EQ(!IsBlank(image, QRect(26, 10, 100, c.upper)), c.labelled) << c.upper;
    EXPECT_TRUE(IsBlank(image, QRect(26, 10 + c.upper + 6, 100, c.lower))) << c.upper;
  }
}

TEST_F(SankeyDiagramControlTest, NamesSitOutsideTheColumns) {
  control_.SetShowLabels(true);
  control_.setSize(QSizeF(600, 320));
  const QImage image = Render(control_);
  // Column 0 starts at 140: its labels end 8 to the left of it.
  EXPECT_TRUE(IsBlank(image, QRect(133, 0, 7, 320)));
  EXPECT_FALSE(IsBlank(image, QRect(80, 0, 52, 320)));
  // Column 1 ends at 460: its labels start 8 to the right of it.
  EXPECT_TRUE(IsBlank(image, QRect(460, 0, 8, 320)));
  EXPECT_FALSE(IsBlank(image, QRect(468, 0, 60, 320)));
}

TEST_F(SankeyDiagramControlTest, ANameThatWouldRunIntoTheOneAboveIsLeftOut) {
  control_.SetShowLabels(true);
  control_.SetLinks({});
  // Three slivers under a large node: their names would stand on top of each other.
  control_.SetNodes({Node("big", 1000, 0), Node("s1", 2, 0), Node("s2", 2, 0), Node("s3", 2, 0),
                     Node("r", 1006, 1)});
  control_.setSize(QSizeF(600, 320));
  Render(control_);
  EXPECT_THAT(control_.LabelledNodes(), ::testing::UnorderedElementsAre("big", "s1", "r"));

  // With room for every name, every name is drawn.
  control_.SetNodes(kNodes);
  control_.SetLinks(kLinks);
  Render(control_);
  EXPECT_THAT(control_.LabelledNodes(), ::testing::UnorderedElementsAre("A", "B", "X", "S"));
}

TEST_F(SankeyDiagramControlTest, ColoursRepeatAfterThePalette) {
  QList<SankeyNode> nodes;
  for (int i = 0; i < 9; ++i) nodes.append(Node(qPrintable(QStringLiteral("n%1").arg(i)), 10, 0));
  control_.SetNodes(nodes);
  control_.SetLinks({});
  control_.setSize(QSizeF(200, 9 * 30 + 8 * 6 + 20));
  const QImage image = Render(control_);
  const std::vector<QColor>& palette = SankeyDiagramControl::Palette();
  ASSERT_EQ(palette.size(), 8u);
  EXPECT_EQ(image.pixel(9, 10 + 15), palette[0].rgba());
  EXPECT_EQ(image.pixel(9, 10 + 36 + 15), palette[1].rgba());
  EXPECT_EQ(image.pixel(9, 10 + 8 * 36 + 15), palette[0].rgba());
}

// The control in a window over a cash-flow report, hovered with the mouse.
class SankeyDiagramInViewTest : public QmlViewTest {
 protected:
  SankeyDiagramInViewTest() : view_model_(nullptr, nullptr, nullptr) {}

  CashFlowViewModel view_model_;
};

TEST_F(SankeyDiagramInViewTest, TheReportsDiagramHoversUnderTheMouse) {
  view_model_.BuildSankeyData({{"Employer", Decimal(600), false}, {"Gig", Decimal(400), false}},
                              {{"Home", Decimal(700), false}}, Decimal(1000), Decimal(700));
  QObject* view = LoadViewFromUrl(ControlFixture("SankeyHost.qml"), &view_model_);
  ASSERT_NE(view, nullptr);
  auto* chart = qobject_cast<SankeyDiagramControl*>(FindItem(view, "SankeyChart"));
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(chart->Nodes(), view_model_.SankeyNodes());
  EXPECT_EQ(chart->Links(), view_model_.SankeyLinks());

  const QImage before = Window().grabWindow();
  ASSERT_EQ(chart->Bands().size(), 4u);
  const PositionedLink& band = chart->Bands()[0].Link;
  const QPoint inside(static_cast<int>(chart->LabelMargin() + band.SourceX + 4),
                      static_cast<int>(band.SourceY + 10 + band.Thickness / 2));
  QTest::mouseMove(&Window(), inside);
  EXPECT_TRUE(WaitUntil([&] { return chart->HoveredLinkIndex() == 0; }));
  EXPECT_TRUE(chart->ToolTipText().startsWith("Employer → Home: "));
  const QImage after = Window().grabWindow();
  EXPECT_NE(before.pixelColor(inside), after.pixelColor(inside));

  // A new load's nodes reach the diagram through the binding.
  view_model_.BuildSankeyData({{"Employer", Decimal(50), false}}, {{"Home", Decimal(80), false}},
                              Decimal(50), Decimal(80));
  EXPECT_EQ(chart->Nodes().size(), 2);
}

}  // namespace sankey_diagram_control_test
}  // namespace quintavel::testing
