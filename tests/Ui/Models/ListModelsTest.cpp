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

// Replays a model's row signals on a copy of its items, checking the copy against the model
// after each one: a view that follows the signals shows exactly the model's rows.
class RowMirror {
 public:
  explicit RowMirror(ObjectListModel& model) : model_(model), rows_(model.Items()) {
    QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved,
                     [this](const QModelIndex&, int first, int last) {
                       for (int row = first; row <= last; ++row) removed_.insert(rows_.at(row));
                       rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this] { Check(); });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [this](const QModelIndex&, int first, int last) {
                       for (int row = first; row <= last; ++row) {
                         QObject* item = model_.At(row);
                         inserted_.insert(item);
                         rows_.insert(rows_.begin() + row, item);
                       }
                       Check();
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                     [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                       std::vector<QObject*> moved(rows_.begin() + first, rows_.begin() + last + 1);
                       rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
                       const int at = to > last ? to - (last - first + 1) : to;
                       rows_.insert(rows_.begin() + at, moved.begin(), moved.end());
                       ++moves_;
                       Check();
                     });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets_; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [this](const QModelIndex& first, const QModelIndex& last) {
                       for (int row = first.row(); row <= last.row(); ++row) {
                         changed_.insert(rows_.at(row));
                         rows_.at(row) = model_.At(row);
                         came_.insert(rows_.at(row));
                       }
                       Check();
                     });
  }

  void Check() {
    if (rows_ != model_.Items()) ++mismatches_;
  }

  ObjectListModel& model_;
  std::vector<QObject*> rows_;
  QSet<QObject*> removed_;
  QSet<QObject*> inserted_;
  // Rows that show another item: the items they showed, and those they show now.
  QSet<QObject*> changed_;
  QSet<QObject*> came_;
  int moves_ = 0;
  int resets_ = 0;
  int mismatches_ = 0;
};

TEST(ObjectListModelTest, AnUpdateChangesTheRowsInPlaceWithSignalsThatMatchEachStep) {
  // Before and after, one letter per item (a letter names the same object on both sides). An
  // item that stays is never removed; a new item takes the row of one that leaves while there
  // are both, so only the surplus is removed or inserted; a pure reordering takes the fewest
  // moves (-1: not checked).
  struct Case {
    const char* before;
    const char* after;
    int moves;
  };
  const Case cases[] = {
      {"", "", 0},
      {"", "abc", 0},
      {"abc", "", 0},
      {"abcde", "abcde", 0},
      {"abcde", "edcba", 4},
      {"abcdef", "badcfe", 3},
      {"abcdef", "bcdefa", 1},
      {"abcdef", "fabcde", 1},
      {"abcdef", "uvwxyz", 0},
      {"abcdef", "xaybzc", -1},
      {"abcdef", "acegbdf", -1},
      {"abcdef", "xfeyd", -1},
      {"abcdefgh", "hgxcdeab", -1},
      {"abc", "xyzabcuvw", -1},
      {"axbycz", "cba", -1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.before) + " -> " + test.after);
    ObjectListModel model;
    QHash<QChar, QPointer<QObject>> objects;
    const auto items = [&](const char* letters) {
      std::vector<QObject*> list;
      for (const char* c = letters; *c != 0; ++c) {
        const QChar letter = QLatin1Char(*c);
        if (!objects.contains(letter)) objects.insert(letter, Named(QByteArray(1, *c).data()));
        list.push_back(objects.value(letter));
      }
      return list;
    };
    model.Reset(items(test.before));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    RowMirror mirror(model);
    QSignalSpy about_to_update(&model, &ObjectListModel::aboutToUpdate);

    const std::vector<QObject*> after = items(test.after);
    model.Update(after);

    EXPECT_EQ(model.Items(), after);
    EXPECT_EQ(mirror.rows_, after);
    EXPECT_EQ(mirror.mismatches_, 0);
    EXPECT_EQ(mirror.resets_, 0);
    if (test.moves >= 0) EXPECT_EQ(mirror.moves_, test.moves);
    EXPECT_EQ(about_to_update.size(), 1);
    const std::string before(test.before);
    const std::string now(test.after);
    int leaving = 0;
    int coming = 0;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
      const char letter = it.key().toLatin1();
      const bool was = before.find(letter) != std::string::npos;
      const bool is = now.find(letter) != std::string::npos;
      leaving += was && !is ? 1 : 0;
      coming += is && !was ? 1 : 0;
      EXPECT_EQ(mirror.removed_.contains(it.value()) || mirror.changed_.contains(it.value()),
                was && !is)
          << letter;
      EXPECT_EQ(mirror.inserted_.contains(it.value()) || mirror.came_.contains(it.value()),
                is && !was)
          << letter;
    }
    EXPECT_EQ(mirror.changed_.size(), std::min(leaving, coming));
    EXPECT_EQ(mirror.removed_.size(), std::max(0, leaving - coming));
    EXPECT_EQ(mirror.inserted_.size(), std::max(0, coming - leaving));
    // What left is deleted, later; what stays or came is alive.
    FlushDeletes();
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
      const bool listed = now.find(it.key().toLatin1()) != std::string::npos;
      EXPECT_EQ(it.value().isNull(), !listed) << it.key().toLatin1();
    }
  }
}

TEST(ObjectListModelTest, AnUpdateThatLeavesAnItemDeletesItOnlyAfterTheSignals) {
  ObjectListModel model;
  QPointer<QObject> goes = Named("goes");
  QObject* stays = Named("stays");
  model.Reset({goes.data(), stays});
  int signals_with_it_alive = 0;
  const auto note = [&] { signals_with_it_alive += goes ? 1 : 0; };
  QObject::connect(&model, &QAbstractItemModel::dataChanged, note);
  QObject::connect(&model, &QAbstractItemModel::rowsMoved, note);
  model.Update({stays, Named("new")});
  EXPECT_EQ(signals_with_it_alive, 2) << "its row changed, then the rows moved";
  EXPECT_FALSE(goes.isNull()) << "deleted later, not while a view may hold it";
  FlushDeletes();
  EXPECT_TRUE(goes.isNull());
  EXPECT_EQ(Names(model), QStringList({"stays", "new"}));
}

TEST(ObjectListModelTest, AnUpdateWithAnItemTwiceIsTakenInAReset) {
  ObjectListModel model(ObjectListModel::Ownership::Borrowing);
  QObject a;
  QObject b;
  model.Reset({&a, &b});
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  model.Update({&b, &a, &b});
  EXPECT_EQ(reset.size(), 1);
  EXPECT_EQ(model.Count(), 3);
  model.Clear();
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
