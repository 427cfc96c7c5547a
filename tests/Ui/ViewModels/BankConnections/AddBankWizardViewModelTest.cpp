#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include "Support/WaitFor.h"
#include "Ui/Fixtures/AddBankWizardFixture.h"

namespace quintavel::testing {
namespace add_bank_wizard_view_model_test {

using Step = AddBankWizardStep;

// Whether the process is gone (or only a zombie waiting to be reaped).
bool ProcessGone(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  // A process that has been reaped has no /proc entry, so a failed open counts as gone.
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray text = stat.readAll();
  // The second field is the command name in parentheses, which may itself hold spaces or a ')', so
  // the search runs from the end. In "42 (a) b) Z 1" the last ')' is at index 8 and the state
  // letter at index 10.
  const qsizetype close = text.lastIndexOf(')');
  // Text that is empty or cut short gives false, so the caller's polling goes on instead of taking
  // a bad read for an ended process. The size check keeps the index inside the text.
  return close >= 0 && text.size() > close + 2 && text[close + 2] == 'Z';
}

// The two process ids a hanging stand-in or fake command wrote to `file`.
std::vector<qint64> WaitForPids(const QString& file) {
  // Waiting for a size above zero matters because a shell redirect creates the file before
  // anything is written to it. EXPECT is used since ASSERT cannot appear in a function that
  // returns a value; after a timeout the code goes on, and the count check in ExpectTreeGone
  // reports the short list.
  EXPECT_TRUE(WaitUntil([&] { return QFileInfo(file).size() > 0; }));
  QFile read(file);
  std::vector<qint64> pids;
  if (!read.open(QIODevice::ReadOnly)) return pids;
  // simplified() drops the final newline and folds runs of blanks, so "12  34\n" splits into
  // exactly two words. An empty word would otherwise become process id 0.
  for (const QByteArray& word : read.readAll().simplified().split(' ')) {
    pids.push_back(word.toLongLong());
  }
  return pids;
}

// Call this after the run has been told to stop, with the ids read while it was still running. The
// ids stand for a command and the child it started, so a stop that reaches the parent alone fails
// here. The ASSERT leaves this function but not the calling test.
void ExpectTreeGone(const std::vector<qint64>& pids) {
  ASSERT_EQ(pids.size(), 2u);
  for (qint64 pid : pids) {
    EXPECT_TRUE(WaitUntil([pid] { return ProcessGone(pid); })) << "process " << pid << " runs on";
  }
  // The run's process object hears of its program's end and goes, as the event loop lets it
  // after a wizard closes: a test that ended first left it, and all it holds, to the exit.
  for (int i = 0; i < 3; ++i) {
    DrainEvents();
    // deleteLater() posts DeferredDelete events, which normally wait for control to return to an
    // event loop. Naming the type sends them at once, and nullptr means for all receivers. The
    // rounds repeat because a handler run in one of them can post work for the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Qt on Unix reports the owner's bits and also the current user's, so a folder of mode 700 owned
// by the test's user reads back with both sets. Tests compare for equality, so a group or other
// bit would fail them.
QFileDevice::Permissions PrivateFolder() {
  return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
         QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
}

// The helpers return once the command's task has ended, so the lines after them see the final
// state. A test that needs to look at a run in progress calls Execute() itself and polls.
class AddBankWizardViewModelTest : public AddBankWizardFixture {
 protected:
  // Starts a teach session and waits for its end.
  void Teach() { WaitFor(Vm().StartRecordingCommand()->ExecuteAsync()); }
  void RunLlm() { WaitFor(Vm().RunLlmCommandCommand()->ExecuteAsync()); }
  void RunTest() { WaitFor(Vm().RunTestCommand()->ExecuteAsync()); }
};

// ---- names, ids and navigation ----

TEST_F(AddBankWizardViewModelTest, TheIdFollowsTheNameUntilTheUserTypesOne) {
  struct Case {
    const char* name;
    const char* id;
  };
  // The rows fix the rule: trim the ends, lower the case and turn a run of whitespace, tabs
  // included, into one hyphen. Punctuation and accented letters stay, so the two spaces in the
  // last name give one hyphen and its "é" survives.
  for (const Case& c :
       {Case{"  My Bank  ", "my-bank"}, Case{"First\tNational", "first-national"},
        Case{"Bank of X!", "bank-of-x!"}, Case{"Crédit  Agricole", "crédit-agricole"}}) {
    EXPECT_EQ(AddBankWizardViewModel::GenerateBankId(QString::fromUtf8(c.name)),
              QString::fromUtf8(c.id))
        << c.name;
  }

  Vm().SetBankName(QStringLiteral("  My Bank  "));
  EXPECT_EQ(Vm().BankId(), QStringLiteral("my-bank"));
  EXPECT_FALSE(Vm().BankIdManuallyEdited());
  EXPECT_TRUE(Vm().CanGoNext());

  // Setting the id directly raises the flag, and from then on a change of name leaves the id
  // alone.
  Vm().SetBankId(QStringLiteral("mine"));
  EXPECT_TRUE(Vm().BankIdManuallyEdited());
  Vm().SetBankName(QStringLiteral("Other Bank"));
  EXPECT_EQ(Vm().BankId(), QStringLiteral("mine"));
  // Typing the generated id again does not hand the id back to the name.
  Vm().SetBankId(QStringLiteral("other-bank"));
  Vm().SetBankName(QStringLiteral("Third"));
  EXPECT_EQ(Vm().BankId(), QStringLiteral("other-bank"));
}

// The id becomes part of file names such as my-bank.csx and my-bank-prompt.md, so a separator or
// ".." in it could change the folder they land in. The check looks anywhere in the text: "x..y" is
// refused although it holds no separator.
TEST_F(AddBankWizardViewModelTest, AnIdThatCouldLeaveTheScriptsFolderIsRefused) {
  Vm().SetBankName(QStringLiteral("Bank"));
  for (const char* id : {"a/b", "..", "x..y", "a\\b"}) {
    Vm().SetBankId(QString::fromLatin1(id));
    EXPECT_FALSE(Vm().CanGoNext()) << id;
    EXPECT_EQ(Vm().ErrorMessage(),
              QStringLiteral("A bank ID cannot contain \"/\", \"\\\" or \"..\"."))
        << id;
    // Next is really tried, so the refusal must hold for the step change and not just for the
    // CanGoNext flag.
    WaitForNext();
    EXPECT_TRUE(Vm().IsStep1()) << id;
  }
  Vm().SetBankId(QStringLiteral("fine"));
  // An accepted id also clears the message left by the refused one.
  EXPECT_EQ(Vm().ErrorMessage(), std::nullopt);
  EXPECT_TRUE(Vm().CanGoNext());
  // A name that makes such an id says so too.
  Vm().SetBankName(QStringLiteral("A/B Bank"));
  EXPECT_EQ(Vm().BankId(), QStringLiteral("fine"));
}

TEST_F(AddBankWizardViewModelTest, EachStepHasItsNumberTextsAndButtons) {
  struct Case {
    Step step;
    int number;
    const char* description;
    const char* next;
    bool can_go_back;
  };
  const ScriptInfo script{"b", "B", "Custom script", "/s/b.csx"};
  // SetCurrentStep jumps straight to a step, so the table needs none of the input that walking
  // there would take. Back is closed at both ends: step 1 has nothing before it, and at step 5 the
  // script is already installed.
  for (const Case& c :
       {Case{Step::EnterBankName{}, 1, "Enter Bank Name", "Next", false},
        Case{Step::RecordInteraction{"b"}, 2, "Record Browser Interaction", "Next", true},
        Case{Step::GenerateScript{"p"}, 3, "Generate Script", "Next", true},
        Case{Step::TestScraper{"s"}, 4, "Test Script", "Approve & Install", true},
        Case{Step::Complete{script}, 5, "Complete", "Done", false}}) {
    Vm().SetCurrentStep(c.step);
    EXPECT_EQ(Vm().CurrentStepNumber(), c.number);
    EXPECT_EQ(Vm().StepDescription(), QLatin1String(c.description));
    EXPECT_EQ(Vm().NextButtonText(), QLatin1String(c.next));
    EXPECT_EQ(Vm().CanGoBack(), c.can_go_back) << c.number;
    const std::vector<bool> flags{Vm().IsStep1(), Vm().IsStep2(), Vm().IsStep3(), Vm().IsStep4(),
                                  Vm().IsStep5()};
    // Exactly one flag may be set: for step 3 that is flags[2], since 2 + 1 == 3.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(flags[i], i + 1 == c.number) << c.number;
  }
  EXPECT_TRUE(Vm().CanGoNext());

  // The spy is made after the loop, so it counts just the changes below. The first of them sets a
  // newly built step equal to the current one; steps compare by their contents, so nothing is
  // announced.
  QSignalSpy changes(&Vm(), &ViewModelBase::PropertyChanged);
  Vm().SetCurrentStep(Step::Complete{script});
  EXPECT_EQ(changes.count(), 0);
  Vm().SetCurrentStep(Step::GenerateScript{"p"});
  QStringList names;
  // The signal's first argument is the property's name. Properties derived from the step must be
  // announced along with it, or bound buttons and pages would keep their old state.
  for (const QList<QVariant>& change : changes) names.push_back(change.at(0).toString());
  EXPECT_TRUE(names.contains(QStringLiteral("CurrentStep")));
  EXPECT_TRUE(names.contains(QStringLiteral("CanGoNext")));
  EXPECT_TRUE(names.contains(QStringLiteral("IsStep3")));
}

TEST_F(AddBankWizardViewModelTest, NextAndBackWalkTheStepsKeepingWhatWasEntered) {
  Vm().SetBankName(QStringLiteral("My Bank"));
  WaitForNext();
  EXPECT_EQ(Vm().CurrentStep(), Step(Step::RecordInteraction{"my-bank"}));
  // No prompt has been recorded yet, so Next is closed, and trying it anyway must leave the wizard
  // on step 2.
  EXPECT_FALSE(Vm().CanGoNext());
  WaitForNext();
  EXPECT_TRUE(Vm().IsStep2());

  Vm().SetPromptContent(QStringLiteral("prompt"));
  WaitForNext();
  EXPECT_EQ(Vm().CurrentStep(), Step(Step::GenerateScript{"prompt"}));
  Vm().GoBack();
  EXPECT_TRUE(Vm().IsStep2());
  // The prompt survives going back, so the user can go forward again without another teach
  // session.
  EXPECT_TRUE(Vm().CanGoNext());
  WaitForNext();

  Vm().SetLlmResponse(QStringLiteral("Env(\"USER_ID\")"));
  WaitForNext();
  // The step carries the script it will test, taken from the response at the moment of Next.
  EXPECT_EQ(Vm().CurrentStep(), Step(Step::TestScraper{"Env(\"USER_ID\")"}));
  EXPECT_FALSE(Vm().CanGoNext());
  EXPECT_EQ(Vm().NextButtonText(), QStringLiteral("Approve & Install"));
  // A failed (or missing) test: Next does nothing.
  WaitForNext();
  EXPECT_TRUE(Vm().IsStep4());
  Vm().GoBack();
  // Going back builds the generate step again from the kept prompt, and the response is still
  // there to edit.
  EXPECT_EQ(Vm().CurrentStep(), Step(Step::GenerateScript{"prompt"}));
  EXPECT_EQ(Vm().LlmResponse(), QStringLiteral("Env(\"USER_ID\")"));
  Vm().GoBack();
  Vm().GoBack();
  EXPECT_TRUE(Vm().IsStep1());
}

TEST_F(AddBankWizardViewModelTest, CancelOnTheFirstStepClosesWithoutAScript) {
  QSignalSpy closed(&Vm(), &AddBankWizardViewModel::CloseRequested);
  Vm().CancelCommand()->Execute();
  EXPECT_EQ(closed.count(), 1);
  // CloseRequested is raised after a cancel and after Done alike, so an empty CreatedScraper is
  // what tells the listener that nothing was installed.
  EXPECT_EQ(Vm().CreatedScraper(), std::nullopt);
}

TEST_F(AddBankWizardViewModelTest, ChoosingAPresetCopiesItsCommand) {
  ASSERT_EQ(Vm().LlmPresets().size(), 4u);
  EXPECT_EQ(Vm().SelectedLlmPresetIndex(), 0);
  // The first preset's command is in place from the start, before any choice is made.
  EXPECT_EQ(Vm().CustomLlmCommand(), QStringLiteral("claude -p"));
  Vm().SetSelectedLlmPresetIndex(3);
  EXPECT_EQ(Vm().CustomLlmCommand(), QStringLiteral("my-command {prompt_file}"));
  EXPECT_EQ(Vm().LlmPresets()[3].Tooltip,
            QStringLiteral("{prompt_file} will be replaced with e.g. \"/tmp/prompt.md\""));
  Vm().SetCustomLlmCommand(QStringLiteral("mine"));
  // Clearing the selection must not wipe a command the user has typed.
  Vm().SetSelectedLlmPreset(std::nullopt);
  EXPECT_EQ(Vm().CustomLlmCommand(), QStringLiteral("mine"));
}

// ---- the teach session ----

TEST_F(AddBankWizardViewModelTest, TeachWithTheStandInCapturesThePrompt) {
  env_.Set("STANDIN_TEACH_OUTPUT", "Opening browser at the login page");
  env_.Set("STANDIN_TEACH_PROMPT", "Log in, then open Accounts");
  Vm().SetBankName(QStringLiteral("My Bank"));
  Vm().SetShowDebugInfo(true);
  WaitForNext();
  EXPECT_EQ(Vm().TeachStatus(), QStringLiteral("Running teach session..."));
  QStringList statuses;
  // The list starts after the opening status has been checked, so it holds just what the session
  // changes. Starting the session sets no new text, which leaves one entry, caused by the tool's
  // output line.
  QObject::connect(&Vm(), &AddBankWizardViewModel::teachStatusChanged,
                   [&] { statuses.push_back(Vm().TeachStatus()); });

  Teach();

  EXPECT_EQ(statuses, QStringList({"Opening browser..."}));
  // Output lines are labelled with the stream they came from.
  EXPECT_EQ(Vm().TeachOutput(), QStringLiteral("[stdout] Opening browser at the login page\n"));
  EXPECT_EQ(Vm().PromptContent(), QStringLiteral("Log in, then open Accounts"));
  EXPECT_EQ(Vm().RecordingError(), std::nullopt);
  EXPECT_FALSE(Vm().IsRecording());
  EXPECT_TRUE(Vm().CanGoNext());
  ASSERT_TRUE(Vm().ScratchFolder());
  const QString folder = *Vm().ScratchFolder();
  EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QStringLiteral("quintavel-wizard-")));
  // The prefix "quintavel-wizard-" is 17 characters long, and 32 more follow it.
  EXPECT_EQ(QFileInfo(folder).fileName().size(), 17 + 32);
  EXPECT_EQ(QFileInfo(folder).permissions(), PrivateFolder());
  // The recorded call puts brackets around each argument, so a path split in two would show. The
  // closing --debug comes from SetShowDebugInfo(true) above.
  EXPECT_EQ(Calls().last(), QStringLiteral("[teach][my-bank][--output][") + folder +
                                QStringLiteral("/my-bank-prompt.md][--debug]"));

  WaitForNext();
  EXPECT_EQ(Vm().CurrentStep(), Step(Step::GenerateScript{"Log in, then open Accounts"}));
  // The scratch folder outlives the session and the move to the next step; Cleanup() is what
  // removes it.
  Vm().Cleanup();
  EXPECT_EQ(TempEntries(), QStringList());
}

TEST_F(AddBankWizardViewModelTest, TeachStatusesAndFailures) {
  Vm().SetBankName(QStringLiteral("b"));
  env_.Set("STANDIN_TEACH_OUTPUT", "Playwright browsers not installed. Installing");
  Teach();
  EXPECT_EQ(Vm().TeachStatus(),
            QStringLiteral("Downloading browser components. This may take a few minutes."));
  // The tool ended well but wrote no prompt: the service's message.
  EXPECT_EQ(Vm().RecordingError(), QStringLiteral("Prompt file was not generated"));
  EXPECT_EQ(Vm().PromptContent(), std::nullopt);

  // In lower case the text does not bring up the browser status as "Opening browser" did before.
  // The status reads as at the start, so the download text of the previous session has been reset.
  env_.Set("STANDIN_TEACH_OUTPUT", "opening browser");
  env_.Set("STANDIN_TEACH_ERROR", "no display");
  env_.Set("STANDIN_TEACH_EXIT", "2");
  Teach();
  EXPECT_EQ(Vm().TeachStatus(), QStringLiteral("Running teach session..."));
  // For a non-zero exit the error is the tool's standard output and error text, joined by a blank
  // line.
  EXPECT_EQ(Vm().RecordingError(), QStringLiteral("opening browser\n\nno display"));
  EXPECT_FALSE(Vm().IsRecording());

  // Each session makes a folder of its own; none is left behind.
  EXPECT_EQ(TempEntries().size(), 2);
  // Both folders stay while the view model lives, and its destructor removes them. Vm() must not
  // be used after this.
  vm_.reset();
  EXPECT_EQ(TempEntries(), QStringList());
}

TEST_F(AddBankWizardViewModelTest, CancelStopsTheTeachSessionsToolTree) {
  env_.Set("STANDIN_RUN_HANG", QFile::encodeName(Path(QStringLiteral("teach.pids"))));
  Vm().SetBankName(QStringLiteral("b"));
  QSignalSpy closed(&Vm(), &AddBankWizardViewModel::CloseRequested);
  Vm().StartRecordingCommand()->Execute();
  // The wait proves that the tool and its child are running before the cancel. Without it the
  // cancel could come before any process exists, and the check at the end would show nothing.
  const std::vector<qint64> pids = WaitForPids(Path(QStringLiteral("teach.pids")));
  EXPECT_TRUE(Vm().IsRecording());
  EXPECT_EQ(Vm().RecordingButtonText(), QStringLiteral("Teaching..."));

  Vm().Cancel();

  // The close request comes at once, while the run is still winding down, so the end of recording
  // has to be polled for.
  EXPECT_EQ(closed.count(), 1);
  EXPECT_TRUE(WaitUntil([&] { return !Vm().IsRecording(); }));
  EXPECT_EQ(Vm().RecordingError(), QStringLiteral("Recording was cancelled"));
  ExpectTreeGone(pids);
  EXPECT_EQ(TempEntries(), QStringList());
}

// A wizard that goes away (its screen closed, the program quitting) stops what it runs, the
// tool's whole group, even though the run never resumes to see its cancel.
TEST_F(AddBankWizardViewModelTest, AWizardThatGoesAwayStopsItsRunsToolTree) {
  for (const bool teach : {true, false}) {
    SCOPED_TRACE(teach ? "teach session" : "test run");
    // Each round has its own file, as ids left by the first round would end the second round's
    // wait too early.
    const QString pids_file =
        Path(teach ? QStringLiteral("teach.pids") : QStringLiteral("run.pids"));
    env_.Set("STANDIN_RUN_HANG", QFile::encodeName(pids_file));
    // A new view model is needed in each round because the round ends by destroying it.
    vm_ = std::make_unique<AddBankWizardViewModel>(service_);
    if (teach) {
      Vm().SetBankName(QStringLiteral("b"));
      Vm().StartRecordingCommand()->Execute();
    } else {
      ToTestStep(QStringLiteral("script"));
      Vm().RunTestCommand()->Execute();
    }
    const std::vector<qint64> pids = WaitForPids(pids_file);

    // Nothing is cancelled beforehand, so stopping the processes is left to the destructor.
    vm_.reset();

    ExpectTreeGone(pids);
  }
}

// ---- the language-model command ----

TEST_F(AddBankWizardViewModelTest, ShellTextsQuoteThePromptFile) {
  struct Case {
    const char* command;
    const char* path;
    const char* shell;
    const char* text;
  };
  // A command without {prompt_file} gets the prompt piped in through cat; otherwise each
  // placeholder becomes the quoted path. The shell's base name picks the start-up file, so
  // /usr/local/bin/bash sources ~/.bashrc while sh and dash source nothing. Double quotes keep the
  // blank in "my dir" together, but a "$" would still expand inside them, so the last path is in
  // single quotes. An apostrophe cannot stand there, so it closes the quote, adds an escaped one
  // and opens it again: it's becomes 'it'\''s'.
  for (const Case& c : {
           Case{"claude -p", "/tmp/p.md", "/bin/zsh",
                ". ~/.zshrc >/dev/null 2>&1; cat \"/tmp/p.md\" | claude -p"},
           Case{"my-command {prompt_file}", "/tmp/p.md", "/bin/zsh",
                ". ~/.zshrc >/dev/null 2>&1; my-command \"/tmp/p.md\""},
           Case{"a {prompt_file} b {prompt_file}", "/tmp/my dir/p.md", "/bin/sh",
                "a \"/tmp/my dir/p.md\" b \"/tmp/my dir/p.md\""},
           Case{"claude -p", "/tmp/p.md", "/usr/local/bin/bash",
                ". ~/.bashrc >/dev/null 2>&1; cat \"/tmp/p.md\" | claude -p"},
           Case{"x {prompt_file}", "/tmp/$HOME/it's.md", "/bin/dash", "x '/tmp/$HOME/it'\\''s.md'"},
       }) {
    EXPECT_EQ(AddBankWizardViewModel::BuildLlmShellText(QString::fromLatin1(c.command),
                                                        QString::fromLatin1(c.path),
                                                        QString::fromLatin1(c.shell)),
              QString::fromLatin1(c.text))
        << c.command << " " << c.path;
  }
}

// Runs its tests once for each shell path in the list below, which reaches the wizard through the
// SHELL variable.
class LlmCommandTest : public AddBankWizardViewModelTest,
                       public ::testing::WithParamInterface<const char*> {
 protected:
  LlmCommandTest() {
    env_.Set("SHELL", GetParam());
    // With HOME inside the test's folder, "~/.bashrc" means the file written below and not the one
    // of whoever runs the tests.
    env_.Set("HOME", QFile::encodeName(Path(QStringLiteral("home"))));
    // Only bash reads it, and only because the wizard sources it.
    WriteFile(QStringLiteral("home/.bashrc"), "export FAKE_RC=from-bashrc\n");
    // The fake language model: its arguments and input, where its prompt file is and how
    // private it is, and the start-up file's mark.
    WriteScript(
        Path(QStringLiteral("bin/fake-llm")),
        "#!/bin/sh\n"
        "for a in \"$@\"; do printf 'arg=%s mode=%s\\n' \"$a\" \"$(stat -c %a \"$a\")\"; done\n"
        "if [ $# -eq 0 ]; then printf 'stdin=%s\\n' \"$(cat)\"; fi\n"
        "printf 'rc=%s\\n' \"$FAKE_RC\"\n");
    // The tick is not ASCII, so it comes back intact only if the prompt is written and the output
    // read in the same encoding.
    Vm().SetPromptContent(QStringLiteral("Write a scraper ✓"));
  }
  QString Fake() { return Path(QStringLiteral("bin/fake-llm")); }
  // "/bin/sh" does not end in "bash", so the two shells are told apart by the ending alone.
  bool IsBash() const { return QByteArray(GetParam()).endsWith("bash"); }
};

TEST_P(LlmCommandTest, ThePromptReachesTheCommandAndItsOutputIsTheScript) {
  Vm().SetCustomLlmCommand(Fake());
  RunLlm();
  // With sh no start-up file is sourced, FAKE_RC stays unset and the fake prints a bare "rc=".
  const QString rc = IsBash() ? QStringLiteral("from-bashrc") : QString();
  EXPECT_EQ(Vm().LlmResponse(), QStringLiteral("stdin=Write a scraper ✓\nrc=") + rc + u'\n');
  EXPECT_EQ(Vm().ErrorMessage(), std::nullopt);
  EXPECT_FALSE(Vm().IsRunningLlm());
  EXPECT_EQ(TempEntries(), QStringList());

  Vm().SetCustomLlmCommand(Fake() + QStringLiteral(" {prompt_file} {prompt_file}"));
  RunLlm();
  const QStringList lines = Vm().LlmResponse().split(u'\n', Qt::SkipEmptyParts);
  // Two placeholders make two "arg=" lines and the mark makes the third. With arguments present
  // the fake does not read its input, so there is no "stdin=" line. The ASSERT guards the indexing
  // below.
  ASSERT_EQ(lines.size(), 3) << Vm().LlmResponse().toStdString();
  const QString expected_start =
      QStringLiteral("arg=") + Path(QStringLiteral("tmp")) + QStringLiteral("/quintavel-prompt-");
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(lines[i].startsWith(expected_start)) << lines[i].toStdString();
    EXPECT_TRUE(lines[i].endsWith(QStringLiteral(".md mode=600"))) << lines[i].toStdString();
  }
  // Both placeholders name the same file; the wizard does not write one per use.
  EXPECT_EQ(lines[0], lines[1]);
  EXPECT_EQ(TempEntries(), QStringList());
}

TEST_P(LlmCommandTest, FailuresKeepTheScriptAndLeaveNoPromptFile) {
  Vm().SetLlmResponse(QStringLiteral("earlier script"));
  struct Case {
    QString command;
    std::optional<QString> error;
    QString response;
  };
  // The rows run in order on one view model, so a failing row expects the response left by the row
  // before it. In the first row the output is blanks alone, which counts as no output, so the
  // error text is reported with its newline. "exit 3" prints nothing at all, and the message ends
  // after the colon. The blank command of the last row is refused and leaves the fourth row's
  // output in place.
  const std::vector<Case> cases{
      {QStringLiteral("printf '  \\n\\t'; echo 'model not found' >&2"),
       QStringLiteral("LLM command failed: model not found\n"), QStringLiteral("earlier script")},
      {QStringLiteral("exit 3"), QStringLiteral("LLM command failed: "),
       QStringLiteral("earlier script")},
      // Output counts whatever the exit code.
      {QStringLiteral("echo partial; exit 4"), std::nullopt, QStringLiteral("partial\n")},
      // Quotes and backslashes reach the shell as typed.
      {QStringLiteral("printf '%s|%s\\n' \"a\\\"b\" 'c\\d'"), std::nullopt,
       QStringLiteral("a\"b|c\\d\n")},
      {QStringLiteral("   "), QStringLiteral("Command template is empty"),
       QStringLiteral("a\"b|c\\d\n")},
  };
  for (const Case& c : cases) {
    Vm().SetCustomLlmCommand(c.command);
    RunLlm();
    EXPECT_EQ(Vm().ErrorMessage(), c.error) << c.command.toStdString();
    EXPECT_EQ(Vm().LlmResponse(), c.response) << c.command.toStdString();
    EXPECT_EQ(TempEntries(), QStringList()) << c.command.toStdString();
  }
}

TEST_P(LlmCommandTest, CancelStopsTheCommandsProcessTree) {
  const QString pids = Path(QStringLiteral("llm.pids"));
  // "$$" is the shell's own id and "$!" that of the background sleep, which gives the two ids
  // ExpectTreeGone wants. The wizard puts "cat ... |" in front as there is no placeholder, and
  // "$!" still names sleep, the last process of that pipeline. The final wait keeps the shell, and
  // so the run, alive until it is cancelled.
  Vm().SetCustomLlmCommand(QStringLiteral("sleep 60 & echo \"$$ $!\" > '") + pids +
                           QStringLiteral("'; wait"));
  Vm().RunLlmCommandCommand()->Execute();
  const std::vector<qint64> tree = WaitForPids(pids);
  EXPECT_TRUE(Vm().IsRunningLlm());

  Vm().Cancel();

  EXPECT_TRUE(WaitUntil([&] { return !Vm().IsRunningLlm(); }));
  EXPECT_EQ(Vm().ErrorMessage(), QStringLiteral("Command was cancelled"));
  ExpectTreeGone(tree);
  EXPECT_EQ(TempEntries(), QStringList());
}

// The two shells cover both paths: sh runs the command as it is, bash sources its start-up file
// first.
INSTANTIATE_TEST_SUITE_P(Shells, LlmCommandTest, ::testing::Values("/bin/sh", "/bin/bash"));

TEST_F(AddBankWizardViewModelTest, NoPromptRunsNothingAndAMissingShellFailsToStart) {
  Vm().SetCustomLlmCommand(QStringLiteral("echo hi"));
  // A prompt of nothing but whitespace is treated like an empty one.
  for (const QString& prompt : {QString(), QStringLiteral(" \n\t")}) {
    Vm().SetPromptContent(prompt);
    RunLlm();
    EXPECT_EQ(Vm().ErrorMessage(), QStringLiteral("Prompt is empty")) << prompt.size();
    EXPECT_EQ(Vm().LlmResponse(), QString());
    EXPECT_FALSE(Vm().IsRunningLlm());
  }

  Vm().SetPromptContent(QStringLiteral("p"));
  // Here the shell itself cannot be started, which has its own message, apart from that of a
  // command that ran and failed. The prompt file must be gone in this case too.
  env_.Set("SHELL", QFile::encodeName(Path(QStringLiteral("no-such-shell"))));
  RunLlm();
  EXPECT_EQ(Vm().ErrorMessage(), QStringLiteral("Failed to start LLM command"));
  EXPECT_EQ(TempEntries(), QStringList());

  // Without SHELL the wizard falls back to /bin/sh.
  env_.Unset("SHELL");
  EXPECT_EQ(AddBankWizardViewModel::LoginShell(), QStringLiteral("/bin/sh"));
}

// ---- variables, the test run, feedback and installation ----

TEST_F(AddBankWizardViewModelTest, VariablesComeFromTheScriptInFirstUseOrder) {
  // PASSWORD is used twice and listed once, the empty name is dropped, and USER_ID and user_id
  // count as two names because case matters.
  EXPECT_EQ(AddBankWizardViewModel::ExtractEnvVarNames(QStringLiteral(
                "var u = Env(\"USER_ID\"); var p = Env(\"PASSWORD\"); login(Env(\"PASSWORD\"));"
                " Env(\"\"); Env(\"user_id\")")),
            QStringList({"USER_ID", "PASSWORD", "user_id"}));

  ToTestStep(QStringLiteral("Env(\"USER_ID\") Env(\"PASSWORD\") Env(\"PASSWORD\")"));
  auto rows = Vm().EnvironmentVariables().Typed();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->Name(), QStringLiteral("USER_ID"));
  EXPECT_FALSE(rows[0]->IsPassword());
  // A null character means the value is shown as typed; 0x2022 is the bullet that hides a
  // password.
  EXPECT_EQ(rows[0]->PasswordChar(), QChar(0));
  EXPECT_EQ(rows[1]->Name(), QStringLiteral("PASSWORD"));
  EXPECT_EQ(rows[1]->PasswordChar(), QChar(0x2022));

  rows[0]->SetValue(QStringLiteral("robin"));
  rows[1]->SetValue(QStringLiteral("s3cret"));
  Vm().AddEnvironmentVariable();
  Vm().EnvironmentVariables().Typed().back()->SetName(QStringLiteral("EXTRA"));
  // Back and forward with a script that reads USER_ID only: its value stays, the others go.
  Vm().GoBack();
  Vm().SetLlmResponse(QStringLiteral("Env(\"USER_ID\")"));
  WaitForNext();
  // The rows are fetched again because those read before the step change may no longer be in the
  // list.
  rows = Vm().EnvironmentVariables().Typed();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->Value(), QStringLiteral("robin"));

  EnvironmentVariableEntry entry;
  // A name is masked when it contains "password" in any case, so "db_Password" is and "PASS" is
  // not.
  for (const auto& [name, masked] : std::vector<std::pair<const char*, bool>>{
           {"db_Password", true}, {"PASS", false}, {"MY_PASSWORD_2", true}, {"", false}}) {
    entry.SetName(QString::fromLatin1(name));
    EXPECT_EQ(entry.IsPassword(), masked) << name;
  }
}

TEST_F(AddBankWizardViewModelTest, APassingTestInstallsTheScript) {
  const QString script = QStringLiteral("Env(\"STANDIN_PAIR_USER\") // ✓");
  // The variable holds a backslash and an "n", not a newline; the output checked below has real
  // line breaks in their place.
  env_.Set("STANDIN_RUN_OUTPUT", "logged in\\nfound 3 rows\\n");
  env_.Set("STANDIN_RUN_ENV", QFile::encodeName(Path(QStringLiteral("run.env"))));
  ToTestStep(script);
  Vm().EnvironmentVariables().At(0)->SetValue(QStringLiteral("robin"));
  // A row with a value and no name is left out and not reported.
  Vm().AddEnvironmentVariable();
  Vm().EnvironmentVariables().Typed().back()->SetValue(QStringLiteral("ignored"));

  RunTest();

  EXPECT_TRUE(Vm().TestSucceeded());
  EXPECT_EQ(Vm().TestResultText(), QStringLiteral("Test Passed!"));
  EXPECT_EQ(Vm().TestOutput(), QStringLiteral("logged in\nfound 3 rows\n"));
  EXPECT_EQ(Vm().ErrorMessage(), std::nullopt);
  EXPECT_TRUE(Vm().CanGoNext());
  ASSERT_TRUE(Vm().ScratchFolder());
  // The test runs a copy in the scratch folder, which is also the output folder. Nothing reaches
  // the scripts folder until the script is approved.
  const QString script_path = *Vm().ScratchFolder() + QStringLiteral("/my-bank.csx");
  EXPECT_EQ(Calls().last(), QStringLiteral("[run][") + script_path +
                                QStringLiteral("][--outdir][") + *Vm().ScratchFolder() + u']');
  const QString env = QString::fromUtf8(ReadFile(QStringLiteral("run.env")));
  EXPECT_TRUE(env.contains(QStringLiteral("STANDIN_PAIR_USER=robin\n"))) << env.toStdString();
  EXPECT_TRUE(env.contains(QStringLiteral("outdir-mode=700"))) << env.toStdString();
  EXPECT_EQ(QFileInfo(script_path).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadUser |
                                                      QFileDevice::WriteUser);

  QSignalSpy closed(&Vm(), &AddBankWizardViewModel::CloseRequested);
  // The first Next saves the script and moves to the last step without closing, so the user sees
  // the result. The second, now labelled Done, asks for the close.
  WaitFor(Vm().GoNextCommand()->ExecuteAsync());
  const QString saved = service_->ScriptsDirectory() + QStringLiteral("/my-bank.csx");
  const ScriptInfo expected{"my-bank", "My Bank", "Custom script", saved};
  EXPECT_EQ(Vm().CreatedScraper(), expected);
  EXPECT_EQ(Vm().CurrentStep(), Step(Step::Complete{expected}));
  EXPECT_EQ(QString::fromUtf8(ReadFile(QStringLiteral("app/harrowmint/scripts/my-bank.csx"))),
            script);
  EXPECT_FALSE(Vm().CanGoBack());
  EXPECT_EQ(closed.count(), 0);
  WaitFor(Vm().GoNextCommand()->ExecuteAsync());
  EXPECT_EQ(closed.count(), 1);

  // The host cleans up: nothing of the wizard's is left.
  Vm().Cleanup();
  EXPECT_EQ(TempEntries(), QStringList());
}

TEST_F(AddBankWizardViewModelTest, TestsThatCannotRunSayWhy) {
  ToTestStep(QStringLiteral("Env(\"A\") Env(\"B\") Env(\"C\")"));
  Vm().EnvironmentVariables().At(1)->SetValue(QStringLiteral("b"));
  RunTest();
  // Every missing name is listed, in the script's order, and the tool is not started.
  EXPECT_EQ(Vm().ErrorMessage(), QStringLiteral("Set a value for A, C before running the test."));
  EXPECT_EQ(Vm().TestOutput(), std::nullopt);
  EXPECT_TRUE(Calls().filter(QStringLiteral("[run]")).isEmpty());

  Vm().EnvironmentVariables().At(0)->SetValue(QStringLiteral("a"));
  // Renaming the third row from C to A makes two rows with one name. Both have values, so the
  // missing-value check passes and the duplicate is what stops the run.
  Vm().EnvironmentVariables().At(2)->SetName(QStringLiteral("A"));
  Vm().EnvironmentVariables().At(2)->SetValue(QStringLiteral("c"));
  RunTest();
  EXPECT_EQ(Vm().ErrorMessage(),
            QStringLiteral("An item with the same key has already been added. Key: A"));
  // A refused run must also leave the busy flag down, or the wizard would look as if it were still
  // testing.
  EXPECT_FALSE(Vm().IsTesting());
  EXPECT_TRUE(Calls().filter(QStringLiteral("[run]")).isEmpty());
}

TEST_F(AddBankWizardViewModelTest, AFailedTestGoesBackWithFeedback) {
  env_.Set("STANDIN_RUN_OUTPUT", "login page changed\\n");
  env_.Set("STANDIN_RUN_EXIT", "3");
  ToTestStep(QStringLiteral("script"));
  RunTest();
  EXPECT_FALSE(Vm().TestSucceeded());
  EXPECT_EQ(Vm().TestResultText(), QStringLiteral("Test Failed"));
  EXPECT_EQ(Vm().ErrorMessage(), QStringLiteral("Script failed with exit code 3"));
  WaitForNext();
  EXPECT_TRUE(Vm().IsStep4());

  // Without notes there is nothing to send back, so the call leaves the step as it is.
  Vm().ProvideFeedback();
  EXPECT_TRUE(Vm().IsStep4());
  Vm().SetFeedbackNotes(QStringLiteral("Use the new login form"));
  Vm().ProvideFeedback();
  // The feedback is appended to the old prompt. The blank line before the closing fence comes from
  // the output's own newline followed by the one the block adds.
  const QString prompt = QStringLiteral(
      "the prompt\n\n---\n\n## Feedback from Previous Attempt\n\nTest output:\n```\n"
      "login page changed\n\n```\n\nFeedback: Use the new login form");
  EXPECT_EQ(Vm().PromptContent(), prompt);
  EXPECT_EQ(Vm().CurrentStep(), Step(Step::GenerateScript{prompt}));
  // Output and notes are cleared so that the next round does not repeat them, while the script
  // stays and can be tested again as it is.
  EXPECT_EQ(Vm().TestOutput(), std::nullopt);
  EXPECT_EQ(Vm().FeedbackNotes(), QString());
  EXPECT_EQ(Vm().LlmResponse(), QStringLiteral("script"));

  // Without test output the block holds the heading and the notes alone.
  WaitForNext();
  Vm().SetFeedbackNotes(QStringLiteral("again"));
  Vm().ProvideFeedback();
  // A second round adds its block after the first, so the prompt gathers the feedback of all
  // attempts.
  EXPECT_EQ(Vm().PromptContent(),
            prompt + QStringLiteral("\n\n---\n\n## Feedback from Previous Attempt\n\nagain"));
}

TEST_F(AddBankWizardViewModelTest, BackFromTheTestStepStopsTheTestsToolTree) {
  env_.Set("STANDIN_RUN_HANG", QFile::encodeName(Path(QStringLiteral("run.pids"))));
  ToTestStep(QStringLiteral("script"));
  Vm().RunTestCommand()->Execute();
  const std::vector<qint64> pids = WaitForPids(Path(QStringLiteral("run.pids")));
  EXPECT_TRUE(Vm().IsTesting());

  Vm().GoBack();

  // The step changes at once and the run ends later. Its late end may set the message but must
  // neither move the step nor count as a success.
  EXPECT_TRUE(Vm().IsStep3());
  EXPECT_TRUE(WaitUntil([&] { return !Vm().IsTesting(); }));
  EXPECT_EQ(Vm().ErrorMessage(), QStringLiteral("Test was cancelled"));
  EXPECT_FALSE(Vm().TestSucceeded());
  ExpectTreeGone(pids);
}

TEST_F(AddBankWizardViewModelTest, AFailedSaveStaysOnTheTestStep) {
  ToTestStep(QStringLiteral("script"));
  RunTest();
  ASSERT_TRUE(Vm().TestSucceeded());
  // A file where the scripts folder should be.
  QDir().mkpath(Path(QStringLiteral("app/harrowmint")));
  WriteFile(QStringLiteral("app/harrowmint/scripts"), "not a folder");
  WaitForNext();
  EXPECT_TRUE(Vm().IsStep4());
  // The ASSERT stops the test here if there is no message, as the next line dereferences it.
  ASSERT_TRUE(Vm().ErrorMessage());
  EXPECT_TRUE(Vm().ErrorMessage()->startsWith(QStringLiteral("Failed to save script: ")));
  EXPECT_EQ(Vm().CreatedScraper(), std::nullopt);

  QFile::remove(Path(QStringLiteral("app/harrowmint/scripts")));
  // The passed test still counts after a failed save, so Next alone is enough once the way is
  // clear, and it also removes the old message.
  WaitForNext();
  EXPECT_TRUE(Vm().IsStep5());
  EXPECT_EQ(Vm().ErrorMessage(), std::nullopt);
}

}  // namespace add_bank_wizard_view_model_test
}  // namespace quintavel::testing
