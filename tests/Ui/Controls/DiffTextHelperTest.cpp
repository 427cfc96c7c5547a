#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QStandardItemModel>
#include <memory>

#include "Support/QmlViewTest.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Controls/DiffTextHelper.h"
#include "Ui/Fixtures/Controls/ControlHostViewModel.h"
#include "Ui/Themes/AppResources.h"

namespace quintavel::testing {
namespace {

constexpr int kTextRole = Qt::UserRole + 1;
constexpr int kTypeRole = Qt::UserRole + 2;

// A list model of diff lines with the roles the helper reads.
std::unique_ptr<QStandardItemModel> Lines(
    std::initializer_list<std::pair<const char*, DiffLineType>> lines) {
  auto model = std::make_unique<QStandardItemModel>();
  model->setItemRoleNames({{kTextRole, "text"}, {kTypeRole, "lineType"}});
  for (const auto& [text, type] : lines) {
    auto* item = new QStandardItem;
    item->setData(QString::fromUtf8(text), kTextRole);
    item->setData(static_cast<int>(type), kTypeRole);
    model->appendRow(item);
  }
  return model;
}

QColor Brush(const char* key) {
  return AppResources::Current().FindBrush(QString::fromLatin1(key))->PaintColor();
}

class DiffTextHelperTest : public QmlViewTest {
 protected:
  void SetUp() override {
    QObject* view = LoadViewFromUrl(ControlFixture("DiffTextHost.qml"), &view_model_);
    ASSERT_NE(view, nullptr);
    text_ = FindItem(view, "diffText");
    helper_ = qobject_cast<DiffTextHelper*>(qmlAttachedPropertiesObject<DiffTextHelper>(text_));
    ASSERT_NE(helper_, nullptr);
  }
  void Show(QAbstractItemModel* model) {
    view_model_.SetLines(QVariant::fromValue<QObject*>(model));
  }
  QString Text() const { return text_->property("text").toString(); }

  ControlHostViewModel view_model_;
  QQuickItem* text_ = nullptr;
  DiffTextHelper* helper_ = nullptr;
};

TEST_F(DiffTextHelperTest, DrawsEachLineAsARunInTheBrushOfItsKind) {
  auto model = Lines({{"main.journal", DiffLineType::Header},
                      {"-    Expenses:Food  <5>", DiffLineType::Removal},
                      {"+    Expenses:Food  & 6", DiffLineType::Addition},
                      {"     Assets:Checking", DiffLineType::Context}});
  Show(model.get());
  const std::vector<DiffTextHelper::Run> expected = {
      {QStringLiteral("main.journal"), Brush("AccentPrimary")},
      {QStringLiteral("-    Expenses:Food  <5>"), Brush("Destructive")},
      {QStringLiteral("+    Expenses:Food  & 6"), Brush("Positive")},
      {QStringLiteral("     Assets:Checking"), Brush("ContentSecondary")},
  };
  EXPECT_EQ(helper_->Runs(), expected);
  // The texts stay text: markup in a line is escaped, line breaks only between lines.
  EXPECT_EQ(Text().count(QStringLiteral("<br>")), 3);
  EXPECT_TRUE(Text().contains(QStringLiteral("&lt;5&gt;")));
  EXPECT_TRUE(Text().contains(QStringLiteral("&amp;&nbsp;6")));
  EXPECT_TRUE(Text().startsWith(QStringLiteral("<font color=\"#ff")));
  EXPECT_EQ(text_->property("textFormat").toInt(), 4);
}

TEST_F(DiffTextHelperTest, RedrawsWhenTheCollectionChanges) {
  auto model = Lines({});
  Show(model.get());
  EXPECT_TRUE(helper_->Runs().empty());
  EXPECT_EQ(Text(), "");

  auto* line = new QStandardItem;
  line->setData(QStringLiteral("+ added"), kTextRole);
  line->setData(1, kTypeRole);
  model->appendRow(line);
  ASSERT_EQ(helper_->Runs().size(), 1u);
  EXPECT_EQ(helper_->Runs()[0].Color, Brush("Positive"));

  model->removeRows(0, 1);
  EXPECT_TRUE(helper_->Runs().empty());

  // The old collection is let go when another is set.
  auto other = Lines({{"a", DiffLineType::Context}});
  Show(other.get());
  model->appendRow(new QStandardItem);
  EXPECT_EQ(helper_->Runs().size(), 1u);
}

TEST_F(DiffTextHelperTest, ABrushSetWhileLinesAreShownRedrawsThem) {
  auto model = Lines({{"+ added", DiffLineType::Addition}});
  Show(model.get());
  SolidColorBrush other(Qt::cyan);
  helper_->SetAdditionBrush(&other);
  ASSERT_EQ(helper_->Runs().size(), 1u);
  EXPECT_EQ(helper_->Runs()[0].Color, QColor(Qt::cyan));
}

TEST_F(DiffTextHelperTest, AnythingButAListModelEmptiesTheText) {
  auto model = Lines({{"a", DiffLineType::Context}});
  Show(model.get());
  ASSERT_FALSE(Text().isEmpty());
  view_model_.SetLines(QVariantList{QVariant::fromValue(DiffLine{QStringLiteral("a")})});
  EXPECT_EQ(Text(), "");
  EXPECT_TRUE(helper_->Runs().empty());
  Show(model.get());
  view_model_.SetLines(QVariant());
  EXPECT_EQ(Text(), "");
}

}  // namespace
}  // namespace quintavel::testing
