/*
 * Checks a wrapper that reads and compares like std::optional, and its list counterpart, for which
 * an empty list equals no list. Both tests compare empty and filled objects with plain values,
 * then change a copy to show that the source keeps its content.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <optional>

#include "Common/OutOfLine.h"

namespace quintavel {
namespace {

TEST(OutOfLineTest, ReadsAndComparesLikeAnOptional) {
  OutOfLine<QString> empty;
  OutOfLine<QString> note = QString("note");
  const OutOfLine<QString> same = std::optional<QString>("note");
  EXPECT_FALSE(empty.has_value());
  EXPECT_EQ(empty, std::nullopt);
  EXPECT_EQ(empty, std::optional<QString>());
  EXPECT_EQ(empty.value_or("none"), "none");
  // Reading an empty one raises the standard library's own exception, so callers can catch it as
  // for an optional.
  EXPECT_THROW(empty.value(), std::bad_optional_access);
  EXPECT_EQ(*note, "note");
  EXPECT_EQ(note, "note");
  EXPECT_EQ(note, same);
  EXPECT_NE(note, empty);
  EXPECT_EQ(note.ToOptional(), std::optional<QString>("note"));

  // Copies share the value; assigning one replaces only its own.
  OutOfLine<QString> copy = note;
  copy = QString("other");
  EXPECT_EQ(note, "note");
  EXPECT_EQ(copy, "other");
  copy.reset();
  EXPECT_EQ(copy, empty);
}

TEST(OutOfLineTest, ListAppendsToItsOwnCopyOnly) {
  OutOfLineList<QStringList> empty;
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty, QStringList());
  // An empty list given is the same as none.
  EXPECT_EQ(OutOfLineList<QStringList>(QStringList()), empty);

  OutOfLineList<QStringList> lines = {"a"};
  OutOfLineList<QStringList> copy = lines;
  // Both start from "a" and each side then appends once, so storage still shared after a write
  // would show up as a third element.
  copy.append("b");
  lines.append("c");
  EXPECT_EQ(lines, (QStringList{"a", "c"}));
  EXPECT_EQ(copy, (QStringList{"a", "b"}));
  EXPECT_EQ(copy.size(), 2);
  QStringList seen;
  for (const QString& line : copy) seen.append(line);
  EXPECT_EQ(seen, (QStringList{"a", "b"}));
}

}  // namespace
}  // namespace quintavel
