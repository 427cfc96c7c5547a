#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <vector>

#include "Common/Sha256.h"

namespace quintavel {
namespace {

QString Hex(const Sha256::Digest& digest) {
  return QString::fromLatin1(
      QByteArray(reinterpret_cast<const char*>(digest.data()), digest.size()).toHex());
}

QString QtHex(QByteArrayView text) {
  return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

TEST(Sha256Test, GivesTheStandardDigests) {
  EXPECT_EQ(Hex(Sha256::Of("")),
            u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hex(Sha256::Of("abc")),
            u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Hex(Sha256::Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            u"248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// Texts of every length 0-300 (around the block edges, where the padding takes one block or
// two) and a long one of many blocks.
std::vector<QByteArray> TextsOfEveryLength() {
  std::vector<QByteArray> texts;
  QByteArray text;
  std::uint32_t state = 12345;
  for (int length = 0; length <= 300; ++length) {
    texts.push_back(text);
    state = state * 1103515245 + 12345;
    text.append(static_cast<char>(state >> 16));
  }
  texts.push_back(text.repeated(37));
  return texts;
}

TEST(Sha256Test, OneTextAtATimeAgreesWithQtsDigestAtEveryLength) {
  for (const QByteArray& text : TextsOfEveryLength()) {
    EXPECT_EQ(Hex(Sha256::Of(text)), QtHex(text)) << "length " << text.size();
  }
}

// Every way this processor has, over groups of every size 1-17 of mixed lengths (short and long
// texts side by side, lanes that end before others), each digest in its text's place.
TEST(Sha256Test, EveryWayOfHashingManyTextsAgreesWithQtsDigest) {
  const std::vector<QByteArray> texts = TextsOfEveryLength();
  for (const Sha256::Method method :
       {Sha256::Method::ShaInstructions, Sha256::Method::Lanes, Sha256::Method::Portable}) {
    if (!Sha256::Supports(method)) continue;
    for (std::size_t group = 1; group <= 17; ++group) {
      for (std::size_t first = 0; first < texts.size(); first += group) {
        std::vector<QByteArrayView> views;
        // Shuffled: lengths far apart in one group.
        for (std::size_t i = first; i < std::min(texts.size(), first + group); ++i) {
          views.emplace_back(texts[(i * 97) % texts.size()]);
        }
        std::vector<Sha256::Digest> digests(views.size());
        Sha256::OfEachWith(method, views.data(), views.size(), digests.data());
        for (std::size_t i = 0; i < views.size(); ++i) {
          ASSERT_EQ(Hex(digests[i]), QtHex(views[i]))
              << "method " << static_cast<int>(method) << ", group " << group << ", length "
              << views[i].size();
        }
      }
    }
  }
  EXPECT_TRUE(Sha256::Supports(Sha256::Fastest()));
}

}  // namespace
}  // namespace quintavel
