#include "Application/ValueObjects/AlignmentSlot.h"

#include "Common/RecordText.h"

namespace quintavel {

QString ToText(AlignmentSlotKind kind) {
  switch (kind) {
    case AlignmentSlotKind::AutoResolved:
      return QStringLiteral("AutoResolved");
    case AlignmentSlotKind::Conflict:
      return QStringLiteral("Conflict");
  }
  return QString::number(static_cast<int>(kind));
}

QString AlignmentSlot::ToString() const {
  return RecordText(u"AlignmentSlot", {{u"Kind", ToText(Kind)},
                                       {u"ResolvedText", ToText(ResolvedText)},
                                       {u"HunkIndex", ToText(HunkIndex)}});
}

}  // namespace quintavel
