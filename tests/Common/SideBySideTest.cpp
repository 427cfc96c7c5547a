#include <gtest/gtest.h>

#include <QByteArray>
#include <QByteArrayView>
#include <string>
#include <vector>

#include "Common/SideBySide.h"

namespace quintavel {
namespace {

// Bytes that tell every place apart: each 8-byte word holds its own number (plus `seed`).
QByteArray Counting(qsizetype size, int seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(((i / 8 + seed * 1000003) >> (8 * (i % 8))) & 0xFF);
  }
  return bytes;
}

// Joined side by side or not, the parts come out one after another, whatever their sizes and
// wherever the stretches the copying is cut in fall among them.
TEST(SideBySideTest, JoinedPartsFollowEachOtherWhateverTheirSizes) {
  const QByteArray five_mb = Counting(5 << 20, 1);
  const QByteArray odd = Counting((7 << 20) + 3, 2);
  const QByteArray small = Counting(1000, 3);
  std::vector<QByteArrayView> many;
  const QByteArray piece = Counting(4099, 4);
  for (int i = 0; i < 6000; ++i) many.push_back(QByteArrayView(piece).first(1 + (i * 7) % 4099));
  const struct {
    const char* name;
    std::vector<QByteArrayView> parts;
  } cases[] = {
      {"none", {}},
      {"small ones", {small, {}, small}},
      {"large ones with an empty one between", {five_mb, {}, odd, small}},
      {"thousands of small ones adding up to megabytes", many},
      {"one large one", {odd}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray expected;
    for (const QByteArrayView part : c.parts) expected.append(part);
    const QByteArray joined = JoinSideBySide(c.parts);
    ASSERT_EQ(joined.size(), expected.size());
    EXPECT_TRUE(joined == expected);
  }
}

}  // namespace
}  // namespace quintavel
