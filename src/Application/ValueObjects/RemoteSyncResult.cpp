#include "Application/ValueObjects/RemoteSyncResult.h"

#include "Common/RecordText.h"

namespace quintavel {

QString RemoteSyncResult::ToString() const {
  return RecordText(u"RemoteSyncResult", {{u"Success", ToText(Success)},
                                          {u"FilesUploaded", QString::number(FilesUploaded)},
                                          {u"FilesDownloaded", QString::number(FilesDownloaded)},
                                          {u"ErrorMessage", ToText(ErrorMessage)}});
}

}  // namespace quintavel
