#include "Ui/Converters/Converters.h"

#include "Ui/Converters/AsOfModeDisplayConverter.h"
#include "Ui/Converters/CurrencyFormatConverter.h"
#include "Ui/Converters/CurrencySignedConverter.h"
#include "Ui/Converters/IndentConverter.h"

namespace quintavel {

Converters::Converters(QObject* parent)
    : QObject(parent),
      currency_format_(new CurrencyFormatConverter(this)),
      currency_signed_(new CurrencySignedConverter(this)),
      indent_(new IndentConverter(this)),
      as_of_mode_display_(new AsOfModeDisplayConverter(this)) {}

}  // namespace quintavel
