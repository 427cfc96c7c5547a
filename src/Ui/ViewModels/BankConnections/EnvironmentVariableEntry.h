#pragma once

#include <QtQml/qqmlregistration.h>

#include <QChar>
#include <QString>

#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// One variable of a test run: a name and a value. A value whose name mentions a password is
// shown masked. Values stay in memory; they reach only the test run's environment.
class EnvironmentVariableEntry : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Rows are made by the add-bank wizard")
  Q_PROPERTY(QString name READ Name WRITE SetName NOTIFY nameChanged FINAL)
  Q_PROPERTY(QString value READ Value WRITE SetValue NOTIFY valueChanged FINAL)
  Q_PROPERTY(bool isPassword READ IsPassword NOTIFY isPasswordChanged FINAL)
  Q_PROPERTY(QString passwordChar READ PasswordCharText NOTIFY passwordCharChanged FINAL)

 public:
  explicit EnvironmentVariableEntry(QString name = {}, QString value = {},
                                    QObject* parent = nullptr);

  const QString& Name() const { return name_; }
  void SetName(QString name);
  const QString& Value() const { return value_; }
  void SetValue(QString value);
  // The name contains "password", in any case.
  bool IsPassword() const;
  // U+2022 for a password, else U+0000 (no masking).
  QChar PasswordChar() const;
  // The same for a view: the mask character, or the empty text for none.
  QString PasswordCharText() const;

 signals:
  void nameChanged();
  void valueChanged();
  void isPasswordChanged();
  void passwordCharChanged();

 private:
  QString name_;
  QString value_;
};

}  // namespace quintavel
