// The utility window class "TPUtilWindow" across loads and unloads of the built library: the
// editor's marker menu makes the forms layer register it for the library's module, and the
// unload takes it away again, touching no class of that name that another module registered.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListDriver.h"
#include "QexTest.h"
#include "SysUtils.h"

using namespace listtest;
using qextest::Library;

namespace {

constexpr const char* kUtilClass = "TPUtilWindow";

bool Registered(HMODULE module)
{
    WNDCLASSA info{};
    return ::GetClassInfoA(module, kUtilClass, &info) != FALSE;
}

class ClassCleanup : public ::testing::Test {
protected:
    // Opens the list dialog; with Popup, also an editor and its marker menu, which is then
    // closed again, as are the editor and the dialog.
    void OpenDialog(Library& library, bool popup)
    {
        const auto edit = library.Get<Library::EditFn>(kEditOrdinal);
        RunDriven([&] { return edit(host_.Handle()); },
                  [&] {
                      HWND dialog = WaitListDialog();
                      ASSERT_NE(dialog, nullptr);
                      if (popup) {
                          Press(FindNamed(dialog, L"btnAdd"));
                          HWND editor = WaitEditor();
                          ASSERT_NE(editor, nullptr);
                          Press(FindNamed(editor, L"btnVariables"));
                          HWND menu = WaitTopLevel(L"#32768", nullptr);
                          EXPECT_NE(menu, nullptr) << "the marker menu did not appear";
                          if (menu) PostKey(menu, VK_ESCAPE);
                          EXPECT_TRUE(WaitGone(menu));
                          Press(FindNamed(editor, L"btnCancel"));
                          EXPECT_TRUE(WaitGone(editor));
                      }
                      Press(FindNamed(dialog, L"btnClose"));
                  },
                  leftOverErrors_);
    }

    void TearDown() override
    {
        for (const std::wstring& error : leftOverErrors_) ADD_FAILURE() << "unexpected error: " << qex::WideToAnsi(error);
    }

    qextest::HostSystemFolder folder_;
    HostWindow host_;
    std::vector<std::wstring> leftOverErrors_;
};

TEST_F(ClassCleanup, WithoutAUtilityWindowNothingIsRegisteredAtAnyTime)
{
    Library library;
    const HMODULE module = library.Handle();
    EXPECT_FALSE(Registered(module));
    OpenDialog(library, false);
    EXPECT_FALSE(Registered(module));
    library.Unload();
    EXPECT_FALSE(Registered(module));
}

TEST_F(ClassCleanup, UnloadUnregistersTheClassAndALaterLoadRegistersItAnew)
{
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        Library library;
        const HMODULE module = library.Handle();
        EXPECT_FALSE(Registered(module));
        OpenDialog(library, true);
        // The menu's hidden window is gone with the editor; its class stays until the unload.
        EXPECT_TRUE(Registered(module));
        library.Unload();
        EXPECT_FALSE(Registered(module));
    }
}

TEST_F(ClassCleanup, AClassOfThatNameOfAnotherModuleStaysRegistered)
{
    const HMODULE program = ::GetModuleHandleA(nullptr);
    WNDCLASSA own{};
    own.lpfnWndProc = ::DefWindowProcA;
    own.hInstance = program;
    own.lpszClassName = kUtilClass;
    ASSERT_NE(::RegisterClassA(&own), 0);

    Library library;
    const HMODULE module = library.Handle();
    OpenDialog(library, true);
    EXPECT_TRUE(Registered(module));
    library.Unload();
    EXPECT_FALSE(Registered(module));
    EXPECT_TRUE(Registered(program));
    ::UnregisterClassA(kUtilClass, program);
}

}  // namespace
