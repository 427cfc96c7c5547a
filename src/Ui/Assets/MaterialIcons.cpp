/*
 * Turns an icon name into the text that draws it, by binary search in a table built into the
 * program. A compile-time check of the table's order backs the search, and the QML method and the
 * static C++ one share the same lookup.
 */
#include "Ui/Assets/MaterialIcons.h"

#include <QtGlobal>
#include <algorithm>
#include <iterator>
#include <string_view>

namespace quintavel {

namespace {

struct IconEntry {
  std::u16string_view name;
  char32_t code_point;
};

// Generated at build time from the font's style sheet, sorted by name.
constexpr IconEntry kIcons[] = {
#include "Ui/Assets/MaterialIconTable.inc"
};

constexpr bool NameLess(const IconEntry& left, const IconEntry& right) {
  return left.name < right.name;
}
static_assert(std::is_sorted(std::begin(kIcons), std::end(kIcons), NameLess),
              "the icon table must be sorted for the binary search");

}  // namespace

MaterialIcons::MaterialIcons(QObject* parent) : QObject(parent) {}

QString MaterialIcons::Glyph(QStringView name) {
  const std::u16string_view key(name.utf16(), static_cast<std::size_t>(name.size()));
  // Finds the first entry not less than the key, which may be a different name or the end, hence
  // both tests below.
  const auto* found = std::lower_bound(
      std::begin(kIcons), std::end(kIcons), key,
      [](const IconEntry& entry, std::u16string_view wanted) { return entry.name < wanted; });
  if (found == std::end(kIcons) || found->name != key) {
    qWarning("Unknown Material Design icon \"%s\"", qUtf8Printable(name.toString()));
    return {};
  }
  const char32_t code_point = found->code_point;
  // The length is passed because no terminator follows the single code point.
  return QString::fromUcs4(&code_point, 1);
}

QString MaterialIcons::FontFamily() { return QStringLiteral("Material Design Icons"); }

QString MaterialIcons::glyph(const QString& name) const { return Glyph(name); }

}  // namespace quintavel
