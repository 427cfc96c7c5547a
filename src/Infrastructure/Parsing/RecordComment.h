#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <variant>
#include <vector>

#include "Domain/ValueObjects/Attachment.h"
#include "Domain/ValueObjects/Tag.h"

namespace quintavel {

class ParseInterner;

// A transaction header's comment holds the record's free comment text, its name:value tags and
// its attachments ("file:" tags), as comma-separated parts. This turns the text into the three and
// back.
class RecordComment {
 public:
  // One comma-separated part of a comment: plain text or a name:value tag.
  class Segment {
   public:
    struct Text {
      QString Value{};
      bool operator==(const Text&) const = default;
      QString ToString() const;
    };
    struct Tagged {
      QString Name{};
      QString Value{};
      // Name + ":" + Value, no space.
      QString Render() const { return Name + u':' + Value; }
      bool operator==(const Tagged&) const = default;
      QString ToString() const;
    };
    using Case = std::variant<Text, Tagged>;

    Segment(Text text) : case_(std::move(text)) {}        // NOLINT: each case converts
    Segment(Tagged tagged) : case_(std::move(tagged)) {}  // NOLINT: each case converts

    // A trimmed piece: a tag when it reads name, colon, value (the name is letters, digits, "_"
    // and "-"; white space around the colon is dropped, the value trimmed), else text.
    static Segment Parse(QStringView piece);

    template <class T>
    bool Is() const noexcept {
      return std::holds_alternative<T>(case_);
    }
    template <class T>
    const T* As() const noexcept {
      return std::get_if<T>(&case_);
    }
    const Case& Value() const noexcept { return case_; }

    // Text as its value, a tag by Render.
    QString Render() const;

    bool operator==(const Segment&) const = default;
    QString ToString() const;

   private:
    Case case_;
  };

  struct Parsed {
    std::optional<QString> Comment{};
    std::vector<Tag> OtherTags{};
    std::vector<Attachment> Attachments{};
    bool operator==(const Parsed&) const = default;
  };

  // Reads a header comment (absent counts as empty).
  static Parsed Parse(const std::optional<QString>& comment);
  // With an interner, tag names and values are its shared strings.
  static Parsed Parse(QStringView comment, ParseInterner* interner = nullptr);

  // The comment text to write for a record's comment, tags and attachments: text first, then
  // tags, then attachments; nothing when there is nothing to write.
  static std::optional<QString> Format(const std::optional<QString>& comment,
                                       const std::vector<Tag>& other_tags,
                                       const std::vector<Attachment>& attachments);

  // The comment cut at every ",", each piece trimmed, empty pieces dropped.
  static QStringList Split(QStringView comment);
  // The parts' rendered texts joined with ", "; nothing when there is no part.
  static std::optional<QString> Join(const std::vector<Segment>& segments);
  // One text part holding the comment trimmed; none for an absent or blank comment.
  static std::optional<Segment> CommentSegment(const std::optional<QString>& comment);
  // A tag named "file" in any ASCII letter case names an attachment.
  static bool IsFile(const Segment::Tagged& tagged);
};

}  // namespace quintavel
