/*
 * Turns the text form of a layout into a tree of objects, then builds live components from that
 * tree. ParseLayout runs a line-based parser that keeps a stack of the objects still open and
 * reports errors as source(line). ApplyLayout walks the finished tree, makes the nested objects
 * through factories looked up by class name in a shared table, attaches them to their containers
 * and sets properties and events. Loaded and the binding of the root's fields wait until the last
 * component has been made. Classes outside the standard set have to be registered before a layout
 * naming them is applied.
 */
#include "Layout.h"

#include <windows.h>

#include <cctype>
#include <map>

#include "ActnList.h"
#include "Dialogs.h"
#include "Dictionary.h"
#include "Forms.h"
#include "FormsInternal.h"
#include "Handles.h"
#include "Menus.h"
#include "StdCtrls.h"

namespace qex {

// ---- UTF-8 ----

bool Utf8ToWide(const std::string& text, std::wstring& wide)
{
    wide.clear();
    // Empty text is valid UTF-8 but has to leave here, because MultiByteToWideChar reports a zero
    // length as a failure.
    if (text.empty()) return true;
    // MB_ERR_INVALID_CHARS makes malformed bytes fail this measuring call, so wide is still empty
    // when false is returned. The length counts UTF-16 units without a terminator, since the input
    // size is explicit: the two bytes C3 A9 give 1.
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return false;
    wide.resize(static_cast<size_t>(length));
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return true;
}

std::string WideToUtf8(const std::wstring& text)
{
    // A zero length is an error for WideCharToMultiByte too, so empty text does not reach it.
    if (text.empty()) return std::string();
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], length, nullptr, nullptr);
    return result;
}

// ---- the parser: one loop over lines ----

namespace {

// The parsing steps share one cursor, index_. Parse moves it one line per statement, and
// ParseValue moves it further when a string or list spans lines, leaving it on the last line
// consumed. Fail reads the same cursor for its line number.
class LayoutParser {
public:
    LayoutParser(const std::string& text, const std::string& source) : source_(source)
    {
        // A UTF-8 byte order mark is skipped; left in, it would stick to the first line and keep
        // "object" from being recognised there.
        size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        // With <= the text after the last newline becomes a line too, even when empty: "a\n" gives
        // "a" and "". Once no newline is left, start becomes size + 1 and the loop ends.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines_.push_back(line);
            start = end + 1;
        }
    }

    TLayoutObject Parse()
    {
        // The path from the root to the innermost open object. The pointers stay valid although
        // children vectors grow: only the innermost object's vector is appended to, and its
        // earlier elements are closed objects that are no longer on this stack.
        std::vector<TLayoutObject*> open;
        TLayoutObject root;
        bool haveRoot = false;
        for (index_ = 0; index_ < lines_.size(); ++index_) {
            const std::string line = Trimmed(lines_[index_]);
            if (line.empty() || line.compare(0, 2, "//") == 0) continue;
            // Kept for the missing "end" error, which is raised when the cursor is already past
            // the last line. For a value spread over several lines this is the line where its
            // property begins.
            lastContent_ = index_;
            if (StartsWithWord(line, "object")) {
                TLayoutObject object = ParseHeader(line.substr(6));
                if (open.empty()) {
                    // The stack is empty both before the root and after the root's "end"; haveRoot
                    // tells the two apart.
                    if (haveRoot) Fail("a second root object");
                    root = std::move(object);
                    haveRoot = true;
                    open.push_back(&root);
                } else {
                    open.back()->children.push_back(std::move(object));
                    open.push_back(&open.back()->children.back());
                }
            } else if (line == "end") {
                if (open.empty()) Fail("\"end\" without an object");
                open.pop_back();
            } else {
                if (open.empty()) Fail("a property outside any object");
                open.back()->properties.push_back(ParseProperty(line));
            }
        }
        if (!haveRoot) Fail("no object", false);
        if (!open.empty()) {
            index_ = lastContent_;
            Fail(Format("object %s has no \"end\"", {open.back()->name}));
        }
        return root;
    }

private:
    // index_ counts from 0, the message from 1. Without withLine the number of lines is given
    // instead, for an error that belongs to the text as a whole. Being noreturn, it can end a
    // function such as ParseValue that must return a value.
    [[noreturn]] void Fail(const std::string& reason, bool withLine = true) const
    {
        const std::string line = IntToStr(withLine ? static_cast<int64_t>(index_ + 1) : static_cast<int64_t>(lines_.size()));
        throw EPropertyError(Format("%s(%s): %s", {source_, line, reason}));
    }

    static std::string Trimmed(const std::string& text)
    {
        size_t first = text.find_first_not_of(" \t");
        if (first == std::string::npos) return std::string();
        size_t last = text.find_last_not_of(" \t");
        return text.substr(first, last - first + 1);
    }

    // The word must be followed by a blank or the end of the line, so "objects = 1" is still read
    // as a property.
    static bool StartsWithWord(const std::string& line, const char* word)
    {
        const size_t length = std::char_traits<char>::length(word);
        return line.compare(0, length, word) == 0 && (line.size() == length || line[length] == ' ' || line[length] == '\t');
    }

    static bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
    // The dot is allowed after the first character for names such as Font.Name.
    static bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

    // Takes what follows the word "object", such as " btnOK: TButton", and splits it at the first
    // colon. A further colon lands in the class name, where IsIdentifier rejects it.
    TLayoutObject ParseHeader(const std::string& rest)
    {
        TLayoutObject object;
        object.line = static_cast<int>(index_ + 1);
        const size_t colon = rest.find(':');
        if (colon == std::string::npos) Fail("expected \"object Name: Class\"");
        object.name = Trimmed(rest.substr(0, colon));
        object.className = Trimmed(rest.substr(colon + 1));
        if (!IsIdentifier(object.name) || !IsIdentifier(object.className)) Fail("expected \"object Name: Class\"");
        return object;
    }

    static bool IsIdentifier(const std::string& text)
    {
        if (text.empty() || !IsIdentifierStart(text[0])) return false;
        for (char c : text)
            if (!IsIdentifierChar(c)) return false;
        return true;
    }

    TLayoutProperty ParseProperty(const std::string& line)
    {
        TLayoutProperty property;
        // Taken before ParseValue runs, since that may move index_ to a later line.
        property.line = static_cast<int>(index_ + 1);
        // Only the first "=" separates, so a value may hold more of them, as in Caption = 'a=b'.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) Fail("expected \"Name = value\"");
        property.name = Trimmed(line.substr(0, equals));
        if (!IsIdentifier(property.name)) Fail("expected a property name before \"=\"");
        std::string value = Trimmed(line.substr(equals + 1));
        if (value.empty()) Fail(Format("property %s has no value", {property.name}));
        property.value = ParseValue(value, property.name);
        return property;
    }

    // Parses one 'quoted' string at Pos of Text (UTF-8), returning it decoded.
    std::string ParseQuoted(const std::string& text, size_t& pos) const
    {
        std::string result;
        ++pos;  // the opening quote
        for (;;) {
            if (pos >= text.size()) Fail("unterminated string");
            // A doubled quote yields one quote; a lone one ends the string and leaves pos just
            // behind it. For 'It''s' the result is It's and pos goes from 0 to 7. Going byte by
            // byte works because in UTF-8 the quote's byte does not occur inside a multibyte
            // character.
            if (text[pos] == '\'') {
                if (pos + 1 < text.size() && text[pos + 1] == '\'') {
                    result += '\'';
                    pos += 2;
                    continue;
                }
                ++pos;
                return result;
            }
            result += text[pos++];
        }
    }

    // Chooses the kind of value by its first character, then by the whole word. The value must not
    // be empty, which ParseProperty has checked. It is passed as a copy because the string branch
    // overwrites it with what is left to read.
    TPropertyValue ParseValue(std::string value, const std::string& name)
    {
        if (value[0] == '\'') {
            // 'text' ( + 'more' ), where a line may end in + and the string go on below.
            std::string utf8;
            // Each pass consumes one piece: for 'ab' + 'cd' the first adds ab and leaves 'cd' as
            // the value, the second adds cd and finds nothing behind it.
            for (;;) {
                size_t pos = 0;
                if (value.empty() || value[0] != '\'') Fail("expected a string after +");
                utf8 += ParseQuoted(value, pos);
                std::string rest = Trimmed(value.substr(pos));
                if (rest.empty()) break;
                if (rest[0] != '+') Fail("unexpected text after the string");
                rest = Trimmed(rest.substr(1));
                if (rest.empty()) {
                    // The following line is taken as it is: a blank or // line is not skipped here
                    // and fails as a missing string.
                    if (++index_ >= lines_.size()) Fail("a string continued past the end");
                    rest = Trimmed(lines_[index_]);
                }
                value = rest;
            }
            std::wstring wide;
            // The pieces are converted after joining, so one check covers the whole text.
            if (!Utf8ToWide(utf8, wide)) Fail("the text is not UTF-8");
            return TPropertyValue::FromText(wide);
        }
        if (value[0] == '[') {
            if (value.back() != ']') Fail("expected \"]\" at the end of the set");
            TPropertyValue set;
            set.kind = TPropertyValue::Set;
            std::string inner = value.substr(1, value.size() - 2);
            size_t start = 0;
            // "[]" gives an empty set, and a comma before the bracket is accepted because start
            // then equals the size. An empty item elsewhere, as in [a,,b], fails the identifier
            // check.
            while (start < inner.size()) {
                size_t comma = inner.find(',', start);
                if (comma == std::string::npos) comma = inner.size();
                const std::string item = Trimmed(inner.substr(start, comma - start));
                if (!IsIdentifier(item)) Fail("expected identifiers in the set");
                set.items.push_back(item);
                start = comma + 1;
            }
            return set;
        }
        if (value[0] == '(') {
            // A list of strings, one or more a line, up to ")".
            TPropertyValue list;
            // A list has the same kind as a set and differs only in its items, which may be
            // arbitrary strings. They stay UTF-8 bytes, whereas a single string is converted to
            // UTF-16.
            list.kind = TPropertyValue::Set;
            std::string rest = Trimmed(value.substr(1));
            for (;;) {
                // Strings follow one another without commas: 'a' 'b') adds two items and leaves
                // ")". Blank lines inside the list pass, as they leave nothing to examine.
                while (!rest.empty() && rest[0] == '\'') {
                    size_t pos = 0;
                    list.items.push_back(ParseQuoted(rest, pos));
                    rest = Trimmed(rest.substr(pos));
                }
                if (!rest.empty()) {
                    if (rest != ")") Fail("expected strings and \")\"");
                    return list;
                }
                if (++index_ >= lines_.size()) Fail("a list continued past the end");
                rest = Trimmed(lines_[index_]);
            }
        }
        // Has to precede the identifier test, which would accept both words. The match is exact,
        // so "true" becomes an identifier.
        if (value == "True" || value == "False") return TPropertyValue::FromBoolean(value == "True");
        if (value[0] == '-' || std::isdigit(static_cast<unsigned char>(value[0]))) {
            int32_t number = 0;
            if (!TryStrToInt(value, number)) Fail(Format("property %s: %s is not a number", {name, value}));
            return TPropertyValue::FromNumber(number);
        }
        if (IsIdentifier(value)) return TPropertyValue::FromIdentifier(value);
        Fail(Format("property %s: value %s not understood", {name, value}));
    }

    std::string source_;
    std::vector<std::string> lines_;
    size_t index_ = 0;
    size_t lastContent_ = 0;
};

}  // namespace

TLayoutObject ParseLayout(const std::string& text, const std::string& source)
{
    return LayoutParser(text, source).Parse();
}

std::string LoadLayoutResource(const std::string& resourceName)
{
    const std::wstring name = AnsiToWide(resourceName);
    HRSRC info = ::FindResourceW(LibraryModule(), name.c_str(), reinterpret_cast<LPCWSTR>(RT_RCDATA));
    if (!info) throw EResNotFound(Format("Resource %s not found", {resourceName}));
    HGLOBAL data = ::LoadResource(LibraryModule(), info);
    const void* bytes = data ? ::LockResource(data) : nullptr;
    if (!bytes) throw EResNotFound(Format("Resource %s not found", {resourceName}));
    // Resource data has no terminator, so the length must come from SizeofResource. The bytes
    // belong to the module and are copied, with nothing to free.
    return std::string(static_cast<const char*>(bytes), ::SizeofResource(LibraryModule(), info));
}

// ---- classes by name ----

namespace {

// A static inside the function is constructed on first use, so registration also works from the
// initialisers of other globals.
std::map<std::string, TComponentFactory>& Factories()
{
    static std::map<std::string, TComponentFactory> factories;
    return factories;
}

// Both registration and lookup go through this, which makes class names independent of case.
std::string Key(const std::string& className) { return LowerCase(className); }

template <typename T>
void Standard(const char* name)
{
    Factories().emplace(Key(name), [](TComponent* owner) -> TComponent* { return new T(owner); });
}

void RegisterStandardClasses()
{
    static bool done = false;
    if (done) return;
    done = true;
    Standard<TPanel>("TPanel");
    Standard<TLabel>("TLabel");
    Standard<TButton>("TButton");
    Standard<TBevel>("TBevel");
    Standard<TComboBox>("TComboBox");
    Standard<TListBox>("TListBox");
    Standard<TTntEdit>("TTntEdit");
    Standard<TPageControl>("TPageControl");
    Standard<TTabSheet>("TTabSheet");
    Standard<TSpeedButton>("TSpeedButton");
    Standard<TPopupMenu>("TPopupMenu");
    Standard<TMenuItem>("TMenuItem");
    Standard<TSaveDialog>("TSaveDialog");
    Standard<TActionList>("TActionList");
    Standard<TAction>("TAction");
    // The layout name differs from the C++ class here: TImageList creates a TCustomImageList.
    Standard<TCustomImageList>("TImageList");
    Standard<TIvBinaryDictionary>("TIvBinaryDictionary");
}

}  // namespace

void RegisterComponentClass(const std::string& className, TComponentFactory factory)
{
    // The standard classes go in first. As emplace keeps an existing entry, a later registration
    // cannot replace one of them.
    RegisterStandardClasses();
    Factories().emplace(Key(className), std::move(factory));
}

// ---- applying a layout ----

namespace {

// Builds in phases: the root's own properties, then the components depth first, then Loaded on
// each, then the root's Loaded and BindFields. An exception ends the build where it is; components
// made so far are not removed here.
class LayoutBuilder {
public:
    LayoutBuilder(TComponent& root, const std::string& source) : root_(root), source_(source) {}

    void Build(const TLayoutObject& layout)
    {
        if (!SameTextAscii(layout.className, root_.ClassName()))
            Fail(layout.line, Format("the layout is of class %s, not %s", {layout.className, root_.ClassName()}));
        root_.SetName(layout.name);
        ApplyProperties(root_, layout);
        for (const TLayoutObject& child : layout.children) BuildChild(child, root_);
        // created_ holds containers before their contents, so Loaded runs in that order and the
        // root comes last. By now every named component exists, which references between them
        // depend on. These errors carry the source but no line.
        for (TComponent* component : created_) {
            try {
                component->Loaded();
            } catch (const Exception& error) {
                throw EPropertyError(Format("%s: %s", {source_, error.Message()}));
            }
        }
        root_.Loaded();
        try {
            root_.BindFields();
        } catch (const Exception& error) {
            throw EPropertyError(Format("%s: %s", {source_, error.Message()}));
        }
    }

private:
    [[noreturn]] void Fail(int line, const std::string& reason) const
    {
        throw EPropertyError(Format("%s(%s): %s", {source_, IntToStr(line), reason}));
    }

    void BuildChild(const TLayoutObject& layout, TComponent& container)
    {
        RegisterStandardClasses();
        const auto factory = Factories().find(Key(layout.className));
        if (factory == Factories().end()) Fail(layout.line, Format("Class %s not found", {layout.className}));
        // Names must be unique across the whole layout, not just among siblings, because all
        // components are looked up in the root.
        if (root_.FindComponent(layout.name))
            Fail(layout.line, Format("A component named %s already exists", {layout.name}));
        // The root owns the component whatever the nesting depth; the container matters only to
        // Attach.
        TComponent* component = factory->second(&root_);
        component->SetName(layout.name);
        created_.push_back(component);
        // Attached before its properties are applied, so the setters run with the parent or list
        // already in place.
        Attach(*component, container, layout.line);
        ApplyProperties(*component, layout);
        for (const TLayoutObject& child : layout.children) BuildChild(child, *component);
    }

    // The nesting of objects: controls in containers, actions in action lists, menu items in
    // menus and items.
    void Attach(TComponent& component, TComponent& container, int line)
    {
        // A root that is not a window, such as a data module, holds its direct children by
        // ownership alone. Without this return a control placed there would fail the parent check
        // below.
        if (&container == &root_ && !dynamic_cast<TWinControl*>(&container)) return;
        if (auto* control = dynamic_cast<TControl*>(&component)) {
            auto* parent = dynamic_cast<TWinControl*>(&container);
            if (!parent) Fail(line, Format("%s cannot hold the control %s", {container.Name(), component.Name()}));
            control->SetParent(parent);
        } else if (auto* action = dynamic_cast<TAction*>(&component)) {
            // An action or menu item in some other kind of container is left owned by the root and
            // unattached, without an error.
            if (auto* list = dynamic_cast<TActionList*>(&container)) action->SetActionList(list);
        } else if (auto* item = dynamic_cast<TMenuItem*>(&component)) {
            if (auto* menu = dynamic_cast<TPopupMenu*>(&container)) menu->Items().Add(item);
            else if (auto* parentItem = dynamic_cast<TMenuItem*>(&container)) parentItem->Add(item);
        }
    }

    void ApplyProperties(TComponent& component, const TLayoutObject& layout)
    {
        for (const TLayoutProperty& property : layout.properties) {
            // An event needs a capital after "On": OnShow is one, while a name such as Only is
            // treated as a property.
            const bool isEvent = property.name.size() > 2 && property.name.compare(0, 2, "On") == 0 &&
                                 std::isupper(static_cast<unsigned char>(property.name[2]));
            try {
                if (isEvent) {
                    const std::string& handlerName = property.value.AsIdentifier(property.name);
                    const TNotifyEvent* handler = root_.FindHandler(handlerName);
                    if (!handler) Fail(property.line, Format("%s has no handler %s", {root_.ClassName(), handlerName}));
                    if (!component.SetEvent(property.name, *handler))
                        Fail(property.line, Format("%s has no event %s", {component.ClassName(), property.name}));
                } else if (!component.SetProperty(property.name, property.value)) {
                    Fail(property.line, Format("%s has no property %s", {component.ClassName(), property.name}));
                }
            } catch (const EPropertyError& error) {
                // The Fail calls in this try block land here as well. Their message already starts
                // with the source and is passed on unchanged; errors raised by the setters get
                // source and line added.
                if (error.Message().compare(0, source_.size(), source_) == 0) throw;
                Fail(property.line, error.Message());
            } catch (const Exception& error) {
                Fail(property.line, error.Message());
            }
        }
    }

    TComponent& root_;
    std::string source_;
    std::vector<TComponent*> created_;
};

}  // namespace

void ApplyLayout(TComponent& root, const TLayoutObject& layout, const std::string& source)
{
    LayoutBuilder(root, source).Build(layout);
}

}  // namespace qex
