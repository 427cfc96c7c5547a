#include "Ui/ViewModels/BankConnections/EnvironmentVariableEntry.h"

#include <utility>

namespace quintavel {

EnvironmentVariableEntry::EnvironmentVariableEntry(QString name, QString value, QObject* parent)
    : ViewModelBase(parent), name_(std::move(name)), value_(std::move(value)) {}

void EnvironmentVariableEntry::SetName(QString name) {
  SetProperty(name_, std::move(name), QStringLiteral("Name"),
              {QStringLiteral("IsPassword"), QStringLiteral("PasswordChar")});
}

void EnvironmentVariableEntry::SetValue(QString value) {
  SetProperty(value_, std::move(value), QStringLiteral("Value"));
}

bool EnvironmentVariableEntry::IsPassword() const {
  return name_.contains(QStringLiteral("password"), Qt::CaseInsensitive);
}

QChar EnvironmentVariableEntry::PasswordChar() const {
  return IsPassword() ? QChar(0x2022) : QChar(0);
}

QString EnvironmentVariableEntry::PasswordCharText() const {
  return IsPassword() ? QString(QChar(0x2022)) : QString();
}

}  // namespace quintavel
