#include "Domain/Entities/BankRecord.h"

#include <QLocale>

#include "Common/RecordText.h"

namespace quintavel {

QString BankRecord::ToString() const {
  return RecordText(u"BankRecord", {{u"BankId", BankId},
                                    {u"Date", QLocale().toString(Date, QLocale::ShortFormat)},
                                    {u"Payee", Payee},
                                    {u"Memo", Memo},
                                    {u"Outflow", ToText(Outflow)},
                                    {u"Inflow", ToText(Inflow)},
                                    {u"RunningBalance", ToText(RunningBalance)},
                                    {u"IsPending", ToText(IsPending)},
                                    {u"Category", Category},
                                    {u"Order", ToText(Order)},
                                    {u"SourceCurrency", SourceCurrency}});
}

}  // namespace quintavel
