#include <gtest/gtest.h>

#include "Ui/Charts/CartesianChartControl.h"
#include "Ui/Charts/ChartSeriesData.h"

namespace quintavel::testing {
namespace {

ChartSeriesData Columns(const char* name, QList<double> values, int palette) {
  ChartSeriesData series;
  series.Kind = ChartSeriesData::Column;
  series.Name = QString::fromLatin1(name);
  series.Values = std::move(values);
  series.FillPaletteIndex = palette;
  series.MaxBarWidth = 25;
  return series;
}

TEST(CartesianChartScaleTest, TicksAreRoundAndCoverZeroAndTheValues) {
  struct Case {
    double low;
    double high;
    double min;
    double max;
    double step;
  };
  const Case cases[] = {
      {0, 2950, 0, 3000, 1000}, {-150, 0, -150, 0, 50}, {-500, 2000, -500, 2000, 500},
      {120, 130, 0, 150, 50},   {0, 0, 0, 1, 1},        {0.2, 0.9, 0, 1, 0.2},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(::testing::Message() << row.low << " to " << row.high);
    const CartesianChartControl::Scale scale =
        CartesianChartControl::NiceScale(row.low, row.high, 5);
    EXPECT_NEAR(scale.Min, row.min, 1e-9);
    EXPECT_NEAR(scale.Max, row.max, 1e-9);
    EXPECT_NEAR(scale.Step, row.step, 1e-9);
  }
}

TEST(CartesianChartLayoutTest, ColumnsStandSideBySideAndANegativeOneHangsBelowZero) {
  CartesianChartControl chart;
  chart.setSize(QSizeF(600, 300));
  ChartAxisData x;
  x.Labels = {"Jan 26", "Feb 26"};
  chart.setProperty("xAxes", QVariantList{QVariant::fromValue(x)});
  chart.setProperty("series", QVariantList{QVariant::fromValue(Columns("Assets", {100, 200}, 2)),
                                           QVariant::fromValue(Columns("Debts", {50, -100}, 3)),
                                           QVariant::fromValue(QString("not a series"))});
  ASSERT_EQ(chart.SeriesList().size(), 2u) << "what is not a series is left out";
  EXPECT_EQ(chart.SeriesList()[0].Fill, QColor(0x27, 0xAE, 0x60));

  const std::vector<CartesianChartControl::Bar> bars = chart.Bars();
  ASSERT_EQ(bars.size(), 4u);
  const QRectF plot = chart.PlotArea();
  const double slot = plot.width() / 2;
  for (const CartesianChartControl::Bar& bar : bars) {
    SCOPED_TRACE(::testing::Message() << bar.SeriesIndex << "/" << bar.Point);
    EXPECT_LE(bar.Rect.width(), 25.0);
    EXPECT_GE(bar.Rect.left(), plot.left() + bar.Point * slot);
    EXPECT_LE(bar.Rect.right(), plot.left() + (bar.Point + 1) * slot);
  }
  // In one month the second series stands to the right of the first.
  EXPECT_LT(bars[0].Rect.right(), bars[1].Rect.left());
  // February's debt of -100 runs down from the zero line, as far as the assets' 100 runs up.
  const CartesianChartControl::Bar& negative = bars[3];
  EXPECT_NEAR(negative.Rect.top(), bars[0].Rect.bottom(), 0.01);
  EXPECT_NEAR(negative.Rect.height(), bars[0].Rect.height(), 0.01);
  EXPECT_EQ(chart.SlotAt(plot.left() + slot * 1.5), 1);
  EXPECT_EQ(chart.SlotAt(plot.left() - 1), -1);
}

}  // namespace
}  // namespace quintavel::testing
