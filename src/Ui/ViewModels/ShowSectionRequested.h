#pragma once

#include "Application/ValueObjects/Section.h"
#include "Common/Bus/IMessage.h"
#include "Common/RecordText.h"

namespace quintavel {

// Asks the main view model to switch to a section.
struct ShowSectionRequested final : IEvent {
  explicit ShowSectionRequested(::quintavel::Section section = {}) : Section(std::move(section)) {}
  ::quintavel::Section Section;
  bool operator==(const ShowSectionRequested& other) const { return Section == other.Section; }
  QString ToString() const {
    return RecordText(u"ShowSectionRequested", {{u"Section", Section.ToString()}});
  }
};

}  // namespace quintavel
