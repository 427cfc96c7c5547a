#pragma once

#include "Common/Exceptions.h"

namespace quintavel {

// A one-way converter was asked to convert back.
class ConvertBackError : public Exception {
 public:
  ConvertBackError() : Exception(QStringLiteral("The method or operation is not implemented.")) {}
  using Exception::Exception;
};

// A conversion that the converter does not support at all.
class UnsupportedConversionError : public Exception {
 public:
  UnsupportedConversionError() : Exception(QStringLiteral("Specified method is not supported.")) {}
  using Exception::Exception;
};

}  // namespace quintavel
