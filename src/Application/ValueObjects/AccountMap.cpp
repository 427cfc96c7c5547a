#include "Application/ValueObjects/AccountMap.h"

#include "Common/TextForm.h"

namespace quintavel {

namespace {
template <class Map>
QString SharedFields(const Map& map) {
  return QStringLiteral("SourceAccountKey = ") + ToText(map.SourceAccountKey) +
         QStringLiteral(", DisplayName = ") + ToText(map.DisplayName) +
         QStringLiteral(", QuintavelAccount = ") + ToText(map.QuintavelAccount);
}

template <class Map>
QString PlainCaseText(const Map& map, QLatin1String name) {
  return name + QStringLiteral(" { ") + SharedFields(map) + QStringLiteral(" }");
}
}  // namespace

QString AccountMap::SimpleFin::ToString() const {
  return QStringLiteral("SimpleFin { ") + SharedFields(*this) + QStringLiteral(", IsEnabled = ") +
         ToText(IsEnabled) + QStringLiteral(" }");
}

QString AccountMap::Harrowmint::ToString() const {
  return QStringLiteral("Harrowmint { ") + SharedFields(*this) +
         QStringLiteral(", AccountFilter = ") + ToText(AccountFilter) +
         QStringLiteral(", ScriptPath = ") + ToText(ScriptPath) + QStringLiteral(" }");
}

QString AccountMap::YnabCsv::ToString() const {
  return PlainCaseText(*this, QLatin1String("YnabCsv"));
}

QString AccountMap::YnabApi::ToString() const {
  return PlainCaseText(*this, QLatin1String("YnabApi"));
}

QString AccountMap::Ynab4::ToString() const { return PlainCaseText(*this, QLatin1String("Ynab4")); }

QString AccountMap::Hledger::ToString() const {
  return PlainCaseText(*this, QLatin1String("Hledger"));
}

const QString& AccountMap::SourceAccountKey() const noexcept {
  return std::visit([](const auto& map) -> const QString& { return map.SourceAccountKey; }, case_);
}

const QString& AccountMap::DisplayName() const noexcept {
  return std::visit([](const auto& map) -> const QString& { return map.DisplayName; }, case_);
}

const std::optional<QString>& AccountMap::QuintavelAccount() const noexcept {
  return std::visit(
      [](const auto& map) -> const std::optional<QString>& { return map.QuintavelAccount; }, case_);
}

QLatin1String AccountMap::Tag() const noexcept {
  return std::visit([](const auto& map) { return std::decay_t<decltype(map)>::kTag; }, case_);
}

QString AccountMap::ToString() const {
  return std::visit([](const auto& map) { return map.ToString(); }, case_);
}

}  // namespace quintavel
