#pragma once

#include <QtQml/qqmlregistration.h>

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <vector>

namespace quintavel {

class ViewModelBase;

// Finds the view of a view model: the view model's exact class (no base classes) maps to a QML
// view of the Quintavel.Ui module, in a table for the wide layouts and one for the phone layout;
// the phone table is consulted first while UseMobileViews answers true. ViewRegistry fills both
// at start-up; the UI thread reads them afterwards.
//
// QML shows a view model through ViewLocatorHost, which builds a new view (a new Loader item)
// for each view model it is given and falls back to the "not registered" text.
class ViewLocator : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  struct Entry {
    QString view_model;  // the class name, "quintavel::PlanViewModel"
    QString view;        // the QML type name, "PlanView", or a file's URL
  };

  explicit ViewLocator(QObject* parent = nullptr);

  // Whether the object is a view model (other objects are shown by other means).
  static bool Match(const QObject* object);

  // The view for `view_model` as a QML file of the module; none when neither table has its class
  // (or the registered view is not in the module).
  static std::optional<QUrl> Build(const QObject* view_model);

  // "View for PlanViewModel not registered in ViewRegistry": what is shown in place of a view.
  static QString NotRegisteredText(const QObject* view_model);

  // A later registration of the same view model replaces the earlier one.
  template <class TViewModel>
  static void Register(const QString& view) {
    Register(QString::fromLatin1(TViewModel::staticMetaObject.className()), view);
  }
  template <class TViewModel>
  static void RegisterMobile(const QString& view) {
    RegisterMobile(QString::fromLatin1(TViewModel::staticMetaObject.className()), view);
  }
  static void Register(const QString& view_model_class, const QString& view);
  static void RegisterMobile(const QString& view_model_class, const QString& view);

  // Answers whether the phone layout is active; unset until the application sets it.
  static void SetUseMobileViews(std::function<bool()> use_mobile_views);

  // The tables in registration order, desktop then phone; for the registry and tests.
  static std::vector<Entry> DesktopEntries();
  static std::vector<Entry> MobileEntries();
  // Empties both tables and unsets UseMobileViews (tests).
  static void Reset();

  // The QML file of a view type of the module ("PlanView" -> qrc:/qt/qml/Quintavel/Ui/Views/
  // PlanView.qml), wherever in the module it lies; none when the module has no such file. A view
  // given as a "qrc:" or "file:" URL is that file.
  static std::optional<QUrl> ViewUrl(const QString& view);

  // For QML: the view's URL (empty when none), the not-registered text, Match.
  Q_INVOKABLE QString viewUrl(QObject* view_model) const;
  Q_INVOKABLE QString notRegisteredText(QObject* view_model) const;
  // The URL of a view type of the module ("ImportMenu"), empty when the module has none.
  Q_INVOKABLE QString typeUrl(const QString& view) const;
  Q_INVOKABLE bool match(QObject* view_model) const { return Match(view_model); }
};

}  // namespace quintavel
