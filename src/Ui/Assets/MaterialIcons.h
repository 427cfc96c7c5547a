#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QStringView>

namespace quintavel {

// The Material Design Icons font, its glyphs named in PascalCase ("TrashCanOutline"). QML uses
// the singleton: `text: MaterialIcons.glyph("Close"); font.family: MaterialIcons.fontFamily`.
class MaterialIcons : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString fontFamily READ FontFamily CONSTANT FINAL)

 public:
  explicit MaterialIcons(QObject* parent = nullptr);

  // The icon's code point as text (a surrogate pair above U+FFFF). An unknown name gives an
  // empty string and a warning naming it, so a view that names a missing icon fails its test.
  static QString Glyph(QStringView name);
  static QString FontFamily();

  Q_INVOKABLE QString glyph(const QString& name) const;
};

}  // namespace quintavel
