#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>

#include "Ui/Charts/DonutChartControl.h"
#include "Ui/ViewModels/Reports/SpendingChartSeries.h"

namespace quintavel::testing {
namespace {

SpendingChartSeries Slice(const char* name, double value, double max_width = 0) {
  SpendingChartSeries slice;
  slice.Kind = SpendingChartSeries::SeriesKind::Pie;
  slice.Name = QString::fromLatin1(name);
  slice.Values = {value};
  slice.PaletteIndex = 0;
  slice.MaxRadialColumnWidth = max_width;
  return slice;
}

TEST(DonutChartTest, ThePointerFindsTheSliceUnderItClockwiseFromTheTop) {
  DonutChartControl chart;
  chart.setSize(QSizeF(300, 300));
  chart.SetInnerRadius(60);
  chart.setProperty("series", QVariantList{QVariant::fromValue(Slice("A", 25)),
                                           QVariant::fromValue(Slice("B", 75))});
  const QPointF c = chart.Centre();
  const double r = (chart.OuterRadius() + chart.RingInnerRadius()) / 2;
  struct Case {
    double degrees;
    double radius;
    int slice;
  };
  const Case cases[] = {
      {45, r, 0}, {100, r, 1}, {315, r, 1}, {45, 30, -1}, {45, chart.OuterRadius() + 20, -1},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(::testing::Message() << row.degrees << " degrees at " << row.radius);
    const double a = row.degrees * M_PI / 180;
    const QPointF at(c.x() + row.radius * std::sin(a), c.y() - row.radius * std::cos(a));
    EXPECT_EQ(chart.SliceAt(at), row.slice);
  }

  QSignalSpy pressed(&chart, &DonutChartControl::slicePressed);
  chart.PointerPressed(chart.SliceCentre(1));
  chart.PointerPressed(c);
  ASSERT_EQ(pressed.size(), 1);
  EXPECT_EQ(pressed.front().front().toString(), "B");
}

TEST(DonutChartTest, ASliceIsNeverWiderThanItsLimitSoTheHoleGrowsOnALargeChart) {
  DonutChartControl chart;
  chart.setSize(QSizeF(800, 800));
  chart.SetInnerRadius(800 * 0.28);
  chart.setProperty("series", QVariantList{QVariant::fromValue(Slice("A", 1, 140))});
  EXPECT_DOUBLE_EQ(chart.RingInnerRadius(), chart.OuterRadius() - 140);
  // On a small chart the hole is what the view asked for.
  chart.setSize(QSizeF(300, 300));
  chart.SetInnerRadius(84);
  EXPECT_DOUBLE_EQ(chart.RingInnerRadius(), 84);
}

}  // namespace
}  // namespace quintavel::testing
