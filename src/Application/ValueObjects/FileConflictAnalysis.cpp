#include "Application/ValueObjects/FileConflictAnalysis.h"

#include "Common/RecordText.h"

namespace quintavel {

QString FileConflictAnalysis::ToString() const {
  return RecordText(u"FileConflictAnalysis", {{u"RelativePath", RelativePath},
                                              {u"IsJournal", ToText(IsJournal)},
                                              {u"Hunks", ListText(Hunks)},
                                              {u"Slots", ListText(Slots)}});
}

}  // namespace quintavel
