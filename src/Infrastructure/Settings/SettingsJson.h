#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include "Application/ValueObjects/Settings.h"

namespace quintavel {

// The text of the settings file "config.json": one indented object with every member of Settings
// in declaration order, absent members as null, and each remembered journal as an object whose
// first member "$type" names its kind.
class SettingsJson {
 public:
  static QByteArray Serialize(const Settings& settings);
  // Strict JSON (no comments, no trailing commas); a leading byte-order mark is skipped. Names
  // match exactly, unknown members are skipped, missing ones keep their defaults, and the document
  // null gives the defaults. Throws JsonError for anything else that does not fit.
  static Settings Deserialize(QByteArrayView bytes);
};

}  // namespace quintavel
