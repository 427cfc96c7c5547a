#include "Application/ValueObjects/ConflictFileContent.h"

#include "Common/RecordText.h"

namespace quintavel {

QString ConflictFileContent::ToString() const {
  return RecordText(
      u"ConflictFileContent",
      {{u"Ancestor", ToText(Ancestor)}, {u"Ours", ToText(Ours)}, {u"Theirs", ToText(Theirs)}});
}

}  // namespace quintavel
