/*
 * Checks that equal strings are mapped to one shared character buffer that stays valid after the
 * source string is gone.
 */
#include <gtest/gtest.h>

#include <QString>

#include "Common/ImmortalText.h"

namespace quintavel {
namespace {

TEST(ImmortalTextTest, EqualTextsShareCharactersThatOutliveTheTextGiven) {
  QString given =
      QStringLiteral("/journal/includes/") + QString::number(2024) + QStringLiteral(".journal");
  const QString kept = ImmortalText(given);
  EXPECT_EQ(kept, given);
  // Comparing the data pointers proves sharing; comparing the strings would prove just equal
  // content.
  EXPECT_EQ(ImmortalText(QString(given)).constData(), kept.constData());
  EXPECT_NE(ImmortalText(QStringLiteral("/journal/main.journal")).constData(), kept.constData());

  // Dropping the source text shows that the kept string does not depend on it.
  given = QString();
  EXPECT_EQ(kept, QStringLiteral("/journal/includes/2024.journal"));
  // A change to a copy is the copy's own.
  QString changed = kept;
  changed.append(u'x');
  EXPECT_EQ(kept, QStringLiteral("/journal/includes/2024.journal"));
  EXPECT_TRUE(ImmortalText(QString()).isEmpty());
}

}  // namespace
}  // namespace quintavel
