#include "Application/Contracts/IOfxImporter.h"

#include <QLocale>

#include "Common/RecordText.h"

namespace quintavel {

namespace {

QString DateText(const std::optional<QDate>& date) {
  return date ? QLocale().toString(*date, QLocale::ShortFormat) : QString();
}

QString ErrorsText(const std::shared_ptr<const QStringList>& errors) {
  return errors ? u'[' + errors->join(QStringLiteral(", ")) + u']' : QString();
}

}  // namespace

QString OfxImportOptions::ToString() const {
  return RecordText(u"OfxImportOptions", {{u"DefaultAccount", DefaultAccount},
                                          {u"DefaultCategory", DefaultCategory},
                                          {u"InvertAmounts", ToText(InvertAmounts)}});
}

QString OfxParsedTransaction::ToString() const {
  return RecordText(u"OfxParsedTransaction", {{u"RowNumber", ToText(RowNumber)},
                                              {u"Date", DateText(Date)},
                                              {u"Name", Name},
                                              {u"Amount", Amount.ToString()},
                                              {u"Memo", ToText(Memo)},
                                              {u"TransactionId", ToText(TransactionId)},
                                              {u"TransactionType", ToText(TransactionType)},
                                              {u"CheckNumber", ToText(CheckNumber)},
                                              {u"Error", ToText(Error)},
                                              {u"IsValid", ToText(IsValid())}});
}

QString OfxAccountInfo::ToString() const {
  return RecordText(u"OfxAccountInfo", {{u"AccountId", ToText(AccountId)},
                                        {u"AccountType", ToText(AccountType)},
                                        {u"BankId", ToText(BankId)},
                                        {u"Organization", ToText(Organization)},
                                        {u"StartDate", DateText(StartDate)},
                                        {u"EndDate", DateText(EndDate)},
                                        {u"Currency", ToText(Currency)}});
}

QString OfxParseResult::ToString() const {
  return RecordText(u"OfxParseResult", {{u"Transactions", ListText(Transactions)},
                                        {u"AccountInfo", ToText(AccountInfo)},
                                        {u"Errors", ErrorsText(Errors)},
                                        {u"LedgerBalance", ToText(LedgerBalance)},
                                        {u"SkippedStatements", ToText(SkippedStatements)}});
}

QString OfxPreview::ToString() const {
  return RecordText(u"OfxPreview", {{u"Transactions", ListText(Transactions)},
                                    {u"TotalCount", ToText(TotalCount)},
                                    {u"Errors", ErrorsText(Errors)},
                                    {u"AccountInfo", ToText(AccountInfo)}});
}

}  // namespace quintavel
