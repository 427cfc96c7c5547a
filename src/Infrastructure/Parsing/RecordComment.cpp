/*
 * Splits a header comment into free text, tags and attachments, and writes the three back as one
 * comma-separated text. Reading cuts at each comma and lets ReadTag decide whether a piece is a
 * tag or plain text; Format goes the other way by building segments that Join renders. Nothing is
 * kept between calls, apart from the strings an interner passed to Parse may share.
 */
#include "Infrastructure/Parsing/RecordComment.h"

#include "Domain/ValueObjects/AsciiCase.h"
#include "Infrastructure/Parsing/ParseInterner.h"

namespace quintavel {

namespace {

// ASCII only on purpose of the format: a letter such as "é" ends the name, and the piece then
// reads as plain text.
bool IsTagNameChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') ||
         u == u'_' || u == u'-';
}

// Both views point into the caller's text, so they must be copied before that text goes away.
struct TagText {
  QStringView Name;
  QStringView Value;
};

// A piece's name and value when it reads as a tag (see Segment::Parse).
std::optional<TagText> ReadTag(QStringView piece) {
  // name, optional space, ":", the rest; the name is the longest run of name characters, since a
  // shorter one would be followed by a name character, which is neither space nor colon.
  qsizetype i = 0;
  const qsizetype n = piece.size();
  while (i < n && piece[i].isSpace()) ++i;
  const qsizetype name_start = i;
  while (i < n && IsTagNameChar(piece[i])) ++i;
  const qsizetype name_end = i;
  while (i < n && piece[i].isSpace()) ++i;
  // The first colon after the name splits the piece: "time : 10:30" gives "time" and "10:30". In
  // "see also: x" the name stops at "see" and the next character is "a", so the piece is text, as
  // is ":x", which has no name. An empty value, as in "paid:", is still a tag.
  if (name_end == name_start || i >= n || piece[i] != u':') return std::nullopt;
  return TagText{piece.sliced(name_start, name_end - name_start), piece.sliced(i + 1).trimmed()};
}

}  // namespace

QString RecordComment::Segment::Text::ToString() const {
  return QStringLiteral("Text { Value = ") + Value + QStringLiteral(" }");
}

QString RecordComment::Segment::Tagged::ToString() const {
  return QStringLiteral("Tagged { Name = ") + Name + QStringLiteral(", Value = ") + Value +
         QStringLiteral(" }");
}

RecordComment::Segment RecordComment::Segment::Parse(QStringView piece) {
  if (const std::optional<TagText> tag = ReadTag(piece)) {
    return Tagged{tag->Name.toString(), tag->Value.toString()};
  }
  return Text{piece.toString()};
}

QString RecordComment::Segment::Render() const {
  if (const auto* text = As<Text>()) return text->Value;
  return std::get<Tagged>(case_).Render();
}

QString RecordComment::Segment::ToString() const {
  return std::visit([](const auto& value) { return value.ToString(); }, case_);
}

RecordComment::Parsed RecordComment::Parse(const std::optional<QString>& comment) {
  return comment ? Parse(QStringView(*comment)) : Parse(QStringView());
}

RecordComment::Parsed RecordComment::Parse(QStringView comment, ParseInterner* interner) {
  Parsed parsed;
  QString texts;
  bool any_text = false;
  // Tag names and values repeat from record to record: with an interner they are shared.
  const auto text_of = [interner](QStringView text) {
    return interner ? interner->Text(text) : text.toString();
  };
  // With "lunch, trip:rome, with tip, FILE: a.pdf" the comment becomes "lunch, with tip", the tag
  // is trip with rome, and the attachment is a.pdf. Text pieces keep their order among themselves,
  // but where the tags stood between them is not kept.
  for (QStringView piece : comment.tokenize(u',')) {
    piece = piece.trimmed();
    if (piece.isEmpty()) continue;
    const std::optional<TagText> tag = ReadTag(piece);
    if (!tag) {
      if (any_text) texts += QStringLiteral(", ");
      texts += piece;
      any_text = true;
    } else if (EqualsIgnoringAsciiCase(tag->Name, u"file")) {
      parsed.Attachments.push_back(Attachment{tag->Value.toString()});
    } else {
      parsed.OtherTags.push_back(Tag{text_of(tag->Name), text_of(tag->Value)});
    }
  }
  // Comment stays absent, not empty, when no piece was plain text.
  if (any_text) parsed.Comment = std::move(texts);
  return parsed;
}

std::optional<QString> RecordComment::Format(const std::optional<QString>& comment,
                                             const std::vector<Tag>& other_tags,
                                             const std::vector<Attachment>& attachments) {
  std::vector<Segment> segments;
  segments.reserve(1 + other_tags.size() + attachments.size());
  if (auto text = CommentSegment(comment)) segments.push_back(std::move(*text));
  for (const Tag& tag : other_tags) segments.push_back(Segment::Tagged{tag.Name, tag.Value});
  for (const Attachment& attachment : attachments) {
    segments.push_back(Segment::Tagged{QStringLiteral("file"), attachment.FileName});
  }
  return Join(segments);
}

QStringList RecordComment::Split(QStringView comment) {
  QStringList pieces;
  for (QStringView piece : comment.tokenize(u',')) {
    piece = piece.trimmed();
    if (!piece.isEmpty()) pieces.append(piece.toString());
  }
  return pieces;
}

std::optional<QString> RecordComment::Join(const std::vector<Segment>& segments) {
  if (segments.empty()) return std::nullopt;
  QString joined;
  for (const Segment& segment : segments) {
    // The first segment is told by its address, so the loop must go by reference: a copy would
    // never match and the text would start with a comma.
    if (&segment != &segments.front()) joined += QStringLiteral(", ");
    joined += segment.Render();
  }
  return joined;
}

std::optional<RecordComment::Segment> RecordComment::CommentSegment(
    const std::optional<QString>& comment) {
  if (!comment) return std::nullopt;
  QString trimmed = comment->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return Segment(Segment::Text{std::move(trimmed)});
}

// Uses the same test as Parse, so both agree on which tags are attachments.
bool RecordComment::IsFile(const Segment::Tagged& tagged) {
  return EqualsIgnoringAsciiCase(tagged.Name, u"file");
}

}  // namespace quintavel
