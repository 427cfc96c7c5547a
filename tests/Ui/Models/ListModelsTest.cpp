#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>

#include "Support/WaitFor.h"
#include "Ui/Models/ObjectListModel.h"
#include "Ui/Models/ValueListModel.h"

namespace quintavel {
namespace list_models_test {

// Runs the deletions that deleteLater queued (a nested event loop does not).
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QObject* Named(const char* name) {
  auto* object = new QObject();
  object->setObjectName(QString::fromLatin1(name));
  return object;
}

QStringList Names(const ObjectListModel& model) {
  QStringList names;
  for (int row = 0; row < model.rowCount(); ++row) {
    names
        << model.data(model.index(row), ObjectListModel::ItemRole).value<QObject*>()->objectName();
  }
  return names;
}

TEST(ObjectListModelTest, InsertsRemovesAndMovesWithTheModelSignalsAndItsCount) {
  ObjectListModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy count_changed(&model, &ListModelBase::countChanged);

  model.Append(Named("a"));
  model.Append(Named("c"));
  model.Insert(1, Named("b"));
  EXPECT_EQ(Names(model), QStringList({"a", "b", "c"}));
  EXPECT_EQ(model.Count(), 3);
  EXPECT_EQ(count_changed.size(), 3);

  model.Move(0, 2);
  EXPECT_EQ(Names(model), QStringList({"b", "c", "a"}));
  model.Move(2, 0);
  EXPECT_EQ(Names(model), QStringList({"a", "b", "c"}));
  EXPECT_EQ(count_changed.size(), 3) << "a move changes no count";

  model.RemoveAt(1);
  EXPECT_EQ(Names(model), QStringList({"a", "c"}));
  EXPECT_EQ(model.roleNames().value(ObjectListModel::ItemRole), "item");
  EXPECT_EQ(model.get(1).value(QStringLiteral("item")).value<QObject*>(), model.At(1));
  EXPECT_TRUE(model.get(5).isEmpty());
}

TEST(ObjectListModelTest, AnOwningListDeletesWhatItDropsAndABorrowingOneDoesNot) {
  ObjectListModel owning;
  QPointer<QObject> dropped = Named("dropped");
  owning.Append(dropped);
  EXPECT_EQ(dropped->parent(), &owning);
  owning.Clear();
  FlushDeletes();  // deleted later, after the views let go
  EXPECT_TRUE(dropped.isNull());

  ObjectListModel borrowing(ObjectListModel::Ownership::Borrowing);
  QObject kept;
  borrowing.Append(&kept);
  borrowing.Remove(&kept);
  FlushDeletes();
  EXPECT_EQ(kept.parent(), nullptr);
  EXPECT_EQ(borrowing.Count(), 0);
}

TEST(ObjectListModelTest, AnItemDestroyedElsewhereLeavesTheList) {
  ObjectListModel model(ObjectListModel::Ownership::Borrowing);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QObject first;
  auto second = std::make_unique<QObject>();
  model.Append(&first);
  model.Append(second.get());
  second.reset();
  EXPECT_EQ(model.Count(), 1);
  EXPECT_EQ(model.At(0), &first);
  model.Clear();
}

TEST(ObjectListModelTest, AResetKeepsTheItemsThatStay) {
  ObjectListModel model;
  QPointer<QObject> stays = Named("stays");
  QPointer<QObject> goes = Named("goes");
  model.Reset({stays.data(), goes.data()});
  model.Reset({Named("new"), stays.data()});
  FlushDeletes();
  EXPECT_FALSE(stays.isNull());
  EXPECT_TRUE(goes.isNull());
  EXPECT_EQ(Names(model), QStringList({"new", "stays"}));
}

struct FileRow {
  QString Name;
  bool IsFolder = false;
};

TEST(ValueListModelTest, RowsAreReadThroughTheirNamedRoles) {
  ValueListModel<FileRow> model(
      {{"name", [](const FileRow& row) { return QVariant(row.Name); }},
       {"isFolder", [](const FileRow& row) { return QVariant(row.IsFolder); }}});
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy count_changed(&model, &ListModelBase::countChanged);
  QSignalSpy data_changed(&model, &QAbstractItemModel::dataChanged);

  model.Reset({{"docs", true}, {"main.journal", false}});
  model.Append({"prices.journal", false});
  model.Replace(0, {"documents", true});
  model.RemoveAt(1);

  ASSERT_EQ(model.Count(), 2);
  EXPECT_EQ(count_changed.size(), 3);
  EXPECT_EQ(data_changed.size(), 1);
  const QHash<int, QByteArray> roles = model.roleNames();
  EXPECT_EQ(roles.key("name"), Qt::UserRole + 1);
  EXPECT_EQ(model.data(model.index(0), roles.key("name")).toString(), "documents");
  EXPECT_EQ(model.data(model.index(0), roles.key("isFolder")).toBool(), true);
  EXPECT_EQ(model.get(1), QVariantMap({{"name", "prices.journal"}, {"isFolder", false}}));
  EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());
}

}  // namespace list_models_test
}  // namespace quintavel
