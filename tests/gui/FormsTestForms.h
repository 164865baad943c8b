// The forms layer's test forms, built from the layouts in FormsLayouts/.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Layout.h"
#include "MultLang.h"

namespace formstest {

// A component with every text property the translator looks at, for the translation tests.
class TTextHolder : public qex::TComponent {
public:
    explicit TTextHolder(qex::TComponent* owner) : TComponent(owner) {}
    const char* ClassName() const override { return "TTextHolder"; }
    // The position of a text here is the index that IndexOf returns for its name, so this array,
    // the name list in IndexOf and the loops that run to 6 in FormCreate and in the translation
    // test have to change together.
    std::wstring texts[6];  // Caption, Title, Description, Hint, DisplayLabel, Text
    // Returns 0 to 5 for one of the six names, for example 3 for Hint, and -1 otherwise. The
    // shipped dictionary test also uses it to pick out the translatable properties of a layout, so
    // a name added here widens what that dictionary has to cover.
    static int IndexOf(const std::string& name)
    {
        static const char* names[] = {"Caption", "Title", "Description", "Hint", "DisplayLabel", "Text"};
        for (int i = 0; i < 6; ++i)
            if (qex::SameTextAscii(name, names[i])) return i;
        return -1;
    }
    bool SetProperty(const std::string& name, const qex::TPropertyValue& value) override
    {
        const int index = IndexOf(name);
        if (index < 0) return TComponent::SetProperty(name, value);
        texts[index] = value.AsText(name);
        return true;
    }
    // An empty text still counts as found: the result tells whether the property exists, and the
    // text itself goes out through the reference.
    bool GetTextProperty(const std::string& name, std::wstring& value) const override
    {
        const int index = IndexOf(name);
        if (index < 0) return TComponent::GetTextProperty(name, value);
        value = texts[index];
        return true;
    }
};

class TFormsTestForm : public qex::TMultiLangForm {
public:
    explicit TFormsTestForm(qex::TComponent* owner) : TMultiLangForm(owner)
    {
        // The names are plain strings that the compiler does not check against the members beside
        // them, so a rename has to be made in both. The member initialisers have run before this
        // body, so none of them can set a bound pointer back to null afterwards.
        RegisterHandler("FormCreate", &TFormsTestForm::FormCreate);
        RegisterHandler("FormShow", &TFormsTestForm::FormShow);
        RegisterHandler("FormDestroy", &TFormsTestForm::FormDestroy);
        RegisterHandler("btnOKClick", &TFormsTestForm::btnOKClick);
        RegisterHandler("lbItemsClick", &TFormsTestForm::lbItemsClick);
        RegisterHandler("lbItemsDblClick", &TFormsTestForm::lbItemsDblClick);
        RegisterHandler("btnGlyphClick", &TFormsTestForm::btnGlyphClick);
        RegisterHandler("acRunExecute", &TFormsTestForm::acRunExecute);
        RegisterHandler("pmiClick", &TFormsTestForm::pmiClick);
        BindComponent("pMain", pMain);
        BindComponent("lblName", lblName);
        BindComponent("eName", eName);
        BindComponent("lbItems", lbItems);
        BindComponent("btnGlyph", btnGlyph);
        BindComponent("btnOK", btnOK);
        BindComponent("btnCancel", btnCancel);
        BindComponent("btnRun", btnRun);
        BindComponent("cbKind", cbKind);
        BindComponent("acRun", acRun);
        BindComponent("PopupMenu1", PopupMenu1);
        BindComponent("pmiFirst", pmiFirst);
        BindComponent("pmiInner", pmiInner);
        BindComponent("SaveDialog1", SaveDialog1);
    }
    const char* ClassName() const override { return "TFormsTestForm"; }

    qex::TPanel* pMain = nullptr;
    qex::TLabel* lblName = nullptr;
    qex::TTntEdit* eName = nullptr;
    qex::TListBox* lbItems = nullptr;
    qex::TSpeedButton* btnGlyph = nullptr;
    qex::TButton* btnOK = nullptr;
    qex::TButton* btnCancel = nullptr;
    qex::TButton* btnRun = nullptr;
    qex::TComboBox* cbKind = nullptr;
    qex::TAction* acRun = nullptr;
    qex::TPopupMenu* PopupMenu1 = nullptr;
    qex::TMenuItem* pmiFirst = nullptr;
    qex::TMenuItem* pmiInner = nullptr;
    qex::TSaveDialog* SaveDialog1 = nullptr;

    // What the handlers saw, in order.
    std::vector<std::string> events;
    // Taken inside FormCreate and kept, so that a test can tell the text in place at that moment
    // from the one translated later.
    std::wstring captionAtCreate;
    std::string translatedAtCreate;
    // Starts as true, so a test that expects the window to be hidden during FormShow fails if the
    // handler never ran.
    bool visibleAtShow = true;
    // Texts holders made in FormCreate: one owned by the form, one owned by that one.
    TTextHolder* holder = nullptr;
    TTextHolder* innerHolder = nullptr;
    // What btnOKClick and acRunExecute do besides recording.
    std::function<void()> onOK;
    std::function<void()> onRun;
    // What FormCreate does besides recording, for every form built while it is set.
    static inline std::function<void()> onCreate;

private:
    void FormCreate(qex::TObject*)
    {
        events.push_back("FormCreate");
        captionAtCreate = CaptionW();
        translatedAtCreate = TranslateText("Test form");
        holder = new TTextHolder(this);
        holder->SetName("holder");
        innerHolder = new TTextHolder(holder);
        innerHolder->SetName("innerHolder");
        // Written straight into the arrays, past SetProperty. The test dictionary lists this text,
        // so after translation all twelve entries should read "Eigener Text".
        for (int i = 0; i < 6; ++i) holder->texts[i] = innerHolder->texts[i] = L"Owned text";
        // Runs last, when both holders are named and filled. The callback is static and shared by
        // all forms of this class, so a test that sets it has to clear it again, or forms built
        // later will call it too.
        if (onCreate) onCreate();
    }
    void FormShow(qex::TObject*)
    {
        events.push_back("FormShow");
        visibleAtShow = ::IsWindowVisible(Handle()) != FALSE;
    }
    void FormDestroy(qex::TObject*) { events.push_back("FormDestroy"); }
    void btnOKClick(qex::TObject*)
    {
        // Recorded ahead of the callback, so the event is in the list even if the callback throws,
        // and it precedes events the callback causes.
        events.push_back("btnOKClick");
        if (onOK) onOK();
    }
    void lbItemsClick(qex::TObject*) { events.push_back("lbItemsClick"); }
    void lbItemsDblClick(qex::TObject*) { events.push_back("lbItemsDblClick"); }
    void btnGlyphClick(qex::TObject*) { events.push_back("btnGlyphClick"); }
    void acRunExecute(qex::TObject*)
    {
        events.push_back("acRunExecute");
        if (onRun) onRun();
    }
    void pmiClick(qex::TObject* sender)
    {
        // The sender's name tells apart the menu items that share this handler: a sender named
        // pmiFirst gives "pmiClick pmiFirst". The cast is unchecked, so the handler may only be
        // attached to components.
        events.push_back("pmiClick " + static_cast<qex::TComponent*>(sender)->Name());
    }
};

// Derives from TForm and not from TMultiLangForm, so it takes no part in translation. It binds its
// components and registers no handlers; the pointers are null until binding fills them.
class TFormsPagesForm : public qex::TForm {
public:
    explicit TFormsPagesForm(qex::TComponent* owner) : TForm(owner)
    {
        BindComponent("PageControl1", PageControl1);
        BindComponent("tsOne", tsOne);
        BindComponent("tsTwo", tsTwo);
        BindComponent("pOne", pOne);
    }
    const char* ClassName() const override { return "TFormsPagesForm"; }
    qex::TPageControl* PageControl1 = nullptr;
    qex::TTabSheet* tsOne = nullptr;
    qex::TTabSheet* tsTwo = nullptr;
    qex::TPanel* pOne = nullptr;
};

}  // namespace formstest
