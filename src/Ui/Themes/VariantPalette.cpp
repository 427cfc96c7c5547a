#include "Ui/Themes/VariantPalette.h"

namespace quintavel {

namespace {

struct RoleColor {
  QPalette::ColorRole Role;
  QRgb Argb;
};

// Close to the Fluent design's control colours of each variant, with its blue accent.
//
// Light is the fill of a drop-down's highlighted row (drawn in HighlightedText) and of a menu's
// highlighted item (drawn in WindowText), so in both variants it is a mid blue that either text
// reads on.
constexpr QRgb kHighlightedRow = 0xFF2B78C5;

constexpr RoleColor kLight[] = {
    {QPalette::Window, 0xFFF3F3F3},
    {QPalette::WindowText, 0xFF1A1A1A},
    {QPalette::Base, 0xFFFFFFFF},
    {QPalette::AlternateBase, 0xFFF9F9F9},
    {QPalette::Text, 0xFF1A1A1A},
    {QPalette::Button, 0xFFFBFBFB},
    {QPalette::ButtonText, 0xFF1A1A1A},
    {QPalette::BrightText, 0xFFFFFFFF},
    {QPalette::Light, kHighlightedRow},
    {QPalette::Midlight, 0xFFEDEDED},
    {QPalette::Mid, 0xFFC4C4C4},
    {QPalette::Dark, 0xFF8A8A8A},
    {QPalette::Shadow, 0xFF000000},
    {QPalette::Highlight, 0xFF005FB8},
    {QPalette::HighlightedText, 0xFFFFFFFF},
    {QPalette::PlaceholderText, 0xFF767676},
    {QPalette::ToolTipBase, 0xFFF9F9F9},
    {QPalette::ToolTipText, 0xFF1A1A1A},
    {QPalette::Link, 0xFF005FB8},
};

constexpr RoleColor kDark[] = {
    {QPalette::Window, 0xFF202020},
    {QPalette::WindowText, 0xFFFFFFFF},
    {QPalette::Base, 0xFF2B2B2B},
    {QPalette::AlternateBase, 0xFF262626},
    {QPalette::Text, 0xFFFFFFFF},
    {QPalette::Button, 0xFF3A3A3A},
    {QPalette::ButtonText, 0xFFFFFFFF},
    {QPalette::BrightText, 0xFFFFFFFF},
    {QPalette::Light, kHighlightedRow},
    {QPalette::Midlight, 0xFF434343},
    {QPalette::Mid, 0xFF5C5C5C},
    {QPalette::Dark, 0xFF1A1A1A},
    {QPalette::Shadow, 0xFF000000},
    {QPalette::Highlight, 0xFF60CDFF},
    {QPalette::HighlightedText, 0xFF000000},
    {QPalette::PlaceholderText, 0xFF9E9E9E},
    {QPalette::ToolTipBase, 0xFF2C2C2C},
    {QPalette::ToolTipText, 0xFFFFFFFF},
    {QPalette::Link, 0xFF60CDFF},
};

template <std::size_t N>
QPalette Build(const RoleColor (&colors)[N]) {
  QPalette palette;
  for (const RoleColor& entry : colors) {
    palette.setColor(QPalette::All, entry.Role, QColor::fromRgba(entry.Argb));
  }
  // Disabled controls: the text of the variant, half transparent.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    QColor faded = palette.color(QPalette::Active, role);
    faded.setAlphaF(0.45f);
    palette.setColor(QPalette::Disabled, role, faded);
  }
  return palette;
}

}  // namespace

VariantPalette::VariantPalette(ThemeVariant variant)
    : palette_(variant == ThemeVariant::Light ? Build(kLight) : Build(kDark)) {}

VariantPalette* VariantPalette::For(ThemeVariant variant) {
  // Never deleted: QML holds pointers to them for the life of the process.
  static auto* const light = new VariantPalette(ThemeVariant::Light);
  static auto* const dark = new VariantPalette(ThemeVariant::Dark);
  return variant == ThemeVariant::Light ? light : dark;
}

}  // namespace quintavel
