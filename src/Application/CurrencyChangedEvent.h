#pragma once

#include <QString>
#include <utility>

#include "Application/ValueObjects/CurrencyConfig.h"
#include "Common/Bus/IMessage.h"

namespace quintavel {

// The journal folder's currency configuration was loaded or changed.
struct CurrencyChangedEvent final : IEvent {
  explicit CurrencyChangedEvent(CurrencyConfig config = {}) : Config(std::move(config)) {}

  CurrencyConfig Config;

  bool operator==(const CurrencyChangedEvent& other) const { return Config == other.Config; }
  QString ToString() const {
    return QStringLiteral("CurrencyChangedEvent { Config = ") + Config.ToString() +
           QStringLiteral(" }");
  }
};

}  // namespace quintavel
