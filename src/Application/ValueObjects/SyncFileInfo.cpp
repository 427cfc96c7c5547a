#include "Application/ValueObjects/SyncFileInfo.h"

#include "Common/RecordText.h"

namespace quintavel {

QString SyncFileInfo::ToString() const {
  return RecordText(u"SyncFileInfo", {{u"RelativePath", RelativePath},
                                      {u"Size", QString::number(Size)},
                                      {u"LastModified", LastModified.ToRoundTripString()},
                                      {u"Checksum", ToText(Checksum)}});
}

}  // namespace quintavel
