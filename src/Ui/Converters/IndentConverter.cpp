#include "Ui/Converters/IndentConverter.h"

#include "Ui/Converters/ConverterExceptions.h"

namespace quintavel {

Thickness IndentConverter::MarginFor(int level) { return Thickness{16.0 * level, 0, 0, 0}; }

QVariant IndentConverter::Convert(const QVariant& value) const {
  const int type = value.metaType().id();
  const bool integer = type == QMetaType::Int || type == QMetaType::LongLong ||
                       type == QMetaType::UInt || type == QMetaType::ULongLong;
  return QVariant::fromValue(MarginFor(integer ? value.toInt() : 0));
}

QVariant IndentConverter::ConvertBack(const QVariant&) const { throw UnsupportedConversionError(); }

}  // namespace quintavel
