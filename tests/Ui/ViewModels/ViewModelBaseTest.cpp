#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Ui/Fixtures/BudgetLineViewModel.h"
#include "Ui/ViewModels/ViewModelBase.h"

namespace quintavel {
namespace {

using testing::BudgetLineViewModel;

TEST(ViewModelBaseTest, SettingAPropertyAnnouncesItByNameAndThroughItsNotifySignal) {
  BudgetLineViewModel vm;
  QSignalSpy changing(&vm, &ViewModelBase::PropertyChanging);
  QSignalSpy changed(&vm, &ViewModelBase::PropertyChanged);
  QSignalSpy payee_changed(&vm, &BudgetLineViewModel::payeeChanged);
  QString seen_while_changing;
  QObject::connect(&vm, &ViewModelBase::PropertyChanging,
                   [&](const QString&) { seen_while_changing = vm.Payee(); });

  vm.SetPayee(QStringLiteral("Cafe"));

  ASSERT_EQ(changing.size(), 1);
  EXPECT_EQ(changing[0][0].toString(), "Payee");
  EXPECT_EQ(seen_while_changing, "") << "changing is announced before the value is stored";
  ASSERT_GE(changed.size(), 1);
  EXPECT_EQ(changed[0][0].toString(), "Payee");
  EXPECT_EQ(payee_changed.size(), 1);
}

TEST(ViewModelBaseTest, DependentPropertiesAreReannouncedAfterTheProperty) {
  BudgetLineViewModel vm;
  QSignalSpy changed(&vm, &ViewModelBase::PropertyChanged);
  QSignalSpy has_payee_changed(&vm, &BudgetLineViewModel::hasPayeeChanged);
  QSignalSpy title_changed(&vm, &BudgetLineViewModel::titleChanged);

  vm.SetPayee(QStringLiteral("Cafe"));

  QStringList names;
  for (const auto& args : changed) names << args[0].toString();
  EXPECT_EQ(names, QStringList({"Payee", "HasPayee", "Title"}));
  EXPECT_EQ(has_payee_changed.size(), 1);
  EXPECT_EQ(title_changed.size(), 1);
}

TEST(ViewModelBaseTest, AnUnchangedValueAnnouncesNothing) {
  BudgetLineViewModel vm;
  vm.SetPayee(QStringLiteral("Cafe"));
  QSignalSpy changing(&vm, &ViewModelBase::PropertyChanging);
  QSignalSpy changed(&vm, &ViewModelBase::PropertyChanged);
  QSignalSpy payee_changed(&vm, &BudgetLineViewModel::payeeChanged);

  vm.SetPayee(QStringLiteral("Cafe"));
  EXPECT_FALSE(vm.SetCount(0));

  EXPECT_EQ(changing.size(), 0);
  EXPECT_EQ(changed.size(), 0);
  EXPECT_EQ(payee_changed.size(), 0);
}

TEST(ViewModelBaseTest, APropertyWithoutAQtPropertyIsAnnouncedByNameOnly) {
  BudgetLineViewModel vm;
  QSignalSpy changed(&vm, &ViewModelBase::PropertyChanged);
  EXPECT_TRUE(vm.SetCount(3));
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].toString(), "Count");
}

TEST(ViewModelBaseTest, AnnouncingByNameReachesQmlBindingsThroughTheNotifySignal) {
  BudgetLineViewModel vm;
  QSignalSpy title_changed(&vm, &BudgetLineViewModel::titleChanged);
  vm.OnPropertyChanged(QStringLiteral("Title"));
  vm.OnPropertyChanged(QStringLiteral("title"));
  EXPECT_EQ(title_changed.size(), 2);
}

TEST(ViewModelBaseTest, CommandsAreMadeOnFirstUseAndKept) {
  BudgetLineViewModel vm;
  Command* save = vm.SaveCommand();
  EXPECT_EQ(vm.SaveCommand(), save);
  EXPECT_EQ(save->parent(), &vm);
  save->Execute();
  EXPECT_EQ(vm.saves_, 1);
}

}  // namespace
}  // namespace quintavel
