#include "Application/ValueObjects/HarrowmintResults.h"

#include "Common/RecordText.h"

namespace quintavel {

QString SyncResult::ToString() const {
  return RecordText(u"SyncResult", {{u"Success", ToText(Success)},
                                    {u"Transactions", ListText(Transactions)},
                                    {u"ErrorMessage", ToText(ErrorMessage)},
                                    {u"Output", ToText(Output)}});
}

QString TeachResult::ToString() const {
  return RecordText(u"TeachResult", {{u"Success", ToText(Success)},
                                     {u"PromptContent", ToText(PromptContent)},
                                     {u"ErrorMessage", ToText(ErrorMessage)},
                                     {u"StandardOutput", StandardOutput},
                                     {u"StandardError", StandardError}});
}

QString RunScriptResult::ToString() const {
  return RecordText(u"RunScriptResult", {{u"Success", ToText(Success)},
                                         {u"Output", Output},
                                         {u"ErrorMessage", ToText(ErrorMessage)}});
}

}  // namespace quintavel
