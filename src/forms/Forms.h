// Forms, data modules, the application object and the screen.
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "ActnList.h"
#include "Component.h"
#include "Controls.h"
#include "Dialogs.h"
#include "Graphics.h"
#include "Menus.h"
#include "StdCtrls.h"

namespace qex {

class EInvalidOperation : public Exception {
    using Exception::Exception;
};

// Modal results.
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

// The help event: Command (HELP_CONTEXT = 1, ...), Data, and CallHelp, which the handler sets to
// false when nothing more is to be done. The result says whether the request was handled.
using THelpEvent = std::function<bool(uint16_t command, int32_t data, bool& callHelp)>;
// Receives every error that reaches the application's error handling, except EAbort.
using TExceptionEvent = std::function<void(TObject* sender, const std::exception& error)>;

class TApplication : public TComponent {
public:
    TApplication();
    const char* ClassName() const override { return "TApplication"; }

    // The application window: each interactive call sets the host's window here and restores
    // the previous one. The layer's forms are owned by it, so they stay in front of it.
    HWND Handle() const { return handle_; }
    void SetHandle(HWND handle) { handle_ = handle; }

    const std::string& HelpFile() const { return helpFile_; }
    void SetHelpFile(const std::string& helpFile) { helpFile_ = helpFile; }
    THelpEvent OnHelp;
    // Raises OnHelp with HELP_CONTEXT (1) and Context. Without a handler, or when the handler
    // leaves CallHelp true, nothing more happens here (the layer has no help of its own).
    bool HelpContext(int32_t context);

    TExceptionEvent OnException;
    // Handles the exception: EAbort is dropped; otherwise OnException receives it, or, without
    // one, ShowException shows it.
    void HandleException(TObject* sender, std::exception_ptr error);
    // The error message dialog with the error's message and the "." rule.
    void ShowException(const std::exception& error);

private:
    HWND handle_ = nullptr;
    std::string helpFile_;
};

extern TApplication* const Application;

// A message text as the error dialogs show it: a "." is appended when the text is not empty
// and its last character sorts after ".".
std::wstring WithFinalPeriod(std::wstring message);

// The screen: pixels per inch and the installed font names.
class TScreen {
public:
    int PixelsPerInch() const;
    int Width() const;
    int Height() const;
    // Every font family name of the display (EnumFontFamiliesExW, all character sets), sorted
    // and without repeats; read once, then kept.
    const std::vector<std::string>& Fonts();
    // Case-insensitive search of Fonts.
    bool HasFont(const std::string& name);

private:
    std::vector<std::string> fonts_;
    bool fontsRead_ = false;
};

extern TScreen* const Screen;

enum class TFormBorderStyle { Dialog, Sizeable, Single, None };
enum class TPosition { Designed, ScreenCenter };

// A top-level window built from its layout resource: the class name, upper-cased, names the
// RCDATA resource of the module holding the code (TSelectPrintSystemForm ->
// TSELECTPRINTSYSTEMFORM). A subclass registers its handlers and component fields in its
// constructor; CreateForm (or a translating constructor built on InitializeFromLayout) then
// loads the layout.
class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;
    const char* ClassName() const override { return "TForm"; }

    // Shows the form modally and returns its ModalResult. Meanwhile the application window and
    // every other enabled top-level window of the thread are disabled; they are enabled again
    // afterwards. OnShow runs before the window appears; the form is centred on the screen when
    // Position says so. Tab, Enter (default button), Esc (cancel button) and accelerators work
    // as in any dialog.
    int ShowModal();
    int ModalResult() const { return modalResult_; }
    // Inside a modal loop, a result other than 0 closes the form with it.
    void SetModalResult(int result) { modalResult_ = result; }
    bool Modal() const { return modal_; }
    void Close();  // as the title bar's close box: ModalResult = mrCancel

    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    void SetClientSize(int width, int height);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle style) { borderStyle_ = style; }
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }
    int32_t HelpContext() const { return helpContext_; }
    void SetHelpContext(int32_t context) { helpContext_ = context; }
    bool OldCreateOrder() const { return oldCreateOrder_; }
    // Lays the form and its controls out right to left (WS_EX_LAYOUTRTL); effective when the
    // window is created next.
    bool Mirrored() const { return mirrored_; }
    void SetMirrored(bool mirrored);

    TWinControl* ActiveControl() const;
    TButton* DefaultButton() const;
    TButton* CancelButton() const;

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnDestroy;

    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
    bool SetEvent(const std::string& name, TNotifyEvent handler) override;
    RECT AlignRect() override;

    // Loads the layout resource of ClassName(); with OldCreateOrder, OnCreate then runs through
    // the event dispatcher. Errors of the layout itself leave as exceptions.
    void InitializeFromLayout();
    // Without OldCreateOrder, OnCreate runs here, once construction is complete.
    void AfterConstruction();

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void WndProc(TMessage& message) override;
    bool DialogCommand(WORD id) override;
    void BeforeDestruction() override;

private:
    int modalResult_ = mrNone;
    bool modal_ = false;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    TFormBorderStyle borderStyle_ = TFormBorderStyle::Sizeable;
    TPosition position_ = TPosition::Designed;
    int32_t helpContext_ = 0;
    bool oldCreateOrder_ = false;
    bool mirrored_ = false;
    HWND focusBeforeDeactivation_ = nullptr;
};

// A non-visual container of components, loaded from its layout resource like a form.
class TDataModule : public TComponent {
public:
    explicit TDataModule(TComponent* owner);
    const char* ClassName() const override { return "TDataModule"; }
    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    bool SetProperty(const std::string& name, const TPropertyValue& value) override;
    bool SetEvent(const std::string& name, TNotifyEvent handler) override;
    // Loads the layout resource of ClassName(), then runs OnCreate.
    void InitializeFromLayout();
    void AfterConstruction() {}

protected:
    void BeforeDestruction() override;

private:
    bool oldCreateOrder_ = false;
};

// Builds a form or data module of class T: T's constructor with Owner, then its layout.
// A layout error frees the partly built object and passes on.
template <typename T>
Owned<T> CreateForm(TComponent* owner)
{
    Owned<T> object(new T(owner));
    object->InitializeFromLayout();
    object->AfterConstruction();
    return object;
}

// Texts of the layer itself (its error messages, the error dialog's caption and button): the
// translation through the open dictionary that asked for it, or the text unchanged.
std::wstring LayerText(const std::wstring& text);
// The dictionary translation LayerText uses; set by an open dictionary, cleared at its close.
using TLayerTextTranslator = std::function<std::wstring(const std::wstring&)>;
void SetLayerTextTranslator(const void* owner, TLayerTextTranslator translator);
void ClearLayerTextTranslator(const void* owner);

// The forms layer's own start-up and shut-down steps (the library's load table); at unload the
// layer's window classes are unregistered unless the process is terminating.
void InitializeForms();
void FinalizeForms(bool processTerminating);

}  // namespace qex
