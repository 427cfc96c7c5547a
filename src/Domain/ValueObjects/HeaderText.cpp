#include "Domain/ValueObjects/HeaderText.h"

namespace quintavel {

QString HeaderPayeeText(QString payee, bool uncleared) {
  payee.replace(u';', u',');
  payee.replace(u'|', u'/');
  payee = payee.trimmed();
  while (uncleared && (payee.startsWith(u'*') || payee.startsWith(u'!'))) {
    payee = payee.sliced(1).trimmed();
  }
  return payee;
}

QString HeaderMemoText(QString memo) {
  memo.replace(u';', u',');
  return memo.trimmed();
}

}  // namespace quintavel
