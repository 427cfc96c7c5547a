#include "Application/ValueObjects/RemoteSyncResult.h"

#include "Common/RecordText.h"

namespace quintavel {

QString RemoteSyncResult::ToString() const {
  return RecordText(u"RemoteSyncResult", {{u"FilesUploaded", QString::number(FilesUploaded)}});
}

}  // namespace quintavel
