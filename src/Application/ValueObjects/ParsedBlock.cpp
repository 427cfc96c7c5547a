#include "Application/ValueObjects/ParsedBlock.h"

#include "Common/RecordText.h"

namespace quintavel {

QString ToText(ParsedBlockKind kind) {
  switch (kind) {
    case ParsedBlockKind::Transaction:
      return QStringLiteral("Transaction");
    case ParsedBlockKind::AccountDeclaration:
      return QStringLiteral("AccountDeclaration");
    case ParsedBlockKind::Unparseable:
      return QStringLiteral("Unparseable");
  }
  return QString::number(static_cast<int>(kind));
}

QString ParsedPosting::ToString() const {
  return RecordText(u"ParsedPosting", {{u"Account", Account}, {u"Amount", Amount}});
}

QString ParsedTransaction::ToString() const {
  return RecordText(
      u"ParsedTransaction",
      {{u"Date", Date}, {u"Status", Status}, {u"Payee", Payee}, {u"Postings", ListText(Postings)}});
}

QString ParsedAccountDecl::ToString() const {
  return RecordText(u"ParsedAccountDecl", {{u"AccountPath", AccountPath}});
}

QString ParsedBlock::ToString() const {
  return RecordText(u"ParsedBlock", {{u"Kind", ToText(Kind)},
                                     {u"RawText", RawText},
                                     {u"Transaction", ToText(Transaction)},
                                     {u"AccountDecl", ToText(AccountDecl)}});
}

}  // namespace quintavel
