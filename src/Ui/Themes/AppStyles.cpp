#include "Ui/Themes/AppStyles.h"

#include <iterator>

namespace quintavel {

namespace {

// The values of Roastwood, the default theme.
constexpr NamedColor kThemeColors[] = {
    {u"ThemeBg900", 0xFF1E1A17},       {u"ThemeBg800", 0xFF282320}, {u"ThemeBg700", 0xFF322C28},
    {u"ThemeBg600", 0xFF3D3632},       {u"ThemeBg500", 0xFF4D4642}, {u"ThemeAccent", 0xFFF0B429},
    {u"ThemeAccentMuted", 0xFFC9A227},
};

constexpr SemanticBrush kBrushes[] = {
    {u"HeaderBg", u"ThemeBg900"},
    {u"SidebarBg", u"ThemeBg900"},
    {u"SurfaceBg", u"ThemeBg800"},
    {u"SurfaceRaised", u"ThemeBg700"},
    {u"SelectedRowHighlight", u"ThemeAccentMuted", 0.5},
    {u"ControlBg", u"ThemeBg600"},
    {u"BorderSubtle", u"ThemeBg500"},
    {u"RowAlt", u"WhiteA04"},
    {u"AccentPrimary", u"ThemeAccent"},
    {u"AccentPrimaryMuted", u"ThemeAccentMuted"},
    {u"AccentSecondary", u"Teal400"},
    {u"AccentSecondaryLight", u"Teal300"},
    {u"Positive", u"Green600"},
    {u"Destructive", u"Red600"},
    {u"DestructiveLight", u"Red400"},
    {u"Warning", u"Orange500"},
    {u"WarningBg", u"Orange100"},
    {u"WarningText", u"Orange800"},
    {u"DestructiveBg", u"Red100"},
    {u"DestructiveText", u"Red800"},
    {u"DestructiveTextStrong", u"Red900"},
    {u"ContentOnColor", u"White"},
    {u"ContentPrimary", u"White"},
    {u"ContentSecondary", u"Neutral600"},
    {u"ContentMuted", u"Neutral400"},
    {u"ContentDimmed", u"Neutral500"},
    {u"ContentDark", u"Neutral900"},
    {u"ContentFaded", u"WhiteA50"},
    {u"DeleteBannerBg", u"Red600"},
    {u"DeleteBannerFgMuted", u"WhiteA80"},
    {u"DeleteRowHighlight", u"RedA25"},
    {u"OverlayHeavy", u"BlackA50"},
    {u"OverlayMedium", u"BlackA25"},
    {u"OverlayLight", u"BlackA06"},
    {u"ModalOverlay", u"BlackA50"},
    {u"PositiveTint", u"GreenA05"},
    {u"PositiveBgTint", u"GreenA08"},
    {u"DestructiveTint", u"RedA08"},
    {u"DestructiveTagBg", u"RedA15"},
    {u"WarningTint", u"OrangeA05"},
    {u"WarningBgTint", u"OrangeA08"},
    {u"InfoTint", u"BlueA08"},
    {u"InfoSubtle", u"BlueA03"},
    {u"InfoTagBg", u"BlueA15"},
    {u"StatusNew", u"Blue500"},
    {u"StatusPending", u"Orange500"},
    {u"StatusCleared", u"Neutral400"},
    // The chart series colours, read by the chart set-up as "Chart1" to "Chart8".
    {u"Chart1", u"Gold400"},
    {u"Chart2", u"Teal500"},
    {u"Chart3", u"Green600"},
    {u"Chart4", u"Blue500"},
    {u"Chart5", u"Orange600"},
    {u"Chart6", u"Purple500"},
    {u"Chart7", u"Pink500"},
    {u"Chart8", u"Red400"},
};
static_assert(std::size(kBrushes) == 55);

}  // namespace

std::span<const NamedColor> AppStyles::ThemeColors() { return kThemeColors; }

std::span<const SemanticBrush> AppStyles::Brushes() { return kBrushes; }

}  // namespace quintavel
