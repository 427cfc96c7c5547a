#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

#include "Common/Bus/Subscriber.h"

class QQuickWindow;
class QTimer;

namespace quintavel {

class IBus;
class MainViewModel;

// When QUINTAVEL_STARTUP_TIMING is set, the program says on its standard error when each step of
// its start has been reached, in milliseconds since the process started ("Start-up: window shown
// at 812.3 ms"), ending with the first frame that shows the register's rows. It measures the real
// program under a display, which a benchmark of the composition alone cannot. The process's start
// comes from the kernel in clock ticks (10 ms); the steps after it are timed exactly. Every time
// the UI thread is held up for longer than kStallMs (its ticks every 16 ms come late), it says so
// ("Stall: 212.4 ms, ended at 5310.2 ms"), for the whole run: a load, reload or open from the menu
// that holds up the window shows in it.
class StartupTiming final : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kVariable = "QUINTAVEL_STARTUP_TIMING";
  // A gap between two ticks of the UI thread longer than this is said as a stall.
  static constexpr double kStallMs = 50;

  // Whether the steps are said (read once).
  static bool Enabled();
  // Says `step` with the time now; nothing when not enabled.
  static void Mark(const char* step);
  // Milliseconds since the process started.
  static double SinceStartMs();

  // Says the window's first frame, the journal's load announced, the first screen shown and the
  // first frame that draws a row of the register; nothing when not enabled (none is made).
  static std::unique_ptr<StartupTiming> Watch(QQuickWindow* window, MainViewModel* view_model,
                                              const std::shared_ptr<IBus>& bus);
  ~StartupTiming() override;

 private:
  StartupTiming(QQuickWindow* window, MainViewModel* view_model, const std::shared_ptr<IBus>& bus);
  void OnFrameSwapped();
  void OnTick();

  QPointer<QQuickWindow> window_;
  QPointer<MainViewModel> view_model_;
  Subscriber loaded_;
  QTimer* ticks_ = nullptr;
  double last_tick_ms_ = 0;
  bool first_frame_seen_ = false;
  bool screen_seen_ = false;
  bool rows_seen_ = false;
};

}  // namespace quintavel
