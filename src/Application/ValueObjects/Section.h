#pragma once

#include <QString>

namespace quintavel {

// One screen section of the main window, named by its title; the shell asks for a section by
// publishing one of these.
struct Section {
  QString Title{};

  bool operator==(const Section&) const = default;
  QString ToString() const {
    return QStringLiteral("Section { Title = ") + Title + QStringLiteral(" }");
  }
};

}  // namespace quintavel
