#include "Common/Bus/Events.h"

#include "Common/RecordText.h"

namespace quintavel {

QString JournalLoadedEvent::ToString() const {
  return RecordText(u"JournalLoadedEvent", {{u"Result", ToText(Result)}});
}

QString JournalChangedEvent::ToString() const {
  return RecordText(u"JournalChangedEvent", {{u"CommitMessage", CommitMessage}});
}

QString CommitStateEvent::ToString() const {
  return RecordText(u"CommitStateEvent", {{u"Problem", Problem.value_or(QString())}});
}

}  // namespace quintavel
