// The save dialog and the layer's message dialog.
#pragma once

#include <windows.h>

#include <cstdint>
#include <set>
#include <string>

#include "Component.h"

namespace qex {

enum class TOpenOption {
    ReadOnly, OverwritePrompt, HideReadOnly, NoChangeDir, ShowHelp, NoValidate, AllowMultiSelect,
    ExtensionDifferent, PathMustExist, FileMustExist, CreatePrompt, ShareAware, NoReadOnlyReturn,
    NoTestFileCreate, NoNetworkButton, NoLongNames, OldStyleDialog, NoDereferenceLinks,
    EnableIncludeNotify, EnableSizing,
};
// ofOverwritePrompt and friends, as layouts name them.
using TOpenOptions = std::set<TOpenOption>;

// The system's save dialog (GetSaveFileNameW), with 8-bit properties in the system code page.
class TSaveDialog : public TComponent {
public:
    explicit TSaveDialog(TComponent* owner);
    const char* ClassName() const override { return "TSaveDialog"; }
    const std::string& DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const std::string& ext) { defaultExt_ = ext; }
    // Pairs of description and pattern separated by "|": "Export file (*.pof)|*.pof".
    const std::string& Filter() const { return filter_; }
    void SetFilter(const std::string& filter) { filter_ = filter; }
    const std::string& InitialDir() const { return initialDir_; }
    void SetInitialDir(const std::string& folder) { initialDir_ = folder; }
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& fileName) { fileName_ = fileName; }
    const std::string& Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    // Starts as { HideReadOnly, EnableSizing }.
    TOpenOptions& Options() { return options_; }
    const TOpenOptions& Options() const { return options_; }
    // True exactly when the user chose a file; its full name is then in FileName. Owned by the
    // active modal form, or the application window.
    bool Execute();

    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
    bool GetTextProperty(const std::string& name, std::wstring& value) const override;

private:
    std::string defaultExt_;
    std::string filter_;
    std::string initialDir_;
    std::string fileName_;
    std::string title_;
    TOpenOptions options_;
};

// The error message dialog: a modal form "ErrorDialog" captioned "Error", with the message in
// label "Message" and the button "OK" (both texts of the layer, translated while a dictionary
// is open). Returns when the user closed it.
void ShowErrorDialog(const std::wstring& message);

}  // namespace qex
