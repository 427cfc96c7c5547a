#include "Infrastructure/Settings/SettingsJson.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "Common/JsonWriter.h"
#include "Infrastructure/Json/JsonParse.h"

namespace quintavel {

namespace {

using Json = nlohmann::ordered_json;

// The reader's nesting limit, the same as the configuration file's.
constexpr int kMaxDepth = 64;

void WriteLocation(JsonWriter& writer, const JournalLocation& location) {
  writer.BeginObject();
  writer.Member(u"$type", QString(location.Tag()));
  if (const auto* local = location.As<JournalLocation::LocalPath>()) {
    writer.MemberOrNull(u"Path", local->Path);
  } else if (const auto* app_private = location.As<JournalLocation::AppPrivate>()) {
    writer.MemberOrNull(u"RelativePath", app_private->RelativePath);
  } else if (const auto* external = location.As<JournalLocation::External>()) {
    writer.MemberOrNull(u"Handle", external->Handle);
    writer.MemberOrNull(u"DisplayName", external->DisplayName);
  }
  writer.EndObject();
}

// "$.RecentJournals[2].Path": where a reading error is, for its message.
QString Where(const QString& path) { return QStringLiteral(" Path: ") + path + u'.'; }

[[noreturn]] void Mismatch(const QString& path, QStringView expected) {
  throw JsonError(QStringLiteral("The JSON value could not be converted to ") +
                  expected.toString() + u'.' + Where(path));
}

bool ReadBool(const Json& value, const QString& path) {
  if (!value.is_boolean()) Mismatch(path, u"Boolean");
  return value.get<bool>();
}

qint32 ReadInt32(const Json& value, const QString& path) {
  // Integers only: "1.0", "1e3" and quoted numbers do not fit a 32-bit integer member.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<qint32>::max())) {
      Mismatch(path, u"Int32");
    }
    return static_cast<qint32>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<qint32>::min() ||
        number > std::numeric_limits<qint32>::max()) {
      Mismatch(path, u"Int32");
    }
    return static_cast<qint32>(number);
  }
  Mismatch(path, u"Int32");
}

// A text member that may be null: a null QString stands for JSON null.
QString ReadNullableText(const Json& value, const QString& path) {
  if (value.is_null()) return QString();
  if (!value.is_string()) Mismatch(path, u"String");
  const QString text = QString::fromStdString(value.get_ref<const std::string&>());
  // An empty JSON string is a text, not null.
  return text.isNull() ? QStringLiteral("") : text;
}

std::optional<QString> ReadOptionalText(const Json& value, const QString& path) {
  if (value.is_null()) return std::nullopt;
  return ReadNullableText(value, path);
}

JournalLocation ReadLocation(const Json& value, const QString& path) {
  if (!value.is_object()) Mismatch(path, u"JournalLocation");
  // The kind must be known before any field: "$type" comes first or the entry cannot be read.
  const auto first = value.begin();
  if (first == value.end() || first.key() != "$type") {
    throw JsonError(
        QStringLiteral("The JSON object does not start with the type discriminator '$type'.") +
        Where(path));
  }
  if (!first.value().is_string()) {
    throw JsonError(QStringLiteral("The type discriminator '$type' is not a string.") +
                    Where(path + QStringLiteral(".$type")));
  }
  const QString tag = QString::fromStdString(first.value().get_ref<const std::string&>());

  auto field = [&](const char* name) {
    const auto found = value.find(name);
    if (found == value.end()) return QString();
    return ReadNullableText(*found, path + u'.' + QLatin1String(name));
  };
  if (tag == JournalLocation::LocalPath::kTag) {
    return JournalLocation::LocalPath{.Path = field("Path")};
  }
  if (tag == JournalLocation::AppPrivate::kTag) {
    return JournalLocation::AppPrivate{.RelativePath = field("RelativePath")};
  }
  if (tag == JournalLocation::External::kTag) {
    return JournalLocation::External{.Handle = field("Handle"),
                                     .DisplayName = field("DisplayName")};
  }
  throw JsonError(QStringLiteral("The type discriminator '") + tag +
                  QStringLiteral("' is not a known kind of JournalLocation.") + Where(path));
}

std::optional<std::vector<JournalLocation>> ReadLocations(const Json& value, const QString& path) {
  if (value.is_null()) return std::nullopt;
  if (!value.is_array()) Mismatch(path, u"JournalLocation list");
  std::vector<JournalLocation> locations;
  locations.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    locations.push_back(ReadLocation(value[i], path + u'[' + QString::number(i) + u']'));
  }
  return locations;
}

Json Parse(QByteArrayView bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
  try {
    return json::ParseWithDepthLimit<Json>(
        bytes, kMaxDepth, QStringLiteral("The JSON document is nested deeper than %1 levels."));
  } catch (const Json::exception& error) {
    throw JsonError(QString::fromUtf8(error.what()));
  }
}

}  // namespace

QByteArray SettingsJson::Serialize(const Settings& settings) {
  JsonWriter writer(JsonWriter::Style::Indented);
  writer.BeginObject();
  writer.Key(u"TermsAccepted").Bool(settings.TermsAccepted);
  writer.Key(u"AutoUpdateEnabled").Bool(settings.AutoUpdateEnabled);
  writer.MemberOrNull(u"HarrowmintLocation", settings.HarrowmintLocation);
  writer.MemberOrNull(u"Theme", settings.Theme);
  writer.Key(u"BufferingLookbackMonths").Integer(settings.BufferingLookbackMonths);
  writer.Key(u"BufferingExcludeCreditCards").Bool(settings.BufferingExcludeCreditCards);
  writer.MemberOrNull(u"UserName", settings.UserName);
  writer.MemberOrNull(u"StorageRoot", settings.StorageRoot);
  writer.Key(u"RecentJournals");
  if (settings.RecentJournals) {
    writer.BeginArray();
    for (const JournalLocation& location : *settings.RecentJournals) {
      WriteLocation(writer, location);
    }
    writer.EndArray();
  } else {
    writer.Null();
  }
  writer.EndObject();
  return writer.ToUtf8();
}

Settings SettingsJson::Deserialize(QByteArrayView bytes) {
  const Json document = Parse(bytes);
  Settings settings;
  if (document.is_null()) return settings;
  const QString root = QStringLiteral("$");
  if (!document.is_object()) Mismatch(root, u"Settings");
  for (auto member = document.begin(); member != document.end(); ++member) {
    const std::string& name = member.key();
    const Json& value = member.value();
    const QString path = root + u'.' + QString::fromStdString(name);
    if (name == "TermsAccepted") {
      settings.TermsAccepted = ReadBool(value, path);
    } else if (name == "AutoUpdateEnabled") {
      settings.AutoUpdateEnabled = ReadBool(value, path);
    } else if (name == "HarrowmintLocation") {
      settings.HarrowmintLocation = ReadOptionalText(value, path);
    } else if (name == "Theme") {
      settings.Theme = ReadOptionalText(value, path);
    } else if (name == "BufferingLookbackMonths") {
      settings.BufferingLookbackMonths = ReadInt32(value, path);
    } else if (name == "BufferingExcludeCreditCards") {
      settings.BufferingExcludeCreditCards = ReadBool(value, path);
    } else if (name == "UserName") {
      settings.UserName = ReadOptionalText(value, path);
    } else if (name == "StorageRoot") {
      settings.StorageRoot = ReadOptionalText(value, path);
    } else if (name == "RecentJournals") {
      settings.RecentJournals = ReadLocations(value, path);
    }
    // Members of other versions of the program are skipped; the next save drops them.
  }
  return settings;
}

}  // namespace quintavel
