#include "Domain/ValueObjects/Attachment.h"

#include "Common/RecordText.h"
#include "Domain/JournalFileTypes.h"

namespace quintavel {

QString ToText(AttachmentKind kind) {
  switch (kind) {
    case AttachmentKind::Image:
      return QStringLiteral("Image");
    case AttachmentKind::Text:
      return QStringLiteral("Text");
    case AttachmentKind::Other:
      return QStringLiteral("Other");
  }
  return QString::number(static_cast<int>(kind));
}

const std::map<QString, AttachmentKind, IgnoreCaseLess>& Attachment::KindByExtension() {
  static const auto kinds = [] {
    std::map<QString, AttachmentKind, IgnoreCaseLess> result;
    for (const char* image : {".png", ".jpg", ".jpeg", ".bmp", ".gif"}) {
      result.emplace(QString::fromLatin1(image), AttachmentKind::Image);
    }
    for (const char* text :
         {".txt", ".md", ".csv", ".json", ".log", ".xml", ".yaml", ".yml", ".ini", ".beancount"}) {
      result.emplace(QString::fromLatin1(text), AttachmentKind::Text);
    }
    for (const QString& journal : JournalFileTypes::Extensions()) {
      result.emplace(u'.' + journal, AttachmentKind::Text);
    }
    return result;
  }();
  return kinds;
}

QString Attachment::Extension() const {
  // The last "." of the last path component; a name ending in "." has no extension.
  for (qsizetype i = FileName.size() - 1; i >= 0; --i) {
    const QChar c = FileName[i];
    if (c == u'.') return i == FileName.size() - 1 ? QString() : FileName.mid(i).toLower();
    if (c == u'/') break;
  }
  return QString();
}

AttachmentKind Attachment::Kind() const {
  const auto& kinds = KindByExtension();
  const auto found = kinds.find(Extension());
  return found == kinds.end() ? AttachmentKind::Other : found->second;
}

QString Attachment::ToString() const {
  return RecordText(
      u"Attachment",
      {{u"FileName", FileName}, {u"Extension", Extension()}, {u"Kind", ToText(Kind())}});
}

}  // namespace quintavel
