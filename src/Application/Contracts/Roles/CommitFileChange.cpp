#include "Application/Contracts/Roles/CommitFileChange.h"

#include "Common/RecordText.h"

namespace quintavel {

QString CommitFileChange::ToString() const {
  return RecordText(
      u"CommitFileChange",
      {{u"Path", Path}, {u"OldContent", ToText(OldContent)}, {u"NewContent", ToText(NewContent)}});
}

}  // namespace quintavel
