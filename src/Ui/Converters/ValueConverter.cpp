#include "Ui/Converters/ValueConverter.h"

#include <QJSEngine>
#include <QtGlobal>

#include "Ui/Converters/ConverterExceptions.h"

namespace quintavel {

ValueConverter::ValueConverter(QObject* parent) : QObject(parent) {}

QVariant ValueConverter::ConvertBack(const QVariant&) const { throw ConvertBackError(); }

QVariant ValueConverter::convertBack(const QVariant& value) const {
  try {
    return ConvertBack(value);
  } catch (const Exception& error) {
    // An exception must not unwind through the QML engine.
    if (QJSEngine* engine = qjsEngine(this)) {
      engine->throwError(error.Message());
    } else {
      qWarning("%s cannot convert back: %s", metaObject()->className(),
               qUtf8Printable(error.Message()));
    }
    return {};
  }
}

}  // namespace quintavel
