#pragma once

#include <QString>
#include <utility>

#include "Application/ValueObjects/CurrencyConfig.h"
#include "Common/Bus/IMessage.h"

namespace quintavel {

// The journal folder's currency configuration was loaded or changed.
struct CurrencyChangedEvent final : IEvent {
  explicit CurrencyChangedEvent(CurrencyConfig config = {}, bool changed_by_user = false)
      : Config(std::move(config)), ChangedByUser(changed_by_user) {}

  CurrencyConfig Config;
  // The user chose this currency (the settings screen); false when a journal load read it. Only
  // a user's change rewrites the journal's commodity directive.
  bool ChangedByUser = false;

  bool operator==(const CurrencyChangedEvent& other) const {
    return Config == other.Config && ChangedByUser == other.ChangedByUser;
  }
  QString ToString() const {
    return QStringLiteral("CurrencyChangedEvent { Config = ") + Config.ToString() +
           QStringLiteral(", ChangedByUser = ") +
           (ChangedByUser ? QStringLiteral("True") : QStringLiteral("False")) +
           QStringLiteral(" }");
  }
};

}  // namespace quintavel
