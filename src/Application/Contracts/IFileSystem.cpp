#include "Application/Contracts/IFileSystem.h"

#include "Common/RecordText.h"

namespace quintavel {

QString DirectoryEntry::ToString() const {
  return RecordText(u"DirectoryEntry",
                    {{u"Name", Name}, {u"FullPath", FullPath}, {u"IsFolder", ToText(IsFolder)}});
}

}  // namespace quintavel
