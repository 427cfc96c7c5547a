#include "Domain/ValueObjects/HeaderText.h"

namespace quintavel {

QString HeaderPayeeText(QString payee) {
  payee.replace(u';', u',');
  payee.replace(u'|', u'/');
  return payee;
}

QString HeaderMemoText(QString memo) {
  memo.replace(u';', u',');
  return memo;
}

}  // namespace quintavel
