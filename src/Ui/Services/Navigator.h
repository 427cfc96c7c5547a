#pragma once

#include <QPointer>
#include <QString>

#include "Application/ValueObjects/Section.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {

// What the main area shows: a screen's view model (none for the welcome state), the title of the
// header and the window, and the highlighted section. Each setter announces only a real change.
class Navigator : public quintavel::ViewModelBase {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the composition root")
  Q_PROPERTY(QObject* currentView READ CurrentView NOTIFY currentViewChanged FINAL)
  Q_PROPERTY(QString title READ Title NOTIFY titleChanged FINAL)
  // QML sees the section by its title.
  Q_PROPERTY(QString currentSection READ CurrentSectionTitle NOTIFY currentSectionChanged FINAL)

 public:
  static const Section kHome;

  explicit Navigator(QObject* parent = nullptr);

  ViewModelBase* CurrentView() const { return current_view_; }
  QString Title() const { return title_; }
  Section CurrentSection() const { return current_section_; }
  QString CurrentSectionTitle() const { return current_section_.Title; }

  void SetCurrentView(ViewModelBase* view);
  void SetTitle(QString title);
  void SetCurrentSection(Section section);

  // Builds the shown view again (its layout changed): clears CurrentView and, on the next turn of
  // the event loop, sets it back. Nothing when no view is shown.
  void Rebuild();

 signals:
  void currentViewChanged();
  void titleChanged();
  void currentSectionChanged();

 private:
  QPointer<ViewModelBase> current_view_;
  QString title_;
  Section current_section_;
};

}  // namespace quintavel
