#include <gtest/gtest.h>

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "Support/QmlViewTest.h"
#include "Support/WaitFor.h"
#include "Ui/Controls/ControlTestSupport.h"
#include "Ui/Fixtures/AddBankWizardFixture.h"
#include "Ui/Views/BankConnections/ScriptTestResultColorConverter.h"

namespace quintavel::testing {
namespace add_bank_wizard_view_test {

using Step = AddBankWizardStep;

// The wizard's view over a wizard on the stand-in tool, driven with real keys and clicks.
class AddBankWizardViewTest : public QmlViewTest {
 protected:
  // The other test fixture is used here as a plain member, so googletest never calls its SetUp or
  // TearDown or runs a body for it. The empty TestBody makes the class concrete, and the using
  // lines open up the members these tests need.
  class Wizard : public AddBankWizardFixture {
   public:
    void TestBody() override {}
    using AddBankWizardFixture::env_;
    using AddBankWizardFixture::Path;
    using AddBankWizardFixture::ToTestStep;
    using AddBankWizardFixture::Vm;
    // Gives a second model the same service as the first, as when the wizard is opened again.
    std::shared_ptr<HarrowmintService> Service() { return service_; }
  };

  void SetUp() override {
    // The cast gives null when nothing was loaded or the root is not an item, and the assertion
    // then stops the test before its body runs.
    view_ = qobject_cast<QQuickItem*>(LoadView(QStringLiteral("AddBankWizardView"), &Vm()));
    ASSERT_NE(view_, nullptr);
    Layout();
  }

  AddBankWizardViewModel& Vm() { return wizard_.Vm(); }
  void Layout() {
    // Grabbing the window makes it lay out and render the scene now. Sizes, positions and
    // visibility are then current for a click or a check, without waiting for a frame.
    Window().grabWindow();
    DrainEvents();
  }
  QQuickItem* Named(const char* name) { return FindItem(view_, name); }
  bool Shown(const char* name) {
    Layout();
    // isVisible also counts the parents, so an item inside a hidden panel reads as not shown. The
    // name has to exist in the view, since the result is used without a null check.
    return Named(name)->isVisible();
  }
  void Press(const char* name) {
    Layout();
    Click(Named(name));
    DrainEvents();
  }
  void Type(const QString& text) {
    // The keys go to whatever has the focus, so a box must be pressed first. Only Latin-1 text can
    // be typed this way: toLatin1 gives 0 for any other character.
    for (const QChar c : text) QTest::keyClick(&Window(), c.toLatin1());
    DrainEvents();
  }
  void Enter() {
    QTest::keyClick(&Window(), Qt::Key_Return);
    DrainEvents();
  }
  QString Text(const char* name) { return Named(name)->property("text").toString(); }

  Wizard wizard_;
  QQuickItem* view_ = nullptr;
};

TEST_F(AddBankWizardViewTest, TypingANameFillsTheIdAndEnterGoesOn) {
  EXPECT_TRUE(Shown("Step1Panel"));
  EXPECT_FALSE(Shown("Step2Panel"));
  EXPECT_FALSE(Named("NextButton")->isEnabled());
  EXPECT_FALSE(Named("BackButton")->isEnabled());
  Press("BankNameBox");
  // Nothing to go on with yet: Enter does nothing.
  Enter();
  EXPECT_TRUE(Vm().IsStep1());

  Type(QStringLiteral("My Bank"));
  EXPECT_EQ(Vm().BankName(), QStringLiteral("My Bank"));
  // The id is derived from the name: "My Bank" is lowered and its space becomes a hyphen.
  EXPECT_EQ(Text("BankIdBox"), QStringLiteral("my-bank"));
  EXPECT_TRUE(Named("NextButton")->isEnabled());
  EXPECT_EQ(Text("StepNumber"), QStringLiteral("1"));

  Enter();
  EXPECT_TRUE(WaitUntil([&] { return Vm().IsStep2(); }));
  EXPECT_TRUE(Shown("Step2Panel"));
  EXPECT_FALSE(Shown("Step1Panel"));
  EXPECT_EQ(Text("StepDescription"), QStringLiteral("Record Browser Interaction"));
  EXPECT_EQ(Text("TeachButton"), QStringLiteral("Begin Teach Session"));
  EXPECT_FALSE(Shown("PromptCapturedText"));
  EXPECT_FALSE(Shown("TeachOutputBox"));
  // The click both ticks the box and gives it the focus, which is what the Enter further down
  // relies on. That Enter must not move the wizard off step 2.
  Press("DebugCheckBox");
  EXPECT_TRUE(Vm().ShowDebugInfo());
  EXPECT_TRUE(Shown("TeachOutputBox"));
  // Enter on the focused check box toggles it.
  Enter();
  EXPECT_FALSE(Vm().ShowDebugInfo());
  EXPECT_TRUE(Vm().IsStep2());
}

TEST_F(AddBankWizardViewTest, TeachFromTheViewShowsTheCapturedPrompt) {
  wizard_.env_.Set("STANDIN_TEACH_PROMPT", "the prompt");
  Vm().SetBankName(QStringLiteral("b"));
  WaitFor(Vm().GoNextAsync());
  Press("TeachButton");
  // Both conditions are needed before the next checks: the recording has ended and its prompt has
  // reached the model.
  EXPECT_TRUE(WaitUntil([&] { return !Vm().IsRecording() && Vm().PromptContent(); }));
  EXPECT_TRUE(Shown("PromptCapturedText"));
  EXPECT_FALSE(Shown("RecordingErrorText"));
  EXPECT_TRUE(Named("NextButton")->isEnabled());
  Press("NextButton");
  EXPECT_TRUE(WaitUntil([&] { return Vm().IsStep3(); }));
  EXPECT_EQ(Named("PromptBox")->property("text").toString(), QStringLiteral("the prompt"));
}

TEST_F(AddBankWizardViewTest, WhileTeachingSkipCancelAndBackStayUsable) {
  const QString pids = wizard_.Path(QStringLiteral("teach.pids"));
  wizard_.env_.Set("STANDIN_RUN_HANG", QFile::encodeName(pids));
  Vm().SetBankName(QStringLiteral("b"));
  WaitFor(Vm().GoNextAsync());
  Press("TeachButton");
  // QFileInfo caches what it has read, so a new one is built on each poll to see the file grow.
  EXPECT_TRUE(WaitUntil([&] { return QFileInfo(pids).size() > 0; }));
  EXPECT_TRUE(Shown("TeachProgressRow"));
  EXPECT_EQ(Text("TeachStatusText"), QStringLiteral("Running teach session..."));
  EXPECT_EQ(Text("TeachButton"), QStringLiteral("Teaching..."));
  EXPECT_FALSE(Named("TeachButton")->isEnabled());
  EXPECT_FALSE(Named("DebugCheckBox")->isEnabled());
  EXPECT_TRUE(Named("SkipButton")->isEnabled());
  EXPECT_TRUE(Named("BackButton")->isEnabled());
  EXPECT_TRUE(Named("CancelButton")->isEnabled());

  // A spy records only what is emitted after it is made, so it has to exist before the press. The
  // close request is expected at once, while the recording may take longer to end and is waited
  // for.
  QSignalSpy closed(&Vm(), &AddBankWizardViewModel::CloseRequested);
  Press("CancelButton");
  EXPECT_EQ(closed.count(), 1);
  EXPECT_TRUE(WaitUntil([&] { return !Vm().IsRecording(); }));
  EXPECT_FALSE(Shown("TeachProgressRow"));
  EXPECT_EQ(Text("RecordingErrorText"), QStringLiteral("Recording was cancelled"));
  EXPECT_TRUE(Shown("RecordingErrorText"));
}

TEST_F(AddBankWizardViewTest, EnterInAMultiLineBoxIsALineBreak) {
  Vm().SetBankName(QStringLiteral("b"));
  Vm().SkipRecording();
  Vm().SetLlmResponse(QStringLiteral("script"));
  // Going on must already be possible here. Otherwise staying on step 3 would prove nothing about
  // where the Enter went.
  ASSERT_TRUE(Vm().CanGoNext());
  Layout();
  Press("ScriptBox");
  // Ctrl+End puts the cursor after the last character, since the click may have left it elsewhere.
  // The break then lands at the end and "script" becomes "script\n".
  QTest::keyClick(&Window(), Qt::Key_End, Qt::ControlModifier);
  Enter();
  EXPECT_TRUE(Vm().IsStep3());
  EXPECT_EQ(Vm().LlmResponse(), QStringLiteral("script\n"));

  // A focused button takes Enter as a press of its own.
  QGuiApplication::clipboard()->setText(QString());
  Vm().SetPromptContent(QStringLiteral("p"));
  Press("CopyPromptButton");
  // Drops what the click has just copied, so the "p" found below can only come from the Enter.
  QGuiApplication::clipboard()->setText(QString());
  Enter();
  EXPECT_TRUE(Vm().IsStep3());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("p"));

  // The single-line command box hands Enter to the wizard.
  Press("LlmExpander");
  EXPECT_TRUE(Vm().ShowAdvancedLlmOptions());
  // The box sits among the advanced options, so the expander had to be opened before it could be
  // clicked.
  Press("CommandBox");
  Enter();
  EXPECT_TRUE(WaitUntil([&] { return Vm().IsStep4(); }));
}

TEST_F(AddBankWizardViewTest, CopyPutsThePromptOnTheClipboard) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("before"));
  Vm().SetCurrentStep(Step::GenerateScript{});
  Press("CopyPromptButton");
  // No prompt at all: the clipboard keeps what it had.
  EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
  Vm().SetPromptContent(QStringLiteral("Log in ✓\nthen export"));
  Press("CopyPromptButton");
  EXPECT_EQ(clipboard->text(), QStringLiteral("Log in ✓\nthen export"));
  // An empty prompt is still a prompt: unlike the missing one above, it is copied and replaces the
  // clipboard's text.
  Vm().SetPromptContent(QString());
  Press("CopyPromptButton");
  EXPECT_EQ(clipboard->text(), QString());
}

TEST_F(AddBankWizardViewTest, TheTestStepShowsRowsResultAndFeedback) {
  // The script names two variables, and each gets a row in the order of appearance: USER_ID at 0,
  // PASSWORD at 1. The second is masked.
  wizard_.ToTestStep(QStringLiteral("Env(\"USER_ID\") Env(\"PASSWORD\")"));
  Layout();
  EXPECT_TRUE(Shown("FeedbackPanel"));
  EXPECT_FALSE(Shown("TestResultText"));
  EXPECT_FALSE(Shown("TestOutputLabel"));
  EXPECT_FALSE(Shown("TestOutputBox"));
  EXPECT_FALSE(Shown("TestingRow"));

  QList<QQuickItem*> values = FindItems(view_, "VariableValueBox");
  ASSERT_EQ(values.size(), 2);
  EXPECT_EQ(values[0]->property("echoMode").toInt(), 0);  // Normal
  EXPECT_EQ(values[1]->property("echoMode").toInt(), 2);  // Password
  EXPECT_EQ(values[1]->property("passwordCharacter").toString(), QString(QChar(0x2022)));
  Click(values[0]);
  Type(QStringLiteral("robin"));
  Click(values[1]);
  Type(QStringLiteral("pw"));
  EXPECT_EQ(Vm().EnvironmentVariables().At(1)->Value(), QStringLiteral("pw"));
  // Enter in a variable row goes on only when the test has passed.
  Enter();
  EXPECT_TRUE(Vm().IsStep4());

  // The "X" of the first row removes that row.
  Click(FindItems(view_, "RemoveVariableButton")[0]);
  // With USER_ID gone, PASSWORD moves from index 1 to 0.
  ASSERT_EQ(Vm().EnvironmentVariables().Count(), 1);
  EXPECT_EQ(Vm().EnvironmentVariables().At(0)->Name(), QStringLiteral("PASSWORD"));

  // A passing run with no output shows no result line: it goes with the output.
  Press("RunTestButton");
  EXPECT_TRUE(WaitUntil([&] { return Vm().TestSucceeded() && !Vm().IsTesting(); }));
  EXPECT_FALSE(Shown("TestResultText"));
  EXPECT_FALSE(Shown("FeedbackPanel"));
  wizard_.env_.Set("STANDIN_RUN_OUTPUT", "found 3 rows\\n");
  Press("RunTestButton");
  // TestSucceeded is still true from the run before, so waiting on it could end too early. The
  // output was empty until now and marks the new run.
  EXPECT_TRUE(WaitUntil([&] { return !Vm().TestOutputText().isEmpty() && !Vm().IsTesting(); }));
  EXPECT_TRUE(Vm().TestSucceeded());
  EXPECT_TRUE(Shown("TestOutputBox"));
  EXPECT_TRUE(Shown("TestResultText"));
  EXPECT_EQ(Text("TestResultText"), QStringLiteral("Test Passed!"));
  // The same green, (0, 0x80, 0), that the converter gives for true in the last test.
  EXPECT_EQ(Named("TestResultText")->property("color").value<QColor>(), QColor("#008000"));
  EXPECT_FALSE(Shown("FeedbackPanel"));
  EXPECT_EQ(Text("NextButton"), QStringLiteral("Approve & Install"));

  Press("NextButton");
  EXPECT_TRUE(WaitUntil([&] { return Vm().IsStep5(); }));
  EXPECT_TRUE(Shown("Step5Panel"));
  EXPECT_FALSE(Shown("CancelButton"));
  EXPECT_FALSE(Shown("BackButton"));
  EXPECT_EQ(Text("NextButton"), QStringLiteral("Done"));
  QSignalSpy closed(&Vm(), &AddBankWizardViewModel::CloseRequested);
  Press("NextButton");
  EXPECT_TRUE(WaitUntil([&] { return closed.count() == 1; }));
}

TEST_F(AddBankWizardViewTest, WhileATestRunsOnlyStopAndNavigationAreOffered) {
  // Set before the test run starts, so that the run hangs and the view can be examined while it is
  // busy.
  wizard_.env_.Set("STANDIN_RUN_HANG", QFile::encodeName(wizard_.Path(QStringLiteral("run.pids"))));
  wizard_.ToTestStep(QStringLiteral("script"));
  Press("RunTestButton");
  EXPECT_TRUE(
      WaitUntil([&] { return QFileInfo(wizard_.Path(QStringLiteral("run.pids"))).size() > 0; }));
  EXPECT_TRUE(Shown("TestingRow"));
  EXPECT_FALSE(Shown("TestResultRow"));
  EXPECT_FALSE(Shown("FeedbackPanel"));
  EXPECT_FALSE(Named("AddVariableButton")->isEnabled());
  EXPECT_FALSE(Named("RunTestButton")->isEnabled());
  EXPECT_TRUE(Named("BackButton")->isEnabled());

  Press("StopTestButton");
  // Stopping takes effect asynchronously. The error text, the feedback panel and the enabled run
  // button are expected once testing has ended.
  EXPECT_TRUE(WaitUntil([&] { return !Vm().IsTesting(); }));
  EXPECT_EQ(Text("ErrorText"), QStringLiteral("Test was cancelled"));
  EXPECT_TRUE(Shown("ErrorArea"));
  EXPECT_TRUE(Shown("FeedbackPanel"));
  EXPECT_TRUE(Named("RunTestButton")->isEnabled());
}

TEST_F(AddBankWizardViewTest, ErrorsShowAboveTheButtons) {
  EXPECT_FALSE(Shown("ErrorArea"));
  Press("BankIdBox");
  // The slash makes the id invalid, which brings up the error and blocks Next together.
  Type(QStringLiteral("a/b"));
  EXPECT_TRUE(Shown("ErrorArea"));
  EXPECT_EQ(Text("ErrorText"), QStringLiteral("A bank ID cannot contain \"/\", \"\\\" or \"..\"."));
  EXPECT_FALSE(Named("NextButton")->isEnabled());
}

TEST_F(AddBankWizardViewTest, ANewModelStartsTheViewAfreshAndNoneLeavesItEmpty) {
  Vm().SetBankName(QStringLiteral("b"));
  WaitFor(Vm().GoNextAsync());
  EXPECT_TRUE(Shown("Step2Panel"));
  // The host opens the wizard again: a new model, back on step 1.
  AddBankWizardViewModel next(wizard_.Service());
  view_->setProperty("viewModel", QVariant::fromValue<QObject*>(&next));
  EXPECT_TRUE(Shown("Step1Panel"));
  EXPECT_FALSE(Shown("Step2Panel"));
  EXPECT_EQ(Text("BankNameBox"), QString());
  // No model at all (before the host sets one): nothing shows, Enter does nothing.
  view_->setProperty("viewModel", QVariant::fromValue<AddBankWizardViewModel*>(nullptr));
  Layout();
  EXPECT_FALSE(Shown("Step1Panel"));
  // No expectation follows: the key just has to be handled without a model to receive it.
  Enter();
}

TEST(ScriptTestResultColorConverterTest, OnlyABooleanTrueIsGreen) {
  const ScriptTestResultColorConverter converter;
  const QColor red(0xFF, 0, 0);
  // The string "true" and the number 1 would both turn into true through QVariant::toBool.
  // Expecting red for them requires the converter to look at the stored type instead of
  // converting.
  for (const QVariant& value : {QVariant(), QVariant(false), QVariant(QStringLiteral("true")),
                                QVariant(1), QVariant::fromValue(nullptr)}) {
    EXPECT_EQ(converter.Convert(value).value<QColor>(), red) << value.typeName();
  }
  EXPECT_EQ(converter.Convert(QVariant(true)).value<QColor>(), QColor(0, 0x80, 0));
  // The conversion runs one way, from result to colour, so asking for the reverse has to throw.
  EXPECT_ANY_THROW(converter.ConvertBack(QVariant(true)));
}

}  // namespace add_bank_wizard_view_test
}  // namespace quintavel::testing
