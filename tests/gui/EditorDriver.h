// Shared by the editor's GUI tests: the editor built over a borrowed in-memory definitions file,
// shown modally on the test thread while a helper thread drives it with real window messages,
// as a user would, and finds the error box and the popup menu on the display.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Dictionary.h"
#include "FEditSystem.h"
#include "Forms.h"
#include "GuiDriver.h"
#include "IniFiles.h"
#include "QexTest.h"
#include "SysUtils.h"

namespace editortest {

using namespace qextest;

// Types Text into an edit field: a click gives it the focus, then one WM_CHAR per character.
inline void Type(HWND edit, const std::wstring& text)
{
    ClickAt(edit, POINT{2, 2});
    for (wchar_t ch : text) ::PostMessageW(edit, WM_CHAR, ch, 1);
}

// The error box of ShowError: its text once it is up; closed with OK. Empty when none came.
struct SeenBox {
    bool found = false;
    std::wstring text;
};
inline SeenBox CloseErrorBox(int timeoutMs = kDriverWaitMs)
{
    SeenBox seen;
    if (auto text = CloseMessageBox(L"Error", IDOK, timeoutMs)) {
        seen.found = true;
        seen.text = *text;
    }
    return seen;
}

// The page control's tab of that index, clicked with the mouse.
inline void ShowPage(HWND pageControl, int index)
{
    RECT tab{};
    ::SendMessageW(pageControl, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&tab));
    ClickAt(pageControl, POINT{(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
    WaitFor([&] { return ::SendMessageW(pageControl, TCM_GETCURSEL, 0, 0) == index; }, 2000);
    ::Sleep(100);  // let the page paint
}

inline DWORD EditSelection(HWND edit, DWORD* end)
{
    DWORD start = 0;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(end));
    return start;
}

// The editor over a borrowed copy of the definitions file, with the host's system folder (and so
// the definitions file on disk) in a scratch folder.
class EditorFixture : public ::testing::Test {
protected:
    // The file on disk that the name check reads; Text as bytes, or no file for null.
    void WriteDisk(const char* text)
    {
        if (text != nullptr) qextest::WriteBytes(host_.DefinitionsFile(), text);
    }

    // A dictionary file in the scratch folder translating each native text into German (3);
    // Entries are UTF-8 pairs.
    std::string WriteGermanDictionary(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        std::string text = "language 0 \"English\"\nlanguage 3 \"Deutsch\"\n";
        for (const auto& entry : entries) text += "text \"" + entry.first + "\"\n3 \"" + entry.second + "\"\n";
        const std::string file = host_ / "QExExp.mld";
        qextest::WriteBytes(file, text);
        return file;
    }

    // Builds the editor as the list dialog does: translated, without owner, then IniFile and
    // SystemName. The dictionary names a file that does not exist unless DictionaryFile is given.
    void Build(const std::string& borrowedText, const std::string& systemName,
               const std::string& dictionaryFile = std::string())
    {
        ini_ = std::make_unique<qex::TMemIniFile>(qex::TMemIniFile::FromText(borrowedText));
        dictionary_.reset(new qex::TIvBinaryDictionary(nullptr));
        dictionary_->SetFileName(dictionaryFile.empty() ? host_ / "none.mld" : dictionaryFile);
        dictionary_->SetLanguage(dictionaryFile.empty() ? 0 : 3);
        form_ = qex::TMultiLangForm::CreateTranslated<qex::TEditPrintSystemForm>(nullptr, dictionary_.get());
        form_->IniFile = ini_.get();
        form_->SystemName = systemName;
    }

    // Shows the editor modally; Drive runs on a helper thread once the window is up. Whatever
    // Drive leaves open (a box, a menu, the editor) is closed afterwards, so a failed step
    // cannot hang the test.
    int ShowAndDrive(const std::function<void(HWND form)>& drive)
    {
        HWND form = form_->Handle();
        std::atomic<bool> done{false};
        std::thread driver([&] {
            if (WaitFor([&] { return ::IsWindowVisible(form) != FALSE; })) drive(form);
            for (int round = 0; round < 200 && !done; ++round) {
                if (HWND box = FindTopLevel(L"#32770", L"Error"))
                    ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                if (HWND menu = FindTopLevel(L"#32768")) PostKey(menu, VK_ESCAPE);
                if (round > 0 && ::IsWindowVisible(form)) ::PostMessageW(form, WM_CLOSE, 0, 0);
                ::Sleep(50);
            }
        });
        const int result = form_->ShowModal();
        done = true;
        driver.join();
        return result;
    }

    qextest::HostSystemFolder host_;
    std::unique_ptr<qex::TMemIniFile> ini_;
    qex::Owned<qex::TIvBinaryDictionary> dictionary_;
    qex::Owned<qex::TEditPrintSystemForm> form_;

    void TearDown() override
    {
        form_.reset();  // the forms of a call go before their dictionary
        dictionary_.reset();
    }
};

}  // namespace editortest
