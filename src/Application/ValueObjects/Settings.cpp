#include "Application/ValueObjects/Settings.h"

#include "Common/RecordText.h"

namespace quintavel {

namespace {
QString LocationsText(const std::optional<std::vector<JournalLocation>>& locations) {
  if (!locations) return QString();
  QString text = QStringLiteral("[");
  for (std::size_t i = 0; i < locations->size(); ++i) {
    if (i > 0) text += QStringLiteral(", ");
    text += (*locations)[i].ToString();
  }
  return text + u']';
}
}  // namespace

QString Settings::ToString() const {
  return RecordText(u"Settings",
                    {{u"TermsAccepted", ToText(TermsAccepted)},
                     {u"AutoUpdateEnabled", ToText(AutoUpdateEnabled)},
                     {u"HarrowmintLocation", ToText(HarrowmintLocation)},
                     {u"Theme", ToText(Theme)},
                     {u"BufferingLookbackMonths", ToText(BufferingLookbackMonths)},
                     {u"BufferingExcludeCreditCards", ToText(BufferingExcludeCreditCards)},
                     {u"UserName", ToText(UserName)},
                     {u"StorageRoot", ToText(StorageRoot)},
                     {u"RecentJournals", LocationsText(RecentJournals)}});
}

}  // namespace quintavel
