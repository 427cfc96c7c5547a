/*
 * Maps a value to one of two colours, testing the stored type first because toBool() would also
 * convert numbers and text.
 */
#include "Ui/Views/BankConnections/ScriptTestResultColorConverter.h"

namespace quintavel {

QVariant ScriptTestResultColorConverter::Convert(const QVariant& value) const {
  const bool passed = value.typeId() == QMetaType::Bool && value.toBool();
  return QVariant(passed ? kPassed : kFailed);
}

}  // namespace quintavel
