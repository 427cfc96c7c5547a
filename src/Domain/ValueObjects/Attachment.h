#pragma once

#include <QHashFunctions>
#include <QString>
#include <cstddef>
#include <functional>
#include <map>

namespace quintavel {

// Which preview the attachment viewer can give a file.
enum class AttachmentKind {
  Image = 0,
  Text = 1,
  Other = 2,
};

// The member's name ("Image", "Text", "Other").
QString ToText(AttachmentKind kind);

// Orders texts ordinally ignoring letter case, so a map keyed by it finds ".PNG" under ".png".
struct IgnoreCaseLess {
  bool operator()(const QString& left, const QString& right) const noexcept {
    return QString::compare(left, right, Qt::CaseInsensitive) < 0;
  }
};

// A file attached to a record, as written after "file:" in its header comment.
struct Attachment {
  // The file name or path as written.
  QString FileName{};

  // The extensions with a preview, looked up ignoring letter case. Any other is Other.
  static const std::map<QString, AttachmentKind, IgnoreCaseLess>& KindByExtension();

  // The extension with its leading "." (".png"), lower-cased; "" when the name has none.
  QString Extension() const;
  AttachmentKind Kind() const;

  // Compares FileName only (ordinal).
  bool operator==(const Attachment&) const = default;
  QString ToString() const;
};

inline std::size_t qHash(const Attachment& attachment, std::size_t seed = 0) noexcept {
  return qHash(attachment.FileName, seed);
}

}  // namespace quintavel

template <>
struct std::hash<quintavel::Attachment> {
  std::size_t operator()(const quintavel::Attachment& attachment) const noexcept {
    return quintavel::qHash(attachment);
  }
};
