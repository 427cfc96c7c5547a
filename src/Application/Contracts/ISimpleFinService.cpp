#include "Application/Contracts/ISimpleFinService.h"

#include <QLocale>

#include "Common/RecordText.h"

namespace quintavel {

QString SimpleFinAccount::ToString() const {
  return RecordText(u"SimpleFinAccount", {{u"Id", Id},
                                          {u"Name", Name},
                                          {u"OrgName", OrgName},
                                          {u"Balance", Balance.ToString()},
                                          {u"Currency", ToText(Currency)}});
}

QString SimpleFinTransaction::ToString() const {
  return RecordText(u"SimpleFinTransaction",
                    {{u"Id", Id},
                     {u"AccountId", AccountId},
                     {u"Date", QLocale().toString(Date, QLocale::ShortFormat)},
                     {u"Amount", Amount.ToString()},
                     {u"Description", Description},
                     {u"Payee", ToText(Payee)},
                     {u"IsPending", ToText(IsPending)},
                     {u"Error", ToText(Error)}});
}

}  // namespace quintavel
