#include <gtest/gtest.h>

#include <QDateTime>
#include <QSet>
#include <cstdint>

#include "Domain/ValueObjects/RecordId.h"

namespace quintavel {
namespace {

// The 48-bit Unix milliseconds at the front of a version 7 id.
std::int64_t MillisOf(const RecordId& id) {
  std::int64_t millis = 0;
  for (int i = 0; i < 6; ++i) millis = (millis << 8) | id.Bytes()[i];
  return millis;
}

TEST(RecordIdTest, ContentIdsMatchAnIndependentComputation) {
  // Expected ids computed independently with Python's standard library:
  //   uuid.UUID(bytes_le=hashlib.sha256(hashed.encode()).digest()[:16]).hex
  // where `hashed` is the key, followed by "|#" and n when n > 0.
  struct Case {
    QString key;
    int occurrence;
    QString expected;
  };
  const Case cases[] = {
      {"2024-01-15|Grocer||Expenses:Food:10 $|Assets:Cash:", 0, "6653e9eb58ff7045a6070181496ebbb3"},
      {"2024-01-15|Grocer||Expenses:Food:10 $|Assets:Cash:", 1, "ad854f7e2ff5cb48fe261bc2de53f9e3"},
      {QString::fromUtf16(u"Café|€"), 0, "9790eff8e7db32afe27c5739c79e7607"},
      {QString::fromUtf16(u"Café|€"), 1, "3f138ddbb0d6175a4cf1259fde72a038"},
      {QString::fromUtf16(u"Café|€"), 12, "040309067a4b9029d88f0aed5af43bb3"},
      {"", 0, "42c4b0e3fc98141c9afbf4c8996fb924"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.toStdString() + " #" + std::to_string(c.occurrence));
    const RecordId id = RecordId::FromContent(c.key, c.occurrence);
    EXPECT_EQ(id.ToString(), c.expected);
    // Byte for byte: the text form is the bytes in order, nothing reordered on the way out.
    const QByteArray expected_bytes = QByteArray::fromHex(c.expected.toLatin1());
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(id.Bytes()[i], static_cast<std::uint8_t>(expected_bytes[i])) << "byte " << i;
    }
  }
}

TEST(RecordIdTest, LaterOccurrencesHashTheKeyWithTheirNumberAppended) {
  const QString key = QString::fromUtf16(u"2024-03-01|Café||Expenses:Food:4.5 €|Assets:Cash:");
  EXPECT_NE(RecordId::FromContent(key, 0), RecordId::FromContent(key, 1));
  EXPECT_EQ(RecordId::FromContent(key, 1), RecordId::FromContent(key + "|#1", 0));
  EXPECT_EQ(RecordId::FromContent(key, 10), RecordId::FromContent(key + "|#10", 0));
  EXPECT_EQ(RecordId::FromContent(key), RecordId::FromContent(key, 0));
  // The same content always gives the same id.
  EXPECT_EQ(qHash(RecordId::FromContent(key, 2)), qHash(RecordId::FromContent(QString(key), 2)));
}

TEST(RecordIdTest, TheEmptyIdIsAllZeros) {
  EXPECT_EQ(RecordId(), RecordId::Empty);
  EXPECT_EQ(RecordId::Empty.ToString(), QString(32, u'0'));
  EXPECT_NE(RecordId::FromContent(""), RecordId::Empty);
}

TEST(RecordIdTest, NewV7CarriesVersionVariantAndTheCurrentTime) {
  const std::int64_t before = QDateTime::currentMSecsSinceEpoch();
  const RecordId id = RecordId::NewV7();
  const std::int64_t after = QDateTime::currentMSecsSinceEpoch();

  const QString text = id.ToString();
  ASSERT_EQ(text.size(), 32);
  EXPECT_EQ(text[12], u'7');
  EXPECT_EQ(id.Bytes()[6] >> 4, 7);
  EXPECT_EQ(id.Bytes()[8] >> 6, 0b10);
  EXPECT_GE(MillisOf(id), before);
  EXPECT_LE(MillisOf(id), after);
}

TEST(RecordIdTest, NewV7IdsAreUniqueAndOrderedByCreationTime) {
  QSet<RecordId> ids;
  for (int i = 0; i < 200; ++i) ids.insert(RecordId::NewV7());
  EXPECT_EQ(ids.size(), 200);

  const RecordId first = RecordId::NewV7();
  // Wait for the clock to move on by one millisecond (a busy wait of at most about 1 ms).
  while (QDateTime::currentMSecsSinceEpoch() <= MillisOf(first)) {
  }
  const RecordId second = RecordId::NewV7();
  EXPECT_GT(MillisOf(second), MillisOf(first));
  EXPECT_LT(first, second);
  EXPECT_LT(first.ToString(), second.ToString());
}

}  // namespace
}  // namespace quintavel
