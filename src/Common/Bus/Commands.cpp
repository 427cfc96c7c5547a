#include "Common/Bus/Commands.h"

#include <QLocale>

#include "Common/RecordText.h"

namespace quintavel {

QString MessageListText(const SharedTextList& list) {
  return list ? QStringLiteral("QStringList") : QString();
}

QString MessageDateText(const std::optional<QDate>& date) {
  return date ? QLocale().toString(*date, QLocale::ShortFormat) : QString();
}

QString LoadJournalCommand::ToString() const {
  return RecordText(u"LoadJournalCommand", {{u"JournalPath", JournalPath}});
}

QString NavigateToRecordsWithAccountFilter::ToString() const {
  return RecordText(u"NavigateToRecordsWithAccountFilter",
                    {{u"AccountDisplayName", AccountDisplayName}});
}

QString NavigateToRecordsWithCategoryFilter::ToString() const {
  return RecordText(u"NavigateToRecordsWithCategoryFilter",
                    {{u"CategoryDisplayName", CategoryDisplayName}});
}

QString NavigateToRecordsWithCategoriesFilter::ToString() const {
  return RecordText(u"NavigateToRecordsWithCategoriesFilter",
                    {{u"CategoryDisplayNames", MessageListText(CategoryDisplayNames)}});
}

QString NavigateToRecordsFiltered::ToString() const {
  return RecordText(u"NavigateToRecordsFiltered",
                    {{u"StartDate", MessageDateText(StartDate)},
                     {u"EndDate", MessageDateText(EndDate)},
                     {u"CategoryDisplayNames", MessageListText(CategoryDisplayNames)},
                     {u"FilterText", ToText(FilterText)}});
}

QString PickFileCommand::ToString() const {
  return RecordText(u"PickFileCommand", {{u"Title", Title},
                                         {u"InitialPath", ToText(InitialPath)},
                                         {u"Extensions", MessageListText(Extensions)},
                                         {u"Result", MessageSlotText()}});
}

QString PickFolderCommand::ToString() const {
  return RecordText(
      u"PickFolderCommand",
      {{u"Title", Title}, {u"InitialPath", ToText(InitialPath)}, {u"Result", MessageSlotText()}});
}

QString ShowStorageChoiceCommand::ToString() const {
  return RecordText(u"ShowStorageChoiceCommand",
                    {{u"AppPrivatePath", AppPrivatePath}, {u"Result", MessageSlotText()}});
}

QString ShowPermissionRevokedCommand::ToString() const {
  return RecordText(u"ShowPermissionRevokedCommand", {{u"Result", MessageSlotText()}});
}

}  // namespace quintavel
