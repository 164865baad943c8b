/*
 * Loads a translation file into memory and answers lookups of native texts in the current
 * language. Open resolves the name through IsAvailable, has ReadContent parse the file, and only
 * then replaces the old content and registers the object in g_openDictionary and, if the option is
 * on, as the layer's text translator; Close undoes this. The application's error handler reaches a
 * dictionary only through g_openDictionary, so that pointer must be null or point to an open one.
 */
#include "Dictionary.h"

#include <windows.h>

#include <cctype>

#include "Forms.h"
#include "Layout.h"

namespace qex {

// ---- the file format: one loop over lines, the rules in the order they apply ----

namespace {

// Makes a single pass over the lines, so a language has to be declared before a translation uses
// it. The helpers read current_ at pos_ and move it on; the first error throws, so no partial
// content gets out.
class DictionaryParser {
public:
    DictionaryParser(const std::string& bytes, const std::string& source) : bytes_(bytes), source_(source) {}

    TDictionaryContent Parse()
    {
        TDictionaryContent content;
        // The translations of the latest text line. The pointer stays valid while more texts are
        // added, because std::map does not move its elements.
        std::map<int, std::wstring>* entry = nullptr;
        size_t start = bytes_.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        while (start < bytes_.size()) {
            size_t end = bytes_.find('\n', start);
            if (end == std::string::npos) end = bytes_.size();
            // Blank and comment lines count too, so error messages give the line's true place in
            // the file.
            ++line_;
            current_ = bytes_.substr(start, end - start);
            start = end + 1;
            if (!current_.empty() && current_.back() == '\r') current_.pop_back();
            pos_ = 0;
            SkipBlanks();
            // 1. Blank lines and comments.
            if (AtEnd() || Peek() == '#') continue;
            // 2. A language: language <index> "<name>" [rtl]
            if (Word("language")) {
                const int index = Index();
                TDictionaryContent::Language language;
                language.name = Quoted();
                SkipBlanks();
                if (Word("rtl")) language.rightToLeft = true;
                ExpectEnd();
                if (!content.languages.emplace(index, language).second)
                    Fail(Format("language %s is declared twice", {IntToStr(index)}));
                continue;
            }
            // 3. A text of the dialogs, in the master language: text "<native>"
            if (Word("text")) {
                std::wstring native = Quoted();
                ExpectEnd();
                if (native.empty()) Fail("the empty text needs no translation");
                auto inserted = content.texts.emplace(native, std::map<int, std::wstring>());
                if (!inserted.second) Fail("this text is listed twice");
                entry = &inserted.first->second;
                continue;
            }
            // 4. A translation of the text above: <index> "<translation>"
            if (std::isdigit(static_cast<unsigned char>(Peek()))) {
                if (!entry) Fail("a translation before the first text");
                const int index = Index();
                if (!content.languages.count(index)) Fail(Format("language %s is not declared", {IntToStr(index)}));
                std::wstring translation = Quoted();
                ExpectEnd();
                if (!entry->emplace(index, translation).second)
                    Fail(Format("the text has two translations into language %s", {IntToStr(index)}));
                continue;
            }
            Fail("expected \"language\", \"text\" or a translation");
        }
        return content;
    }

private:
    [[noreturn]] void Fail(const std::string& reason) const
    {
        throw EDictionaryError(Format("%s(%s): %s", {source_, IntToStr(line_), reason}));
    }

    bool AtEnd() const { return pos_ >= text_->size(); }
    char Peek() const { return AtEnd() ? '\0' : (*text_)[pos_]; }
    void SkipBlanks()
    {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t')) ++pos_;
    }
    // Matches a whole word: neither "texts" nor a quote directly after the word passes for "text".
    // On a mismatch pos_ stays put, so Parse can try the next rule.
    bool Word(const char* word)
    {
        const size_t length = std::char_traits<char>::length(word);
        if (text_->compare(pos_, length, word) != 0) return false;
        const size_t after = pos_ + length;
        if (after < text_->size() && (*text_)[after] != ' ' && (*text_)[after] != '\t') return false;
        pos_ = after;
        SkipBlanks();
        return true;
    }
    void ExpectEnd()
    {
        SkipBlanks();
        if (!AtEnd() && Peek() != '#') Fail("unexpected text at the end of the line");
    }
    // Reads at most four digits, which keeps value at 9999 or less, so a long number cannot
    // overflow it. "029" gives 29, while "30" fails the range check.
    int Index()
    {
        int value = 0;
        size_t digits = 0;
        while (!AtEnd() && std::isdigit(static_cast<unsigned char>(Peek()))) {
            value = value * 10 + (Peek() - '0');
            ++pos_;
            if (++digits > 3) break;
        }
        if (digits == 0 || value >= DictionaryLanguageCount)
            Fail(Format("a language index from 0 to %s expected", {IntToStr(DictionaryLanguageCount - 1)}));
        SkipBlanks();
        return value;
    }
    // Collects the bytes first and converts them together, since a character may take several
    // UTF-8 bytes. Testing single bytes for quote and backslash works because the bytes of
    // multi-byte characters are 0x80 or above. An empty text is accepted here; Parse rejects it
    // only as a native text.
    std::wstring Quoted()
    {
        if (Peek() != '"') Fail("expected a text in double quotes");
        ++pos_;
        std::string utf8;
        for (;;) {
            if (AtEnd()) Fail("the text has no closing quote");
            const char c = (*text_)[pos_++];
            if (c == '"') break;
            if (c != '\\') {
                utf8 += c;
                continue;
            }
            if (AtEnd()) Fail("the text has no closing quote");
            switch ((*text_)[pos_++]) {
            case '"': utf8 += '"'; break;
            case '\\': utf8 += '\\'; break;
            case 'n': utf8 += '\n'; break;
            case 'r': utf8 += '\r'; break;
            case 't': utf8 += '\t'; break;
            default: Fail("unknown escape; use \\\" \\\\ \\n \\r or \\t");
            }
        }
        SkipBlanks();
        std::wstring wide;
        if (!Utf8ToWide(utf8, wide)) Fail("the text is not UTF-8");
        return wide;
    }

    const std::string& bytes_;
    std::string source_;
    int line_ = 0;
    std::string current_;  // the line being read
    // Points at this object's own current_, so a copied parser would still read the original's
    // line.
    const std::string* text_ = &current_;
    size_t pos_ = 0;
};

// The dictionary that opened last and is still open: the run time's error handler translates
// through it.
TIvCustomFileDictionary* g_openDictionary = nullptr;

// Looks up the message as a whole, so a dictionary entry must match the full text as thrown,
// before WithFinalPeriod is applied.
void RunTimeExceptionHandler(TObject*, const std::exception& error)
{
    std::wstring message = AnsiToWide(error.what());
    if (g_openDictionary) message = g_openDictionary->Translate(message);
    ShowErrorDialog(WithFinalPeriod(message));
}

bool HasFolderPart(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

// When the buffer is too small, the call returns the size it needs, which is above MAX_PATH; in
// that case, or on failure, the name comes back unchanged.
std::string FullPathOf(const std::string& name)
{
    char buffer[MAX_PATH];
    const DWORD length = ::GetFullPathNameA(name.c_str(), MAX_PATH, buffer, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(buffer, length) : name;
}

std::string ExecutableFolder()
{
    char buffer[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    return ExtractFilePath(std::string(buffer, length));
}

}  // namespace

TDictionaryContent ParseDictionary(const std::string& bytes, const std::string& source)
{
    return DictionaryParser(bytes, source).Parse();
}

// ---- TIvCustomFileDictionary ----

TIvCustomFileDictionary::TIvCustomFileDictionary(TComponent* owner) : TComponent(owner)
{
    if (!Application->OnException) Application->OnException = &RunTimeExceptionHandler;
}

// Close also clears the translator that captured this object and the global pointer to it, which
// would otherwise dangle.
TIvCustomFileDictionary::~TIvCustomFileDictionary() { Close(); }

bool TIvCustomFileDictionary::IsAvailable()
{
    if (fileName_.empty()) return false;
    if (FileExists(fileName_)) {
        // Keeping the full path ties later opens to this file even if the current folder changes.
        fileName_ = FullPathOf(fileName_);
        return true;
    }
    if (!HasFolderPart(fileName_)) {
        const std::string beside = ExecutableFolder() + fileName_;
        if (FileExists(beside)) {
            fileName_ = beside;
            return true;
        }
    }
    return false;
}

void TIvCustomFileDictionary::Open()
{
    if (!IsAvailable()) return;
    // Read before Close: if reading or parsing throws, a dictionary that was already open keeps
    // its content and registrations.
    TDictionaryContent content = ReadContent(fileName_);
    Close();
    content_ = std::move(content);
    active_ = true;
    g_openDictionary = this;
    if (translateResourceStrings_)
        SetLayerTextTranslator(this, [this](const std::wstring& text) { return Translate(text); });
}

void TIvCustomFileDictionary::Close()
{
    if (!active_) return;
    active_ = false;
    content_ = TDictionaryContent();
    ClearLayerTextTranslator(this);
    // An older dictionary that closes must not unregister one opened after it.
    if (g_openDictionary == this) g_openDictionary = nullptr;
}

// If the file has text "Cancel" with only the translation 1 "Abbrechen", language_ 1 gives
// "Abbrechen" and language_ 2 gives "Cancel". The match is exact, letter case and spaces included,
// and an empty translation is returned as an empty text.
std::wstring TIvCustomFileDictionary::Translate(const std::wstring& text) const
{
    if (!active_ || !enabled_ || text.empty()) return text;
    const auto entry = content_.texts.find(text);
    if (entry == content_.texts.end()) return text;
    const auto translation = entry->second.find(language_);
    return translation == entry->second.end() ? text : translation->second;
}

bool TIvCustomFileDictionary::RightToLeft() const
{
    if (!active_) return false;
    const auto language = content_.languages.find(language_);
    return language != content_.languages.end() && language->second.rightToLeft;
}

bool TIvCustomFileDictionary::SetProperty(const std::string& name, const TPropertyValue& value)
{
    const auto is = [&](const char* candidate) { return SameTextAscii(name, candidate); };
    if (is("FileName")) fileName_ = value.AsAnsiText(name);
    else if (is("DictionaryName")) dictionaryName_ = value.AsAnsiText(name);
    else if (is("Language")) language_ = value.AsInteger(name);
    else if (is("MasterLanguage")) masterLanguage_ = value.AsInteger(name);
    else if (is("Enabled")) enabled_ = value.AsBoolean(name);
    else if (is("Options")) {
        if (value.kind != TPropertyValue::Set) throw EPropertyError("Options expects a set");
        // A set without this item turns the option off; other items are ignored. Open reads the
        // flag, so a change takes effect at the next Open.
        translateResourceStrings_ = value.HasItem("ivdoTranslateResourceStrings");
    } else if (is("Binding") || is("CheckLevel") || is("MissingTranslation")) {
        // The language is exactly what the caller sets, nothing is checked against the system,
        // and a missing translation gives the native text: the only behaviour this run time has.
        value.AsIdentifier(name);
    } else return TComponent::SetProperty(name, value);
    return true;
}

TDictionaryContent TIvBinaryDictionary::ReadContent(const std::string& fileName)
{
    std::string bytes;
    // Open calls this only after IsAvailable found the file, so the error is about a file that was
    // there but could not be read.
    if (!ReadFileBytes(fileName, bytes)) throw EDictionaryError(Format("Cannot open file \"%s\"", {fileName}));
    return ParseDictionary(bytes, fileName);
}

}  // namespace qex
