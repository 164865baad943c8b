// The editor's marker menu: its items as built for each button, the menu on the display at the
// button's corner, and insertion into the button's field, picked with the keyboard.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EditorDriver.h"
#include "CharTokens.h"
#include "SysUtils.h"

using namespace editortest;

namespace {

// The order is that of the menu: the tests use an index here as the item's position, and the hint
// is the name in square brackets, so index 5 stands for "[DefaultValue]".
const char* const kFieldItems[] = {"Name", "Prefix", "Suffix", "Length", "Prompt", "DefaultValue"};

// The comparison is exact, padding included: "CR  " finds its row, while "CR" gives -1.
// PickFromMenu uses the row as the number of Down presses within the submenu.
int RowOf(const char* mnemonic)
{
    for (int i = 0; i < qex::SpecialCharCount; ++i) {
        if (std::strcmp(qex::SpecialChars[i].Mnemonic, mnemonic) == 0) return i;
    }
    return -1;
}

class MarkerMenuTest : public EditorFixture {};

// ---- The items of a build ----

struct KindCase {
    int32_t kind;
    bool fieldItems;
};

class MarkerMenuKindTest : public EditorFixture, public ::testing::WithParamInterface<KindCase> {};

TEST_P(MarkerMenuKindTest, ItemsOfTheBuild)
{
    Build("", "");
    // A build for another kind first: its items must all go.
    form_->BuildMarkerMenu(GetParam().kind == 0 ? 1 : 0);
    // Kinds other than 0 follow a build of kind 0, the one with field items, so a leftover item
    // would raise both counts below.
    form_->BuildMarkerMenu(GetParam().kind);
    qex::TMenuItem& top = form_->PopupMenu1->Items();
    const int fieldCount = GetParam().fieldItems ? 6 : 0;
    ASSERT_EQ(fieldCount + 1, top.Count());
    // The menu component owns the submenu's items too. With the table's 35 rows that makes 6 + 1 +
    // 35 = 42 for kind 0 and 1 + 35 = 36 for the rest.
    EXPECT_EQ(fieldCount + 1 + qex::SpecialCharCount, form_->PopupMenu1->ComponentCount())
        << "the items of the earlier build are freed";
    for (int i = 0; i < fieldCount; ++i) {
        EXPECT_EQ(kFieldItems[i], top.Items(i)->Caption());
        EXPECT_EQ(std::string("[") + kFieldItems[i] + "]", top.Items(i)->Hint());
        EXPECT_TRUE(static_cast<bool>(top.Items(i)->OnClick));
    }
    // The header follows the field items directly: index 6 for kind 0, index 0 for a kind without
    // them.
    qex::TMenuItem* header = top.Items(fieldCount);
    EXPECT_EQ("Special characters", header->Caption());
    EXPECT_FALSE(static_cast<bool>(header->OnClick));
    ASSERT_EQ(qex::SpecialCharCount, header->Count());
    for (int i = 0; i < qex::SpecialCharCount; ++i) {
        const qex::recSpecChar& row = qex::SpecialChars[i];
        char code[4];
        std::snprintf(code, sizeof code, "%03u", static_cast<unsigned>(row.Code));
        std::string token = row.Mnemonic;
        // The table pads mnemonics with blanks; the inserted token drops them, so "CR  " becomes
        // "<CR>". The caption keeps the padding, which lines up the full names.
        token.erase(token.find_last_not_of(' ') + 1);
        EXPECT_EQ(std::string(code) + "  " + row.Mnemonic + "  " + row.FullName, header->Items(i)->Caption());
        EXPECT_EQ("<" + token + ">", header->Items(i)->Hint());
        EXPECT_TRUE(static_cast<bool>(header->Items(i)->OnClick));
    }
}

// Kind 0 alone has field items. The values -1 and 6 lie just outside the run from 0 to 5 and must
// still give the header with its full submenu.
INSTANTIATE_TEST_SUITE_P(Kinds, MarkerMenuKindTest,
                         ::testing::Values(KindCase{0, true}, KindCase{1, false}, KindCase{2, false},
                                           KindCase{3, false}, KindCase{4, false}, KindCase{5, false},
                                           KindCase{-1, false}, KindCase{6, false}));

TEST_F(MarkerMenuTest, CaptionsInTableOrder)
{
    Build("", "");
    form_->BuildMarkerMenu(2);
    // Kind 2 has no field items, so the header is the first and only top item.
    qex::TMenuItem* header = form_->PopupMenu1->Items().Items(0);
    ASSERT_EQ(qex::SpecialCharCount, header->Count());
    EXPECT_EQ("001  SOH   Start of Heading", header->Items(0)->Caption());
    EXPECT_EQ("188  FNC1  Function Code 1", header->Items(31)->Caption());
    std::vector<std::string> codes;
    for (int i = 0; i < header->Count(); ++i) codes.push_back(header->Items(i)->Caption().substr(0, 3));
    // 001 to 031 in the table's order (not numeric), then 188 to 191.
    const std::vector<std::string> expected = {
        "001", "002", "003", "004", "023", "025", "005", "006", "007",
        "008", "009", "011", "013", "010", "012", "014", "015", "016",
        "017", "018", "019", "020", "028", "029", "030", "031", "021",
        "022", "024", "026", "027", "188", "189", "190", "191"};
    EXPECT_EQ(expected, codes);
}

// The header is translated; the field items keep their names, which templates use.
TEST_F(MarkerMenuTest, TranslatedHeaderAndEnglishFieldItems)
{
    // The dictionary also offers translations for two field names, so a build that translated them
    // would be caught by the captions below.
    Build("", "", WriteGermanDictionary({{"Special characters", "Sonderzeichen"}, {"Name", "Bezeichnung"},
                                         {"Prefix", u8"Pr\u00e4fix"}}));
    form_->BuildMarkerMenu(0);
    qex::TMenuItem& top = form_->PopupMenu1->Items();
    ASSERT_EQ(7, top.Count());
    EXPECT_EQ("Name", top.Items(0)->Caption());
    EXPECT_EQ("Prefix", top.Items(1)->Caption());
    EXPECT_EQ("[Name]", top.Items(0)->Hint());
    EXPECT_EQ("Sonderzeichen", top.Items(6)->Caption());
}

// A kind without a field aims the menu nowhere: its items insert nothing.
TEST_F(MarkerMenuTest, KindOutsideTheButtonsInsertsNothing)
{
    Build("[S]\r\nVariables=v\r\nQuantity=q\r\nStartDoc=s\r\n", "S");
    form_->LoadSystem();
    form_->BuildMarkerMenu(0);
    // The build for kind 0 came first on purpose: if its target field survived this second build,
    // the click below would write into that field.
    form_->BuildMarkerMenu(7);
    // The first Items(0) is the header, the second its first row. Click is called directly, so no
    // menu window is needed.
    form_->PopupMenu1->Items().Items(0)->Items(0)->Click();
    EXPECT_EQ(L"v", form_->eVariables->Text());
    EXPECT_EQ(L"q", form_->eQuantity->Text());
    EXPECT_EQ(L"s", form_->eStartDoc->Text());
}

// ---- The menu on the display ----

struct ShownMenu {
    bool found = false;
    RECT rect{};
    std::vector<std::wstring> captions;
    std::vector<std::wstring> subCaptions;  // of the last item's submenu
};

// Finds the popup by the system's menu window class, asks the window for its menu handle and reads
// the texts from that handle. When no menu appears in time, found stays false and the caller has
// to check it.
ShownMenu ReadShownMenu()
{
    ShownMenu shown;
    HWND menu = nullptr;
    if (!WaitFor([&] { return (menu = FindTopLevel(L"#32768")) != nullptr; })) return shown;
    ::Sleep(100);
    shown.found = true;
    ::GetWindowRect(menu, &shown.rect);
    auto* handle = reinterpret_cast<HMENU>(::SendMessageW(menu, MN_GETHMENU, 0, 0));
    // Reads by position, since the items' command ids are not known here. The buffer cuts a text
    // after 255 characters.
    auto read = [](HMENU m, std::vector<std::wstring>& into) {
        for (int i = 0; i < ::GetMenuItemCount(m); ++i) {
            wchar_t text[256] = {};
            ::GetMenuStringW(m, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
            into.push_back(text);
        }
    };
    read(handle, shown.captions);
    // The submenu's handle exists before the submenu is opened, so its texts can be read without a
    // key press. It hangs on the last item, the header.
    if (HMENU sub = ::GetSubMenu(handle, ::GetMenuItemCount(handle) - 1)) read(sub, shown.subCaptions);
    return shown;
}

struct ButtonCase {
    const wchar_t* button;
    int page;
    // Counts the header as well: 7 is six field items plus the header, 1 is the header alone.
    size_t topItems;
    const char* screenshot;  // or none
};

class MarkerMenuShownTest : public EditorFixture, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(MarkerMenuShownTest, OpensAtTheButtonsTopRightCorner)
{
    const ButtonCase& c = GetParam();
    Build("", "");
    // Filled while the form runs and checked only after it has closed, so a failed check cannot
    // leave a menu or the form open.
    ShownMenu shown;
    RECT button{};
    ShowAndDrive([&](HWND form) {
        ShowPage(FindNamed(form, L"PageControl1"), c.page);
        HWND wnd = FindNamed(form, c.button);
        ::GetWindowRect(wnd, &button);
        Press(wnd);
        shown = ReadShownMenu();
        if (shown.found && c.screenshot != nullptr) {
            // With the submenu open: down to its header, right into it.
            HWND menu = FindTopLevel(L"#32768");
            // Nothing is selected when the menu opens, so the first Down selects item 0 and seven
            // presses reach item 6, the header.
            for (size_t i = 0; i < shown.captions.size(); ++i) PostKey(menu, VK_DOWN);
            PostKey(menu, VK_RIGHT);
            HWND sub = nullptr;
            // The open menu is passed along because the submenu's window has the same class and
            // must be told apart from it.
            WaitFor([&] { return (sub = FindTopLevel(L"#32768", nullptr, menu)) != nullptr; });
            ::Sleep(200);
            // The picture covers the form, the menu and, when it opened, the submenu, by uniting
            // their screen rectangles.
            RECT all = shown.rect;
            RECT part{};
            ::GetWindowRect(form, &part);
            ::UnionRect(&all, &all, &part);
            if (sub != nullptr && ::GetWindowRect(sub, &part)) ::UnionRect(&all, &all, &part);
            SaveScreenshot(all, c.screenshot);
        }
        // Esc closes one level at a time.
        WaitFor([] {
            // The wait doubles as a loop: each round posts one Esc and reports false, until a
            // round finds no menu window. If no menu opened at all, it ends at once.
            HWND menu = FindTopLevel(L"#32768");
            if (menu == nullptr) return true;
            PostKey(menu, VK_ESCAPE);
            ::Sleep(100);
            return false;
        });
        Press(FindNamed(form, L"btnCancel"));
    });
    ASSERT_TRUE(shown.found);
    // Both rectangles are in screen coordinates. A rectangle's right edge is exclusive, so the
    // menu starts at the first pixel beyond the button.
    EXPECT_EQ(button.right, shown.rect.left);
    EXPECT_EQ(button.top, shown.rect.top);
    ASSERT_EQ(c.topItems, shown.captions.size());
    // Written as i + 1 < topItems to leave out the header; with one top item the loop does not
    // run.
    for (size_t i = 0; i + 1 < c.topItems; ++i) EXPECT_EQ(qex::AnsiToWide(kFieldItems[i]), shown.captions[i]);
    EXPECT_EQ(L"Special characters", shown.captions.back());
    ASSERT_EQ(static_cast<size_t>(qex::SpecialCharCount), shown.subCaptions.size());
    EXPECT_EQ(L"001  SOH   Start of Heading", shown.subCaptions.front());
    if (c.screenshot != nullptr) {
        EXPECT_TRUE(qextest::Exists(std::string("screenshots\\") + c.screenshot + ".bmp"));
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, MarkerMenuShownTest,
                         ::testing::Values(ButtonCase{L"btnVariables", 2, 7, "editor-marker-menu"},
                                           ButtonCase{L"btnQuantity", 2, 1, nullptr},
                                           ButtonCase{L"btnStartDoc", 1, 1, nullptr},
                                           ButtonCase{L"btnEndPage", 1, 1, nullptr}));

// ---- Insertion ----

// One pick from the menu of a button: a field item by its index, or a special character's row.
struct Pick {
    int fieldItem;   // -1 for a special character
    // Padded with blanks exactly as in the table, since RowOf compares the whole string; null for
    // a field item, where it is not read.
    const char* mnemonic;
};

// Picks with the keyboard, as a user without a mouse would: down to the item, right into the
// submenu, Enter.
void PickFromMenu(HWND button, const Pick& pick)
{
    Press(button);
    HWND menu = nullptr;
    // Without a menu nothing is picked, and the caller notices it by the field's unchanged text.
    if (!WaitFor([&] { return (menu = FindTopLevel(L"#32768")) != nullptr; })) return;
    ::Sleep(100);
    auto* handle = reinterpret_cast<HMENU>(::SendMessageW(menu, MN_GETHMENU, 0, 0));
    const int header = ::GetMenuItemCount(handle) - 1;
    const int target = pick.fieldItem >= 0 ? pick.fieldItem : header;
    // One press more than the index, because the first Down only selects item 0: index 5 takes six
    // presses, the header at index 6 takes seven.
    for (int i = 0; i <= target; ++i) PostKey(menu, VK_DOWN);
    if (pick.fieldItem < 0) {
        PostKey(menu, VK_RIGHT);
        ::Sleep(100);
        WaitFor([&] { return FindTopLevel(L"#32768", nullptr, menu) != nullptr; });
        // Right opens the submenu with its first row already selected, so here the presses equal
        // the row: none for row 0, 34 for the last of 35 rows.
        for (int i = 0; i < RowOf(pick.mnemonic); ++i) PostKey(menu, VK_DOWN);
    }
    PostKey(menu, VK_RETURN);
    WaitFor([] { return FindTopLevel(L"#32768") == nullptr; });
    ::Sleep(100);  // the item's command reaches the utility window after the menu closed
}

struct InsertCase {
    const char* name;
    const wchar_t* button;
    const wchar_t* field;
    int page;
    std::wstring text;
    // Equal start and end place a caret; otherwise the characters from selStart up to, but not
    // including, selEnd are selected and get replaced.
    int selStart;
    int selEnd;
    std::vector<Pick> picks;
    std::wstring expected;
    int expectedStart;
    int expectedEnd;
};

// The expected selection spans the inserted text: "<CR>" at 1 has four characters and ends at 5.
// With two picks, "[Name]" stays selected from 1 to 7, so the second pick replaces it, and
// "[DefaultValue]" with its 14 characters ends at 15.
const InsertCase kInsertCases[] = {
    {"FieldNameIntoEmptyField", L"btnVariables", L"eVariables", 2, L"", 0, 0, {{0, nullptr}}, L"[Name]", 0, 6},
    {"TokenAtTheCaret", L"btnStartDoc", L"eStartDoc", 1, L"abc", 1, 1, {{-1, "CR  "}}, L"a<CR>bc", 1, 5},
    {"TokenReplacesTheSelection", L"btnQuantity", L"eQuantity", 2, L"abcdef", 1, 3, {{-1, "LF  "}},
     L"a<LF>def", 1, 5},
    {"SecondPickReplacesTheFirst", L"btnVariables", L"eVariables", 2, L"x", 1, 1, {{0, nullptr}, {5, nullptr}},
     L"x[DefaultValue]", 1, 15},
    {"LastRowOfTheTable", L"btnEndPage", L"eEndPage", 1, L"", 0, 0, {{-1, "FNC4"}}, L"<FNC4>", 0, 6},
};

class MarkerMenuInsertTest : public EditorFixture, public ::testing::WithParamInterface<InsertCase> {};

TEST_P(MarkerMenuInsertTest, InsertsAndSelectsTheText)
{
    const InsertCase& c = GetParam();
    // A mnemonic that is not found would send no Down presses in the submenu and pick its first
    // row instead, so the longest search is checked up front.
    ASSERT_GE(RowOf("FNC4"), 0);
    Build("", "");
    std::wstring text;
    DWORD start = 0;
    DWORD end = 0;
    HWND focused = nullptr;
    HWND field = nullptr;
    ShowAndDrive([&](HWND form) {
        ShowPage(FindNamed(form, L"PageControl1"), c.page);
        field = FindNamed(form, c.field);
        ::SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.text.c_str()));
        // The click gives the field the focus but also moves the caret, so the case's selection
        // can only be set after it.
        ClickAt(field, POINT{2, 2});
        WaitFor([&] { return FocusedWindow(form) == field; });
        ::Sleep(100);  // the click's button-up too, before the selection is set
        ::SendMessageW(field, EM_SETSEL, static_cast<WPARAM>(c.selStart), c.selEnd);
        for (const Pick& pick : c.picks) PickFromMenu(FindNamed(form, c.button), pick);
        // Text, selection and focus have to be read before Cancel closes the form and its
        // controls.
        text = WindowText(field);
        start = EditSelection(field, &end);
        focused = FocusedWindow(form);
        Press(FindNamed(form, L"btnCancel"));
    });
    EXPECT_EQ(c.expected, text);
    EXPECT_EQ(static_cast<DWORD>(c.expectedStart), start);
    EXPECT_EQ(static_cast<DWORD>(c.expectedEnd), end);
    // The button was pressed in between, so the insertion must have brought the focus back to the
    // field.
    EXPECT_EQ(field, focused);
}

// The case's name becomes part of the test's name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, MarkerMenuInsertTest, ::testing::ValuesIn(kInsertCases),
                         [](const ::testing::TestParamInfo<InsertCase>& info) { return info.param.name; });

// Typing in one field and then using another field's button inserts into the button's field,
// which takes the focus.
TEST_F(MarkerMenuTest, InsertsIntoTheButtonsFieldAfterTypingInAnother)
{
    Build("", "");
    std::wstring startDoc;
    std::wstring endDoc;
    HWND focused = nullptr;
    HWND startDocField = nullptr;
    ShowAndDrive([&](HWND form) {
        ShowPage(FindNamed(form, L"PageControl1"), 1);
        startDocField = FindNamed(form, L"eStartDoc");
        HWND endDocField = FindNamed(form, L"eEndDoc");
        Type(endDocField, L"typed");
        // The typed characters must have arrived before the menu is used, or they could still be
        // under way when the focus moves to the other field.
        WaitFor([&] { return WindowText(endDocField) == L"typed"; });
        PickFromMenu(FindNamed(form, L"btnStartDoc"), Pick{-1, "SOH "});
        startDoc = WindowText(startDocField);
        endDoc = WindowText(endDocField);
        focused = FocusedWindow(form);
        Press(FindNamed(form, L"btnCancel"));
    });
    EXPECT_EQ(L"<SOH>", startDoc);
    EXPECT_EQ(L"typed", endDoc);
    EXPECT_EQ(startDocField, focused);
}

}  // namespace
