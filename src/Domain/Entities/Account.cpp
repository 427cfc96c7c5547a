#include "Domain/Entities/Account.h"

#include "Common/RecordText.h"

namespace quintavel {

QString Account::ToString() const {
  return RecordText(u"Account", {{u"Path", ToText(Path)},
                                 {u"DeclaredType", ToText(DeclaredType)},
                                 {u"Description", ToText(Description)},
                                 {u"IsActive", ToText(IsActive)},
                                 {u"Type", ToText(Type())},
                                 {u"Name", Name()},
                                 {u"IsCreditCard", ToText(IsCreditCard())}});
}

}  // namespace quintavel
