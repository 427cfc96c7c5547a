#pragma once

#include <QString>

#include "Common/Bus/Commands.h"
#include "Common/Bus/ResultCommand.h"
#include "Common/RecordText.h"

namespace quintavel {

// Opens the add-price dialog; answers with the number of prices saved.
struct ShowAddPriceCommand final : ResultCommand<int> {
  ShowAddPriceCommand(SharedTextList suggested, QString reporting)
      : Suggested(std::move(suggested)), Reporting(std::move(reporting)) {}
  SharedTextList Suggested;  // commodity symbols that lack a price
  QString Reporting;         // the reporting currency
  bool operator==(const ShowAddPriceCommand& other) const {
    return ResultCommand<int>::operator==(other) && Suggested == other.Suggested &&
           Reporting == other.Reporting;
  }
  QString ToString() const {
    return RecordText(u"ShowAddPriceCommand", {{u"Result", MessageSlotText()},
                                               {u"Suggested", MessageListText(Suggested)},
                                               {u"Reporting", Reporting}});
  }
};

}  // namespace quintavel
