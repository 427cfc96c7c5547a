#include "Application/ValueObjects/SyncProgress.h"

#include "Common/RecordText.h"

namespace quintavel {

QString SyncProgress::ToString() const {
  return RecordText(u"SyncProgress", {{u"Phase", Phase},
                                      {u"CurrentFile", ToText(CurrentFile)},
                                      {u"CompletedFiles", QString::number(CompletedFiles)},
                                      {u"TotalFiles", QString::number(TotalFiles)}});
}

}  // namespace quintavel
