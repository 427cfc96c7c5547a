#include <gtest/gtest.h>

#include <QRegularExpression>

#include "Application/ValueObjects/SyncConfigIdGenerator.h"

namespace quintavel {
namespace {

TEST(SyncConfigIdGeneratorTest, IdsAreThePrefixAndSixFreshHexadecimalDigits) {
  const QRegularExpression form(QStringLiteral("^remote_[0-9a-f]{6}$"));
  const QString first = SyncConfigIdGenerator::Generate(u"remote");
  const QString second = SyncConfigIdGenerator::Generate(u"remote");
  EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
  EXPECT_TRUE(form.match(second).hasMatch()) << second.toStdString();
  EXPECT_NE(first, second);
  EXPECT_TRUE(SyncConfigIdGenerator::Generate(u"genericgit").startsWith(u"genericgit_"));
}

}  // namespace
}  // namespace quintavel
