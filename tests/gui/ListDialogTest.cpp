// ExExportEdit through the built library (export 6), as the host calls it: the list dialog over a
// host window, driven by real window messages from a helper thread, with the editor, the
// "Question" box and the error dialog it opens; the definitions file it leaves behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FMainExport.h"
#include "Forms.h"
#include "HtmlHlp.h"
#include "IniFiles.h"
#include "ListDriver.h"
#include "QexTest.h"
#include "UExExport.h"

using namespace listtest;
using qextest::Library;

namespace {

using Rows_t = std::vector<std::wstring>;

// Each test gets a folder, a host window and, on first use, the built library of its own. Write
// prepares the definitions file, Edit or EditFromStart runs the call on the test thread while the
// given lambda works the windows from a helper thread, and Read then shows what the call left on
// disk.
class ListDialog : public ::testing::Test {
protected:
    // Loaded on first use, not with the fixture, so that a test can first put in place what the
    // library looks up while it loads, such as the fake help control. The one instance then serves
    // InitEx and all later calls of the test.
    Library& Lib()
    {
        if (!library_) library_ = std::make_unique<Library>();
        return *library_;
    }
    void InitEx(const char* helpFile) { Lib().Get<Library::InitExFn>(kInitExOrdinal)(0, 0, helpFile, 0); }

    // Calls ExExportEdit; Drive gets the list dialog once it is up.
    int Edit(const std::function<void(HWND list)>& drive)
    {
        // The wait runs on the helper thread, because the test thread is inside the call until the
        // dialog closes. If no dialog comes, the failure is recorded and drive is skipped, but the
        // cleanup in RunDriven still runs.
        return EditFromStart([&] {
            HWND dialog = WaitListDialog();
            if (dialog == nullptr) {
                ADD_FAILURE() << "the list dialog did not appear";
                return;
            }
            drive(dialog);
        });
    }
    // Calls ExExportEdit; Drive starts at once, before the list dialog is up.
    int EditFromStart(const std::function<void()>& drive)
    {
        // Looked up on the test thread before the helper thread starts, so the library is already
        // loaded when drive begins.
        const auto edit = Lib().Get<Library::EditFn>(kEditOrdinal);
        return RunDriven([&] { return edit(host_.Handle()); }, drive, leftOverErrors_);
    }

    // Call it before Edit: the dialog reads the file while it is being built.
    void Write(const std::string& text) { qextest::WriteBytes(folder_.DefinitionsFile(), text); }
    std::string Read() const { return qextest::ReadBytes(folder_.DefinitionsFile()); }
    bool FileThere() const { return qextest::Exists(folder_.DefinitionsFile()); }

    void TearDown() override
    {
        // Only errors that the cleanup in RunDriven had to close arrive here. A test that expects
        // an error dialog must close it inside its own lambda with CloseErrorDialog, or it fails
        // here.
        for (const std::wstring& error : leftOverErrors_) ADD_FAILURE() << "unexpected error: " << qex::WideToAnsi(error);
    }

    // Members are destroyed in reverse order, so the library object goes first, while the host
    // window and the folder still exist.
    qextest::HostSystemFolder folder_;
    HostWindow host_;
    std::unique_ptr<Library> library_;
    std::vector<std::wstring> leftOverErrors_;
};

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. A missing control is
// recorded as a failure and null goes back to the caller, which carries on.
HWND Named(HWND form, const wchar_t* name)
{
    HWND found = FindNamed(form, name);
    EXPECT_NE(found, nullptr) << qex::WideToAnsi(name);
    return found;
}

// A missing control reads as disabled, so an EXPECT_FALSE on this result would pass by itself; it
// is the check in Named that makes the test fail.
bool Enabled(HWND form, const wchar_t* name) { return ::IsWindowEnabled(Named(form, name)) != FALSE; }

// Saves the editor that is up under the name it shows, or under NewName.
void SaveEditor(HWND editor, const std::wstring& newName = std::wstring())
{
    if (!newName.empty()) SetText(Named(editor, L"eName"), newName);
    Press(Named(editor, L"btnOK"));
    // Waiting here keeps a later WaitEditor from finding this same window again while it is still
    // closing.
    EXPECT_TRUE(WaitGone(editor));
}

TEST_F(ListDialog, WithoutFileTheListIsEmptyAndClosingCreatesTheFileEmpty)
{
    const int result = Edit([&](HWND dialog) {
        HWND list = Named(dialog, L"lbSystems");
        EXPECT_EQ(Rows(list), Rows_t{});
        EXPECT_EQ(Selected(list), -1);
        EXPECT_TRUE(Enabled(dialog, L"btnAdd"));
        EXPECT_FALSE(Enabled(dialog, L"btnEdit"));
        EXPECT_FALSE(Enabled(dialog, L"btnDelete"));
        // Opening the dialog creates nothing; the file asserted after the call comes from closing
        // it.
        EXPECT_FALSE(FileThere());
        Press(Named(dialog, L"btnClose"));
        EXPECT_TRUE(WaitGone(dialog));
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(FileThere());
    EXPECT_EQ(Read(), "");
}

TEST_F(ListDialog, SectionsAreListedSortedWithRowZeroSelectedOverTheHostWindow)
{
    Write("[delta]\r\nExtension=d\r\n[Alpha]\r\n[charlie]\r\n[bravo]\r\n");
    Edit([&](HWND dialog) {
        HWND list = Named(dialog, L"lbSystems");
        // The file has the order delta, Alpha, charlie, bravo, so this result can only come from
        // sorting. The extra parentheses keep the macro from splitting the braced list at its
        // commas.
        EXPECT_EQ(Rows(list), (Rows_t{L"Alpha", L"bravo", L"charlie", L"delta"}));
        EXPECT_EQ(Selected(list), 0);
        EXPECT_TRUE(Enabled(dialog, L"btnEdit"));
        EXPECT_TRUE(Enabled(dialog, L"btnDelete"));
        // The host's window is the application window for the call: the dialog stays above it.
        EXPECT_EQ(::GetWindow(dialog, GW_OWNER), host_.Handle());
        // The host window is disabled while the dialog is up and must be enabled again once the
        // call has returned, which is checked after Edit.
        EXPECT_FALSE(::IsWindowEnabled(host_.Handle()));

        const struct {
            const wchar_t* name;
            const wchar_t* caption;
        } captions[] = {{L"btnAdd", L"&Add..."}, {L"btnEdit", L"&Edit"},  {L"btnDelete", L"&Delete"},
                        {L"btnClose", L"C&lose"}, {L"btnHelp", L"Help"}};
        for (const auto& row : captions)
            EXPECT_EQ(WindowText(Named(dialog, row.name)), row.caption) << qex::WideToAnsi(row.name);

        // Tab walks the controls in the layout's order, starting in the list.
        const wchar_t* const order[] = {L"lbSystems", L"btnAdd", L"btnEdit", L"btnDelete", L"btnClose", L"btnHelp"};
        HWND control = Named(dialog, order[0]);
        // GetNextDlgTabItem passes over disabled controls, so this walk needs a file with
        // sections: with an empty list btnEdit and btnDelete would be left out. Each step starts
        // from the control really found, so one wrong step shifts those after it.
        for (size_t i = 1; i < std::size(order); ++i) {
            control = ::GetNextDlgTabItem(dialog, control, FALSE);
            EXPECT_EQ(ComponentName(control), order[i]) << "after " << qex::WideToAnsi(order[i - 1]);
        }
        SaveWindowScreenshot(dialog, "ListDialog");
    });
    EXPECT_TRUE(::IsWindowEnabled(host_.Handle()));
}

TEST_F(ListDialog, AddToAnEmptyListSelectsTheNewRowAndLeavesEditAndDeleteAlone)
{
    Edit([&](HWND dialog) {
        HWND list = Named(dialog, L"lbSystems");
        Press(Named(dialog, L"btnAdd"));
        HWND editor = WaitEditor();
        // A failed ASSERT leaves only this lambda; RunDriven then closes what is still open, so
        // the call returns and the test ends.
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(WindowText(Named(editor, L"eName")), L"");
        SaveEditor(editor, L"Zebra");
        // Polled, since the editor being gone does not yet prove that the list already holds the
        // new row.
        ASSERT_TRUE(WaitFor([&] { return Rows(list) == Rows_t{L"Zebra"}; }));
        EXPECT_EQ(Selected(list), 0);
        EXPECT_FALSE(Enabled(dialog, L"btnEdit"));
        EXPECT_FALSE(Enabled(dialog, L"btnDelete"));

        // A double-click edits the row all the same; a second Add takes its sorted place.
        DoubleClickRow(list, 0);
        editor = WaitEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(WindowText(Named(editor, L"eName")), L"Zebra");
        Press(Named(editor, L"btnCancel"));
        EXPECT_TRUE(WaitGone(editor));

        Press(Named(dialog, L"btnAdd"));
        editor = WaitEditor();
        ASSERT_NE(editor, nullptr);
        SaveEditor(editor, L"Ant");
        ASSERT_TRUE(WaitFor([&] { return Rows(list) == Rows_t{L"Ant", L"Zebra"}; }));
        // Ant went in above Zebra, so row 0 is the new entry; a selection that had stayed with
        // Zebra would read 1.
        EXPECT_EQ(Selected(list), 0);
        Press(Named(dialog, L"btnClose"));
    });
    // Parsed instead of compared as text, so the test does not depend on which keys the editor
    // writes for a new section.
    const qex::TMemIniFile written = qex::TMemIniFile::FromText(Read());
    EXPECT_TRUE(written.SectionExists("Zebra"));
    EXPECT_TRUE(written.SectionExists("Ant"));
}

TEST_F(ListDialog, DeleteSelectsTheRowAboveAndNothingAfterRowZero)
{
    Write("[a]\r\n[b]\r\nExtension=bb\r\n[c]\r\n[d]\r\n");
    Edit([&](HWND dialog) {
        HWND list = Named(dialog, L"lbSystems");
        ASSERT_TRUE(ClickRow(list, 3));
        Press(Named(dialog, L"btnDelete"));
        // If no box came, value_or turns the missing text into "(none)", which gives a readable
        // mismatch instead of an access to an empty optional.
        EXPECT_EQ(AnswerQuestion(true).value_or(L"(none)"), L"Delete print system d?");
        ASSERT_TRUE(WaitFor([&] { return Rows(list) == Rows_t{L"a", L"b", L"c"}; }));
        // Row 3 was deleted, so the selection moves to 3 - 1 = 2, which is c.
        EXPECT_EQ(Selected(list), 2);

        ASSERT_TRUE(ClickRow(list, 0));
        Press(Named(dialog, L"btnDelete"));
        EXPECT_EQ(AnswerQuestion(true).value_or(L"(none)"), L"Delete print system a?");
        ASSERT_TRUE(WaitFor([&] { return Rows(list) == Rows_t{L"b", L"c"}; }));
        // The same step from row 0 gives -1, the list box's value for no selection, although b and
        // c are still there.
        EXPECT_EQ(Selected(list), -1);

        // Edit and Delete stay enabled, and do nothing while no row is selected; neither does
        // a double-click notification of the list.
        EXPECT_TRUE(Enabled(dialog, L"btnEdit"));
        EXPECT_TRUE(Enabled(dialog, L"btnDelete"));
        // The double-click below is posted to the list's parent as a bare notification, because a
        // real click on a row would select it first.
        Press(Named(dialog, L"btnEdit"));
        Press(Named(dialog, L"btnDelete"));
        ::PostMessageW(::GetParent(list), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(list), LBN_DBLCLK),
                       reinterpret_cast<LPARAM>(list));
        EXPECT_EQ(WaitEditor(false, kQuietMs), nullptr);
        // Answers No, so that a box that did come up would be closed without deleting anything.
        EXPECT_FALSE(AnswerQuestion(false, kQuietMs).has_value());
        EXPECT_EQ(Rows(list), (Rows_t{L"b", L"c"}));
        Press(Named(dialog, L"btnClose"));
    });
    // The input had no blank lines; writing back ends each section with one, and b keeps its key.
    EXPECT_EQ(Read(), "[b]\r\nExtension=bb\r\n\r\n[c]\r\n\r\n");
}

TEST_F(ListDialog, AnsweringNoChangesNothing)
{
    // Already in the form the dialog writes, with CRLF and a blank line after each section, so the
    // write on closing must give back exactly these bytes.
    Write("[a]\r\nExtension=aa\r\n\r\n[b]\r\n\r\n");
    Edit([&](HWND dialog) {
        HWND list = Named(dialog, L"lbSystems");
        Press(Named(dialog, L"btnDelete"));
        EXPECT_EQ(AnswerQuestion(false).value_or(L"(none)"), L"Delete print system a?");
        ::Sleep(kQuietMs);
        // Nothing signals that a deletion did not happen, so the pause above gives a wrong one
        // time to show.
        EXPECT_EQ(Rows(list), (Rows_t{L"a", L"b"}));
        EXPECT_EQ(Selected(list), 0);
        Press(Named(dialog, L"btnClose"));
    });
    EXPECT_EQ(Read(), "[a]\r\nExtension=aa\r\n\r\n[b]\r\n\r\n");
}

TEST_F(ListDialog, RenamingKeepsTheRowInPlaceUntilTheDialogOpensAgain)
{
    Write("[a]\r\n[b]\r\nExtension=bb\r\n[c]\r\n");
    Edit([&](HWND dialog) {
        HWND list = Named(dialog, L"lbSystems");
        ASSERT_TRUE(ClickRow(list, 1));
        Press(Named(dialog, L"btnEdit"));
        HWND editor = WaitEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(WindowText(Named(editor, L"eName")), L"b");
        EXPECT_EQ(WindowText(Named(editor, L"eExt")), L"bb");
        SaveEditor(editor, L"z");
        // Sorted order would put z last; it stays in row 1, where b was.
        ASSERT_TRUE(WaitFor([&] { return Rows(list) == Rows_t{L"a", L"z", L"c"}; }));
        EXPECT_EQ(Selected(list), 1);
        Press(Named(dialog, L"btnClose"));
    });
    const qex::TMemIniFile written = qex::TMemIniFile::FromText(Read());
    EXPECT_FALSE(written.SectionExists("b"));
    EXPECT_EQ(written.ReadString("z", "Extension", "(none)"), "bb");

    // The second call builds its list anew from the written file, so z now takes its sorted place
    // after c.
    Edit([&](HWND dialog) {
        EXPECT_EQ(Rows(Named(dialog, L"lbSystems")), (Rows_t{L"a", L"c", L"z"}));
        Press(Named(dialog, L"btnClose"));
    });
}

TEST_F(ListDialog, OpeningAndClosingRewritesTheFileInItsOwnForm)
{
    Write("[b]\nx=1\n[a]\ny=2");
    Edit([&](HWND dialog) {
        EXPECT_EQ(Rows(Named(dialog, L"lbSystems")), (Rows_t{L"a", L"b"}));
        Press(Named(dialog, L"btnClose"));
    });
    // The input has bare LF line ends and no final one; the output has CRLF and blank lines. The
    // sections stay in file order, b before a, though the list showed them sorted.
    EXPECT_EQ(Read(), "[b]\r\nx=1\r\n\r\n[a]\r\ny=2\r\n\r\n");
}

// Every way of leaving the dialog writes the copy back.
struct CloseWay {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    // Runs on the helper thread. A plain function pointer, so the lambdas in the table cannot
    // capture anything.
    void (*close)(HWND dialog);
};

const CloseWay kCloseWays[] = {
    {"close_button", [](HWND dialog) { Press(FindNamed(dialog, L"btnClose")); }},
    {"enter", [](HWND dialog) { PostKey(FindNamed(dialog, L"lbSystems"), VK_RETURN); }},
    {"escape", [](HWND dialog) { PostKey(FindNamed(dialog, L"lbSystems"), VK_ESCAPE); }},
    {"close_box", [](HWND dialog) { ::PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
};

class ListDialogClosing : public ListDialog, public ::testing::WithParamInterface<CloseWay> {};

TEST_P(ListDialogClosing, WritesTheFile)
{
    Write("[a]\nExtension=x");
    const int result = Edit([&](HWND dialog) {
        // Enter and Esc reach the dialog from the focused list.
        ::SetForegroundWindow(dialog);
        GetParam().close(dialog);
        // The driver itself closes the dialog only after this wait: it must have closed by now.
        EXPECT_TRUE(WaitGone(dialog));
    });
    EXPECT_EQ(result, 0);
    // The input lacks CRLF and the closing blank line, so this text proves that the file was
    // really written and not just left alone.
    EXPECT_EQ(Read(), "[a]\r\nExtension=x\r\n\r\n");
}

INSTANTIATE_TEST_SUITE_P(Ways, ListDialogClosing, ::testing::ValuesIn(kCloseWays),
                         [](const ::testing::TestParamInfo<CloseWay>& info) { return std::string(info.param.name); });

TEST_F(ListDialog, AFolderThatCannotBeWrittenShowsTheErrorAndTheCallStillReturnsZero)
{
    // With the folder gone there is no file to read, so the dialog opens as usual, and the failure
    // comes only when closing tries to write.
    qextest::RemoveTree(folder_.Path());
    std::optional<std::wstring> error;
    const int result = Edit([&](HWND dialog) {
        Press(Named(dialog, L"btnClose"));
        // Taken here so that the cleanup does not collect it and TearDown does not report it. It
        // is set on the helper thread and read only after RunDriven has joined that thread.
        error = CloseErrorDialog();
    });
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(L"Cannot create file"), std::wstring::npos) << qex::WideToAnsi(*error);
    EXPECT_NE(error->find(L"qexexp.def"), std::wstring::npos) << qex::WideToAnsi(*error);
    EXPECT_FALSE(FileThere());
}

TEST_F(ListDialog, AnUnreadableFileIsNeverOverwritten)
{
    const std::string original = "[keep]\r\nExtension=k\r\n";
    Write(original);
    // Held without sharing: the dialog cannot read the file while it is built.
    HANDLE lock = ::CreateFileA(folder_.DefinitionsFile().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    std::optional<std::wstring> error;
    // The error dialog comes before the list dialog here, so the driver must start at once instead
    // of waiting for the list as Edit does.
    const int result = EditFromStart([&] {
        error = CloseErrorDialog();
        HWND dialog = WaitListDialog();
        // Released while the dialog is open, so that writing it back would now succeed.
        ::CloseHandle(lock);
        // Marks the handle as closed, so that the check after the call does not close it a second
        // time.
        lock = INVALID_HANDLE_VALUE;
        ASSERT_NE(dialog, nullptr);
        HWND list = Named(dialog, L"lbSystems");
        EXPECT_EQ(Rows(list), Rows_t{});
        Press(Named(dialog, L"btnAdd"));
        // After the failed read Add opens no editor, so no new entry can be made over content that
        // was never loaded.
        EXPECT_EQ(WaitEditor(false, kQuietMs), nullptr);
        Press(Named(dialog, L"btnClose"));
        EXPECT_TRUE(WaitGone(dialog));
        EXPECT_FALSE(CloseErrorDialog(kQuietMs).has_value());
    });
    if (lock != INVALID_HANDLE_VALUE) ::CloseHandle(lock);
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(L"Cannot open file"), std::wstring::npos) << qex::WideToAnsi(*error);
    // The original has no blank line after its section, so even a rewrite with the same content
    // would add one and fail here.
    EXPECT_EQ(Read(), original);
}

TEST_F(ListDialog, HelpContexts190And191ReachTheHelpControlWithTheHostsHelpFile)
{
    FakeHelpControl help;  // before the library loads: the control is found at load
    // Must come before Edit, since the call takes the help file from what was set before it.
    InitEx("C:\\Host\\Quorvel.chm");
    Edit([&](HWND dialog) {
        Press(Named(dialog, L"btnHelp"));
        // The control's log holds the context in hexadecimal, so 190 is looked for as 000000BE and
        // 191 as 000000BF. The log keeps growing, and only the different numbers tell the two
        // requests apart.
        EXPECT_TRUE(help.WaitContext("C:\\Host\\Quorvel.chm", 190)) << help.Log();
        Press(Named(dialog, L"btnAdd"));
        HWND editor = WaitEditor();
        ASSERT_NE(editor, nullptr);
        Press(Named(editor, L"btnHelp"));
        EXPECT_TRUE(help.WaitContext("C:\\Host\\Quorvel.chm", 191)) << help.Log();
        Press(Named(editor, L"btnCancel"));
        EXPECT_TRUE(WaitGone(editor));
        Press(Named(dialog, L"btnClose"));
    });
}

// The call's lasting effects on the application object, seen in this process: the library's
// units are linked into the test program, and its list dialog's layout with them.
TEST_F(ListDialog, AfterTheCallTheHelpFileAndHandlerStayAndTheWindowIsGivenBack)
{
    FakeHelpControl help;
    // This loads the help control for the units linked into the test program, not for the built
    // library, and needs the fake control registered first.
    ASSERT_TRUE(qex::LoadHtmlHelp());
    // Any valid window other than the host's will do: getting it back after the call shows that
    // the earlier handle was restored and not just left at the host window.
    const HWND before = ::GetDesktopWindow();
    qex::Application->SetHandle(before);
    qex::SetHostContext(0, 0, "C:\\Host\\After.chm", 0);
    // Calls the linked function directly, because Edit would go to the built library, whose
    // application object the test cannot see.
    const int result = RunDriven([&] { return qex::ExExportEdit(host_.Handle()); },
                                 [&] {
                                     HWND dialog = WaitListDialog();
                                     ASSERT_NE(dialog, nullptr);
                                     EXPECT_EQ(::GetWindow(dialog, GW_OWNER), host_.Handle());
                                     Press(Named(dialog, L"btnClose"));
                                 },
                                 leftOverErrors_);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(qex::Application->Handle(), before);
    EXPECT_EQ(qex::Application->HelpFile(), "C:\\Host\\After.chm");

    qex::SetHostContext(0, 0, "C:\\Host\\Other.chm", 0);  // read only by the next call
    for (const int context : {190, 191}) {
        qex::Application->HelpContext(context);
        // Still After.chm, although the host context now names Other.chm: the application object
        // keeps the file it got during the call.
        EXPECT_TRUE(help.WaitContext("C:\\Host\\After.chm", context, 1000)) << help.Log();
    }
    // The application object is shared by the whole test process, so the borrowed handle is
    // cleared, and the control is unloaded while the fake one is still registered.
    qex::Application->SetHandle(nullptr);
    qex::UnloadHtmlHelp();
}

}  // namespace
