/*
 * Checks the tickable items of a filter list and the helpers that work on a whole list of them. An
 * item announces its changes through signals and also calls its owner's callback, and the tests
 * pin down which setter does which and in what order. The list helpers set a selection, read back
 * the selected names and tell whether the list narrows anything.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Ui/ViewModels/FilterItem.h"

namespace quintavel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A list of items named by `names`, selected where `selected` says, each counting its
// callback's calls in `calls`.
void Fill(ObjectList<FilterItem>& list, const QStringList& names, const QList<bool>& selected,
          int& calls) {
  // `selected` is indexed along with `names` and must be at least as long. The callback keeps a
  // reference to `calls`, so the counter has to outlive the items.
  for (int i = 0; i < names.size(); ++i) {
    auto* item = new FilterItem(names[i], [&calls] { ++calls; });
    item->SetIsSelectedSilently(selected[i]);
    list.Append(item);
  }
}

TEST(FilterItemTest, ATickCallsTheOwnerOnceAfterItsAnnouncementsAndAnEqualValueNothing) {
  // Signals and callback write to one log, which makes their order relative to each other visible.
  QStringList events;
  FilterItem item(QStringLiteral("Bank"), [&events] { events.append("owner"); });
  QObject::connect(&item, &ViewModelBase::PropertyChanging,
                   [&](const QString& name) { events.append("changing " + name); });
  QObject::connect(&item, &ViewModelBase::PropertyChanged,
                   [&](const QString& name) { events.append(name); });
  ASSERT_TRUE(item.IsSelected());

  // The item starts out selected, so this sets an equal value.
  item.SetIsSelected(true);
  EXPECT_THAT(events, IsEmpty());
  item.SetIsSelected(false);
  EXPECT_THAT(events, ElementsAre("changing IsSelected", "IsSelected", "owner"));

  events.clear();
  // Silent means that the owner is not called; both signals still go out. A rename does not call
  // the owner either.
  EXPECT_TRUE(item.SetIsSelectedSilently(true));
  item.SetName(QStringLiteral("Savings"));
  EXPECT_THAT(events, ElementsAre("changing IsSelected", "IsSelected", "changing Name", "Name"));
}

TEST(FilterItemTest, SetSelectionAnnouncesEachChangedItemAndCallsNoOwner) {
  ObjectList<FilterItem> list;
  int calls = 0;
  Fill(list, {"A", "B", "C", "D"}, {true, false, true, false}, calls);
  int announced = 0;
  for (FilterItem* item : list.Typed()) {
    QObject::connect(item, &FilterItem::isSelectedChanged, [&announced] { ++announced; });
  }
  FilterItemExtensions::SetSelection(
      list, [](const FilterItem& item) { return item.Name() == "B" || item.Name() == "D"; });
  // A and C go off, B and D go on, so all four items change.
  EXPECT_EQ(announced, 4);
  EXPECT_EQ(calls, 0);
  EXPECT_THAT(FilterItemExtensions::SelectedNames(list), ElementsAre("B", "D"));
}

TEST(FilterItemTest, ANarrowedListHasSomeButNotAllItemsSelected) {
  struct Case {
    QList<bool> selected;
    bool narrowed;
  };
  // An empty list, a full selection and an empty selection all count as not narrowed; one ticked
  // item out of two or three is enough to narrow.
  const Case cases[] = {
      {{}, false},           {{true, true}, false},        {{false, false}, false},
      {{true, false}, true}, {{false, false, true}, true},
  };
  for (const Case& c : cases) {
    ObjectList<FilterItem> list;
    int calls = 0;
    QStringList names;
    for (int i = 0; i < c.selected.size(); ++i) names.append(QString::number(i));
    Fill(list, names, c.selected, calls);
    EXPECT_EQ(FilterItemExtensions::IsNarrowed(list), c.narrowed) << c.selected.size();
  }
}

TEST(FilterItemTest, SelectedNamesKeepTheListsOrderAndRepeatASharedName) {
  ObjectList<FilterItem> list;
  int calls = 0;
  Fill(list, {"Cash", "Bank", "Cash", "Visa"}, {true, false, true, true}, calls);
  EXPECT_THAT(FilterItemExtensions::SelectedNames(list), ElementsAre("Cash", "Cash", "Visa"));
}

}  // namespace
}  // namespace quintavel::testing
