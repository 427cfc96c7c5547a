#include <gtest/gtest.h>

#include "Domain/Services/CostBasisMethod.h"

namespace quintavel {
namespace {

TEST(CostBasisMethodTest, TheFourMethodsAreListedInOrderWithTheirNames) {
  const QList<CostBasisMethod>& all = CostBasisMethod::All();
  ASSERT_EQ(all.size(), 4);
  EXPECT_EQ(all[0], CostBasisMethod::Fifo());
  EXPECT_EQ(all[1], CostBasisMethod::Lifo());
  EXPECT_EQ(all[2], CostBasisMethod::Hifo());
  EXPECT_EQ(all[3], CostBasisMethod::AverageCost());
  const QStringList names{"FIFO", "LIFO", "HIFO", "Average cost"};
  for (qsizetype i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].Name(), names[i]);
    EXPECT_EQ(all[i].ToString(), names[i]);
  }
}

TEST(CostBasisMethodTest, EqualityIsByName) {
  const CostBasisMethod copy = CostBasisMethod::Lifo();
  EXPECT_EQ(copy, CostBasisMethod::Lifo());
  EXPECT_EQ(qHash(copy), qHash(CostBasisMethod::Lifo()));
  EXPECT_NE(CostBasisMethod::Fifo(), CostBasisMethod::Lifo());
}

}  // namespace
}  // namespace quintavel
