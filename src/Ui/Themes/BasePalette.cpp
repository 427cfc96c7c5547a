#include "Ui/Themes/BasePalette.h"

#include <iterator>

namespace quintavel {

namespace {

constexpr NamedColor kColors[] = {
    {u"Brown900", 0xFF3E2723},   {u"Brown800", 0xFF4E342E},   {u"Gold700", 0xFFC9A227},
    {u"Gold500", 0xFFF0B429},    {u"Gold400", 0xFFF5A623},    {u"Teal500", 0xFF00B8A9},
    {u"Teal400", 0xFF26A69A},    {u"Teal300", 0xFF4DB6AC},    {u"Green600", 0xFF27AE60},
    {u"Red900", 0xFFB71C1C},     {u"Red800", 0xFFC62828},     {u"Red600", 0xFFE74C3C},
    {u"Red400", 0xFFE57373},     {u"Red100", 0xFFFFEBEE},     {u"Orange800", 0xFF856404},
    {u"Orange600", 0xFFF39C12},  {u"Orange500", 0xFFFFA500},  {u"Orange100", 0xFFFFF3CD},
    {u"Blue500", 0xFF3498DB},    {u"Purple500", 0xFF9B59B6},  {u"Pink500", 0xFFE91E63},
    {u"Neutral900", 0xFF1A1A1A}, {u"Neutral600", 0xFF808080}, {u"Neutral500", 0xFF888888},
    {u"Neutral400", 0xFFAAAAAA}, {u"White", 0xFFFFFFFF},      {u"WhiteA80", 0xCCFFFFFF},
    {u"WhiteA50", 0x80FFFFFF},   {u"WhiteA04", 0x0AFFFFFF},   {u"BlackA50", 0x80000000},
    {u"BlackA25", 0x40000000},   {u"BlackA06", 0x10000000},   {u"GreenA05", 0x0C27AE60},
    {u"GreenA08", 0x1427AE60},   {u"RedA08", 0x14E74C3C},     {u"RedA15", 0x26E74C3C},
    {u"RedA25", 0x40E74C3C},     {u"OrangeA05", 0x0CFFA500},  {u"OrangeA08", 0x14FFA500},
    {u"BlueA03", 0x083498DB},    {u"BlueA08", 0x143498DB},    {u"BlueA15", 0x263498DB},
};
static_assert(std::size(kColors) == 42);

}  // namespace

std::span<const NamedColor> BasePalette::Colors() { return kColors; }

}  // namespace quintavel
