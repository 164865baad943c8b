// SelectExExport through the built library, as the host calls it: the selection dialog over a
// host window, driven by real window messages from a helper thread while the call's modal loop
// runs, the save dialog included.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Controls.h"
#include "Dictionary.h"
#include "FSelectExport.h"
#include "Forms.h"
#include "GuiDriver.h"
#include "QexTest.h"
#include "SysUtils.h"
#include "UExExport.h"

namespace {

using namespace qextest;

// The library's functions are fetched by export ordinal, so these numbers must match its export
// table.
constexpr int kSelectOrdinal = 5;
constexpr int kInitExOrdinal = 2;
// The language index given to the library and the dictionary's own language number differ, 4
// against 3. Both constants must mean the same language, or the expected texts would come from
// another column than the dialog's.
constexpr int kGermanLanguageIndex = 4;  // dictionary language 3
constexpr int kGermanDictionaryLanguage = 3;

// Carries the search through EnumChildWindows. The class name is only pointed to and must outlive
// the enumeration; found stays null without a match.
struct ClassSearch {
    const std::wstring* className;
    HWND found;
};
// Returning TRUE goes on to the next window, FALSE ends the enumeration, so the first visible
// match wins. Hidden controls of the same class are passed over.
BOOL CALLBACK MatchClass(HWND child, LPARAM param)
{
    auto* s = reinterpret_cast<ClassSearch*>(param);
    if (ClassOf(child) != *s->className || !::IsWindowVisible(child)) return TRUE;
    s->found = child;
    return FALSE;
}

// The enumeration descends into nested children too, so the control need not be a direct child of
// parent.
HWND FirstChildOfClass(HWND parent, const std::wstring& className)
{
    ClassSearch search{&className, nullptr};
    ::EnumChildWindows(parent, MatchClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<std::wstring> ComboItems(HWND combo)
{
    std::vector<std::wstring> items;
    const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const int length = static_cast<int>(::SendMessageW(combo, CB_GETLBTEXTLEN, i, 0));
        // The reported length leaves out the terminating null that the next message writes, so
        // "Mid" needs a buffer of 4 and is cut back to 3 afterwards.
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
        text.resize(static_cast<size_t>(length));
        items.push_back(text);
    }
    return items;
}

// The save dialog's file name field: the edit of the cmb13 combo box, edt1, or the first edit.
HWND FileNameEdit(HWND save)
{
    // The control with this id may be the edit itself or a combo box around it. FindWindowExW sees
    // direct children only; an edit nested deeper is left to the fallbacks below.
    if (HWND combo = ::GetDlgItem(save, 0x47C)) {
        if (ClassOf(combo) == L"Edit") return combo;
        if (HWND edit = ::FindWindowExW(combo, nullptr, L"Edit", nullptr)) return edit;
    }
    if (HWND edit = ::GetDlgItem(save, 0x480)) return edit;
    return FirstChildOfClass(save, L"Edit");
}

// The save dialog's file type list (cmb1): its first entry's text.
std::wstring SaveFilterText(HWND save)
{
    HWND types = ::GetDlgItem(save, 0x470);
    const std::vector<std::wstring> items = types ? ComboItems(types) : std::vector<std::wstring>();
    // A missing or empty list gives an empty string, which matches none of the filters the tests
    // expect, so it fails the comparison rather than the driver.
    return items.empty() ? std::wstring() : items[0];
}

// Types the name into the save dialog and confirms it.
void ChooseFile(HWND save, const std::string& fileName)
{
    // The name is sent, so it is in place before OK is handled. OK itself is posted: a sent one
    // would hold up the helper thread while the save dialog asks about an existing file.
    const std::wstring name = qex::AnsiToWide(fileName);
    ::SendMessageW(FileNameEdit(save), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    ::PostMessageW(save, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(save, IDOK)));
}

// Only posts the command and returns before the dialog has closed; callers that go on with the
// selection dialog wait with WaitClosed.
void CancelSave(HWND save)
{
    ::PostMessageW(save, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(save, IDCANCEL)));
}

// The x where the panel's etched line starts on the row of Y: the first pixel of the shadow
// colour from the left, or -1.
int LineStart(HWND panel, int y)
{
    HDC dc = ::GetDC(panel);
    RECT client{};
    ::GetClientRect(panel, &client);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    int found = -1;
    // Three shadow pixels in a row are required, so a lone pixel of that colour in the title's
    // letters does not count as the line. The pixels come from the window on the screen, so the
    // panel has to be visible.
    for (int x = 0; x < client.right && found < 0; ++x)
        if (::GetPixel(dc, x, y) == shadow && ::GetPixel(dc, x + 1, y) == shadow && ::GetPixel(dc, x + 2, y) == shadow)
            found = x;
    ::ReleaseDC(panel, dc);
    return found;
}

// The extent of the panel's title in the dialog's font, which the OK button holds too.
SIZE TitleExtent(HWND dialog, HWND panel, const std::string& title)
{
    HDC dc = ::GetDC(panel);
    // A null font means that the control uses the system font. The device context then keeps its
    // default and nothing is selected into it.
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(FindNamed(dialog, L"btnOK"), WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    SIZE size{};
    ::GetTextExtentPoint32A(dc, title.c_str(), static_cast<int>(title.size()), &size);
    // The device context must not be released with the dialog's font still selected, so the
    // earlier one goes back first.
    if (old) ::SelectObject(dc, old);
    ::ReleaseDC(panel, dc);
    return size;
}

// The sections are neither in order nor in one case: sorting by character code would give Mid,
// Zeta, alpha, while the dialog is expected to list alpha, Mid, Zeta. The semicolons are part of
// the texts and reappear in the exported file.
const char kDefinitions[] =
    "[Zeta]\r\nStartDoc=Z-start;\r\nEndDoc=;Z-end\r\nExtension=zz\r\n\r\n"
    "[alpha]\r\nStartDoc=A-start;\r\nEndDoc=;A-end\r\nExtension=txt\r\n\r\n"
    "[Mid]\r\nStartDoc=M-start;\r\nEndDoc=;M-end\r\n";
const char kStream[] = "printer data";

// Gives each test its own folders, a fresh host window and the library. The call under test runs
// on the test's thread, which created the host window, while a helper thread works the dialog. The
// helper notes what it saw in the members at the end, and the checks read them after the helper
// has been joined.
class SelectDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion ends SetUp before the host window exists, which is why TearDown tests
        // host_ for null.
        select_ = library_.Get<Library::SelectFn>(kSelectOrdinal);
        ASSERT_NE(select_, nullptr);
        Init(1);
        stream_ = work_ / "job.prn";
        qextest::WriteBytes(stream_, kStream);
        // The stream's variable file, with a section head but no variables. Tests that need a
        // failing export hold this file open.
        qextest::WriteBytes(work_ / "job.lvr", "[]\r\n");

        // The class stays registered for the life of the process. In later tests the registration
        // fails because the class is already there, and the window is created from the existing
        // one.
        WNDCLASSW wc{};
        wc.lpfnWndProc = ::DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"SelectTestHost";
        ::RegisterClassW(&wc);
        host_ = ::CreateWindowExW(0, wc.lpszClassName, L"host", WS_OVERLAPPEDWINDOW, 20, 20, 600, 400, nullptr,
                                  nullptr, wc.hInstance, nullptr);
        ::ShowWindow(host_, SW_SHOW);
    }

    void TearDown() override
    {
        if (host_) ::DestroyWindow(host_);
    }

    // The host context: product 0 (the host folder fixture's), quiet, the given language.
    void Init(int languageIndex)
    {
        library_.Get<Library::InitExFn>(kInitExOrdinal)(0, languageIndex, "", 1);
    }

    // Replaces the whole file. A test that does not call it runs without a definitions file.
    void WriteDefinitions(const std::string& text) { qextest::WriteBytes(host_folder_.DefinitionsFile(), text); }

    // Calls SelectExExport; Drive runs on a helper thread once the dialog is up, and gets it.
    // Whatever Drive leaves open (the save dialog, the dialog) is cancelled afterwards, so a
    // failed step cannot hang the test.
    int32_t Run(const std::function<void(HWND dialog)>& drive, bool waitForDialog = true)
    {
        return RunCall(drive, [&] { return select_(host_, stream_.c_str()); }, waitForDialog);
    }

    // As Run, with Call in place of the library's export; an exception of Call passes on once
    // the driver has finished. Without WaitForDialog, Drive starts at once and gets null: it
    // then finds the dialog with AwaitDialog.
    int32_t RunCall(const std::function<void(HWND dialog)>& drive, const std::function<int32_t()>& call,
                    bool waitForDialog = true)
    {
        // Set by the test's thread and polled by the helper thread, hence atomic.
        std::atomic<bool> done{false};
        // Cleared for each run, so the clean-up and the checks cannot take a window of an earlier
        // run for this one's.
        dialog_ = nullptr;
        owner_ = nullptr;
        std::thread driver([&] {
            if (!waitForDialog) drive(nullptr);
            else if (HWND dialog = AwaitDialog()) drive(dialog);
            // Clean-up after drive, up to 200 rounds of 50 ms, about ten seconds, or until the
            // call has returned. It also runs when the dialog was not found in time and drive was
            // skipped.
            for (int round = 0; round < 200 && !done; ++round) {
                if (HWND box = FindTopLevel(L"QExForm", L"Error")) ::PostMessageW(box, WM_CLOSE, 0, 0);
                // AwaitDialog may not have noted a dialog, for instance one that came up late, so
                // it is sought again by its caption.
                HWND dialog = dialog_ ? dialog_ : FindOwned(host_, L"QExForm", dialogCaption_.c_str());
                if (dialog && ::IsWindow(dialog)) {
                    // A save dialog goes first, as it is on top of the selection dialog. The
                    // dialog itself is closed from the second round on, which leaves a call that
                    // is just ending 50 ms to finish by itself.
                    if (HWND save = FindOwned(dialog, L"#32770")) CancelSave(save);
                    else if (round > 0) ::PostMessageW(dialog, WM_CLOSE, 0, 0);
                }
                ::Sleep(50);
            }
        });
        // None of the results the tests expect, which are 0, 1 and 3.
        int32_t result = -1;
        std::exception_ptr error;
        // The exception is kept until the thread has been joined. Leaving this function with the
        // thread still joinable would end the whole program through std::terminate.
        try {
            result = call();
        } catch (...) {
            error = std::current_exception();
        }
        // Reached on both ways out of the call; without it the join below would wait for all the
        // clean-up rounds.
        done = true;
        driver.join();
        if (error) std::rethrow_exception(error);
        return result;
    }

    // The dialog once it is shown, or null after five seconds; notes its owner and whether the
    // host took input meanwhile.
    HWND AwaitDialog()
    {
        HWND dialog = nullptr;
        // The caption is part of the search because the error box has the same window class,
        // QExForm, with the caption "Error".
        if (!WaitFor([&] { return (dialog = FindOwned(host_, L"QExForm", dialogCaption_.c_str())) != nullptr; }))
            return nullptr;
        ::Sleep(100);  // let it paint
        // Owner and host state are taken now, while the modal loop runs; after the call they could
        // no longer be observed.
        owner_ = ::GetWindow(dialog, GW_OWNER);
        hostEnabledDuringCall_ = ::IsWindowEnabled(host_) != FALSE;
        dialog_ = dialog;
        return dialog;
    }

    // Presses OK and returns the save dialog that it opens, or null when none opens in time.
    static HWND PressOkForSaveDialog(HWND dialog, int timeoutMs = 5000)
    {
        Press(FindNamed(dialog, L"btnOK"));
        HWND save = nullptr;
        // The system's common dialogs have the class #32770. Seeking among the windows owned by
        // the selection dialog keeps other programs' dialogs out.
        WaitFor([&] { return (save = FindOwned(dialog, L"#32770")) != nullptr; }, timeoutMs);
        if (save) ::Sleep(100);  // let it finish building its controls
        return save;
    }

    // A hidden window counts as closed, and so does a null handle, for which this returns at once.
    static bool WaitClosed(HWND wnd) { return WaitFor([&] { return !::IsWindow(wnd) || !::IsWindowVisible(wnd); }); }

    // After any outcome: the host window takes input again and no dialog is left.
    void ExpectHostRestored() const
    {
        // Only meaningful after a run in which AwaitDialog found the dialog. Otherwise owner_ is
        // still null and the first check fails.
        EXPECT_EQ(owner_, host_) << "the dialog belongs to the host window during the call";
        EXPECT_FALSE(hostEnabledDuringCall_) << "the host takes no input while the dialog is shown";
        EXPECT_TRUE(::IsWindowEnabled(host_)) << "the host window takes input again";
        EXPECT_FALSE(dialog_ && ::IsWindow(dialog_)) << "the dialog is gone";
    }

    std::string Expected(const std::string& startDoc, const std::string& endDoc) const
    {
        return startDoc + kStream + endDoc;
    }

    // Members are destroyed in reverse order, so both folders exist before the library is loaded
    // and outlast it.
    qextest::HostSystemFolder host_folder_;
    qextest::ScratchFolder work_;
    Library library_;
    Library::SelectFn select_ = nullptr;
    std::string stream_;
    HWND host_ = nullptr;
    // What the dialog is found by. It has to follow the language in use, so the translated tests
    // replace it.
    std::wstring dialogCaption_ = L"Export";
    HWND dialog_ = nullptr;
    HWND owner_ = nullptr;
    // Starts as true, the wrong value, so that a run without a dialog does not pass
    // ExpectHostRestored.
    bool hostEnabledDuringCall_ = true;
};

TEST_F(SelectDialogTest, ListsSectionsSortedSelectsFirstAndOkExportsWithIt)
{
    WriteDefinitions(kDefinitions);
    const std::string target = work_ / "out.txt";
    std::vector<std::wstring> items;
    // Neither an index nor the -1 that the combo box reports for no selection, so a drive that
    // stopped early can be told apart.
    int selected = -2;
    std::wstring caption;
    SIZE title{};
    int lineStart = -1;
    const int32_t result = Run([&](HWND dialog) {
        caption = WindowText(dialog);
        HWND combo = FindNamed(dialog, L"ComboBox1");
        // A failed assertion leaves only this lambda. RunCall's clean-up then closes the dialog
        // and the call still returns.
        ASSERT_NE(combo, nullptr);
        items = ComboItems(combo);
        selected = static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
        HWND panel = FindNamed(dialog, L"pSelect");
        title = TitleExtent(dialog, panel, "Select print system");
        // The row through the middle of the title, whose text begins 8 pixels down: a title 16
        // pixels high gives row 16. The etched line runs at this height.
        lineStart = LineStart(panel, 8 + title.cy / 2);
        SaveWindowScreenshot(dialog, "select-dialog");
        HWND save = PressOkForSaveDialog(dialog);
        ASSERT_NE(save, nullptr);
        ChooseFile(save, target);
        WaitClosed(dialog);
    });
    EXPECT_EQ(caption, L"Export");
    // The order disregards case, and the preselected entry is the first after sorting, not the
    // file's first section.
    EXPECT_EQ(items, (std::vector<std::wstring>{L"alpha", L"Mid", L"Zeta"}));
    EXPECT_EQ(selected, 0);
    EXPECT_GT(title.cx, 0);
    // A title 100 pixels wide puts the line's start at 116. The width is measured, so the check
    // holds for any font and language.
    EXPECT_EQ(lineStart, title.cx + 16) << "the panel's line follows its title";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(qextest::ReadBytes(target), Expected("A-start;", ";A-end"));
    EXPECT_EQ(qextest::ReadBytes(host_folder_.DefinitionsFile()), kDefinitions) << "the dialog never writes";
    ExpectHostRestored();
}

// The layout's bounds, given at 120 pixels per inch, on this screen; -1 where the control
// sizes itself (the label to its text, the drop-down list's height to its font).
struct BoundsCase {
    const wchar_t* name;
    int left, top, width, height;
};
const BoundsCase kLayoutBounds[] = {
    {L"pSelect", 0, 0, 433, 98},
    {L"lblName", 22, 41, -1, -1},
    {L"ComboBox1", 22, 63, 406, -1},
    {L"Bevel1", 8, 104, 425, 6},
    {L"btnOK", 234, 119, 92, 31},
    {L"btnCancel", 336, 119, 92, 31},
};

TEST_F(SelectDialogTest, LayoutBoundsCaptionsAndClientSize)
{
    WriteDefinitions(kDefinitions);
    HDC screen = ::GetDC(nullptr);
    const int ppi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    // MulDiv rounds to the nearest integer: at 96 pixels per inch 406 becomes 324.8 and so 325, at
    // 120 the values stay as they are.
    const auto scaled = [&](int value) { return ::MulDiv(value, ppi, 120); };
    std::vector<RECT> bounds;
    RECT client{};
    std::wstring label, ok, cancel;
    bool movable = false;
    Run([&](HWND dialog) {
        ::GetClientRect(dialog, &client);
        for (const BoundsCase& c : kLayoutBounds) {
            // The window rectangle comes in screen coordinates and is mapped into the control's
            // own parent, which is what the table's positions refer to.
            HWND control = FindNamed(dialog, c.name);
            RECT rect{};
            ::GetWindowRect(control, &rect);
            ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
            bounds.push_back(rect);
        }
        label = WindowText(FindNamed(dialog, L"lblName"));
        ok = WindowText(FindNamed(dialog, L"btnOK"));
        cancel = WindowText(FindNamed(dialog, L"btnCancel"));
        const LONG style = ::GetWindowLongW(dialog, GWL_STYLE);
        // WS_CAPTION consists of two bits, one of which is also the plain border, so it is
        // compared as a whole instead of being tested for non-zero.
        movable = (style & WS_CAPTION) == WS_CAPTION && (style & WS_THICKFRAME) == 0 && (style & WS_MAXIMIZEBOX) == 0;
        Press(FindNamed(dialog, L"btnCancel"));
        WaitClosed(dialog);
    });
    // A drive that was cut short leaves fewer entries, and the loop below would then pass over the
    // missing controls.
    ASSERT_EQ(bounds.size(), std::size(kLayoutBounds));
    // Both the layout's scaling and the test's round to whole pixels, so a difference of one is
    // allowed here and for the controls.
    EXPECT_NEAR(client.right, scaled(440), 1);
    EXPECT_NEAR(client.bottom, scaled(158), 1);
    for (size_t i = 0; i < bounds.size(); ++i) {
        const BoundsCase& c = kLayoutBounds[i];
        const RECT& r = bounds[i];
        const std::string name = qex::WideToAnsi(c.name);
        EXPECT_NEAR(r.left, scaled(c.left), 1) << name;
        EXPECT_NEAR(r.top, scaled(c.top), 1) << name;
        if (c.width >= 0) {
            EXPECT_NEAR(r.right - r.left, scaled(c.width), 1) << name;
        }
        if (c.height >= 0) {
            EXPECT_NEAR(r.bottom - r.top, scaled(c.height), 1) << name;
        }
    }
    EXPECT_EQ(label, L"Print system");
    EXPECT_EQ(ok, L"OK");
    EXPECT_EQ(cancel, L"Cancel");
    EXPECT_TRUE(movable) << "a dialog border: caption, no sizing frame, no maximize box";
}

// The keyboard's path through the dialog: the list first, then OK and Cancel; Enter is OK.
TEST_F(SelectDialogTest, TabOrderAndEnterOpensTheSaveDialog)
{
    WriteDefinitions(kDefinitions);
    std::vector<std::wstring> visited;
    bool saveOnEnter = false;
    const int32_t result = Run([&](HWND dialog) {
        // The focus belongs to the dialog's thread, and GetFocus on this helper thread would not
        // see it. GetGUIThreadInfo can be asked about another thread.
        const DWORD thread = ::GetWindowThreadProcessId(dialog, nullptr);
        const auto focused = [&] {
            GUITHREADINFO info{};
            // The call fails without the size; the structure then stays zeroed and the focus reads
            // as null.
            info.cbSize = sizeof info;
            ::GetGUIThreadInfo(thread, &info);
            return info.hwndFocus;
        };
        // The focus may sit on the combo box's own child window; name the control holding it.
        const auto focusedName = [&] {
            for (HWND wnd = focused(); wnd && wnd != dialog; wnd = ::GetParent(wnd))
                if (!ComponentName(wnd).empty()) return ComponentName(wnd);
            return std::wstring();
        };
        visited.push_back(focusedName());
        for (int i = 0; i < 3; ++i) {
            // The key is posted, so the focus moves some time later. The wait ends when the name
            // changes, or after two seconds, in which case the same name is recorded twice and the
            // comparison fails.
            const std::wstring before = focusedName();
            PostKey(focused(), VK_TAB);
            WaitFor([&] { return focusedName() != before; }, 2000);
            visited.push_back(focusedName());
        }
        PostKey(focused(), VK_RETURN);  // on the list again: the default button answers
        HWND save = nullptr;
        saveOnEnter = WaitFor([&] { return (save = FindOwned(dialog, L"#32770")) != nullptr; });
        if (save) {
            ::Sleep(100);
            CancelSave(save);
            WaitClosed(save);
        }
        Press(FindNamed(dialog, L"btnCancel"));
        WaitClosed(dialog);
    });
    // The starting control and three Tab steps; the last step wraps round to the list.
    EXPECT_EQ(visited, (std::vector<std::wstring>{L"ComboBox1", L"btnOK", L"btnCancel", L"ComboBox1"}));
    EXPECT_TRUE(saveOnEnter);
    EXPECT_EQ(result, 1);
}

// The save dialog's filter and default extension come from the chosen system's "Extension".
struct ExtensionCase {
    const char* name;
    // Appended to the [Only] section: an "Extension" line, or nothing at all.
    const char* section;
    const wchar_t* filter;
    const char* savedAs;  // the name typed without extension, as saved
};
class SelectExtensionTest : public SelectDialogTest, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(SelectExtensionTest, FilterAndDefaultExtension)
{
    const ExtensionCase& c = GetParam();
    WriteDefinitions(std::string("[Only]\r\nStartDoc=S;\r\nEndDoc=;E\r\n") + c.section);
    std::wstring filter;
    const int32_t result = Run([&](HWND dialog) {
        HWND save = PressOkForSaveDialog(dialog);
        ASSERT_NE(save, nullptr);
        filter = SaveFilterText(save);
        // Typed without an extension, so the name of the written file shows which default
        // extension the save dialog was given.
        ChooseFile(save, work_ / "out");
        WaitClosed(dialog);
    });
    EXPECT_EQ(filter, c.filter);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(qextest::ReadBytes(work_ / c.savedAs), Expected("S;", ";E"));
    ExpectHostRestored();
}

const ExtensionCase kExtensionCases[] = {
    {"MissingGivesPof", "", L"Export file (*.pof)", "out.pof"},
    {"EmptyGivesPof", "Extension=\r\n", L"Export file (*.pof)", "out.pof"},
    {"OwnExtension", "Extension=lbl\r\n", L"Export file (*.lbl)", "out.lbl"},
};
INSTANTIATE_TEST_SUITE_P(Cases, SelectExtensionTest, ::testing::ValuesIn(kExtensionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectDialogTest, CancelledSaveDialogKeepsTheDialogAndOkShowsItAgain)
{
    WriteDefinitions(kDefinitions);
    const std::string target = work_ / "again.txt";
    bool stillShown = false;
    bool secondSave = false;
    const int32_t result = Run([&](HWND dialog) {
        HWND save = PressOkForSaveDialog(dialog);
        ASSERT_NE(save, nullptr);
        CancelSave(save);
        ASSERT_TRUE(WaitClosed(save));
        ::Sleep(200);
            // The pause before this gives a dialog that wrongly closes together with the save
            // dialog the time to vanish.
            stillShown = ::IsWindowVisible(dialog) != FALSE;
        // The second OK must work like the first, so this file name is the one the export uses.
        HWND again = PressOkForSaveDialog(dialog);
        secondSave = again != nullptr;
        if (again) ChooseFile(again, target);
        WaitClosed(dialog);
    });
    EXPECT_TRUE(stillShown);
    EXPECT_TRUE(secondSave);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(qextest::ReadBytes(target), Expected("A-start;", ";A-end"));
    ExpectHostRestored();
}

TEST_F(SelectDialogTest, ExistingTargetIsReplacedOnlyAfterTheQuestion)
{
    WriteDefinitions(kDefinitions);
    const std::string target = work_ / "there.txt";
    qextest::WriteBytes(target, "old");
    bool asked = false;
    const int32_t result = Run([&](HWND dialog) {
        HWND save = PressOkForSaveDialog(dialog);
        ASSERT_NE(save, nullptr);
        ChooseFile(save, target);
        HWND question = nullptr;
        // The question is a #32770 window as well, so it is sought among those owned by the save
        // dialog and cannot be mistaken for the save dialog itself.
        asked = WaitFor([&] { return (question = FindOwned(save, L"#32770")) != nullptr; });
        // Without a question the drive stops here; the clean-up closes what is open and the check
        // on asked reports it.
        if (!asked) return;
        ::Sleep(100);
        ::PostMessageW(question, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
        WaitClosed(dialog);
    });
    EXPECT_TRUE(asked) << "the save dialog asks before it replaces a file";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(qextest::ReadBytes(target), Expected("A-start;", ";A-end"));
}

// Every way of closing the dialog but OK returns 1 and writes nothing.
struct CloseCase {
    const char* name;
    std::function<void(HWND dialog)> close;
};
class SelectCloseTest : public SelectDialogTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(SelectCloseTest, ReturnsOneAndExportsNothing)
{
    WriteDefinitions(kDefinitions);
    const int32_t result = Run([&](HWND dialog) {
        GetParam().close(dialog);
        WaitClosed(dialog);
    });
    EXPECT_EQ(result, 1);
    WIN32_FIND_DATAA found{};
    HANDLE find = ::FindFirstFileA((work_ / "*").c_str(), &found);
    std::vector<std::string> names;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // Leaves out the entries "." and ".." for the folder itself and its parent.
            if (found.cFileName[0] != '.') names.push_back(found.cFileName);
        } while (::FindNextFileA(find, &found));
        ::FindClose(find);
    }
    EXPECT_EQ(names.size(), 2u) << "only the stream and its variable file";
    ExpectHostRestored();
}

// Three separate routes into the dialog: a key press to the focused list, the window's system
// command and the button.
const CloseCase kCloseCases[] = {
    {"Esc", [](HWND dialog) { PostKey(FindNamed(dialog, L"ComboBox1"), VK_ESCAPE); }},
    {"CloseBox", [](HWND dialog) { ::PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
    {"CancelButton", [](HWND dialog) { Press(FindNamed(dialog, L"btnCancel")); }},
};
INSTANTIATE_TEST_SUITE_P(Cases, SelectCloseTest, ::testing::ValuesIn(kCloseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectDialogTest, WithoutPrintSystemsOkDoesNothing)
{
    // Both flags start with the value that fails, so a drive that does not run cannot pass the
    // test.
    bool saveOpened = true;
    bool stillShown = false;
    int count = -1;
    const int32_t result = Run([&](HWND dialog) {
        count = static_cast<int>(::SendMessageW(FindNamed(dialog, L"ComboBox1"), CB_GETCOUNT, 0, 0));
        // The save dialog is expected to stay away, so this wait runs its full length and is kept
        // to one second.
        saveOpened = PressOkForSaveDialog(dialog, 1000) != nullptr;
            stillShown = ::IsWindowVisible(dialog) != FALSE;
        Press(FindNamed(dialog, L"btnCancel"));
        WaitClosed(dialog);
    });
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(saveOpened);
    EXPECT_TRUE(stillShown);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(qextest::Exists(host_folder_.DefinitionsFile())) << "the file is not created";
    ExpectHostRestored();
}

TEST_F(SelectDialogTest, PrintSystemRemovedBeforeOkOffersPofAndReturnsThree)
{
    WriteDefinitions(kDefinitions);
    std::wstring filter;
    const int32_t result = Run([&](HWND dialog) {
        // The list was filled when the dialog opened and still shows alpha, but the section is no
        // longer in the file when OK looks for its extension.
        WriteDefinitions("[Zeta]\r\nExtension=zz\r\n");  // alpha, preselected, is gone
        HWND save = PressOkForSaveDialog(dialog);
        ASSERT_NE(save, nullptr);
        filter = SaveFilterText(save);
        ChooseFile(save, work_ / "gone");
        WaitClosed(dialog);
    });
    EXPECT_EQ(filter, L"Export file (*.pof)");
    EXPECT_EQ(result, 3);
    // The save dialog added the default extension to the typed name, so this is the path an export
    // would have written.
    EXPECT_FALSE(qextest::Exists(work_ / "gone.pof"));
    ExpectHostRestored();
}

// An error in FormShow or in btnOKClick (here: the definitions file held by another program) is
// shown in the error dialog, and the dialog goes on.
struct HandlerErrorCase {
    const char* name;
    // Decides where the error arises: holding the file before the call makes filling the list
    // fail, holding it once the dialog is up makes OK fail.
    bool holdBeforeShow;
};
class SelectHandlerErrorTest : public SelectDialogTest, public ::testing::WithParamInterface<HandlerErrorCase> {};

TEST_P(SelectHandlerErrorTest, ErrorIsShownAndTheDialogGoesOn)
{
    const HandlerErrorCase& c = GetParam();
    WriteDefinitions(kDefinitions);
    const std::string file = host_folder_.DefinitionsFile();
    HANDLE held = INVALID_HANDLE_VALUE;
    const auto hold = [&] {
        // A share mode of 0 refuses other attempts to open the file until this handle is closed.
        held = ::CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    if (c.holdBeforeShow) hold();
    std::wstring message;
    bool stillShown = false;
    bool saveOpened = true;
    int count = -1;
    const int32_t result = Run(
        [&](HWND dialog) {
            // This drive starts without waiting, because an error in FormShow comes before the
            // dialog is visible. In the other case it must wait for the dialog itself.
            if (!c.holdBeforeShow) {
                dialog = AwaitDialog();
                if (!dialog) return;
                hold();
                Press(FindNamed(dialog, L"btnOK"));
            }
            HWND box = nullptr;
            if (WaitFor([&] { return (box = FindTopLevel(L"QExForm", L"Error")) != nullptr; })) {
                ::Sleep(100);
                message = WindowText(FindNamed(box, L"Message"));
                Press(FindNamed(box, L"OK"));
                WaitClosed(box);
            }
            // After an error in FormShow the dialog appears once the error is closed.
            if (c.holdBeforeShow) dialog = AwaitDialog();
            if (!dialog) return;
            ::Sleep(200);
            saveOpened = FindOwned(dialog, L"#32770") != nullptr;
            stillShown = ::IsWindowVisible(dialog) != FALSE;
            count = static_cast<int>(::SendMessageW(FindNamed(dialog, L"ComboBox1"), CB_GETCOUNT, 0, 0));
            Press(FindNamed(dialog, L"btnCancel"));
            WaitClosed(dialog);
        },
        false);
    // Closed only after the run, so the file stays locked while the dialog goes on after the
    // error.
    if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
    EXPECT_NE(message.find(L"Cannot open file \"" + qex::AnsiToWide(file) + L"\""), std::wstring::npos)
        << qex::WideToAnsi(message);
    EXPECT_FALSE(saveOpened);
    EXPECT_TRUE(stillShown);
    // Held before the dialog opens, the file gives no entries; held later, the list already has
    // its three sections.
    EXPECT_EQ(count, c.holdBeforeShow ? 0 : 3) << "what FormShow filled before the error";
    EXPECT_EQ(result, 1);
    ExpectHostRestored();
}

const HandlerErrorCase kHandlerErrorCases[] = {
    {"InFormShow", true},
    {"InOkClick", false},
};
INSTANTIATE_TEST_SUITE_P(Cases, SelectHandlerErrorTest, ::testing::ValuesIn(kHandlerErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A dictionary language from the installed dictionary: the layout's texts and the composed
// filter text come out translated.
class SelectTranslatedTest : public SelectDialogTest {
protected:
    void SetUp() override
    {
        // The base goes first, since it loads the library that Init needs; its English language
        // setting is then replaced below.
        SelectDialogTest::SetUp();
        const std::string source = std::string(QEX_SOURCE_DIR) + "/resources/QExExp.mld";
        const std::string bytes = qextest::ReadBytes(source);
        ASSERT_FALSE(bytes.empty()) << source;
        // The test reads the dictionary itself, so the expected texts come from the file and not
        // from literals that would need to follow it.
        dictionary_ = qex::ParseDictionary(bytes, source);
        // Sought in the current folder first, which is the build folder.
        if (!qextest::Exists("QExExp.mld")) {
            qextest::CopyFileTo(source, "QExExp.mld");
            // Remembers that the copy is the test's own. A dictionary that was already in the
            // folder is left in place by TearDown.
            copied_ = true;
        }
        Init(kGermanLanguageIndex);
        // Without the translated caption AwaitDialog would not find the dialog.
        dialogCaption_ = German(L"Export");
    }
    void TearDown() override
    {
        if (copied_) ::DeleteFileA("QExExp.mld");
        SelectDialogTest::TearDown();
    }
    // Falls back to the given text when the dictionary has no row for it or no German entry, so
    // "OK" may well come back unchanged.
    std::wstring German(const std::wstring& text) const
    {
        const auto row = dictionary_.texts.find(text);
        if (row == dictionary_.texts.end()) return text;
        const auto translation = row->second.find(kGermanDictionaryLanguage);
        return translation == row->second.end() ? text : translation->second;
    }

    qex::TDictionaryContent dictionary_;
    bool copied_ = false;
};

TEST_F(SelectTranslatedTest, GermanCaptionsTitleAndFilter)
{
    WriteDefinitions(kDefinitions);
    // Because of that fallback an untranslated text would equal its expectation trivially; these
    // four have to differ before the dialog is compared with them.
    for (const wchar_t* text : {L"Select print system", L"Print system", L"Cancel", L"Export file"})
        ASSERT_NE(German(text), text) << "the dictionary translates " << qex::WideToAnsi(text);

    std::wstring caption, label, ok, cancel, filter;
    int lineStart = -1;
    SIZE title{};
    const int32_t result = Run([&](HWND dialog) {
        caption = WindowText(dialog);
        label = WindowText(FindNamed(dialog, L"lblName"));
        ok = WindowText(FindNamed(dialog, L"btnOK"));
        cancel = WindowText(FindNamed(dialog, L"btnCancel"));
        HWND panel = FindNamed(dialog, L"pSelect");
        title = TitleExtent(dialog, panel, qex::WideToAnsi(German(L"Select print system")));
        lineStart = LineStart(panel, 8 + title.cy / 2);
        SaveWindowScreenshot(dialog, "select-dialog-german");
        HWND save = PressOkForSaveDialog(dialog);
        ASSERT_NE(save, nullptr);
        filter = SaveFilterText(save);
        CancelSave(save);
        WaitClosed(save);
        Press(FindNamed(dialog, L"btnCancel"));
        WaitClosed(dialog);
    });
    EXPECT_EQ(caption, German(L"Export"));
    EXPECT_EQ(label, German(L"Print system"));
    EXPECT_EQ(ok, German(L"OK"));
    EXPECT_EQ(cancel, German(L"Cancel"));
    EXPECT_EQ(lineStart, title.cx + 16) << "the line follows the translated title";
    // Only the words are translated; the pattern comes from the "Extension" of alpha, the
    // preselected section.
    EXPECT_EQ(filter, German(L"Export file") + L" (*.txt)");
    EXPECT_EQ(result, 1);
    ExpectHostRestored();
}

// The same call inside this program, where the application object can be seen: whatever the
// outcome, the data module and the dialog are gone and the window that was the application
// window before the call is it again.
struct OutcomeCase {
    const char* name;
    bool chooseFile;
    bool holdVariableFile;  // the export then fails with an error
    // Compared only when the call returns; in the case that raises it has no meaning.
    int32_t result;
};
class SelectOutcomeTest : public SelectDialogTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(SelectOutcomeTest, ApplicationWindowRestoredAndNothingLeftOwned)
{
    const OutcomeCase& c = GetParam();
    WriteDefinitions(kDefinitions);
    // Sets the context in this program's own copy of the code, with the same values that Init(1)
    // hands to the library.
    qex::SetHostContext(0, 1, "", 1);
    HWND before = ::CreateWindowExW(0, L"SelectTestHost", L"before", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                    nullptr, ::GetModuleHandleW(nullptr), nullptr);
    // Gives the application a window other than null, so that restoring it can be told apart from
    // merely clearing it.
    qex::Application->SetHandle(before);
    // The baseline for the counts during and after the call, since the application may own
    // components already.
    const int ownedBefore = qex::Application->ComponentCount();
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.holdVariableFile)
        held = ::CreateFileA((work_ / "job.lvr").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);

    int ownedDuring = -1;
    HWND applicationDuring = nullptr;
    int32_t result = -1;
    std::string error;
    try {
        result = RunCall(
            [&](HWND dialog) {
                // Read while the modal loop runs, the only time at which both the data module and
                // the dialog exist.
                ownedDuring = qex::Application->ComponentCount();
                applicationDuring = qex::Application->Handle();
                if (!c.chooseFile) {
                    Press(FindNamed(dialog, L"btnCancel"));
                } else if (HWND save = PressOkForSaveDialog(dialog)) {
                    ChooseFile(save, work_ / "inside.txt");
                }
                WaitClosed(dialog);
            },
            [&] { return qex::SelectExExport(host_, stream_); });
    } catch (const qex::Exception& e) {
        error = e.what();
    }
    if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);

    EXPECT_EQ(applicationDuring, host_);
    EXPECT_EQ(ownedDuring, ownedBefore + 2) << "the data module and the dialog";
    if (c.holdVariableFile) {
        EXPECT_NE(error.find("Cannot open file"), std::string::npos) << error;
    } else {
        EXPECT_EQ(error, "");
        EXPECT_EQ(result, c.result);
    }
    EXPECT_EQ(qex::Application->Handle(), before);
    EXPECT_EQ(qex::Application->ComponentCount(), ownedBefore);
    // The handle is cleared before the window is destroyed, so the application does not keep the
    // handle of a dead window.
    qex::Application->SetHandle(nullptr);
    ::DestroyWindow(before);
}

const OutcomeCase kOutcomeCases[] = {
    {"Cancelled", false, false, 1},
    {"Exported", true, false, 0},
    {"ExportRaises", true, true, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, SelectOutcomeTest, ::testing::ValuesIn(kOutcomeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The host tool opens the dialog over a window of its own and prints the call's result; an
// error of the export leaves the call as the library's structured exception.
struct HostToolCase {
    const char* name;
    bool chooseFile;
    bool holdVariableFile;
    DWORD exitCode;
    const char* out;
    // Sought anywhere in the error output. An empty text is found in any output, so those cases do
    // not check it.
    const char* err;
};
class SelectHostToolTest : public SelectDialogTest, public ::testing::WithParamInterface<HostToolCase> {};

TEST_P(SelectHostToolTest, PrintsTheResult)
{
    const HostToolCase& c = GetParam();
    WriteDefinitions(kDefinitions);
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.holdVariableFile)
        held = ::CreateFileA((work_ / "job.lvr").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    qextest::ProcessResult run;
    // The tool's output and exit code are there only once it has ended, so it is run on a second
    // thread while this one works its dialog.
    std::thread tool([&] {
        run = qextest::RunProcess("\"" + qextest::ExeFolder() + "qexhost.exe\" --quiet select \"" + stream_ + "\"",
                                  std::string(), 30000);
    });
    HWND dialog = nullptr;
    const bool shown = WaitFor([&] {
        // The dialog belongs to another process, so first the tool's window is found by class and
        // title, then the dialog it owns. No caption is needed here.
        HWND host = ::FindWindowW(L"QExHostWindow", L"qexhost");
        return host && (dialog = FindOwned(host, L"QExForm")) != nullptr;
    }, 15000);
    if (shown) {
        ::Sleep(100);
        if (!c.chooseFile) {
            Press(FindNamed(dialog, L"btnCancel"));
        } else if (HWND save = PressOkForSaveDialog(dialog)) {
            ChooseFile(save, work_ / "tool.txt");
        }
    }
    // Joined before the first assertion: an ASSERT returns from the test, and a thread still
    // joinable then would end the program. The file also stays held until the tool is through.
    tool.join();
    if (held != INVALID_HANDLE_VALUE) ::CloseHandle(held);
    ASSERT_TRUE(shown);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    // Compares the first output line only, cut at the first carriage return or line feed.
    EXPECT_EQ(run.out.substr(0, run.out.find_first_of("\r\n")), c.out);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
}

// When the export raises, no result is printed: the first output line is empty, and the exit code
// of 70 and the error output report the failure.
const HostToolCase kHostToolCases[] = {
    {"Cancelled", false, false, 0, "1", ""},
    {"Exported", true, false, 0, "0", ""},
    {"ExportRaises", true, true, 70, "", "error: Cannot open file"},
};
INSTANTIATE_TEST_SUITE_P(Cases, SelectHostToolTest, ::testing::ValuesIn(kHostToolCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
