// The translation run time and the translatable base form: the dictionary file format, the
// translation of a form's texts, the dictionary file search, the layer's own texts, right-to-left
// mirroring, the application help handler and the font by Windows version.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "Data.h"
#include "FormsDriver.h"
#include "FormsTestForms.h"
#include "HtmlHlp.h"
#include "QexTest.h"

using namespace qex;
using namespace formstest;

namespace {

// Set during static initialisation, on the thread that starts the program. The tests pass it to
// FindNamedTopLevel to look for the error dialog among that thread's windows.
const DWORD kGuiThread = ::GetCurrentThreadId();

// A German (3) and Hebrew (17) dictionary for the test form. Caption names the file, so that a
// test sees which of several files was read.
std::string TestDictionary(const std::string& formCaption = "Testformular")
{
    // The file opens with a UTF-8 byte order mark, which the parser has to accept ahead of the
    // first comment. Several texts have a German translation only. The caption goes in without
    // escaping, so it must not contain a quote or a backslash.
    return "\xEF\xBB\xBF# test dictionary\n"
           "language 3 \"Deutsch\"\n"
           "language 17 \"\xD7\xA2\xD7\x91\xD7\xA8\xD7\x99\xD7\xAA\" rtl\n"
           "\n"
           "text \"Test form\"\n"
           "3 \"" + formCaption + "\"\n"
           "17 \"\xD7\x98\xD7\x95\xD7\xA4\xD7\xA1 \xD7\x91\xD7\x93\xD7\x99\xD7\xA7\xD7\x94\"\n"
           "text \"Panel hint\"\n3 \"Hinweis\"\n"
           "text \"Cancel\"\n3 \"Abbrechen\"\n17 \"\xD7\x91\xD7\x99\xD7\x98\xD7\x95\xD7\x9C\"\n"
           "text \"&Run\"\n3 \"&Ausf\xC3\xBChren\"\n"
           "text \"First\"\n3 \"Erste\"\n"
           "text \"First hint\"\n3 \"Erster Hinweis\"\n"
           "text \"Inner\"\n3 \"Innen\"\n"
           "text \"Owned text\"\n3 \"Eigener Text\"\n"
           "text \"Save as\"\n3 \"Speichern unter\"\n"
           "text \"Name %s already in use.\"\n3 \"Name %s bereits vergeben.\"\n"
           "text \"Error\"\n3 \"Fehler\"\n"
           "text \"OK\"\n3 \"Jawohl\"\n"
           "text \"Cannot read the file\"\n3 \"Datei nicht lesbar\"\n";
}

// The current folder for the length of a test.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder)
    {
        char buffer[MAX_PATH];
        ::GetCurrentDirectoryA(MAX_PATH, buffer);
        previous_ = buffer;
        ::SetCurrentDirectoryA(folder.c_str());
    }
    // The current folder belongs to the whole process. The tests declare this object after their
    // DictionaryPlaces, so it is destroyed first and the process has left the scratch folder
    // before that folder is removed; Windows does not remove a folder that is some process's
    // current one.
    ~CurrentFolder() { ::SetCurrentDirectoryA(previous_.c_str()); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::string previous_;
};

std::string CommonFilesFolder()
{
    // Zeroed, so a failed shell call gives an empty string and not whatever was on the stack.
    char path[MAX_PATH] = {};
    ::SHGetSpecialFolderPathA(nullptr, path, CSIDL_PROGRAM_FILES_COMMON, FALSE);
    return path;
}

// Dictionary files in the places the search looks, each removed again.
class DictionaryPlaces {
public:
    // Only the path is worked out here. The folder itself is made by Ensure when a file is first
    // put there.
    DictionaryPlaces() : brevant_(CommonFilesFolder() + "\\Brevant Shared") {}
    ~DictionaryPlaces()
    {
        // Files go before folders, because RemoveDirectory takes only empty ones. Ensure lists a
        // parent before its child, so the reverse walk removes the child first.
        for (const std::string& file : written_) ::DeleteFileA(file.c_str());
        for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) ::RemoveDirectoryA(it->c_str());
        ::RemoveDirectoryA(brevant_.c_str());
    }
    DictionaryPlaces(const DictionaryPlaces&) = delete;
    DictionaryPlaces& operator=(const DictionaryPlaces&) = delete;

    const qextest::ScratchFolder& Current() const { return current_; }
    // Writes the test dictionary with the given German form caption under the fixed name
    // QExExp.mld and returns its full path. The folder may be given with or without a trailing
    // backslash.
    std::string Put(const std::string& folder, const std::string& caption)
    {
        Ensure(folder);
        const std::string file = IncludeTrailingPathDelimiter(folder) + "QExExp.mld";
        qextest::WriteBytes(file, TestDictionary(caption));
        written_.push_back(file);
        return file;
    }
    std::string InCurrent(const std::string& caption) { return Put(current_.Path(), caption); }
    std::string BesideExecutable(const std::string& caption) { return Put(qextest::ExeFolder(), caption); }
    std::string InBrevant(const std::string& caption) { return Put(brevant_, caption); }
    std::string BrevantPath() const { return brevant_ + "\\QExExp.mld"; }

private:
    // Makes the missing folders of a path from the top down. The parameter is a copy because
    // trailing backslashes are trimmed from it, including the one ExtractFilePath leaves on the
    // parent in the recursive call. The recursion ends at the first folder that exists, and only
    // folders created here are listed, so those already present survive the cleanup.
    void Ensure(std::string folder)
    {
        while (!folder.empty() && folder.back() == '\\') folder.pop_back();
        if (::GetFileAttributesA(folder.c_str()) != INVALID_FILE_ATTRIBUTES) return;
        Ensure(ExtractFilePath(folder));
        if (::CreateDirectoryA(folder.c_str(), nullptr)) folders_.push_back(folder);
    }

    qextest::ScratchFolder current_;
    std::string brevant_;
    std::vector<std::string> written_;
    std::vector<std::string> folders_;
};

// The call's data module with its dictionary set to Language, as the entry points set it.
Owned<TdmData> DataModule(int language)
{
    // The caller owns the module, and the module holds the dictionary that the forms use. The
    // tests declare the module before the form, so the form is destroyed first.
    auto module = TdmData::Create(Application);
    module->Dictionary->SetMasterLanguage(0);
    module->Dictionary->SetLanguage(language);
    return module;
}

// ---- the dictionary file ----

TEST(FormsDictionary, ReadsLanguagesTextsAndEscapes)
{
    const TDictionaryContent content = ParseDictionary(
        "language 1 \"Sloven\xC5\xA1\xC4\x8Dina\"\n"
        "language 17 \"Hebrew\" rtl   # written right to left\n"
        "  # indented comment\n"
        "text \"Say \\\"hi\\\"\\r\\n\\tnow \\\\\"\n"
        "  1 \"Reci \\\"\xC5\xBEivjo\\\"\"\n",
        "test.mld");
    ASSERT_EQ(content.languages.size(), 2u);
    EXPECT_EQ(content.languages.at(1).name, L"Sloven\u0161\u010Dina");
    EXPECT_FALSE(content.languages.at(1).rightToLeft);
    EXPECT_TRUE(content.languages.at(17).rightToLeft);
    // Texts are keyed by their unescaped form: the backslash pairs in the file have become a
    // quote, a carriage return, a line feed, a tab and a single backslash. The lookup also shows
    // that the comment after "rtl" and the indented lines did not disturb the parse.
    const auto entry = content.texts.find(L"Say \"hi\"\r\n\tnow \\");
    ASSERT_NE(entry, content.texts.end());
    EXPECT_EQ(entry->second.at(1), L"Reci \"\u017Eivjo\"");
}

TEST(FormsDictionary, MalformedFileNamesFileAndLine)
{
    // Each input has one fault, and the number in brackets is its line counted from 1 with blank
    // lines included: in the case with a repeated text "A", the empty second line puts the error
    // at 3. The invalid UTF-8 is C3, which opens a two-byte sequence, followed by 28, which cannot
    // continue one.
    const std::pair<const char*, const char*> cases[] = {
        {"language 3 \"De\"\n3 \"Hallo\"\n", "d.mld(2): a translation before the first text"},
        {"text \"Hello\"\n3 \"Hallo\"\n", "d.mld(2): language 3 is not declared"},
        {"language 30 \"Too far\"\n", "d.mld(1): a language index from 0 to 29 expected"},
        {"language 3 \"De\"\nlanguage 3 \"De\"\n", "d.mld(2): language 3 is declared twice"},
        {"language 3 \"De\"\ntext \"A\"\n3 \"B\"\n3 \"C\"\n", "d.mld(4): the text has two translations into language 3"},
        {"text \"A\"\n\ntext \"A\"\n", "d.mld(3): this text is listed twice"},
        {"text \"open\n", "d.mld(1): the text has no closing quote"},
        {"text \"bad \\q\"\n", "d.mld(1): unknown escape; use \\\" \\\\ \\n \\r or \\t"},
        {"text \"A\" extra\n", "d.mld(1): unexpected text at the end of the line"},
        {"msgid \"A\"\n", "d.mld(1): expected \"language\", \"text\" or a translation"},
        {"text \"\xC3\x28\"\n", "d.mld(1): the text is not UTF-8"},
        {"text \"\"\n", "d.mld(1): the empty text needs no translation"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(message);
        try {
            ParseDictionary(text, "d.mld");
            // Reached only when the parser accepted the input. It records a failure without
            // leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const EDictionaryError& error) {
            EXPECT_EQ(error.Message(), message);
        }
    }
}

TEST(FormsDictionary, OpeningAMalformedFileLeavesTheConstructor)
{
    DictionaryPlaces places;
    CurrentFolder current(places.Current().Path());
    // Written directly, since Put can write only the well-formed dictionary. The file is therefore
    // not on the cleanup list of places, and the test deletes it itself at the end.
    qextest::WriteBytes(places.Current() / "QExExp.mld", "language 3 \"De\"\nnonsense\n");
    auto module = DataModule(3);
    try {
        TMultiLangForm::CreateTranslated<TFormsTestForm>(Application, module->Dictionary);
        ADD_FAILURE() << "no error";
    } catch (const EDictionaryError& error) {
        // The message carries the full path of the file that was found, not the bare name the
        // dictionary was given.
        EXPECT_EQ(error.Message(), places.Current().Path() + "QExExp.mld(2): expected \"language\", \"text\" or a translation");
    }
    ::DeleteFileA((places.Current() / "QExExp.mld").c_str());
}

TEST(FormsDictionary, DataModuleLayoutAndRunTimeErrorHandler)
{
    // The handler belongs to the shared application object. It is cleared first, so that finding
    // one below proves that creating the module installed it, and the old one is put back for the
    // tests that follow.
    const TExceptionEvent previous = Application->OnException;
    Application->OnException = nullptr;
    {
        auto module = TdmData::Create(Application);
        EXPECT_EQ(module->Name(), "dmData");
        ASSERT_NE(module->Dictionary, nullptr);
        EXPECT_EQ(module->Dictionary->Owner(), module.get());
        EXPECT_EQ(module->Dictionary->FileName(), "QExExp.mld");
        EXPECT_EQ(module->Dictionary->DictionaryName(), "Dictionary");
        EXPECT_TRUE(module->Dictionary->TranslateResourceStrings());
        EXPECT_FALSE(module->Dictionary->Active());
        // The dictionary is not active here, so this checks that a language chosen before a file
        // is open is remembered. The tests depend on that, since DataModule sets the language
        // before a form opens the dictionary.
        module->Dictionary->SetLanguage(7);
        EXPECT_EQ(module->Dictionary->Language(), 7) << "stored while closed";
        EXPECT_TRUE(static_cast<bool>(Application->OnException)) << "the run time installs its handler";
    }
    EXPECT_TRUE(static_cast<bool>(Application->OnException)) << "and it stays";
    Application->OnException = previous;
}

// ---- translating a form ----

TEST(FormsTranslation, SixPropertiesOnTheFormAndWhatItOwnsAtAnyDepth)
{
    DictionaryPlaces places;
    CurrentFolder current(places.Current().Path());
    places.InCurrent("Testformular");
    auto module = DataModule(3);
    auto form = TMultiLangForm::CreateTranslated<TFormsTestForm>(Application, module->Dictionary);

    // FormCreate ran before the translation, and TranslateText had no translator then.
    EXPECT_EQ(form->events.front(), "FormCreate");
    EXPECT_EQ(form->captionAtCreate, L"Test form");
    EXPECT_EQ(form->translatedAtCreate, "Test form");

    EXPECT_EQ(form->CaptionW(), L"Testformular");
    EXPECT_EQ(form->pMain->Hint(), "Hinweis");
    EXPECT_EQ(form->btnCancel->CaptionW(), L"Abbrechen");
    EXPECT_EQ(form->acRun->CaptionW(), L"&Ausf\u00FChren");
    EXPECT_EQ(form->btnRun->CaptionW(), L"&Ausf\u00FChren") << "the linked button follows its action";
    EXPECT_EQ(form->pmiFirst->Caption(), "Erste");
    EXPECT_EQ(form->pmiFirst->Hint(), "Erster Hinweis");
    EXPECT_EQ(form->pmiInner->Caption(), "Innen");
    EXPECT_EQ(form->SaveDialog1->Title(), "Speichern unter");
    EXPECT_EQ(form->lblName->CaptionW(), L"&Name:") << "no translation: unchanged";
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(form->holder->texts[i], L"Eigener Text") << "property " << i;
        EXPECT_EQ(form->innerHolder->texts[i], L"Eigener Text") << "property " << i << " one level down";
    }
    // Reads the text back from the window itself, which could still be the old one although the
    // property has changed.
    EXPECT_EQ(WindowText(form->Handle()), L"Testformular");

    EXPECT_EQ(form->TranslateText("Test form"), "Testformular");
    EXPECT_EQ(form->TranslateText("No such text"), "No such text");
    EXPECT_EQ(form->TranslateText(""), "");
    // The argument contains a placeholder of its own. It has to come out literally as "50%s", so
    // the translated pattern must be expanded once and the inserted text not scanned again.
    EXPECT_EQ(Format(form->TranslateText("Name %s already in use."), {"50%s"}), "Name 50%s bereits vergeben.");
    EXPECT_EQ(form->GetDictionary(), module->Dictionary);
    EXPECT_FALSE(form->Mirrored());
}

// Which file the search takes: the current folder, the executable's (the host's) folder, the
// library's folder, then "Brevant Shared" under the common program files folder. This test
// program is both the executable and the module holding the code, so the library's own step is
// seen with a name that has a folder part, which the run time does not look up beside the
// executable.
TEST(FormsTranslation, DictionarySearchOrder)
{
    // Powers of two, so that one case can name several places: Current | Host | Brevant is 1 + 2 +
    // 8 = 11, and testing a bit tells whether a file goes there.
    enum Place { Current = 1, Host = 2, Library = 4, Brevant = 8 };
    struct Case {
        const char* name;
        const char* fileName;
        int places;
        const wchar_t* caption;  // which file was read
        Place chosen;
    };
    // Each caption names the place its file was put in, so the form's caption shows which file was
    // read. With no file at all the form keeps "Test form", and the dictionary's file name is
    // expected to be the last place tried, hence Brevant as the chosen one.
    const Case cases[] = {
        {"current_before_host", "QExExp.mld", Current | Host | Brevant, L"from current", Current},
        {"host_before_brevant", "QExExp.mld", Host | Brevant, L"from host", Host},
        {"brevant_last", "QExExp.mld", Brevant, L"from Brevant", Brevant},
        {"nowhere_untranslated", "QExExp.mld", 0, L"Test form", Brevant},
        {"current_before_library", "QexFormsSub\\QExExp.mld", Current | Library | Brevant, L"from current", Current},
        {"library_before_brevant", "QexFormsSub\\QExExp.mld", Library | Brevant, L"from library", Library},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DictionaryPlaces places;
        CurrentFolder current(places.Current().Path());
        const std::string name = c.fileName;
        const std::string sub = ExtractFilePath(name);
        // Returns the path the search would try in this folder, and writes a file there only if
        // the case asks for it. For "QexFormsSub\QExExp.mld" the folder part is joined to the
        // place first, and Put then adds the file name. A combined mask such as Host | Library
        // matches when either bit is set.
        const auto put = [&](int place, const std::string& folder, const char* caption) {
            const std::string file = IncludeTrailingPathDelimiter(folder) + name;
            if (c.places & place) {
                places.Put(IncludeTrailingPathDelimiter(folder) + sub, caption);
            }
            return file;
        };
        const std::string files[] = {
            put(Current, places.Current().Path(), "from current"),
            put(Host | Library, qextest::ExeFolder(), c.places & Library ? "from library" : "from host"),
            put(Brevant, CommonFilesFolder() + "\\Brevant Shared", "from Brevant"),
        };
        // Host and Library share entry 1, because both stand for the folder of this program.
        const std::string& expected = files[c.chosen == Current ? 0 : c.chosen == Brevant ? 2 : 1];

        auto module = DataModule(3);
        // Has to come before the form is created, as creating the form is what starts the search.
        module->Dictionary->SetFileName(name);
        auto form = TMultiLangForm::CreateTranslated<TFormsTestForm>(Application, module->Dictionary);
        EXPECT_EQ(form->CaptionW(), c.caption);
        // Compared in lower case, since Windows paths do not depend on case and the two may be
        // spelled differently.
        EXPECT_EQ(LowerCase(module->Dictionary->FileName()), LowerCase(expected));
        EXPECT_EQ(FindNamedTopLevel(kGuiThread, L"ErrorDialog"), nullptr) << "nothing is reported";
    }
}

TEST(FormsTranslation, ASecondFormFindsTheFileAtOnceUnderTheSamePath)
{
    DictionaryPlaces places;
    places.InBrevant("from Brevant");
    CurrentFolder current(places.Current().Path());
    auto module = DataModule(3);
    auto first = TMultiLangForm::CreateTranslated<TFormsTestForm>(Application, module->Dictionary);
    const std::string found = module->Dictionary->FileName();
    // The first search has replaced the bare file name with the full path. The second form is
    // built on the same dictionary through the first one, and must leave that path as it is and
    // still be translated.
    auto second = TMultiLangForm::CreateTranslated<TFormsTestForm>(nullptr, first->GetDictionary());
    EXPECT_EQ(module->Dictionary->FileName(), found);
    EXPECT_EQ(second->CaptionW(), L"from Brevant");
    // Destroying the second form must not close the dictionary it shared, which the lookup through
    // the first form then checks.
    second.reset();
    EXPECT_EQ(first->TranslateText("Cancel"), "Abbrechen") << "the dictionary outlives the editor";
}

TEST(FormsTranslation, LayerTextsAndErrorMessagesGoThroughTheOpenDictionary)
{
    DictionaryPlaces places;
    CurrentFolder current(places.Current().Path());
    places.InCurrent("Testformular");
    auto module = DataModule(3);
    const TExceptionEvent previous = Application->OnException;
    // Clearing the handler also drops one that DataModule has just installed, so another module is
    // created to install it again. That module can go at once, because the handler stays after its
    // module is destroyed.
    Application->OnException = nullptr;
    auto dictionary = TdmData::Create(nullptr);  // installs the run time's handler
    dictionary.reset();
    auto form = TMultiLangForm::CreateTranslated<TFormsTestForm>(Application, module->Dictionary);
    form->onRun = [] { throw Exception("Cannot read the file"); };
    // Filled while the dialog is open and checked after the modal call has returned, when the
    // windows they were read from are closed.
    std::wstring caption, message, button;
    ShowModalDriven(*form, [&](HWND wnd) {
        Click(FindNamed(wnd, L"btnRun"));
        HWND dialog = nullptr;
        // The dialog comes up in response to the click, not within the call, so it is polled for.
        // The assertion leaves only this lambda, not the whole test.
        ASSERT_TRUE(WaitFor([&] { return (dialog = FindNamedTopLevel(kGuiThread, L"ErrorDialog")) != nullptr; }));
        caption = WindowText(dialog);
        message = WindowText(FindNamed(dialog, L"Message"));
        button = WindowText(FindNamed(dialog, L"OK"));
        PostKey(FindNamed(dialog, L"OK"), VK_ESCAPE);
        // The error dialog has to be gone before the click on btnCancel, which ends the form's own
        // modal run.
        WaitFor([&] { return !::IsWindowVisible(dialog); });
        Click(FindNamed(wnd, L"btnCancel"));
    });
    Application->OnException = previous;
    EXPECT_EQ(caption, L"Fehler");
    EXPECT_EQ(button, L"Jawohl");
    // The exception's text is looked up without a full stop, and the stop is added to the result:
    // "Cannot read the file" becomes "Datei nicht lesbar" and is shown as "Datei nicht lesbar.".
    EXPECT_EQ(message, L"Datei nicht lesbar.");
}

// A German and a Hebrew form, mirrored for Hebrew, with a picture of each under the build folder.
TEST(FormsTranslation, HebrewMirrorsTheFormAndPicturesAreTaken)
{
    DictionaryPlaces places;
    CurrentFolder current(places.Current().Path());
    places.InCurrent("Testformular");
    const std::string pictures = std::string(QEX_BUILD_DIR) + "/screenshots";
    ::CreateDirectoryA(pictures.c_str(), nullptr);
    const std::pair<int, const char*> languages[] = {{3, "German"}, {17, "Hebrew"}};
    for (const auto& [language, name] : languages) {
        SCOPED_TRACE(name);
        auto module = DataModule(language);
        auto form = TMultiLangForm::CreateTranslated<TFormsTestForm>(Application, module->Dictionary);
        form->lbItems->Items().Add("banana");
        EXPECT_EQ(form->Mirrored(), language == 17);
        LONG_PTR exStyle = 0;
        bool saved = false;
        ShowModalDriven(*form, [&](HWND wnd) {
            // The style is read and the picture taken while the form is on screen; the checks wait
            // until the modal call has returned.
            exStyle = ::GetWindowLongPtrW(wnd, GWL_EXSTYLE);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // let it paint
            saved = SaveWindowBitmap(wnd, pictures + "/Forms-" + name + ".bmp");
            Click(FindNamed(wnd, L"btnCancel"));
        });
        // Tested in both directions: the Hebrew window must have the style and the German one must
        // not.
        EXPECT_EQ((exStyle & WS_EX_LAYOUTRTL) != 0, language == 17);
        EXPECT_TRUE(saved);
        if (language == 17) {
            // The same word as in the test dictionary, there as UTF-8 and here as code points: the
            // bytes D7 91 are U+05D1.
            EXPECT_EQ(form->btnCancel->CaptionW(), L"\u05D1\u05D9\u05D8\u05D5\u05DC");
        }
    }
}

// ---- the application help handler, with the fake help control ----

class FakeHelpControl {
public:
    // The log's path is built from the scratch folder, so scratch_ has to stay declared before
    // log_: members are initialised in the order of their declaration.
    FakeHelpControl() : log_(scratch_ / "help.log")
    {
        module_ = ::LoadLibraryA((qextest::ExeFolder() + "fakehelp.dll").c_str());
        // Without the library the help entries stay untouched and the destructor leaves them alone
        // too. Tests have to check Loaded before relying on the fake.
        if (!module_) return;
        saved_ = {HtmlHelpModule, HtmlHelpAEntry, HtmlHelpWEntry, HtmlHelpEntry};
        HtmlHelpModule = module_;
        HtmlHelpAEntry = reinterpret_cast<THtmlHelpAProc>(::GetProcAddress(module_, "HtmlHelpA"));
        HtmlHelpWEntry = reinterpret_cast<THtmlHelpWProc>(::GetProcAddress(module_, "HtmlHelpW"));
        // The general entry is pointed at the ANSI function, which is why the expected calls in
        // the test below begin with HtmlHelpA.
        HtmlHelpEntry = HtmlHelpAEntry;
        ::SetEnvironmentVariableA("QEX_FAKEHELP_LOG", log_.c_str());
    }
    ~FakeHelpControl()
    {
        ::SetEnvironmentVariableA("QEX_FAKEHELP_LOG", nullptr);
        ::SetEnvironmentVariableA("QEX_FAKEHELP_RESULT", nullptr);
        if (!module_) return;
        // The entries are restored before the library is freed, so they do not point into unloaded
        // code.
        HtmlHelpModule = saved_.module;
        HtmlHelpAEntry = saved_.a;
        HtmlHelpWEntry = saved_.w;
        HtmlHelpEntry = saved_.entry;
        ::FreeLibrary(module_);
    }
    FakeHelpControl(const FakeHelpControl&) = delete;
    FakeHelpControl& operator=(const FakeHelpControl&) = delete;
    bool Loaded() const { return module_ != nullptr; }
    // A null pointer removes the variable, which is how a case makes the fake report that no
    // window was opened.
    void Returns(const char* windowHex) { ::SetEnvironmentVariableA("QEX_FAKEHELP_RESULT", windowHex); }
    std::string Calls() const { return qextest::ReadBytes(log_); }
    void Forget() { ::DeleteFileA(log_.c_str()); }

private:
    qextest::ScratchFolder scratch_;
    std::string log_;
    HMODULE module_ = nullptr;
    // Filled by position from a braced list in the constructor. The first and last procedure
    // pointers have the same type, so swapping them would still compile.
    struct {
        HMODULE module;
        THtmlHelpAProc a;
        THtmlHelpWProc w;
        THtmlHelpAProc entry;
    } saved_{};
};

TEST(FormsHelp, ApplicationHelpAsksForTheTopicThenTheFallback)
{
    FakeHelpControl control;
    ASSERT_TRUE(control.Loaded());
    const std::string previousFile = Application->HelpFile();
    Application->SetHelpFile("C:\\help\\quorvel.chm");
    Application->OnHelp = &TMultiLangForm::ApplicationHelp;
    struct Case {
        const char* name;
        uint16_t command;
        const char* result;
        std::string calls;
    };
    // Topic 190 is BE in hexadecimal. When the fake returns a window, one call is enough; when it
    // returns none, a second call asks for the fallback topic 0098967F, which is 9999999. A
    // command other than a topic request reaches the control not at all.
    const Case cases[] = {
        {"topic_shown", HELP_CONTEXT, "1234", "HtmlHelpA 00000000 C:\\help\\quorvel.chm 15 000000BE\n"},
        {"topic_missing_then_fallback", HELP_CONTEXT, nullptr,
         "HtmlHelpA 00000000 C:\\help\\quorvel.chm 15 000000BE\nHtmlHelpA 00000000 C:\\help\\quorvel.chm 15 0098967F\n"},
        {"other_command_nothing", HELP_QUIT, "1234", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control.Forget();
        control.Returns(c.result);
        bool callHelp = true;
        EXPECT_TRUE(TMultiLangForm::ApplicationHelp(c.command, 190, callHelp));
        // The flag starts as true and must come back false in all three cases, even where no call
        // was made or neither topic was shown.
        EXPECT_FALSE(callHelp);
        EXPECT_EQ(control.Calls(), c.calls);
    }
    control.Forget();
    control.Returns("1234");
    EXPECT_TRUE(Application->HelpContext(190)) << "through the application object";
    EXPECT_EQ(control.Calls(), cases[0].calls);
    Application->SetHelpFile(previousFile);
}

TEST(FormsHelp, WithoutTheControlTheRequestIsStillHandled)
{
    // A precondition, not the result under test: it holds only if no help control is loaded in
    // this process, and FakeHelpControl puts the previous entries back for that reason.
    ASSERT_FALSE(HtmlHelpLoaded());
    bool callHelp = true;
    EXPECT_TRUE(TMultiLangForm::ApplicationHelp(HELP_CONTEXT, 191, callHelp));
    EXPECT_FALSE(callHelp);
}

// ---- the font by Windows version: each version in a process of its own ----

// Run by the test below in a copy of this program: builds the test form, adjusts its font and
// writes "name size" into the file that QEX_FONT_PROBE names.
TEST(FormsFontProbe, Report)
{
    const char* out = std::getenv("QEX_FONT_PROBE");
    // An ordinary run of the whole program also reaches this test, without the variable, and has
    // to pass over it.
    if (!out) GTEST_SKIP() << "runs only as the font test's child process";
    auto form = CreateForm<TFormsTestForm>(nullptr);
    if (const char* face = std::getenv("QEX_FONT_PROBE_FACE")) {
        form->Font().SetName(face);
        form->Font().SetSize(11);
    }
    // Taken before the change, so that the report shows whether the size was kept. The label's
    // font name at the end shows whether the form's new font reached a control on it.
    const int sizeBefore = form->Font().Size();
    ApplySystemFont(form.get());
    qextest::WriteBytes(out, form->Font().Name() + " " + IntToStr(form->Font().Size()) + " " + IntToStr(sizeBefore) +
                                 " " + form->lblName->Font().Name());
}

// Runs the probe in a child process that sees the given Windows version and returns the line it
// wrote. The program is copied under a name of its own because Wine sets the version by executable
// name, so the key affects the copy and not this process.
std::string RunFontProbe(const std::string& version, bool segoeInstalled, const char* face)
{
    qextest::ScratchFolder folder;
    const std::string exe = folder / "fontprobe.exe";
    ::CopyFileA((qextest::ExeFolder() + "gui_tests.exe").c_str(), exe.c_str(), FALSE);
    qextest::ScopedKey appKey(HKEY_CURRENT_USER, "Software\\Wine\\AppDefaults\\fontprobe.exe");
    appKey.SetString("Version", version);
    // Declared outside the condition so that the key lasts until the function returns, past the
    // child's exit. It exists only for the cases in which Segoe UI should be found.
    std::unique_ptr<qextest::ScopedKey> replacement;
    if (segoeInstalled) {
        replacement = std::make_unique<qextest::ScopedKey>(HKEY_CURRENT_USER, "Software\\Wine\\Fonts\\Replacements");
        replacement->SetString("Segoe UI", "DejaVu Sans");  // a font of the display
    }
    // The child inherits these variables, so they are set before it starts and removed right
    // after. Left in place, they would make the probe test run in this process too. A null face
    // removes its variable, and the layout's font is then used.
    const std::string out = folder / "font.txt";
    ::SetEnvironmentVariableA("QEX_FONT_PROBE", out.c_str());
    ::SetEnvironmentVariableA("QEX_FONT_PROBE_FACE", face);
    std::string command = "\"" + exe + "\" --gtest_filter=FormsFontProbe.Report";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const std::string workingDir = qextest::ExeFolder();
    const BOOL started = ::CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, workingDir.c_str(),
                                          &startup, &process);
    ::SetEnvironmentVariableA("QEX_FONT_PROBE", nullptr);
    ::SetEnvironmentVariableA("QEX_FONT_PROBE_FACE", nullptr);
    // Matches none of the expected reports, so a child that did not start fails the comparison
    // with a readable text.
    if (!started) return "not started";
    ::WaitForSingleObject(process.hProcess, 60000);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    const std::string result = qextest::ReadBytes(out);
    ::DeleteFileA(exe.c_str());
    return result;
}

TEST(FormsFont, ApplySystemFontByWindowsVersion)
{
    // The layout's font is "MS Sans Serif" of height -14 at 120 pixels per inch.
    const int size = CreateForm<TFormsTestForm>(nullptr)->Font().Size();
    // Both sizes are expected to be equal, since only the name may change. With a size of 8 this
    // is " 8 8", and the first case expects "Tahoma 8 8 Tahoma".
    const std::string sizes = " " + IntToStr(size) + " " + IntToStr(size);
    struct Case {
        const char* version;
        bool segoe;
        const char* face;  // the layout's font, when not "MS Sans Serif"
        std::string font;  // name, size after, size before, a label's font name
    };
    // The face changes only for Windows XP, and from Windows 7 on when Segoe UI is installed. The
    // case with a face starts from a font that already has that name in other letter case: its
    // spelling and its size of 11 must both stay.
    const Case cases[] = {
        // This Wine has no Tahoma: Windows XP sets the name all the same.
        {"winxp", false, nullptr, "Tahoma" + sizes + " Tahoma"},
        {"win2k", false, nullptr, "MS Sans Serif" + sizes + " MS Sans Serif"},
        {"win2003", false, nullptr, "MS Sans Serif" + sizes + " MS Sans Serif"},
        {"win7", false, nullptr, "MS Sans Serif" + sizes + " MS Sans Serif"},
        {"win7", true, nullptr, "Segoe UI" + sizes + " Segoe UI"},
        {"win7", true, "sEGOE ui", "sEGOE ui 11 11 sEGOE ui"},
        // Windows 10 reports 6.2 to a program that does not declare it in a manifest.
        {"win10", true, nullptr, "Segoe UI" + sizes + " Segoe UI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.segoe ? " with Segoe UI" : "") + (c.face ? c.face : ""));
        EXPECT_EQ(RunFontProbe(c.version, c.segoe, c.face), c.font);
    }
}

}  // namespace

namespace {

// Walks the layout tree and adds the string values of the six text properties to the list. Empty
// ones are left out because the dictionary format refuses an empty text. Repeated texts stay in,
// which costs only a second lookup.
void CollectTexts(const TLayoutObject& object, std::vector<std::wstring>& texts)
{
    for (const TLayoutProperty& property : object.properties)
        if (TTextHolder::IndexOf(property.name) >= 0 && property.value.kind == TPropertyValue::String &&
            !property.value.text.empty())
            texts.push_back(property.value.text);
    for (const TLayoutObject& child : object.children) CollectTexts(child, texts);
}

// The shipped dictionary reads, and translates every text of every layout in resources/layouts
// and every text the dialogs compose, into Slovenian (1), German (3), French (7) and Hebrew (17).
TEST(FormsDictionary, ShippedDictionaryCoversTheDialogs)
{
    const std::string source = std::string(QEX_SOURCE_DIR) + "/resources/";
    const TDictionaryContent content = ParseDictionary(qextest::ReadBytes(source + "QExExp.mld"), "QExExp.mld");
    std::vector<std::wstring> texts = {L"Special characters", L"Name is required.", L"Name %s already in use.",
                                       L"Delete print system %s?", L"Export file", L"Error", L"OK"};
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA((source + "layouts\\*.txt").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    int layouts = 0;
    do {
        const std::string name = found.cFileName;
        CollectTexts(ParseLayout(qextest::ReadBytes(source + "layouts/" + name), name), texts);
        ++layouts;
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
    // Guards against a wrong or nearly empty folder, with which the loop below would pass after
    // checking hardly anything.
    EXPECT_GE(layouts, 3);
    for (const std::wstring& text : texts) {
        const auto entry = content.texts.find(text);
        // Stops the test at the first missing text, because the iterator is used right after. A
        // missing language is only recorded, so one run lists all that a text lacks.
        ASSERT_NE(entry, content.texts.end()) << WideToAnsi(text) << " is not in the dictionary";
        for (int language : {1, 3, 7, 17})
            EXPECT_TRUE(entry->second.count(language)) << WideToAnsi(text) << " lacks language " << language;
    }
    EXPECT_TRUE(content.languages.at(17).rightToLeft);
}

}  // namespace
