#include "Ui/Services/Navigator.h"

#include <QMetaObject>

namespace quintavel {

const Section Navigator::kHome{QStringLiteral("Quintavel")};

Navigator::Navigator(QObject* parent)
    : ViewModelBase(parent), title_(kHome.Title), current_section_(kHome) {}

void Navigator::SetCurrentView(ViewModelBase* view) {
  if (current_view_ == view) return;
  OnPropertyChanging(QStringLiteral("CurrentView"));
  current_view_ = view;
  OnPropertyChanged(QStringLiteral("CurrentView"));
}

void Navigator::SetTitle(QString title) {
  SetProperty(title_, std::move(title), QStringLiteral("Title"));
}

void Navigator::SetCurrentSection(Section section) {
  if (current_section_ == section) return;
  OnPropertyChanging(QStringLiteral("CurrentSection"));
  current_section_ = std::move(section);
  OnPropertyChanged(QStringLiteral("CurrentSection"));
}

void Navigator::Rebuild() {
  QPointer<ViewModelBase> shown = current_view_;
  if (!shown) return;
  SetCurrentView(nullptr);
  QMetaObject::invokeMethod(
      this,
      [this, shown] {
        // A navigation that happened meanwhile wins.
        if (shown && !current_view_) SetCurrentView(shown);
      },
      Qt::QueuedConnection);
}

}  // namespace quintavel
