#include "Ui/Services/ViewLocator.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMetaObject>

#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

namespace {

const QString kModuleRoot = QStringLiteral(":/qt/qml/Quintavel/Ui");

// One table: class name to view, remembering registration order.
class ViewTable {
 public:
  void Set(const QString& view_model, const QString& view) {
    if (auto found = index_.constFind(view_model); found != index_.cend()) {
      entries_[static_cast<std::size_t>(*found)].view = view;
      return;
    }
    index_.insert(view_model, static_cast<int>(entries_.size()));
    entries_.push_back({view_model, view});
  }
  const QString* Find(const QString& view_model) const {
    const auto found = index_.constFind(view_model);
    return found == index_.cend() ? nullptr : &entries_[static_cast<std::size_t>(*found)].view;
  }
  const std::vector<ViewLocator::Entry>& Entries() const { return entries_; }
  void Clear() {
    index_.clear();
    entries_.clear();
  }

 private:
  QHash<QString, int> index_;
  std::vector<ViewLocator::Entry> entries_;
};

struct LocatorState {
  ViewTable desktop;
  ViewTable mobile;
  std::function<bool()> use_mobile_views;
};

// Created empty on first use; written at start-up and read afterwards, on the UI thread.
LocatorState& State() {
  static LocatorState state;
  return state;
}

// Every QML file of the module by type name, found once: views live in Views/, Views/Modals/,
// Views/Reports/, Views/Mobile/ and the tables name them by type alone.
const QHash<QString, QUrl>& ModuleFiles() {
  static const QHash<QString, QUrl> files = [] {
    QHash<QString, QUrl> found;
    QDirIterator it(kModuleRoot, {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      // ":/qt/qml/..." becomes "qrc:/qt/qml/...".
      found.insert(QFileInfo(path).completeBaseName(), QUrl(QStringLiteral("qrc") + path));
    }
    return found;
  }();
  return files;
}

QString ClassName(const QObject* object) {
  return QString::fromLatin1(object->metaObject()->className());
}

QString ShortName(const QString& class_name) {
  const qsizetype colons = class_name.lastIndexOf(QStringLiteral("::"));
  return colons < 0 ? class_name : class_name.mid(colons + 2);
}

}  // namespace

ViewLocator::ViewLocator(QObject* parent) : QObject(parent) {}

bool ViewLocator::Match(const QObject* object) {
  return qobject_cast<const ViewModelBase*>(object) != nullptr;
}

std::optional<QUrl> ViewLocator::Build(const QObject* view_model) {
  if (!view_model) return std::nullopt;
  const LocatorState& state = State();
  const QString class_name = ClassName(view_model);
  const QString* view = nullptr;
  if (state.use_mobile_views && state.use_mobile_views()) view = state.mobile.Find(class_name);
  if (!view) view = state.desktop.Find(class_name);
  if (!view) return std::nullopt;
  return ViewUrl(*view);
}

QString ViewLocator::NotRegisteredText(const QObject* view_model) {
  const QString name = view_model ? ShortName(ClassName(view_model)) : QString();
  return QStringLiteral("View for ") + name + QStringLiteral(" not registered in ViewRegistry");
}

void ViewLocator::Register(const QString& view_model_class, const QString& view) {
  State().desktop.Set(view_model_class, view);
}

void ViewLocator::RegisterMobile(const QString& view_model_class, const QString& view) {
  State().mobile.Set(view_model_class, view);
}

void ViewLocator::SetUseMobileViews(std::function<bool()> use_mobile_views) {
  State().use_mobile_views = std::move(use_mobile_views);
}

std::vector<ViewLocator::Entry> ViewLocator::DesktopEntries() { return State().desktop.Entries(); }

std::vector<ViewLocator::Entry> ViewLocator::MobileEntries() { return State().mobile.Entries(); }

void ViewLocator::Reset() {
  State().desktop.Clear();
  State().mobile.Clear();
  State().use_mobile_views = nullptr;
}

std::optional<QUrl> ViewLocator::ViewUrl(const QString& view) {
  if (view.startsWith(QStringLiteral("qrc:")) || view.startsWith(QStringLiteral("file:"))) {
    return QUrl(view);
  }
  const auto found = ModuleFiles().constFind(view);
  if (found == ModuleFiles().cend()) return std::nullopt;
  return *found;
}

QString ViewLocator::viewUrl(QObject* view_model) const {
  const std::optional<QUrl> url = Build(view_model);
  return url ? url->toString() : QString();
}

QString ViewLocator::typeUrl(const QString& view) const {
  const std::optional<QUrl> url = ViewUrl(view);
  return url ? url->toString() : QString();
}

QString ViewLocator::notRegisteredText(QObject* view_model) const {
  return NotRegisteredText(view_model);
}

}  // namespace quintavel
