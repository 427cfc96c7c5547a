#include "Application/ValueObjects/BankAccount.h"

#include "Common/RecordText.h"

namespace quintavel {

BankAccount BankAccount::FromMap(const AccountMap::Harrowmint& map) {
  return BankAccount{.Id = map.SourceAccountKey,
                     .QuintavelAccount = map.QuintavelAccount.value_or(QString()),
                     .AccountFilter = map.AccountFilter,
                     .ScriptPath = map.ScriptPath};
}

QString BankAccount::ToString() const {
  return RecordText(u"BankAccount", {{u"Id", Id},
                                     {u"QuintavelAccount", QuintavelAccount},
                                     {u"AccountFilter", ToText(AccountFilter)},
                                     {u"ScriptPath", ToText(ScriptPath)}});
}

}  // namespace quintavel
