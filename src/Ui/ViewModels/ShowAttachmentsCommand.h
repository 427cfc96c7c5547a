#pragma once

#include "Common/Bus/Commands.h"
#include "Common/Bus/IMessage.h"
#include "Common/RecordText.h"
#include "Common/TaskCompletionSource.h"
#include "Common/Unit.h"
#include "Domain/Entities/Record.h"

namespace quintavel {

// Opens the attachment editor for a record; the slot completes when the dialog closes.
struct ShowAttachmentsCommand final : ICommand {
  explicit ShowAttachmentsCommand(::quintavel::Record record = {}) : Record(std::move(record)) {}
  ::quintavel::Record Record;
  TaskCompletionSource<Unit> Result;
  bool operator==(const ShowAttachmentsCommand& other) const {
    return Record == other.Record && Result == other.Result;
  }
  QString ToString() const {
    return RecordText(u"ShowAttachmentsCommand",
                      {{u"Record", Record.ToString()}, {u"Result", MessageSlotText()}});
  }
};

}  // namespace quintavel
