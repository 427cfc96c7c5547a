#include "Application/Contracts/Roles/GitCommitInfo.h"

#include "Common/RecordText.h"

namespace quintavel {

QString GitCommitInfo::ToString() const {
  return RecordText(u"GitCommitInfo", {{u"Sha", Sha},
                                       {u"Message", Message},
                                       {u"Timestamp", Timestamp.ToString()},
                                       {u"IsCurrent", ToText(IsCurrent)},
                                       {u"Author", Author}});
}

}  // namespace quintavel
