/*
 * Builds the library's translated dialogs and answers the application's help requests.
 * ConstructTranslated runs in a fixed order: layout, font, dictionary, translator, then the final
 * construction step. ApplySystemFont and SearchDictionaryFile serve it as free functions, while
 * ApplicationHelp needs no form and depends on the control that HtmlHlp loads.
 */
#include "MultLang.h"

#include <windows.h>
#include <shlobj.h>

#include "Handles.h"
#include "HtmlHlp.h"

namespace qex {

namespace {
constexpr UINT HH_HELP_CONTEXT_COMMAND = 15;  // HH_HELP_CONTEXT
constexpr DWORD_PTR FallbackHelpTopic = 9999999;
}  // namespace

void TMultiLangForm::ConstructTranslated(TIvCustomFileDictionary* dictionary)
{
    if (!dictionary) throw EInvalidOperation("A dictionary is required to build a translated form");
    InitializeFromLayout();  // the subclass's FormCreate runs in here
    ApplySystemFont(this);
    FDictionary = dictionary;
    // The search changes the file name, so it has to come before Open; a dictionary that is
    // already available keeps its own name.
    if (!FDictionary->IsAvailable()) SearchDictionaryFile(*FDictionary);
    FDictionary->Open();
    FTranslator = new TIvTranslator(this);
    for (const char* property : {"Caption", "Title", "Description", "Hint", "DisplayLabel", "Text"})
        FTranslator->Targets().push_back(TIvTargetProperty{std::string(), property, true});
    FTranslator->SetDictionary(FDictionary);
    // Runs after the targets and the dictionary are set, since it works from both.
    FTranslator->Translate();
    AfterConstruction();
}

std::string TMultiLangForm::TranslateText(const std::string& text) const
{
    if (!FTranslator) return text;
    return WideToAnsi(FTranslator->TranslateText(AnsiToWide(text)));
}

bool TMultiLangForm::ApplicationHelp(uint16_t command, int32_t data, bool& callHelp)
{
    // Cleared for every command, and the result is true even when no help is shown.
    callHelp = false;
    if (command == HELP_CONTEXT && HtmlHelpLoaded()) {
        const std::string file = Application->HelpFile();
        // Going through uint32_t prevents sign extension in a 64-bit process: -1 becomes
        // 0xFFFFFFFF, not 0xFFFFFFFFFFFFFFFF.
        const auto topic = static_cast<DWORD_PTR>(static_cast<uint32_t>(data));
        // A null result means that no help window came up for this topic, so the same file is
        // tried once more with the fallback topic.
        if (!CallHtmlHelp(nullptr, file.c_str(), HH_HELP_CONTEXT_COMMAND, topic))
            CallHtmlHelp(nullptr, file.c_str(), HH_HELP_CONTEXT_COMMAND, FallbackHelpTopic);
    }
    return true;
}

void ApplySystemFont(TForm* form)
{
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!::GetVersionExA(&version) || version.dwPlatformId != VER_PLATFORM_WIN32_NT) return;
    TFont& font = form->Font();
    // Later Windows versions report 6.2 to a program whose manifest does not declare support for
    // them, so they take this branch too.
    if (version.dwMajorVersion == 6) {
        // Read before the name changes and set again afterwards, so that the point size survives
        // the switch.
        const int size = font.Size();
        if (SameTextAscii(font.Name(), "Segoe UI")) return;
        if (!Screen->HasFont("Segoe UI")) return;
        font.SetName("Segoe UI");
        font.SetSize(size);
    } else if (version.dwMajorVersion == 5 && version.dwMinorVersion == 1) {
        font.SetName("Tahoma");
    }
}

void SearchDictionaryFile(TIvCustomFileDictionary& dictionary)
{
    const std::string name = dictionary.FileName();
    char module[260];
    const DWORD length = ::GetModuleFileNameA(LibraryModule(), module, sizeof module);
    const std::string beside = ExtractFilePath(std::string(module, length)) + name;
    if (FileExists(beside)) {
        dictionary.SetFileName(beside);
        return;
    }
    std::string common;
    unique_pidl folder;
    if (SUCCEEDED(::SHGetSpecialFolderLocation(nullptr, CSIDL_PROGRAM_FILES_COMMON, folder.put()))) {
        char path[MAX_PATH] = {};
        if (::SHGetPathFromIDListA(folder.get(), path)) common = path;
    }
    // Set without a check, so a missing file first matters when ConstructTranslated opens the
    // dictionary.
    dictionary.SetFileName(common + "\\Brevant Shared\\" + name);
}

}  // namespace qex
