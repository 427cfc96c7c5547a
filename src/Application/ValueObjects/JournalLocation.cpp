#include "Application/ValueObjects/JournalLocation.h"

#include "Common/RecordText.h"

namespace quintavel {

QString JournalLocation::LocalPath::ToString() const {
  return RecordText(u"LocalPath", {{u"Path", Path}});
}

QString JournalLocation::AppPrivate::ToString() const {
  return RecordText(u"AppPrivate", {{u"RelativePath", RelativePath}});
}

QString JournalLocation::External::ToString() const {
  return RecordText(u"External", {{u"Handle", Handle}, {u"DisplayName", DisplayName}});
}

QLatin1String JournalLocation::Tag() const noexcept {
  return std::visit([](const auto& location) { return std::decay_t<decltype(location)>::kTag; },
                    case_);
}

QString JournalLocation::ToString() const {
  return std::visit([](const auto& location) { return location.ToString(); }, case_);
}

}  // namespace quintavel
