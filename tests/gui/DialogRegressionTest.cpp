// The dialogs under Xvfb, where they once went wrong: each test drives a dialog through real
// window messages from a helper thread and checks what the user would have lost.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "EditorDriver.h"
#include "SysUtils.h"

using namespace editortest;

namespace {

class EditorFieldTest : public EditorFixture {};

// A template may be longer than an edit control takes by default: typing at the end of a loaded
// value of 40000 characters still reaches the field and is saved.
TEST_F(EditorFieldTest, TakesTextBeyondTheEditControlsDefaultLimit)
{
    const std::string longValue(40000, 'x');
    Build("[Long]\r\nVariables=" + longValue + "\r\n\r\n", "Long");
    int shownLength = 0;
    const int result = ShowAndDrive([&](HWND form) {
        HWND field = FindNamed(form, L"eVariables");
        shownLength = ::GetWindowTextLengthW(field);
        ::SendMessageW(field, EM_SETSEL, shownLength, shownLength);
        ::PostMessageW(field, WM_CHAR, L'y', 1);
        WaitFor([&] { return ::GetWindowTextLengthW(field) > shownLength; }, 2000);
        Press(FindNamed(form, L"btnOK"));
        WaitFor([&] { return !::IsWindowVisible(form); });
    });
    EXPECT_EQ(40000, shownLength);
    EXPECT_EQ(qex::mrOk, result);
    const std::string saved = ini_->ReadString("Long", "Variables", "");
    EXPECT_EQ(longValue.size() + 1, saved.size());
    EXPECT_TRUE(saved == longValue + "y") << "the typed character is not at the end of the saved value";
}

}  // namespace
