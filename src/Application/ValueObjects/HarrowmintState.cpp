#include "Application/ValueObjects/HarrowmintState.h"

#include <QHashFunctions>
#include <cmath>

#include "Common/RecordText.h"

namespace quintavel {

bool HarrowmintState::Downloading::operator==(const Downloading& other) const {
  const bool same_progress =
      (std::isnan(Progress) && std::isnan(other.Progress)) || Progress == other.Progress;
  return Operation == other.Operation && same_progress;
}

bool HarrowmintState::Error::operator==(const Error& other) const {
  if (Message != other.Message) return false;
  if (!PreviousState || !other.PreviousState) return !PreviousState && !other.PreviousState;
  return *PreviousState == *other.PreviousState;
}

QString HarrowmintState::NotInstalledState::ToString() const {
  return RecordText(u"NotInstalledState", {});
}

QString HarrowmintState::InstalledState::ToString() const {
  return RecordText(u"InstalledState", {{u"Version", ToText(Version)}});
}

QString HarrowmintState::UpdateAvailable::ToString() const {
  return RecordText(u"UpdateAvailable",
                    {{u"CurrentVersion", CurrentVersion}, {u"AvailableVersion", AvailableVersion}});
}

QString HarrowmintState::Downloading::ToString() const {
  return RecordText(u"Downloading", {{u"Operation", Operation}, {u"Progress", ToText(Progress)}});
}

QString HarrowmintState::Syncing::ToString() const {
  return RecordText(u"Syncing", {{u"Operation", Operation}});
}

QString HarrowmintState::Error::ToString() const {
  return RecordText(u"Error", {{u"Message", Message}, {u"PreviousState", ToText(PreviousState)}});
}

HarrowmintState HarrowmintState::ErrorOver(QString message, const HarrowmintState& previous) {
  return Error{std::move(message), std::make_shared<const HarrowmintState>(previous.Unwrapped())};
}

HarrowmintState HarrowmintState::Unwrapped() const {
  const HarrowmintState* state = this;
  while (const Error* error = state->As<Error>()) {
    if (!error->PreviousState) return NotInstalledState{};
    state = error->PreviousState.get();
  }
  return *state;
}

std::size_t HarrowmintState::Hash() const {
  std::size_t seed = qHash(case_.index());
  std::visit(
      [&seed](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, InstalledState>) {
          seed = qHashMulti(seed, value.Version.value_or(QString()), value.Version.has_value());
        } else if constexpr (std::is_same_v<T, UpdateAvailable>) {
          seed = qHashMulti(seed, value.CurrentVersion, value.AvailableVersion);
        } else if constexpr (std::is_same_v<T, Downloading>) {
          // Every NaN hashes alike, as they compare equal.
          seed = qHashMulti(seed, value.Operation,
                            std::isnan(value.Progress) ? 0.5 : value.Progress + 0.0);
        } else if constexpr (std::is_same_v<T, Syncing>) {
          seed = qHashMulti(seed, value.Operation);
        } else if constexpr (std::is_same_v<T, Error>) {
          seed = qHashMulti(seed, value.Message,
                            value.PreviousState ? value.PreviousState->Hash() : 0);
        }
      },
      case_);
  return seed;
}

QString HarrowmintState::ToString() const {
  return std::visit([](const auto& value) { return value.ToString(); }, case_);
}

}  // namespace quintavel
