// The three message boxes of the engine, shown on the test display and answered from a helper
// thread.
#include <gtest/gtest.h>

#include <algorithm>

#include "BoxWatcher.h"
#include "SysUtils.h"
#include "UExExport.h"

using qextest::BoxWatcher;
using qextest::SeenBox;

namespace {

// The host context is global to the tests, so it is reset on both sides: a quiet flag set by one
// test does not reach the next, even when that test ends early.
class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override { qex::SetHostContext(0, 0, nullptr, 0); }
    void TearDown() override { qex::SetHostContext(0, 0, nullptr, 0); }
};

bool Has(const std::vector<int>& buttons, int id)
{
    return std::find(buttons.begin(), buttons.end(), id) != buttons.end();
}

struct AnswerCase {
    const char* name;
    int button;
    bool expected;
};

// Takes the fixture and the parameter separately, so the parameterised tests get the same reset as
// the plain ones.
class AskYesNoAnswer : public MessageBoxes, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AskYesNoAnswer, ReturnsTrueOnlyForYes)
{
    // Has to exist before the call: AskYesNo does not return until its box is answered, and this
    // thread is the one that waits.
    BoxWatcher watcher("Question", GetParam().button);
    const bool answer = qex::AskYesNo("Delete print system Alpha?");
    const SeenBox& box = watcher.Stop();
    // Stops the test here, as the checks below would otherwise judge a box that was never seen.
    ASSERT_TRUE(box.found);
    EXPECT_EQ(answer, GetParam().expected);
    EXPECT_EQ(box.text, "Delete print system Alpha?");
    EXPECT_TRUE(Has(box.buttons, IDYES));
    EXPECT_TRUE(Has(box.buttons, IDNO));
    EXPECT_FALSE(Has(box.buttons, IDCANCEL));
    EXPECT_TRUE(box.hasIcon);
    EXPECT_EQ(box.owner, nullptr);
}

const AnswerCase kAnswers[] = {{"yes", IDYES, true}, {"no", IDNO, false}};
INSTANTIATE_TEST_SUITE_P(Buttons, AskYesNoAnswer, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageBoxes, ShowErrorShowsTheBoxThenAborts)
{
    BoxWatcher watcher("Error", IDOK);
    EXPECT_THROW(qex::ShowError("The name is already used"), qex::EAbort);
    const SeenBox& box = watcher.Stop();
    ASSERT_TRUE(box.found);
    EXPECT_EQ(box.text, "The name is already used");
    // Compares the whole list, so an additional button fails the test too.
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    EXPECT_TRUE(box.hasIcon);
    EXPECT_EQ(box.owner, nullptr);
}

TEST_F(MessageBoxes, ShowInfoShowsAnOkBox)
{
    BoxWatcher watcher("Information", IDOK);
    // An empty text must still bring up a box, not be taken as nothing to say.
    qex::ShowInfo("");
    const SeenBox& box = watcher.Stop();
    ASSERT_TRUE(box.found);
    EXPECT_EQ(box.text, "");
    EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
    EXPECT_TRUE(box.hasIcon);
    EXPECT_EQ(box.owner, nullptr);
}

// Quiet mode silences the success message only: the question and the error still show.
TEST_F(MessageBoxes, QuietModeSilencesOnlyShowInfo)
{
    // The last argument is what switches quiet mode on; the fixture sets it back to 0.
    qex::SetHostContext(0, 0, nullptr, 1);
    {
        BoxWatcher watcher("Information", IDOK);
        qex::ShowInfo("Saved");
        // Nothing answers a box here but the watcher, so it is kept running during the call and
        // then has to report that none came.
        EXPECT_FALSE(watcher.Stop().found);
    }
    {
        BoxWatcher watcher("Question", IDYES);
        EXPECT_TRUE(qex::AskYesNo("Sure?"));
        EXPECT_TRUE(watcher.Stop().found);
    }
    {
        BoxWatcher watcher("Error", IDOK);
        EXPECT_THROW(qex::ShowError("Bad"), qex::EAbort);
        EXPECT_TRUE(watcher.Stop().found);
    }
}

// No owner: a window of the calling thread stays enabled while a box is up.
TEST_F(MessageBoxes, NoWindowIsDisabledWhileABoxIsUp)
{
    // Created on the thread that shows the box, since a task-modal box without an owner disables
    // the top-level windows of its own thread.
    HWND window = ::CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                    nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Starts as false, so the last check also fails if the callback did not run while the box was
    // up.
    bool enabledWhileUp = false;
    BoxWatcher watcher("Information", IDOK, [&] { enabledWhileUp = ::IsWindowEnabled(window) != FALSE; });
    qex::ShowInfo("Saved");
    EXPECT_TRUE(watcher.Stop().found);
    EXPECT_TRUE(enabledWhileUp);
    ::DestroyWindow(window);
}

}  // namespace
