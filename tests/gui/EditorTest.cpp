// The print-system editor under Xvfb: loading, the name check with its error box, saving into
// the borrowed copy, Cancel and Help, driven by real window messages from a helper thread.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "EditorDriver.h"
#include "SysUtils.h"

using namespace editortest;

namespace {

// Runs the real editor and checks what it shows, refuses and saves. Build creates the form over
// ini_, the borrowed copy that OK writes to, while WriteDisk supplies the separate file that the
// name check reads and so comes before the editor is shown. ShowAndDrive then keeps the test
// thread in the modal loop while the lambda acts on a helper thread. Results go into captured
// locals and are checked after both have finished. The tables list field texts in the order of
// kFieldNames, which differs from the order of the saved keys.
const wchar_t* const kFieldNames[] = {L"eName", L"eExt", L"eStartDoc", L"eEndDoc",
                                      L"eStartPage", L"eEndPage", L"eVariables", L"eQuantity"};

// The eight fields' texts, in kFieldNames order.
std::vector<std::wstring> FieldTexts(HWND form)
{
    // Eight entries whenever it returns, so a caller that finds fewer knows that its lambda never
    // got this far.
    std::vector<std::wstring> texts;
    for (const wchar_t* name : kFieldNames) texts.push_back(WindowText(FindNamed(form, name)));
    return texts;
}

// Replaces the whole text in one step, without focus or key messages. The send returns only after
// the form's thread has handled it, so a following click on OK sees the new text.
void SetField(HWND form, const wchar_t* name, const std::wstring& text)
{
    ::SendMessageW(FindNamed(form, name), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool WaitClosed(HWND form)
{
    // Tests visibility and not the window's existence, because the fixture keeps the form object
    // after the modal loop. False means that the editor was still open when the wait ran out,
    // often because of an error box.
    return WaitFor([&] { return !::IsWindowVisible(form); });
}

// Alpha has all seven keys the editor knows, and a Comment that it does not; Beta has one key, so
// its other fields load as empty. The line ends matter, since the saving tests compare the whole
// text.
const char kTwoSystems[] =
    "[Alpha]\r\n"
    "Variables=[Name]=[DefaultValue]\r\n"
    "StartPage=<STX>P\r\n"
    "EndPage=<ETX>\r\n"
    "Quantity=Q[Length]\r\n"
    "Extension=lbl\r\n"
    "StartDoc=<SOH>\r\n"
    "EndDoc=<EOT>\r\n"
    "Comment=kept until saved\r\n"
    "\r\n"
    "[Beta]\r\n"
    "Extension=txt\r\n"
    "\r\n";

class EditorTest : public EditorFixture {};

// ---- Loading ----

struct LoadCase {
    const char* name;
    const char* borrowed;
    // Empty stands for a new system.
    const char* systemName;
    std::vector<std::wstring> expected;  // kFieldNames order
};

// The section is found in any letter case, but the name field shows the name as it was passed in:
// "BETA" finds [Beta] and stays "BETA". Missing keys and missing sections both give empty fields.
const LoadCase kLoadCases[] = {
    {"ExistingSystem", kTwoSystems, "Alpha",
     {L"Alpha", L"lbl", L"<SOH>", L"<EOT>", L"<STX>P", L"<ETX>", L"[Name]=[DefaultValue]", L"Q[Length]"}},
    {"NameLooksUpCaseInsensitively", kTwoSystems, "BETA", {L"BETA", L"txt", L"", L"", L"", L"", L"", L""}},
    {"SectionWithoutKeys", "[Empty]\r\n\r\n[Alpha]\r\nExtension=x\r\n", "Empty",
     {L"Empty", L"", L"", L"", L"", L"", L"", L""}},
    {"NewSystemStaysEmpty", kTwoSystems, "", {L"", L"", L"", L"", L"", L"", L"", L""}},
};

class EditorLoadTest : public EditorFixture, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(EditorLoadTest, FillsTheFieldsWhenShown)
{
    const LoadCase& c = GetParam();
    Build(c.borrowed, c.systemName);
    std::vector<std::wstring> shown;
    // Starts at a value that is no page, so the test fails if the lambda never runs.
    LRESULT page = -1;
    const int result = ShowAndDrive([&](HWND form) {
        // Read as soon as the window is visible, so the fields have to be filled by then and not
        // by some later message.
        shown = FieldTexts(form);
        page = ::SendMessageW(FindNamed(form, L"PageControl1"), TCM_GETCURSEL, 0, 0);
        Press(FindNamed(form, L"btnCancel"));
        WaitClosed(form);
    });
    EXPECT_EQ(qex::mrCancel, result);
    EXPECT_EQ(c.expected, shown);
    EXPECT_EQ(0, page) << "opens on the General page";
    EXPECT_EQ(c.systemName, form_->SystemName);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorLoadTest, ::testing::ValuesIn(kLoadCases),
                         [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

// ---- The name check ----

struct RefusedCase {
    const char* name;
    const char* disk;       // the definitions file on disk, or none
    const char* borrowed;   // the list dialog's copy
    const char* systemName;
    // Goes into the name field only; the extension is set to a fixed text in each case.
    std::wstring typed;
    std::wstring message;
};

// A name is refused when the file on disk or another section of the borrowed copy has it, in any
// letter case. Renaming abc to ABC is refused here because the disk file has [abc]; a saved case
// below passes with the same change when only the copy has it. In "\xDC" "ber" the literal is
// split because b and e are hex digits and would be read into the escape. A percent sign in the
// name must come through the message's own %s unharmed.
const RefusedCase kRefusedCases[] = {
    {"EmptyName", kTwoSystems, kTwoSystems, "", L"", L"Name is required."},
    {"EmptyNameOfExisting", kTwoSystems, kTwoSystems, "Alpha", L"", L"Name is required."},
    {"OnDiskOtherCase", "[Gamma]\r\n", kTwoSystems, "", L"gAMMA", L"Name gAMMA already in use."},
    {"OnDiskBeyondAToZ", "[\xDC" "ber]\r\n", kTwoSystems, "", L"\u00FC" L"BER",
     L"Name \u00FC" L"BER already in use."},
    {"RenameInLetterCaseOnly", "[abc]\r\n", "[abc]\r\nExtension=x\r\n\r\n", "abc", L"ABC",
     L"Name ABC already in use."},
    {"DeletedSinceTheListOpened", "[Gamma]\r\n", kTwoSystems, "Alpha", L"Gamma", L"Name Gamma already in use."},
    {"OnlyInTheBorrowedCopy", nullptr, kTwoSystems, "Alpha", L"beta", L"Name beta already in use."},
    {"NewNameOnlyInTheBorrowedCopy", "[Other]\r\n", kTwoSystems, "", L"ALPHA", L"Name ALPHA already in use."},
    {"PercentInTheNameShownAsTyped", "[50%s]\r\n", kTwoSystems, "", L"50%S", L"Name 50%S already in use."},
};

class EditorRefusedTest : public EditorFixture, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(EditorRefusedTest, ShowsTheErrorAndKeepsTheDialogOpen)
{
    const RefusedCase& c = GetParam();
    ASSERT_EQ(1252u, ::GetACP()) << "the cases are written in the Western European code page";
    WriteDisk(c.disk);
    Build(c.borrowed, c.systemName);
    // The whole text is kept, so the comparison at the end also notices a moved section or a
    // dropped key.
    const std::string before = ini_->Text();
    SeenBox box;
    bool openAfterBox = false;
    const int result = ShowAndDrive([&](HWND form) {
        SetField(form, L"eName", c.typed);
        // A second change that is not at fault, used after the box to see that the refusal did not
        // reload or clear the fields.
        SetField(form, L"eExt", L"changed");
        Press(FindNamed(form, L"btnOK"));
        box = CloseErrorBox();
        ::Sleep(100);
        // Checked after a short pause, so that an editor which closes itself after the error has
        // time to do so.
        openAfterBox = ::IsWindowVisible(form) && WindowText(FindNamed(form, L"eExt")) == L"changed";
        Press(FindNamed(form, L"btnCancel"));
        WaitClosed(form);
    });
    EXPECT_TRUE(box.found);
    EXPECT_EQ(c.message, box.text);
    EXPECT_TRUE(openAfterBox) << "the dialog stays open as the user left it";
    EXPECT_EQ(qex::mrCancel, result);
    EXPECT_EQ(before, ini_->Text()) << "nothing written";
    EXPECT_EQ(c.systemName, form_->SystemName);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorRefusedTest, ::testing::ValuesIn(kRefusedCases),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// A refusal must leave nothing behind that blocks the next attempt: "beta" collides with [Beta],
// the box is closed, and "Delta", found in neither text, is then saved from the same open editor.
TEST_F(EditorTest, CorrectedNameIsCheckedAgainAndSaved)
{
    WriteDisk(kTwoSystems);
    Build(kTwoSystems, "");
    SeenBox first;
    const int result = ShowAndDrive([&](HWND form) {
        SetField(form, L"eName", L"beta");
        Press(FindNamed(form, L"btnOK"));
        first = CloseErrorBox();
        SetField(form, L"eName", L"Delta");
        Press(FindNamed(form, L"btnOK"));
        WaitClosed(form);
    });
    EXPECT_EQ(L"Name beta already in use.", first.text);
    EXPECT_EQ(qex::mrOk, result);
    EXPECT_EQ("Delta", form_->SystemName);
    EXPECT_TRUE(ini_->SectionExists("Delta"));
}

// ---- Saving ----

struct SavedCase {
    const char* name;
    // Null leaves the disk without a definitions file, which the name check takes as no names in
    // use.
    const char* disk;
    const char* borrowed;
    const char* systemName;
    std::vector<std::wstring> typed;  // kFieldNames order
    // Covers the second way to OK, through the form's default button.
    bool pressEnter;                  // Enter in a field instead of a click on OK
    const char* expectedName;
    const char* expectedText;         // the borrowed copy afterwards
};

const SavedCase kSavedCases[] = {
    {"SameNameRewrittenAndMovedToTheEnd", kTwoSystems, kTwoSystems, "Alpha",
     {L"Alpha", L"lbl", L"<SOH>", L"<EOT>", L"<STX>P", L"<ETX>", L"[Name]=[DefaultValue]", L"Q[Length]"}, false,
     "Alpha",
     "[Beta]\r\nExtension=txt\r\n\r\n"
     "[Alpha]\r\nVariables=[Name]=[DefaultValue]\r\nStartPage=<STX>P\r\nEndPage=<ETX>\r\nQuantity=Q[Length]\r\n"
     "Extension=lbl\r\nStartDoc=<SOH>\r\nEndDoc=<EOT>\r\n\r\n"},
    {"NewSystemWithEmptyFields", kTwoSystems, kTwoSystems, "",
     {L"Delta", L"", L"", L"", L"", L"", L"", L""}, true, "Delta",
     "[Alpha]\r\nVariables=[Name]=[DefaultValue]\r\nStartPage=<STX>P\r\nEndPage=<ETX>\r\nQuantity=Q[Length]\r\n"
     "Extension=lbl\r\nStartDoc=<SOH>\r\nEndDoc=<EOT>\r\nComment=kept until saved\r\n\r\n"
     "[Beta]\r\nExtension=txt\r\n\r\n"
     "[Delta]\r\nVariables=\r\nStartPage=\r\nEndPage=\r\nQuantity=\r\nExtension=\r\nStartDoc=\r\nEndDoc=\r\n\r\n"},
    {"RenamedWithBlanksKeptAsTyped", nullptr, "[Beta]\r\nExtension=txt\r\n\r\n", "Beta",
     {L" Zeta ", L" e ", L"", L"", L"", L"", L"", L""}, false, " Zeta ",
     "[ Zeta ]\r\nVariables=\r\nStartPage=\r\nEndPage=\r\nQuantity=\r\nExtension= e \r\nStartDoc=\r\nEndDoc=\r\n\r\n"},
    {"OwnSectionOnlyInTheCopyRenamedInCase", nullptr, "[abc]\r\nExtension=x\r\n\r\n", "abc",
     {L"ABC", L"x", L"", L"", L"", L"", L"", L""}, false, "ABC",
     "[ABC]\r\nVariables=\r\nStartPage=\r\nEndPage=\r\nQuantity=\r\nExtension=x\r\nStartDoc=\r\nEndDoc=\r\n\r\n"},
    {"UnrepresentableTextStoredAsDefaultCharacter", nullptr, "", "",
     {L"N\u4E2D", L"", L"", L"", L"", L"", L"a\u4E2D" L"b", L"\u00FC"}, false, "N?",
     "[N?]\r\nVariables=a?b\r\nStartPage=\r\nEndPage=\r\nQuantity=\xFC\r\nExtension=\r\nStartDoc=\r\nEndDoc=\r\n\r\n"},
    {"NameOfOneBlank", nullptr, "", "", {L" ", L"", L"", L"", L"", L"", L"", L""}, false, " ",
     "[ ]\r\nVariables=\r\nStartPage=\r\nEndPage=\r\nQuantity=\r\nExtension=\r\nStartDoc=\r\nEndDoc=\r\n\r\n"},
};

class EditorSavedTest : public EditorFixture, public ::testing::WithParamInterface<SavedCase> {};

TEST_P(EditorSavedTest, WritesTheSevenKeysInOrder)
{
    const SavedCase& c = GetParam();
    ASSERT_EQ(1252u, ::GetACP()) << "the cases are written in the Western European code page";
    WriteDisk(c.disk);
    Build(c.borrowed, c.systemName);
    SeenBox unexpected;
    const int result = ShowAndDrive([&](HWND form) {
        // typed is matched to the fields by position, so a row must not have more entries than
        // kFieldNames.
        for (size_t i = 0; i < c.typed.size(); ++i) SetField(form, kFieldNames[i], c.typed[i]);
        if (c.pressEnter) {
            HWND name = FindNamed(form, L"eName");
            // The click puts the focus into the field first, so that Enter arrives as it would
            // from a user typing there.
            ClickAt(name, POINT{2, 2});
            PostKey(name, VK_RETURN);
        } else {
            Press(FindNamed(form, L"btnOK"));
        }
        // If the save was refused, the box still stands in front of the editor. Reading it here
        // puts its text into the failure message, and the short wait is enough because WaitClosed
        // has already used up its own.
        if (!WaitClosed(form)) unexpected = CloseErrorBox(500);
    });
    EXPECT_FALSE(unexpected.found) << std::string(qex::WideToAnsi(unexpected.text));
    EXPECT_EQ(qex::mrOk, result);
    EXPECT_EQ(c.expectedName, form_->SystemName);
    // Comparing the complete text checks key order, section order and blank lines together.
    EXPECT_EQ(c.expectedText, ini_->Text());
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorSavedTest, ::testing::ValuesIn(kSavedCases),
                         [](const ::testing::TestParamInfo<SavedCase>& info) { return info.param.name; });

// The same name passes without reading the file on disk: even a file that cannot be read then
// shows no error.
TEST_F(EditorTest, SameNameNeedsNoLookUp)
{
    WriteDisk(kTwoSystems);
    // Share mode 0 makes further attempts to open the file fail while this handle is held. It has
    // to come after WriteDisk, which could not write to the locked file, and it stays in force
    // until the test ends.
    qex::unique_hfile locked(::CreateFileA(host_.DefinitionsFile().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    // Without the lock the file would be readable and the test would pass without proving
    // anything.
    ASSERT_TRUE(locked);
    Build(kTwoSystems, "Beta");
    SeenBox unexpected;
    const int result = ShowAndDrive([&](HWND form) {
        Press(FindNamed(form, L"btnOK"));
        if (!WaitClosed(form)) unexpected = CloseErrorBox(500);
    });
    EXPECT_FALSE(unexpected.found);
    // Shows that the file was not read: a failed read keeps the editor open, as the next test
    // shows, and the result would then be mrCancel.
    EXPECT_EQ(qex::mrOk, result);
    EXPECT_EQ("Beta", form_->SystemName);
}

// A definitions file that cannot be read: the application's error dialog shows the file's
// error, and the editor stays open with nothing written.
TEST_F(EditorTest, UnreadableFileOnDiskShowsItsError)
{
    WriteDisk(kTwoSystems);
    qex::unique_hfile locked(::CreateFileA(host_.DefinitionsFile().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(locked);
    Build(kTwoSystems, "");
    const std::string before = ini_->Text();
    std::wstring caption;
    std::wstring message;
    bool openAfterError = false;
    const int result = ShowAndDrive([&](HWND form) {
        // A new name, unlike an unchanged one, has to be looked up on disk, which runs into the
        // lock.
        SetField(form, L"eName", L"Delta");
        Press(FindNamed(form, L"btnOK"));
        HWND dialog = nullptr;
        // This dialog is a form of the application and not a message box, so CloseErrorBox would
        // not find it. The assignment inside the condition keeps the handle that ended the wait.
        if (WaitFor([&] { return (dialog = FindNamedTopLevel(L"ErrorDialog")) != nullptr; })) {
            caption = WindowText(dialog);
            message = WindowText(FindNamed(dialog, L"Message"));
            Press(FindNamed(dialog, L"OK"));
            // The error dialog has to be gone before the editor's own state means anything.
            WaitClosed(dialog);
        }
        ::Sleep(100);
        openAfterError = ::IsWindowVisible(form) != FALSE;
        Press(FindNamed(form, L"btnCancel"));
        WaitClosed(form);
    });
    EXPECT_EQ(L"Error", caption);
    // Position 0 means that the message begins with these words. The full path is not compared,
    // because the file lies in a scratch folder.
    EXPECT_EQ(0u, message.find(L"Cannot open file \"")) << qex::WideToAnsi(message);
    EXPECT_NE(std::wstring::npos, message.find(L"qexexp.def")) << qex::WideToAnsi(message);
    EXPECT_TRUE(openAfterError);
    EXPECT_EQ(qex::mrCancel, result);
    EXPECT_EQ(before, ini_->Text());
    EXPECT_EQ("", form_->SystemName);
}

// ---- Leaving without saving, help ----

enum class Leave { CancelButton, Escape, CloseBox };

class EditorCancelTest : public EditorFixture, public ::testing::WithParamInterface<Leave> {};

TEST_P(EditorCancelTest, ChangesNothing)
{
    Build(kTwoSystems, "Alpha");
    const std::string before = ini_->Text();
    const int result = ShowAndDrive([&](HWND form) {
        // Two fields are changed, so a way out that saved anything would show in the copy's text
        // or in SystemName.
        SetField(form, L"eName", L"Renamed");
        SetField(form, L"eVariables", L"changed");
        HWND name = FindNamed(form, L"eName");
        // Escape needs the focus inside the form, hence the click before it. The close box is
        // imitated by the system command its click produces, posted so that the helper thread does
        // not wait for the editor to close.
        switch (GetParam()) {
        case Leave::CancelButton: Press(FindNamed(form, L"btnCancel")); break;
        case Leave::Escape: ClickAt(name, POINT{2, 2}); PostKey(name, VK_ESCAPE); break;
        case Leave::CloseBox: ::PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        }
        WaitClosed(form);
    });
    EXPECT_EQ(qex::mrCancel, result);
    EXPECT_EQ(before, ini_->Text());
    EXPECT_EQ("Alpha", form_->SystemName);
}

INSTANTIATE_TEST_SUITE_P(Ways, EditorCancelTest,
                         ::testing::Values(Leave::CancelButton, Leave::Escape, Leave::CloseBox));

TEST_F(EditorTest, HelpAsksTheApplicationForContext191)
{
    struct Request {
        uint16_t command;
        int32_t data;
    };
    std::vector<Request> requests;
    // Set on the form's thread and polled on the helper thread, so it has to be atomic. The vector
    // needs no such care: the test reads it only after the helper thread has been joined.
    std::atomic<bool> asked{false};
    // Application is shared by all tests, and the new handler refers to locals of this one, so the
    // old handler has to come back before the test returns.
    const qex::THelpEvent previous = qex::Application->OnHelp;
    qex::Application->OnHelp = [&](uint16_t command, int32_t data, bool& callHelp) {
        requests.push_back({command, data});
        callHelp = false;
        // Set last, so the request is already stored when the helper thread goes on to Cancel.
        asked = true;
        return true;
    };
    Build(kTwoSystems, "Alpha");
    const int result = ShowAndDrive([&](HWND form) {
        Press(FindNamed(form, L"btnHelp"));
        WaitFor([&] { return asked.load(); });
        Press(FindNamed(form, L"btnCancel"));
        WaitClosed(form);
    });
    // Restored before the ASSERT below, which would leave the function early on failure.
    qex::Application->OnHelp = previous;
    EXPECT_EQ(qex::mrCancel, result);
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(HELP_CONTEXT, requests[0].command);
    // The same number that the layout test reads from the form's HelpContext.
    EXPECT_EQ(191, requests[0].data);
}

// ---- Translation ----

// The messages go through the dictionary; the name is put in after the translation.
TEST_F(EditorTest, MessagesAreTranslated)
{
    WriteDisk(kTwoSystems);
    // Entries are looked up by the English text, including the %s. The translated pattern keeps
    // its %s, which is where the typed name goes: "ALPHA" gives "Name ALPHA schon vergeben."
    Build(kTwoSystems, "", WriteGermanDictionary({{"Print system", "Drucksystem"},
                                                  {"Name is required.", "Name fehlt."},
                                                  {"Name %s already in use.", u8"Name %s schon vergeben."}}));
    EXPECT_EQ("Drucksystem", form_->Caption());
    SeenBox empty;
    SeenBox duplicate;
    ShowAndDrive([&](HWND form) {
        // The editor was built for a new system, so its name is still empty and OK brings the
        // first message.
        Press(FindNamed(form, L"btnOK"));
        empty = CloseErrorBox();
        SetField(form, L"eName", L"ALPHA");
        Press(FindNamed(form, L"btnOK"));
        duplicate = CloseErrorBox();
        Press(FindNamed(form, L"btnCancel"));
        WaitClosed(form);
    });
    EXPECT_EQ(L"Name fehlt.", empty.text);
    EXPECT_EQ(L"Name ALPHA schon vergeben.", duplicate.text);
}

// The fields are filled after the translation, so their texts stay as the file holds them.
TEST_F(EditorTest, LoadedTextIsNeverTranslated)
{
    // The dictionary has entries for two texts that also stand in the fields, so a translation
    // that ran after loading would change them.
    Build(kTwoSystems, "Alpha", WriteGermanDictionary({{"Alpha", u8"\u00dcbersetzt"}, {"lbl", "xyz"},
                                                       {"General", "Allgemein"}}));
    // Proves that the dictionary is in use; without this, untranslated fields would say nothing.
    EXPECT_EQ("Allgemein", form_->tbGeneral->Caption());
    std::vector<std::wstring> shown;
    ShowAndDrive([&](HWND form) {
        shown = FieldTexts(form);
        Press(FindNamed(form, L"btnCancel"));
        WaitClosed(form);
    });
    // Stops the test before the indexing below if the lambda never filled the vector.
    ASSERT_EQ(8u, shown.size());
    EXPECT_EQ(L"Alpha", shown[0]);
    EXPECT_EQ(L"lbl", shown[1]);
}

// ---- The layout ----

TEST_F(EditorTest, LayoutAsBuilt)
{
    // The form is built but not shown: the checks read the properties of its objects, so no helper
    // thread is needed.
    Build(kTwoSystems, "Alpha");
    EXPECT_EQ("Print system", form_->Caption());
    EXPECT_EQ(191, form_->HelpContext());
    ASSERT_EQ(3, form_->PageControl1->PageCount());
    EXPECT_EQ(form_->tbGeneral, form_->PageControl1->Pages(0));
    EXPECT_EQ(form_->tbDocument, form_->PageControl1->Pages(1));
    EXPECT_EQ(form_->tbVariables, form_->PageControl1->Pages(2));
    EXPECT_EQ("General", form_->tbGeneral->Caption());
    EXPECT_EQ("Document", form_->tbDocument->Caption());
    EXPECT_EQ("Variables", form_->tbVariables->Caption());
    EXPECT_TRUE(form_->btnOK->Default());
    // OK carries no modal result, so clicking it does not close the form by itself and the name
    // check can keep it open. Cancel carries one and needs no check.
    EXPECT_EQ(0, form_->btnOK->ModalResult());
    EXPECT_TRUE(form_->btnCancel->Cancel());
    EXPECT_EQ(qex::mrCancel, form_->btnCancel->ModalResult());

    const struct {
        qex::TLabel* label;
        qex::TTntEdit* field;
        const char* caption;
    } rows[] = {
        {form_->lblName, form_->eName, "Name:"},
        {form_->Label1, form_->eExt, "File Extension:"},
        {form_->Label2, form_->eStartDoc, "Document start:"},
        {form_->Label3, form_->eEndDoc, "Document end:"},
        {form_->lblStartPage, form_->eStartPage, "Page start:"},
        {form_->lblEndPage, form_->eEndPage, "Page end:"},
        {form_->lblVariables, form_->eVariables, "Variables:"},
        {form_->lblQuantity, form_->eQuantity, "Quantity:"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.caption, row.label->Caption());
        // Each label has to point to the field it describes, since a label passes the focus on to
        // that control.
        EXPECT_EQ(row.field, row.label->FocusControl()) << row.caption;
    }

    // The tags are distinct, from 0 to 5, and do not follow the order of kFieldNames, so one must
    // not be used as an index into the other.
    const struct {
        qex::TSpeedButton* button;
        int32_t tag;
    } buttons[] = {
        {form_->btnVariables, 0}, {form_->btnQuantity, 1}, {form_->btnStartDoc, 2},
        {form_->btnEndDoc, 3},    {form_->btnStartPage, 4}, {form_->btnEndPage, 5},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(b.tag, b.button->Tag()) << b.button->Name();
        EXPECT_TRUE(b.button->HasGlyph()) << b.button->Name();
    }

    // Only the relative order is checked, so a control added in between does not break the test.
    EXPECT_LT(form_->PageControl1->TabOrder(), form_->btnOK->TabOrder());
    EXPECT_LT(form_->btnOK->TabOrder(), form_->btnCancel->TabOrder());
    EXPECT_LT(form_->btnCancel->TabOrder(), form_->btnHelp->TabOrder());
    EXPECT_EQ(0, form_->PopupMenu1->Items().Count());
}

// The three pages on the display, each written as a screenshot under the build folder.
TEST_F(EditorTest, ScreenshotsOfThePages)
{
    Build(kTwoSystems, "Alpha");
    std::vector<LRESULT> pages;
    ShowAndDrive([&](HWND form) {
        HWND pageControl = FindNamed(form, L"PageControl1");
        const char* const names[] = {"editor-general", "editor-document", "editor-variables"};
        for (int i = 0; i < 3; ++i) {
            // Returns after the tab has been selected and the page has had time to paint, so the
            // screenshot shows the finished page.
            ShowPage(pageControl, i);
            // Asks the control instead of recording i, so a click that failed to switch the page
            // shows up in the comparison.
            pages.push_back(::SendMessageW(pageControl, TCM_GETCURSEL, 0, 0));
            SaveWindowScreenshot(form, names[i]);
        }
        Press(FindNamed(form, L"btnCancel"));
        WaitClosed(form);
    });
    // The extra parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ((std::vector<LRESULT>{0, 1, 2}), pages);
    for (const char* name : {"editor-general", "editor-document", "editor-variables"})
        EXPECT_TRUE(qextest::Exists(std::string("screenshots\\") + name + ".bmp")) << name;
}

}  // namespace
