#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "Common/Sha256.h"

namespace quintavel {
namespace {

QString Hex(const Sha256::Digest& digest) {
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(digest.data()), digest.size()).toHex());
}

TEST(Sha256Test, GivesTheStandardDigests) {
  EXPECT_EQ(Hex(Sha256::Of("")),
            u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hex(Sha256::Of("abc")),
            u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Hex(Sha256::Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            u"248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// Every length around the block edges (where the padding takes one block or two), and long
// texts of many blocks, against the portable digest.
TEST(Sha256Test, AgreesWithThePortableDigestAtEveryLengthAroundTheBlockEdges) {
  QByteArray text;
  std::uint32_t state = 12345;
  for (int length = 0; length <= 300; ++length) {
    EXPECT_EQ(Hex(Sha256::Of(text)), Hex(Sha256::OfPortable(text))) << "length " << length;
    state = state * 1103515245 + 12345;
    text.append(static_cast<char>(state >> 16));
  }
  const QByteArray long_text = text.repeated(37);
  EXPECT_EQ(Hex(Sha256::Of(long_text)), Hex(Sha256::OfPortable(long_text)));
}

}  // namespace
}  // namespace quintavel
