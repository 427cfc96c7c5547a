#pragma once

namespace quintavel {

// How much room the main window has: a phone, a tablet or a desktop layout.
enum class LayoutMode { Mobile = 0, Tablet = 1, Desktop = 2 };

struct LayoutConstants {
  static constexpr double kTabletMinWidth = 600;
  static constexpr double kDesktopMinWidth = 1024;

  // Below 600 device-independent pixels a phone, below 1024 a tablet, else a desktop.
  static constexpr LayoutMode GetLayoutMode(double width) {
    if (width < kTabletMinWidth) return LayoutMode::Mobile;
    if (width < kDesktopMinWidth) return LayoutMode::Tablet;
    return LayoutMode::Desktop;
  }
};

}  // namespace quintavel
