#pragma once

namespace quintavel {

// The one place that maps every screen's, dialog's and report's view model to its view, for the
// wide layouts and for the phone layout. Run once at start-up, before the main window exists.
class ViewRegistry {
 public:
  static void Register();
};

}  // namespace quintavel
