#include "Support/QmlViewTest.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QStringList>
#include <QTest>
#include <QVariantMap>

#include "Support/WaitFor.h"

namespace quintavel::testing {

namespace {

QString Describe(const QList<QQmlError>& errors) {
  QStringList lines;
  for (const QQmlError& error : errors) lines.append(error.toString());
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

QmlViewTest::QmlViewTest()
    : engine_(std::make_unique<QQmlEngine>()), window_(std::make_unique<QQuickWindow>()) {
  engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
  window_->resize(1200, 768);
}

QmlViewTest::~QmlViewTest() {
  // Views first (some live in the window), the engine that made them last.
  views_.clear();
  window_.reset();
  engine_.reset();
}

void QmlViewTest::TearDown() { views_.clear(); }

QObject* QmlViewTest::LoadView(const QString& type_name, QObject* view_model) {
  // Qt 6.4 has no QQmlComponent::loadFromModule: a one-line document stands in for it.
  QQmlComponent component(engine_.get());
  component.setData(QStringLiteral("import Quintavel.Ui\n%1 {}\n").arg(type_name).toUtf8(),
                    QUrl(QStringLiteral("qrc:/QmlViewTest/%1.qml").arg(type_name)));
  return Create(component, view_model);
}

QObject* QmlViewTest::LoadViewFromUrl(const QUrl& url, QObject* view_model) {
  QQmlComponent component(engine_.get(), url, QQmlComponent::PreferSynchronous);
  return Create(component, view_model);
}

QObject* QmlViewTest::Create(QQmlComponent& component, QObject* view_model) {
  if (component.isLoading()) WaitUntil([&] { return !component.isLoading(); });
  if (!component.isReady()) {
    ADD_FAILURE() << "Cannot load the view " << component.url().toString().toStdString() << ":\n"
                  << Describe(component.errors()).toStdString();
    return nullptr;
  }
  std::unique_ptr<QObject> view(component.createWithInitialProperties(
      QVariantMap{{QStringLiteral("viewModel"), QVariant::fromValue(view_model)}}));
  if (view == nullptr || component.isError()) {
    ADD_FAILURE() << "Cannot create the view " << component.url().toString().toStdString() << ":\n"
                  << Describe(component.errors()).toStdString();
    return nullptr;
  }
  QQuickWindow* window = qobject_cast<QQuickWindow*>(view.get());
  if (auto* item = qobject_cast<QQuickItem*>(view.get())) {
    item->setParentItem(window_->contentItem());
    item->setSize(window_->size());
    window = window_.get();
    window->show();
  }
  if (window != nullptr && !QTest::qWaitForWindowExposed(window)) {
    ADD_FAILURE() << "The view's window was not shown";
  }
  // Runs the layout passes and deferred work the first frame queued, so their warnings land in
  // this test.
  DrainEvents();
  views_.push_back(std::move(view));
  return views_.back().get();
}

}  // namespace quintavel::testing
