#include "Application/ValueObjects/ResolvedLocation.h"

#include "Common/RecordText.h"

namespace quintavel {

const std::shared_ptr<JournalAccess>& JournalAccess::Empty() {
  static const std::shared_ptr<JournalAccess> empty = std::make_shared<JournalAccess>();
  return empty;
}

QString ResolvedLocation::ToString() const {
  return RecordText(u"ResolvedLocation", {{u"Path", Path},
                                          {u"Access", Access == JournalAccess::Empty()
                                                          ? QStringLiteral("Empty")
                                                          : QStringLiteral("JournalAccess")}});
}

}  // namespace quintavel
