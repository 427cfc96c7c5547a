#include "Desktop/StartupTiming.h"

#include <unistd.h>

#include <QFile>
#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtGlobal>
#include <cstdio>
#include <ctime>

#include "Common/Bus/Events.h"
#include "Common/Bus/IBus.h"
#include "Ui/ViewModels/MainViewModel.h"

namespace quintavel {

namespace {

double BootClockMs() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// When the process started on the boot clock, from /proc/self/stat (its 22nd field, in clock
// ticks); now when it cannot be read.
double ProcessStartMs() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return BootClockMs();
  const QByteArray line = stat.readAll();
  // The command name in parentheses may hold spaces: the fields are counted after it.
  const qsizetype name_end = line.lastIndexOf(')');
  if (name_end < 0) return BootClockMs();
  const QList<QByteArray> fields = line.mid(name_end + 2).split(' ');
  // The state is the 3rd field, the first after the name; the start time the 22nd.
  constexpr qsizetype kStartTime = 22 - 3;
  bool ok = false;
  const qulonglong ticks = fields.size() > kStartTime ? fields[kStartTime].toULongLong(&ok) : 0;
  const long per_second = sysconf(_SC_CLK_TCK);
  if (!ok || per_second <= 0) return BootClockMs();
  return static_cast<double>(ticks) * 1e3 / static_cast<double>(per_second);
}

// Whether a register row is laid out and shown in `item`'s tree.
bool ShowsARow(const QQuickItem* item) {
  if (!item->isVisible()) return false;
  if (item->objectName() == QLatin1String("row") && item->height() > 0) return true;
  for (const QQuickItem* child : item->childItems()) {
    if (ShowsARow(child)) return true;
  }
  return false;
}

}  // namespace

bool StartupTiming::Enabled() {
  static const bool enabled = qEnvironmentVariableIsSet(kVariable);
  return enabled;
}

double StartupTiming::SinceStartMs() {
  static const double started = ProcessStartMs();
  return BootClockMs() - started;
}

void StartupTiming::Mark(const char* step) {
  if (!Enabled()) return;
  std::fprintf(stderr, "Start-up: %s at %.1f ms\n", step, SinceStartMs());
  std::fflush(stderr);
}

std::unique_ptr<StartupTiming> StartupTiming::Watch(QQuickWindow* window, MainViewModel* view_model,
                                                    const std::shared_ptr<IBus>& bus) {
  if (!Enabled() || !window) return nullptr;
  return std::unique_ptr<StartupTiming>(new StartupTiming(window, view_model, bus));
}

StartupTiming::StartupTiming(QQuickWindow* window, MainViewModel* view_model,
                             const std::shared_ptr<IBus>& bus)
    : window_(window), view_model_(view_model) {
  connect(window, &QQuickWindow::frameSwapped, this, &StartupTiming::OnFrameSwapped);
  ticks_ = new QTimer(this);
  ticks_->setTimerType(Qt::PreciseTimer);
  connect(ticks_, &QTimer::timeout, this, &StartupTiming::OnTick);
  last_tick_ms_ = SinceStartMs();
  ticks_->start(16);
  if (view_model) {
    connect(view_model, &ViewModelBase::PropertyChanged, this, [this](const QString& name) {
      if (screen_seen_ || name != QLatin1String("CurrentView") || !view_model_ ||
          !view_model_->CurrentView()) {
        return;
      }
      screen_seen_ = true;
      Mark(qUtf8Printable(QStringLiteral("screen %1 set").arg(view_model_->CurrentSectionTitle())));
    });
  }
  if (bus) {
    loaded_ = bus->Subscribe<JournalLoadedEvent>([](JournalLoadedEvent event) {
      Mark(event.Result.IsOk() ? "journal load announced" : "journal load failed");
    });
  }
}

StartupTiming::~StartupTiming() { loaded_.Dispose(); }

void StartupTiming::OnTick() {
  const double now = SinceStartMs();
  const double gap = now - last_tick_ms_;
  last_tick_ms_ = now;
  if (gap <= kStallMs) return;
  std::fprintf(stderr, "Stall: %.1f ms, ended at %.1f ms\n", gap, now);
  std::fflush(stderr);
}

void StartupTiming::OnFrameSwapped() {
  if (!first_frame_seen_) {
    first_frame_seen_ = true;
    Mark("window shown (first frame)");
  }
  if (rows_seen_ || !window_ || !ShowsARow(window_->contentItem())) return;
  rows_seen_ = true;
  Mark("register rows shown");
}

}  // namespace quintavel
