#include "Application/ValueObjects/ConflictHunk.h"

#include "Common/RecordText.h"

namespace quintavel {

QString ToText(ConflictHunkType type) {
  switch (type) {
    case ConflictHunkType::EditEdit:
      return QStringLiteral("EditEdit");
    case ConflictHunkType::DeleteEdit:
      return QStringLiteral("DeleteEdit");
    case ConflictHunkType::EditDelete:
      return QStringLiteral("EditDelete");
    case ConflictHunkType::AddAdd:
      return QStringLiteral("AddAdd");
  }
  return QString::number(static_cast<int>(type));
}

QString ConflictHunk::ToString() const {
  return RecordText(u"ConflictHunk", {{u"Index", ToText(Index)},
                                      {u"Type", ToText(Type)},
                                      {u"AncestorText", ToText(AncestorText)},
                                      {u"OursText", ToText(OursText)},
                                      {u"TheirsText", ToText(TheirsText)},
                                      {u"OursParsed", ToText(OursParsed)},
                                      {u"TheirsParsed", ToText(TheirsParsed)}});
}

}  // namespace quintavel
