/*
 * Pins down how a record's one-line header comment is taken apart into free text, name:value tags
 * and file attachments, and how those three are put together again. Parse cuts the line at commas,
 * classifies each piece through Segment and sorts the pieces into a Parsed; Format joins the parts
 * in a fixed order. Most tests go through that pair, while Segment, Split and Join are also tested
 * alone. One test holds the interner overload of Parse to the plain overload's results and checks
 * that repeated tags share memory.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "Infrastructure/Parsing/ParseInterner.h"
#include "Infrastructure/Parsing/RecordComment.h"

namespace quintavel {

// gtest finds PrintTo by argument-dependent lookup, so these overloads stand in the outer
// namespace, not in the nested test one. There a failed EXPECT_EQ would print raw bytes instead of
// the text.
void PrintTo(const Tag& tag, std::ostream* out) { *out << tag.ToString().toStdString(); }
void PrintTo(const Attachment& attachment, std::ostream* out) {
  *out << attachment.FileName.toStdString();
}
void PrintTo(const RecordComment::Segment& segment, std::ostream* out) {
  *out << segment.ToString().toStdString();
}

namespace record_comment_test {

using Segment = RecordComment::Segment;

// Gives a vector in the order of the pairs, so comparing with it checks order and duplicates too,
// not just which tags are present.
std::vector<Tag> Tags(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  std::vector<Tag> tags;
  for (const auto& [name, value] : pairs) tags.push_back(Tag{name, value});
  return tags;
}

std::vector<Attachment> Files(std::initializer_list<const char*> names) {
  std::vector<Attachment> files;
  for (const char* name : names) files.push_back(Attachment{name});
  return files;
}

// Nothing but the three parsed parts reaches Format, so the spacing and order of the input are
// lost: "a,b" comes back as "a, b".
std::optional<QString> RoundTrip(const QString& text) {
  const auto parsed = RecordComment::Parse(std::optional<QString>(text));
  return RecordComment::Format(parsed.Comment, parsed.OtherTags, parsed.Attachments);
}

TEST(RecordCommentTest, ReadsTextTagsAndAttachmentsAndWritesThemBack) {
  const auto parsed =
      RecordComment::Parse(std::optional<QString>("dinner, category:food, file:ab12cd.jpg"));
  EXPECT_EQ(parsed.Comment, std::optional<QString>("dinner"));
  EXPECT_EQ(parsed.OtherTags, Tags({{"category", "food"}}));
  EXPECT_EQ(parsed.Attachments, Files({"ab12cd.jpg"}));
  EXPECT_EQ(RecordComment::Format(parsed.Comment, parsed.OtherTags, parsed.Attachments),
            std::optional<QString>("dinner, category:food, file:ab12cd.jpg"));
}

TEST(RecordCommentTest, AbsentOrBlankCommentReadsAsNothingAndNothingWritesNull) {
  // The last input is cut into four pieces, every one blank, and blank pieces are dropped.
  for (const std::optional<QString>& comment :
       {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("   "),
        std::optional<QString>(" , ,, ")}) {
    const auto parsed = RecordComment::Parse(comment);
    EXPECT_EQ(parsed, RecordComment::Parsed{});
  }
  EXPECT_EQ(RecordComment::Format(std::nullopt, {}, {}), std::nullopt);
  // Trimming leaves no text, and the result must then be null, not an empty string.
  EXPECT_EQ(RecordComment::Format(QString("  \t "), {}, {}), std::nullopt);
}

TEST(RecordCommentTest, ReadsAndWritesBackInTheFixedOrderTextTagsAttachments) {
  struct Case {
    QString read;
    QString written;
  };
  // In the last case the pieces are x:1, file:f.pdf, free text and y:2. Text moves to the front
  // and the file to the end, while x stays before y because tags keep their reading order.
  const Case cases[] = {
      {"file:a.jpg, note", "note, file:a.jpg"},
      {"a,b", "a, b"},
      // A tag value cannot hold a comma: the rest is text.
      {"note:a, b", "b, note:a"},
      // Space around the colon is dropped on reading and not written back.
      {"category : food", "category:food"},
      {"  x:1 ,file:f.pdf,  free text ,y:2", "free text, x:1, y:2, file:f.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read.toStdString());
    EXPECT_EQ(RoundTrip(c.read), std::optional<QString>(c.written));
  }
}

TEST(RecordCommentTest, ClassifiesEachPart) {
  struct Case {
    QString piece;
    Segment expected;
  };
  const Case cases[] = {
      {"category:food", Segment::Tagged{"category", "food"}},
      {"category : food ", Segment::Tagged{"category", "food"}},
      {"a_b-C9:", Segment::Tagged{"a_b-C9", ""}},
      {"10:30", Segment::Tagged{"10", "30"}},
      {"url:http://x", Segment::Tagged{"url", "http://x"}},
      // The name cannot hold a space, a dot or a letter outside A-Z.
      {"time 10:30", Segment::Text{"time 10:30"}},
      {"a.b:c", Segment::Text{"a.b:c"}},
      {"caf\u00e9:x", Segment::Text{"caf\u00e9:x"}},
      {":value", Segment::Text{":value"}},
      {"plain", Segment::Text{"plain"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.piece.toStdString());
    EXPECT_EQ(Segment::Parse(c.piece), c.expected);
  }
  EXPECT_EQ(Segment(Segment::Tagged{"a", "b"}).Render(), "a:b");
  EXPECT_EQ(Segment(Segment::Text{"t"}).Render(), "t");
}

TEST(RecordCommentTest, FileTagInAnyLetterCaseIsAnAttachment) {
  const auto parsed = RecordComment::Parse(
      std::optional<QString>("File:scan.pdf, FILE:b.png, files:scan.pdf, fIlE : c.txt"));
  // The whole name has to match, ignoring case: "files" remains an ordinary tag. Attachments leave
  // the tag list, so a file never shows up in both.
  EXPECT_EQ(parsed.Attachments, Files({"scan.pdf", "b.png", "c.txt"}));
  EXPECT_EQ(parsed.OtherTags, Tags({{"files", "scan.pdf"}}));
  EXPECT_EQ(parsed.Comment, std::nullopt);
  // Written back under the lower-case name.
  EXPECT_EQ(RecordComment::Format(std::nullopt, {}, parsed.Attachments),
            std::optional<QString>("file:scan.pdf, file:b.png, file:c.txt"));
}

TEST(RecordCommentTest, FormatTrimsTheCommentAndKeepsListOrder) {
  EXPECT_EQ(RecordComment::Format(QString("  lunch  "), Tags({{"b", "2"}, {"a", "1"}}),
                                  Files({"z.jpg", "y.jpg"})),
            std::optional<QString>("lunch, b:2, a:1, file:z.jpg, file:y.jpg"));
  // The colon is kept for an empty value; without it "t" would read back as text rather than as a
  // tag.
  EXPECT_EQ(RecordComment::Format(std::nullopt, Tags({{"t", ""}}), {}),
            std::optional<QString>("t:"));
}

// The parser reads with its interner: the same parts come out, and a tag read twice shares its
// texts.
TEST(RecordCommentTest, AnInternerChangesNothingReadAndSharesRepeatedTags) {
  // One interner serves the whole test, so later texts are read while it already holds entries
  // from earlier ones. Leftover state that altered a result would show up here.
  ParseInterner interner;
  for (const char* text : {"dinner, category:food, file:ab12cd.jpg", "a , b,, c", "x :  y z ,",
                           "category : food, note, File:x.pdf", ""}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(RecordComment::Parse(QString::fromUtf8(text), &interner),
              RecordComment::Parse(std::optional<QString>(QString::fromUtf8(text))));
  }
  const auto first = RecordComment::Parse(u"category:food", &interner);
  const auto second = RecordComment::Parse(u"lunch, category:food", &interner);
  // ASSERT, not EXPECT: indexing element 0 below needs a non-empty list.
  ASSERT_EQ(first.OtherTags.size(), 1u);
  ASSERT_EQ(second.OtherTags.size(), 1u);
  // constData returns pointers, so this compares addresses, not characters. Equal text in two
  // separate buffers would fail.
  EXPECT_EQ(first.OtherTags[0].Value.constData(), second.OtherTags[0].Value.constData());
  EXPECT_EQ(first.OtherTags[0].Name.constData(), second.OtherTags[0].Name.constData());
}

TEST(RecordCommentTest, SplitAndJoin) {
  EXPECT_EQ(RecordComment::Split(u" a ,, b,c , "), (QStringList{"a", "b", "c"}));
  EXPECT_TRUE(RecordComment::Split(u"").isEmpty());
  // An empty list joins to null, which is how a record with no comment parts ends up without a
  // header comment.
  EXPECT_EQ(RecordComment::Join({}), std::nullopt);
  EXPECT_EQ(RecordComment::Join({Segment::Text{"x"}, Segment::Tagged{"n", "v"}}),
            std::optional<QString>("x, n:v"));
}

}  // namespace record_comment_test
}  // namespace quintavel
