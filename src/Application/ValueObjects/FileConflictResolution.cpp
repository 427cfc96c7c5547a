#include "Application/ValueObjects/FileConflictResolution.h"

#include "Common/RecordText.h"

namespace quintavel {

QString FileConflictResolution::ToString() const {
  return RecordText(u"FileConflictResolution",
                    {{u"RelativePath", RelativePath}, {u"HunkChoices", ListText(HunkChoices)}});
}

}  // namespace quintavel
