// The translation run time's dictionary: one UTF-8 text file that holds the dialogs' texts and
// their translations into the dictionary languages 0 to 29 (format: docs/dictionary-format.md).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Component.h"

namespace qex {

constexpr int DictionaryLanguageCount = 30;

// A dictionary file that cannot be read or is malformed: "<file>(<line>): <reason>".
class EDictionaryError : public Exception {
    using Exception::Exception;
};

// The parsed content of a dictionary file.
struct TDictionaryContent {
    struct Language {
        std::wstring name;
        bool rightToLeft = false;
    };
    std::map<int, Language> languages;
    // Native text -> (language -> translation).
    std::map<std::wstring, std::map<int, std::wstring>> texts;
};
// Parses a dictionary file's bytes; Source names the file in error messages.
TDictionaryContent ParseDictionary(const std::string& bytes, const std::string& source);

class TIvCustomFileDictionary : public TComponent {
public:
    // Creating a dictionary installs the run time's exception handler on the application object
    // when it has none yet; it stays for the rest of the process.
    explicit TIvCustomFileDictionary(TComponent* owner);
    ~TIvCustomFileDictionary() override;
    const char* ClassName() const override { return "TIvCustomFileDictionary"; }

    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& fileName) { fileName_ = fileName; }
    const std::string& DictionaryName() const { return dictionaryName_; }
    void SetDictionaryName(const std::string& name) { dictionaryName_ = name; }

    // While the dictionary is closed, setting the language only stores it; Open applies it.
    int Language() const { return language_; }
    void SetLanguage(int language) { language_ = language; }
    int MasterLanguage() const { return masterLanguage_; }
    void SetMasterLanguage(int language) { masterLanguage_ = language; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    // ivdoTranslateResourceStrings: the layer's own texts go through the open dictionary.
    bool TranslateResourceStrings() const { return translateResourceStrings_; }

    // True when the file name, resolved against the current folder and then (a name without a
    // folder) the host executable's folder, names an existing file; a name found is replaced by
    // its full path.
    bool IsAvailable();
    // Reads the file when it is available; otherwise does nothing and raises nothing. Opening
    // an open dictionary reads it again. A malformed file raises EDictionaryError.
    void Open();
    void Close();
    bool Active() const { return active_; }

    // The translation of Text in the current language; Text unchanged when it is empty, when
    // the dictionary is closed or disabled, or when there is no translation.
    std::wstring Translate(const std::wstring& text) const;
    // Whether the current language is written right to left (as the file declares it).
    bool RightToLeft() const;

    bool SetProperty(const std::string& name, const TPropertyValue& value) override;

protected:
    virtual TDictionaryContent ReadContent(const std::string& fileName) = 0;

private:
    std::string fileName_;
    std::string dictionaryName_;
    int language_ = 0;
    int masterLanguage_ = 0;
    bool enabled_ = true;
    bool translateResourceStrings_ = true;
    bool active_ = false;
    TDictionaryContent content_;
};

// The file dictionary of the data module.
class TIvBinaryDictionary : public TIvCustomFileDictionary {
public:
    explicit TIvBinaryDictionary(TComponent* owner) : TIvCustomFileDictionary(owner) {}
    const char* ClassName() const override { return "TIvBinaryDictionary"; }

protected:
    TDictionaryContent ReadContent(const std::string& fileName) override;
};

}  // namespace qex
