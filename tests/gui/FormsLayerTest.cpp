// The forms layer: forms built from layouts, the controls as real windows, modal show with the
// keyboard of a dialog, and the one event dispatcher with its error dialog.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <thread>

#include "FormsDriver.h"
#include "FormsTestForms.h"
#include "QexTest.h"

using namespace qex;
using namespace formstest;

namespace {

Owned<TFormsTestForm> BuildTestForm() { return CreateForm<TFormsTestForm>(Application); }

// Taken during static initialization, on the thread that later runs the tests and owns their
// windows. The drive callbacks run on a helper thread, where GetCurrentThreadId would name the
// wrong thread, so they pass this id to the focus and dialog searches.
const DWORD kGuiThread = ::GetCurrentThreadId();

TEST(FormsLayout, BuildsComponentsWithParentsBoundsAndReferences)
{
    auto form = BuildTestForm();
    EXPECT_EQ(form->Name(), "FormsTestForm");
    EXPECT_EQ(form->Caption(), "Test form");
    EXPECT_EQ(form->lblName->Parent(), form->pMain);
    EXPECT_EQ(form->btnOK->Parent(), form.get());
    EXPECT_EQ(form->lblName->FocusControl(), form->eName);
    EXPECT_EQ(form->eName->Owner(), form.get());
    // Bounds are given at 120 pixels per inch.
    EXPECT_EQ(form->eName->Left(), ScaleFromLayout(100));
    EXPECT_EQ(form->eName->Width(), ScaleFromLayout(200));
    EXPECT_EQ(form->Font().Name(), "MS Sans Serif");
    // A negative height means character height, as in GDI, so the sign has to survive the scaling.
    EXPECT_EQ(form->Font().Height(), ScaleFromLayout(-14));
    EXPECT_EQ(form->lblName->Font().Name(), "MS Sans Serif") << "controls take the form's font";
    EXPECT_EQ(form->btnGlyph->Tag(), 7);
    EXPECT_TRUE(form->btnGlyph->HasGlyph());
    EXPECT_TRUE(form->btnOK->Default());
    EXPECT_TRUE(form->btnCancel->Cancel());
    EXPECT_EQ(form->btnCancel->ModalResult(), mrCancel);
    EXPECT_EQ(form->btnRun->Caption(), "&Run") << "a button shows its action's caption";
    EXPECT_EQ(form->btnRun->Action(), form->acRun);
    EXPECT_EQ(form->PopupMenu1->Items().Count(), 2);
    // The second of the two top entries is a submenu that starts with pmiInner; the popup test
    // below depends on this shape for its key sequence.
    EXPECT_EQ(form->PopupMenu1->Items().Items(1)->Items(0), form->pmiInner);
    EXPECT_EQ(form->SaveDialog1->Title(), "Save as");
    EXPECT_TRUE(form->SaveDialog1->Options().count(TOpenOption::HideReadOnly));
    EXPECT_TRUE(form->SaveDialog1->Options().count(TOpenOption::EnableSizing));
    ASSERT_EQ(form->lbItems->Items().Count(), 3);
    EXPECT_EQ(form->lbItems->Items()[0], "Apple");
    EXPECT_EQ(form->lbItems->Items()[1], "fig");
    EXPECT_EQ(form->lbItems->Items()[2], "pear");
    // OldCreateOrder: OnCreate ran while the layout was loaded, once.
    EXPECT_EQ(form->events, std::vector<std::string>{"FormCreate"});
}

TEST(FormsLayout, ControlWindowsCarryTheirComponentNames)
{
    auto form = BuildTestForm();
    const HWND wnd = form->Handle();
    EXPECT_EQ(ComponentName(wnd), L"FormsTestForm");
    // Labels and bevels are in the list too: they have windows of their own here and can be found
    // like any other control. The names are plain ASCII, so copying them character by character
    // into a std::string loses nothing.
    for (const wchar_t* name : {L"pMain", L"lblName", L"eName", L"lbItems", L"btnGlyph", L"btnOK", L"cbKind", L"Bevel1"}) {
        const HWND control = FindNamed(wnd, name);
        // Ends the test on a null window, because the next check dereferences what FromHandle
        // returns.
        ASSERT_NE(control, nullptr) << "no window named " << std::string(name, name + wcslen(name));
        EXPECT_EQ(TWinControl::FromHandle(control)->Name(), std::string(name, name + wcslen(name)));
    }
    EXPECT_EQ(WindowText(FindNamed(wnd, L"btnOK")), L"OK");
    // The edit's window is a child of the panel's, not of the form's, so FindNamed has to search
    // below the form's direct children.
    EXPECT_EQ(::GetParent(FindNamed(wnd, L"eName")), FindNamed(wnd, L"pMain"));
}

TEST(FormsLayout, OnDestroyRunsWhenTheFormIsFreed)
{
    auto form = BuildTestForm();
    // The handler reaches the events through this pointer, as it runs while form is being reset.
    // The list is still alive then but goes with the form, hence the copy into a local.
    std::vector<std::string>* events = &form->events;
    std::vector<std::string> seen;
    form->OnDestroy = [&](TObject*) { seen = *events; seen.push_back("FormDestroy"); };
    form.reset();
    EXPECT_EQ(seen, (std::vector<std::string>{"FormCreate", "FormDestroy"}));
}

// Layout texts that cannot be built, with where the error names them.
struct BadLayout {
    const char* name;
    const char* text;
    const char* message;
};

// A form with one handler and one bound component, just enough for each bad layout to fail in a
// single way. Its constructor loads no layout, so a test can start the loading itself and catch
// the error.
class TFormsBareForm : public TForm {
public:
    explicit TFormsBareForm(TComponent* owner) : TForm(owner)
    {
        RegisterHandler("Known", &TFormsBareForm::Known);
        BindComponent("field", field);
    }
    // This name appears in the error texts, is compared with the class in the layout's first line,
    // and in upper case is the name of the layout resource.
    const char* ClassName() const override { return "TFormsBareForm"; }
    // The binding wants a component of this name and of this class: a layout without it fails, and
    // so does one that makes it a TLabel.
    TButton* field = nullptr;
    void Known(TObject*) {}
};

const BadLayout kBadLayouts[] = {
    {"unknown_class", "object F: TFormsBareForm\n  object field: TNoSuchThing\n  end\nend\n",
     "bare(2): Class TNoSuchThing not found"},
    {"unknown_property", "object F: TFormsBareForm\n  Colour = 3\nend\n", "bare(2): TFormsBareForm has no property Colour"},
    {"unknown_handler", "object F: TFormsBareForm\n  OnShow = Missing\nend\n", "bare(2): TFormsBareForm has no handler Missing"},
    {"unknown_event", "object F: TFormsBareForm\n  object field: TButton\n    OnDblClick = Known\n  end\nend\n",
     "bare(3): TButton has no event OnDblClick"},
    {"wrong_kind", "object F: TFormsBareForm\n  Caption = 12\nend\n", "bare(2): Invalid property value: Caption expects a string"},
    {"unterminated_string", "object F: TFormsBareForm\n  Caption = 'open\nend\n", "bare(2): unterminated string"},
    {"missing_end", "object F: TFormsBareForm\n  object field: TButton\nend\n", "bare(3): object F has no \"end\""},
    {"wrong_root_class", "object F: TSomethingElse\nend\n", "bare(1): the layout is of class TSomethingElse, not TFormsBareForm"},
    {"field_missing", "object F: TFormsBareForm\nend\n", "bare: TFormsBareForm has no component field"},
    {"field_of_wrong_class", "object F: TFormsBareForm\n  object field: TLabel\n  end\nend\n",
     "bare: Component field of TFormsBareForm has the wrong class TLabel"},
    {"bad_reference", "object F: TFormsBareForm\n  object field: TButton\n    Action = nowhere\n  end\nend\n",
     "bare: Action nowhere of field not found"},
};

TEST(FormsLayout, ErrorsNameTheSourceAndLine)
{
    for (const BadLayout& bad : kBadLayouts) {
        SCOPED_TRACE(bad.name);
        // Each case gets a new form, so that components left by a layout that failed halfway
        // cannot affect the next one.
        Owned<TFormsBareForm> form(new TFormsBareForm(nullptr));
        try {
            // Parsing and building share one try block, since syntax errors and errors of meaning
            // are both expected as EPropertyError. An exception of another type leaves the test
            // body and fails it.
            ApplyLayout(*form, ParseLayout(bad.text, "bare"), "bare");
            ADD_FAILURE() << "no error";
        } catch (const EPropertyError& error) {
            EXPECT_EQ(error.Message(), bad.message);
        }
    }
}

TEST(FormsLayout, MissingLayoutResourceIsAnError)
{
    Owned<TFormsBareForm> form(new TFormsBareForm(nullptr));
    try {
        form->InitializeFromLayout();
        ADD_FAILURE() << "no error";
    } catch (const EResNotFound& error) {
        EXPECT_EQ(error.Message(), "Resource TFORMSBAREFORM not found");
    }
}

// The sorted list box, with and without its window.
class FormsListBox : public ::testing::TestWithParam<bool> {};

// Runs once without and once with a window, and both runs must give the same results. The rows
// start as Apple, fig, pear.
TEST_P(FormsListBox, SortedItemsAndSelection)
{
    auto form = BuildTestForm();
    // Creates the windows first, so that the calls below act on a live list box; otherwise the
    // component has to keep rows and selection by itself.
    if (GetParam()) form->HandleNeeded();
    TListBox& list = *form->lbItems;
    int clicks = 0;
    list.OnClick = [&](TObject*) { ++clicks; };
    EXPECT_EQ(list.Items().Add("banana"), 1) << "Add returns the sorted place";
    // The order ignores case: after Apple, banana, fig, pear the new row gets index 4. By
    // character code the capital Z would come before banana, at index 1.
    EXPECT_EQ(list.Items().Add("Zucchini"), 4);
    list.SetItemIndex(2);
    EXPECT_EQ(list.ItemIndex(), 2);
    list.Items().Put(2, "zz top");  // in place, unsorted, selection kept
    EXPECT_EQ(list.Items()[2], "zz top");
    EXPECT_EQ(list.ItemIndex(), 2);
    // Leaves Apple, banana, pear, Zucchini. The selection is cleared and does not pass to the row
    // that moves into place 2.
    list.Items().Delete(2);  // the selected row
    EXPECT_EQ(list.ItemIndex(), -1);
    // Selects Zucchini, the last of four rows. Deleting Apple above it moves it from 3 to 2, and
    // the selection has to follow the row, not the number.
    list.SetItemIndex(3);
    list.Items().Delete(0);
    EXPECT_EQ(list.ItemIndex(), 2) << "rows below a deleted one move up";
    EXPECT_EQ(clicks, 0) << "setting ItemIndex raises no OnClick";
    if (GetParam()) {
        // Asks the window itself, to show that the component and the real list box agree on three
        // rows and on the selected one.
        EXPECT_EQ(::SendMessageW(list.Handle(), LB_GETCOUNT, 0, 0), list.Items().Count());
        EXPECT_EQ(::SendMessageW(list.Handle(), LB_GETCURSEL, 0, 0), 2);
    }
    // Only three rows are left, so index 10 is out of range and must throw rather than be ignored.
    EXPECT_THROW(list.Items().Delete(10), EStringListError);
}

// The parameter becomes a readable suffix of the test name, so a failure shows at once which of
// the two states broke.
INSTANTIATE_TEST_SUITE_P(WindowOrNot, FormsListBox, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "with_window" : "without_window"; });

TEST(FormsControls, ComboBoxTextIsTheSelectedItem)
{
    auto form = BuildTestForm();
    TComboBox& combo = *form->cbKind;
    TStringList names;
    names.Add("b");
    names.Add("C");
    names.Add("a");
    // Assigned as b, C, a, but read back by index as a, b, C: the combo box sorts what it is
    // given, ignoring case.
    combo.Items().Assign(names);
    // Filling the list selects nothing, and without a selection the text is empty.
    EXPECT_EQ(combo.Text(), "");
    combo.SetItemIndex(0);
    EXPECT_EQ(combo.Text(), "a");
    form->HandleNeeded();
    EXPECT_EQ(combo.Text(), "a") << "the selection survives the window's creation";
    combo.SetItemIndex(2);
    EXPECT_EQ(combo.Text(), "C");
}

TEST(FormsControls, UnicodeEditSelection)
{
    auto form = BuildTestForm();
    TTntEdit& edit = *form->eName;
    // Four characters, the second outside ASCII. Start 1 and length 2 select that one and the b,
    // so positions count characters, not bytes.
    edit.SetText(L"a\u0161bc");
    edit.SetSelStart(1);
    edit.SetSelLength(2);
    EXPECT_EQ(edit.SelText(), L"\u0161b");
    // Inserted as four literal characters, not as a line break. They replace the two selected
    // ones, and the caret ends behind them at 1 + 4 = 5 with nothing selected.
    edit.SetSelText(L"<CR>");
    EXPECT_EQ(edit.Text(), L"a<CR>c");
    EXPECT_EQ(edit.SelStart(), 5);
    EXPECT_EQ(edit.SelLength(), 0);
}

TEST(FormsControls, ActionDrivesItsButtons)
{
    auto form = BuildTestForm();
    form->HandleNeeded();
    // Disabling the action has to reach both the component's state and its existing window, so
    // both are checked.
    form->acRun->SetEnabled(false);
    EXPECT_FALSE(form->btnRun->Enabled());
    EXPECT_FALSE(::IsWindowEnabled(form->btnRun->Handle()));
    form->acRun->SetCaption("Go");
    EXPECT_EQ(WindowText(form->btnRun->Handle()), L"Go");
    form->acRun->SetEnabled(true);
    // No message loop runs in this test, so the action's event has to be recorded by the time
    // Click returns.
    form->btnRun->Click();
    EXPECT_EQ(form->events.back(), "acRunExecute");
}

TEST(FormsControls, PageControlShowsTheActivePage)
{
    auto form = CreateForm<TFormsPagesForm>(nullptr);
    form->HandleNeeded();
    EXPECT_EQ(form->PageControl1->ActivePage(), form->tsOne);
    // IsWindowVisible is false for a child of a hidden window, and this form is never shown; the
    // second half of the condition allows for that. The checks on the pages therefore read the
    // WS_VISIBLE bit, which belongs to the window alone.
    EXPECT_TRUE(::IsWindowVisible(form->tsOne->Handle()) || !::IsWindowVisible(form->Handle()));
    EXPECT_EQ(::GetWindowLongPtrW(form->tsTwo->Handle(), GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_EQ(::SendMessageW(form->PageControl1->Handle(), TCM_GETITEMCOUNT, 0, 0), 2);
    // The client-aligned panel fills its page.
    RECT page;
    ::GetClientRect(form->tsOne->Handle(), &page);
    // A client rectangle starts at 0,0, so its right and bottom are the page's width and height.
    EXPECT_EQ(form->pOne->Width(), page.right);
    EXPECT_EQ(form->pOne->Height(), page.bottom);
    form->PageControl1->SetActivePage(form->tsTwo);
    EXPECT_NE(::GetWindowLongPtrW(form->tsTwo->Handle(), GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_EQ(::GetWindowLongPtrW(form->tsOne->Handle(), GWL_STYLE) & WS_VISIBLE, 0);
}

// ---- modal show and the keyboard ----

TEST(FormsModal, OnShowRunsBeforeTheWindowAppearsAndOkClosesWithItsResult)
{
    auto form = BuildTestForm();
    // The hook runs on the test thread inside the modal loop. Setting a modal result is what ends
    // that loop and becomes the return value of ShowModal.
    form->onOK = [&] { form->SetModalResult(mrOk); };
    const int result = ShowModalDriven(*form, [](HWND wnd) { Click(FindNamed(wnd, L"btnOK")); });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(form->events, (std::vector<std::string>{"FormCreate", "FormShow", "btnOKClick"}));
    EXPECT_FALSE(form->visibleAtShow);
    EXPECT_FALSE(::IsWindowVisible(form->Handle())) << "hidden after the modal loop";
}

// How the user leaves or confirms: the keys and the close box.
struct ModalExit {
    const char* name;
    // Called on the helper thread after the form has opened and cbKind has the focus.
    std::function<void(HWND form)> act;
    int result;
    // Kept apart from the result, to show whether the OK handler really ran.
    bool okClicked;
};

TEST(FormsModal, KeyboardAndCloseBox)
{
    const ModalExit exits[] = {
        {"enter_is_the_default_button", [](HWND wnd) { PostKey(FindNamed(wnd, L"eName"), VK_RETURN); }, mrOk, true},
        {"escape_is_the_cancel_button", [](HWND wnd) { PostKey(FindNamed(wnd, L"eName"), VK_ESCAPE); }, mrCancel, false},
        {"close_box", [](HWND wnd) { ::PostMessageW(wnd, WM_SYSCOMMAND, SC_CLOSE, 0); }, mrCancel, false},
        {"enter_presses_the_focused_button",
         [](HWND wnd) {
             // Focus is moved with a posted message because SetFocus works only for windows of the
             // calling thread, and this code runs on the helper thread.
             const HWND cancel = FindNamed(wnd, L"btnCancel");
             ::PostMessageW(wnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(cancel), TRUE);
             // The key must not be sent before the focus has moved, or Enter would still mean the
             // form's default button, btnOK.
             WaitFor([&] { return FocusedWindow(kGuiThread) == cancel; });
             EXPECT_NE(::GetWindowLongPtrW(cancel, GWL_STYLE) & BS_DEFPUSHBUTTON, 0) << "it looks the default";
             PostKey(cancel, VK_RETURN);
         },
         mrCancel, false},
    };
    for (const ModalExit& exit : exits) {
        SCOPED_TRACE(exit.name);
        // Events and modal result belong to the form, so each way out starts with a fresh one.
        auto form = BuildTestForm();
        form->onOK = [&] { form->SetModalResult(mrOk); };
        EXPECT_EQ(ShowModalDriven(*form, [&](HWND wnd) {
            // The first control in tab order has the focus when the form opens.
            EXPECT_TRUE(WaitFor([&] { return FocusedWindow(kGuiThread) == FindNamed(wnd, L"cbKind"); }));
            exit.act(wnd);
        }), exit.result);
        const bool clicked = std::find(form->events.begin(), form->events.end(), "btnOKClick") != form->events.end();
        EXPECT_EQ(clicked, exit.okClicked);
    }
}

TEST(FormsModal, TabMovesInTabOrderAndAcceleratorReachesTheFocusControl)
{
    auto form = BuildTestForm();
    std::vector<std::wstring> visited;
    ShowModalDriven(*form, [&](HWND wnd) {
        WaitFor([&] { return FocusedWindow(kGuiThread) == FindNamed(wnd, L"cbKind"); });
        for (int i = 0; i < 3; ++i) {
            // Remembering the old focus lets the wait below end as soon as it changes. Without
            // that wait the next Tab could go to the control that is just being left, and a name
            // would be recorded twice.
            const HWND before = FocusedWindow(kGuiThread);
            PostKey(before, VK_TAB);
            WaitFor([&] { return FocusedWindow(kGuiThread) != before; }, 2000);
            visited.push_back(ComponentName(FocusedWindow(kGuiThread)));
        }
        // Alt+N: the label's accelerator gives its focus control the focus.
        ::PostMessageW(FocusedWindow(kGuiThread), WM_SYSKEYDOWN, 'N', 0x20000001);
        ::PostMessageW(FocusedWindow(kGuiThread), WM_SYSCHAR, 'n', 0x20000001);
        WaitFor([&] { return FocusedWindow(kGuiThread) == FindNamed(wnd, L"eName"); }, 2000);
        visited.push_back(ComponentName(FocusedWindow(kGuiThread)));
        // Escape presses the cancel button and so ends the modal loop; this test does not look at
        // the result.
        PostKey(FocusedWindow(kGuiThread), VK_ESCAPE);
    });
    // cbKind, then pMain's children in their order, then the buttons.
    EXPECT_EQ(visited, (std::vector<std::wstring>{L"eName", L"lbItems", L"btnOK", L"eName"}));
}

TEST(FormsModal, OtherWindowsOfTheThreadAndTheApplicationWindowTakeNoInput)
{
    qextest::ScratchFolder unused;
    // Two unowned top-level windows of the test thread: host becomes the application window, while
    // other has no link to the form and must be disabled all the same.
    HWND host = ::CreateWindowExW(0, L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND other = ::CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 60, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    const HWND previous = Application->Handle();
    // Has to come before the form's window is created, as the owner is chosen at creation. The
    // previous handle is put back below because Application is shared with the other tests.
    Application->SetHandle(host);
    auto form = BuildTestForm();
    bool hostEnabled = true;
    bool otherEnabled = true;
    HWND owner = nullptr;
    ShowModalDriven(*form, [&](HWND wnd) {
        // These states exist only while the form is modal, so they are stored here and checked
        // after the loop has ended.
        hostEnabled = ::IsWindowEnabled(host) != FALSE;
        otherEnabled = ::IsWindowEnabled(other) != FALSE;
        owner = ::GetWindow(wnd, GW_OWNER);
        Click(FindNamed(wnd, L"btnCancel"));
    });
    Application->SetHandle(previous);
    EXPECT_FALSE(hostEnabled);
    EXPECT_FALSE(otherEnabled);
    EXPECT_EQ(owner, host) << "the form belongs to the application window";
    // Both windows must take input again once the modal loop is over.
    EXPECT_TRUE(::IsWindowEnabled(host));
    EXPECT_TRUE(::IsWindowEnabled(other));
    ::DestroyWindow(host);
    ::DestroyWindow(other);
}

// ---- the event dispatcher ----

TEST(FormsDispatch, AnErrorInAHandlerIsShownAndTheFormGoesOn)
{
    auto form = BuildTestForm();
    int failures = 1;
    form->onOK = [&] {
        // The first click finds 1, throws and leaves 0; the second finds 0 and goes on to set the
        // result. One handler thus covers both the error and the recovery.
        if (failures-- > 0) throw Exception("Cannot read the file");
        form->SetModalResult(mrOk);
    };
    std::wstring caption;
    std::wstring message;
    std::wstring button;
    const int result = ShowModalDriven(*form, [&](HWND wnd) {
        Click(FindNamed(wnd, L"btnOK"));
        HWND dialog = nullptr;
        // A failed ASSERT leaves only this callback, not the test. ShowModalDriven then closes the
        // form, and the checks after it still run.
        ASSERT_TRUE(WaitFor([&] { return (dialog = FindNamedTopLevel(kGuiThread, L"ErrorDialog")) != nullptr; }));
        caption = WindowText(dialog);
        message = WindowText(FindNamed(dialog, L"Message"));
        button = WindowText(FindNamed(dialog, L"OK"));
        PostKey(FindNamed(dialog, L"OK"), VK_RETURN);
        // The form takes input again only after the dialog has gone, so its state is not read
        // earlier.
        ASSERT_TRUE(WaitFor([&] { return !::IsWindowVisible(dialog); }));
        EXPECT_TRUE(::IsWindowVisible(wnd)) << "the form stays open";
        EXPECT_TRUE(::IsWindowEnabled(wnd)) << "and takes input again";
        Click(FindNamed(wnd, L"btnOK"));
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(caption, L"Error");
    // The exception text has no final period; the dialog adds one.
    EXPECT_EQ(message, L"Cannot read the file.");
    EXPECT_EQ(button, L"OK");
}

TEST(FormsDispatch, AnErrorInOnCreateIsShownAndConstructionGoesOn)
{
    // The hook is static because OnCreate runs while the form is being built, before there is an
    // object to set a hook on.
    TFormsTestForm::onCreate = [] { throw Exception("No definitions"); };
    std::wstring message;
    // ShowModalDriven needs a finished form, but here the dialog opens inside BuildTestForm and
    // blocks it. A thread started beforehand has to dismiss the dialog.
    std::thread helper([&] {
        HWND dialog = nullptr;
        // If no dialog comes, the thread just ends; message stays empty and the check below fails.
        if (!WaitFor([&] { return (dialog = FindNamedTopLevel(kGuiThread, L"ErrorDialog")) != nullptr; })) return;
        message = WindowText(FindNamed(dialog, L"Message"));
        Click(FindNamed(dialog, L"OK"));
    });
    Owned<TFormsTestForm> form;
    try {
        form = BuildTestForm();
    } catch (...) {
        // Both paths clear the hook and join the thread. A hook left set would throw in every test
        // form built later, and a thread left joinable would terminate the program.
        TFormsTestForm::onCreate = nullptr;
        helper.join();
        throw;
    }
    TFormsTestForm::onCreate = nullptr;
    helper.join();
    EXPECT_EQ(message, L"No definitions.");
    // The error was handled inside the dispatcher, so the caller still receives a complete form
    // with its components.
    ASSERT_NE(form, nullptr);
    EXPECT_NE(form->btnOK, nullptr);
    EXPECT_EQ(form->events, std::vector<std::string>{"FormCreate"});
}

TEST(FormsDispatch, SilentAbortShowsNothing)
{
    auto form = BuildTestForm();
    form->onRun = [] { throw EAbort(); };
    bool dialogSeen = false;
    ShowModalDriven(*form, [&](HWND wnd) {
        Click(FindNamed(wnd, L"btnRun"));
        // Running out of time is the expected outcome here, so the wait is kept to half a second.
        dialogSeen = WaitFor([&] { return FindNamedTopLevel(kGuiThread, L"ErrorDialog") != nullptr; }, 500);
        Click(FindNamed(wnd, L"btnCancel"));
    });
    EXPECT_FALSE(dialogSeen);
    // Shows that the handler did run: the missing dialog is due to EAbort and not to a lost click.
    EXPECT_EQ(form->events.back(), "acRunExecute");
}

// The "." rule of the error dialogs.
TEST(FormsDispatch, FinalPeriodRule)
{
    // Letters, digits and a question mark get a period added, so "Why?" becomes "Why?." while text
    // that ends in a period, an exclamation mark, a closing parenthesis or a space stays as it is.
    // Empty text stays empty.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"", L""},          {L"Failed", L"Failed."}, {L"Done.", L"Done."}, {L"Why?", L"Why?."},
        {L"Stop!", L"Stop!"}, {L"(x)", L"(x)"},       {L"a b ", L"a b "},   {L"1/2", L"1/2."},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(WithFinalPeriod(text), expected) << std::wstring(text).size();
}

// ---- speed button, popup menu, save dialog ----

TEST(FormsControls, SpeedButtonClicksWithoutTakingTheFocus)
{
    auto form = BuildTestForm();
    HWND focusAfter = nullptr;
    HWND edit = nullptr;
    ShowModalDriven(*form, [&](HWND wnd) {
        edit = FindNamed(wnd, L"eName");
        WaitFor([&] { return FocusedWindow(kGuiThread) == FindNamed(wnd, L"cbKind"); });
        // Moves the focus from cbKind to the edit first, so that the final check compares against
        // a known control.
        PostKey(FocusedWindow(kGuiThread), VK_TAB);
        EXPECT_TRUE(WaitFor([&] { return FocusedWindow(kGuiThread) == edit; }));
        // Real mouse messages go to the button's own window. Click would only post WM_COMMAND to
        // the parent and bypass the button's mouse handling, which is what could take the focus.
        const HWND glyph = FindNamed(wnd, L"btnGlyph");
        ::PostMessageW(glyph, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
        ::PostMessageW(glyph, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
        WaitFor([&] { return !form->events.empty() && form->events.back() == "btnGlyphClick"; });
        focusAfter = FocusedWindow(kGuiThread);
        Click(FindNamed(wnd, L"btnCancel"));
    });
    // Still the last event after the form was cancelled, since btnCancel records none.
    EXPECT_EQ(form->events.back(), "btnGlyphClick");
    EXPECT_EQ(focusAfter, edit);
}

TEST(FormsControls, PopupMenuRunsThePickedItemThroughTheUtilityWindow)
{
    auto form = BuildTestForm();
    form->onRun = [&] {
        // The menu opens at the button's top right corner, in screen coordinates: the button's
        // origin plus its width.
        const POINT origin = form->btnRun->ClientOrigin();
        form->PopupMenu1->Popup(origin.x + form->btnRun->Width(), origin.y);
    };
    bool classRegistered = false;
    ShowModalDriven(*form, [&](HWND wnd) {
        Click(FindNamed(wnd, L"btnRun"));
        HWND menu = nullptr;
        // "#32768" is the system's window class for menus. The condition also stores the handle,
        // which the keys below are posted to.
        ASSERT_TRUE(WaitFor([&] { return (menu = ::FindWindowW(L"#32768", nullptr)) && ::IsWindowVisible(menu); }));
        WNDCLASSA info;
        // Checked while the menu is open: the utility class must be registered for the library's
        // module, with the plain default window procedure.
        classRegistered = ::GetClassInfoA(LibraryModule(), "TPUtilWindow", &info) && info.lpfnWndProc == ::DefWindowProcA;
        // Down to "More", right into its submenu, pick "Inner".
        for (UINT key : {VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN}) {
            PostKey(menu, key);
            // Moving the highlight changes nothing that this test waits for, so a fixed pause
            // separates the keys.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // The submenu opens in a window of its own, so the handle is looked up again before
            // Return is posted.
            if (key == VK_RIGHT) WaitFor([&] { return (menu = ::FindWindowW(L"#32768", nullptr)) != nullptr; });
        }
        // The event text includes the name of the item that was picked. Waiting for it lets the
        // handler finish before the form is closed.
        WaitFor([&] { return form->events.back() == "pmiClick pmiInner"; });
        Click(FindNamed(wnd, L"btnCancel"));
    });
    EXPECT_TRUE(classRegistered);
    EXPECT_EQ(form->events.back(), "pmiClick pmiInner");
}

TEST(FormsControls, MenuItemsFreedWithTheirSubmenus)
{
    auto form = BuildTestForm();
    const int before = form->PopupMenu1->ComponentCount();
    auto* header = new TMenuItem(form->PopupMenu1);
    form->PopupMenu1->Items().Add(header);
    // The three entries sit below header but are owned by the popup menu, like header itself,
    // which makes four new components.
    for (int i = 0; i < 3; ++i) header->Add(new TMenuItem(form->PopupMenu1));
    EXPECT_EQ(form->PopupMenu1->ComponentCount(), before + 4);
    header->Free();
    // Freeing header has to take its entries along; if they stayed behind with their owner, the
    // count would be three too high. The menu also drops header from its own list, back to two.
    EXPECT_EQ(form->PopupMenu1->ComponentCount(), before);
    EXPECT_EQ(form->PopupMenu1->Items().Count(), 2);
}

// The save dialog: file name typed without an extension gets DefaultExt; Cancel gives false.
TEST(FormsControls, SaveDialogExecute)
{
    qextest::ScratchFolder folder;
    for (const bool choose : {true, false}) {
        SCOPED_TRACE(choose ? "chosen" : "cancelled");
        auto form = BuildTestForm();
        TSaveDialog& save = *form->SaveDialog1;
        save.SetDefaultExt("pof");
        save.SetFilter("Export file (*.pof)|*.pof");
        save.SetInitialDir(folder.Path());
        // Nothing in this test creates target.pof, as Execute only picks a name, so no overwrite
        // question interrupts the run.
        save.Options().insert(TOpenOption::OverwritePrompt);
        bool executed = false;
        // Execute runs on the test thread inside the form's modal loop and returns only when the
        // file dialog closes, so the helper thread has to operate the dialog.
        form->onRun = [&] { executed = save.Execute(); };
        ShowModalDriven(*form, [&](HWND wnd) {
            Click(FindNamed(wnd, L"btnRun"));
            HWND dialog = nullptr;
            // "#32770" is the system's window class for dialogs.
            ASSERT_TRUE(WaitFor([&] { return (dialog = FindThreadTopLevel(kGuiThread, L"#32770")) != nullptr; }));
            EXPECT_EQ(::GetWindow(dialog, GW_OWNER), wnd) << "owned by the modal form";
            if (choose) {
                HWND name = ::GetDlgItem(dialog, 0x47C);  // the file name box
                // Where the dialog has no control with the first id, the second one is tried.
                if (!name) name = ::GetDlgItem(dialog, 0x480);
                ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"target"));
                ::PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            } else {
                ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            }
            // Lets the file dialog go away first, so that the click on btnCancel reaches a form
            // that is no longer blocked by it.
            WaitFor([&] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); });
            Click(FindNamed(wnd, L"btnCancel"));
        });
        EXPECT_EQ(executed, choose);
        if (choose) {
            // "target" was typed without an extension and comes back as target.pof. Windows file
            // names ignore case, so both sides are lowered before comparing; the folder path
            // already ends in a separator.
            EXPECT_EQ(LowerCase(save.FileName()), LowerCase(folder.Path() + "target.pof"));
        }
    }
}

}  // namespace
