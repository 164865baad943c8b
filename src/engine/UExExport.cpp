#include "UExExport.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "Classes.h"
#include "ExportStream.h"
#include "FileStream.h"
#include "IniFiles.h"
#include "OEMConsts.h"
#include "SysUtils.h"
#include "Templates.h"

namespace qex {

int32_t ProductIndex = 0;
int32_t LanguageIndex = 0;
std::string HelpFileName;
bool QuietMode = false;

void SetHostContext(int32_t productIndex, int32_t languageIndex, const char* helpFileName, uint32_t quietMode)
{
    ProductIndex = productIndex;
    LanguageIndex = languageIndex;
    HelpFileName = helpFileName ? helpFileName : "";
    QuietMode = (quietMode & 0xFFu) != 0;
}

std::string GetDefinitionsFileName()
{
    return IncludeTrailingPathDelimiter(GetHostSystemFolder(ProductIndex)) + "qexexp.def";
}

std::string GetSystemExtension(const std::string& systemName)
{
    const TMemIniFile ini(GetDefinitionsFileName());
    const std::string extension = ini.ReadString(systemName, "Extension", "");
    return extension.empty() ? "pof" : extension;
}

std::string PrintSystemNameList()
{
    TStringList names;
    const TMemIniFile ini(GetDefinitionsFileName());
    ini.ReadSections(names);
    return names.Text();
}

bool AskYesNo(const std::string& text)
{
    return ::MessageBoxA(nullptr, text.c_str(), "Question", MB_ICONQUESTION | MB_YESNO) == IDYES;
}

void ShowError(const std::string& text)
{
    ::MessageBoxA(nullptr, text.c_str(), "Error", MB_ICONERROR | MB_OK);
    throw EAbort();
}

void ShowInfo(const std::string& text)
{
    if (QuietMode) return;
    ::MessageBoxA(nullptr, text.c_str(), "Information", MB_ICONINFORMATION | MB_OK);
}

namespace {

class StreamSource : public ByteSource {
public:
    explicit StreamSource(TFileStream& stream) : stream_(stream) {}
    size_t Read(char* buffer, size_t count) override
    {
        const int32_t got = stream_.Read(buffer, static_cast<int32_t>(std::min<size_t>(count, INT32_MAX)));
        return got > 0 ? static_cast<size_t>(got) : 0;
    }

private:
    TFileStream& stream_;
};

class StreamSink : public ByteSink {
public:
    explicit StreamSink(TFileStream& stream) : stream_(stream) {}
    bool Write(const char* data, size_t count) override
    {
        while (count > 0) {
            const int32_t chunk = static_cast<int32_t>(std::min<size_t>(count, INT32_MAX));
            const int32_t written = stream_.Write(data, chunk);
            if (written <= 0) return false;
            data += written;
            count -= static_cast<size_t>(written);
        }
        return true;
    }

private:
    TFileStream& stream_;
};

}  // namespace

int32_t PrepareSpecialExport(const std::string& sourceFile, const std::string& targetFile,
                             const std::string& systemName)
{
    PrintSystemTemplates templates;
    std::string targetName = targetFile;
    const std::string variableFile = LabelVariableFileName(sourceFile);
    {
        const TMemIniFile definitions(GetDefinitionsFileName());
        if (!definitions.SectionExists(systemName)) return ExportNoPrintSystem;
        templates.Variables = definitions.ReadString(systemName, "Variables", "");
        templates.StartPage = definitions.ReadString(systemName, "StartPage", "");
        templates.EndPage = definitions.ReadString(systemName, "EndPage", "");
        templates.Quantity = definitions.ReadString(systemName, "Quantity", "");
        templates.StartDoc = definitions.ReadString(systemName, "StartDoc", "");
        templates.EndDoc = definitions.ReadString(systemName, "EndDoc", "");
        if (!FileExists(variableFile)) return ExportNoVariableFile;
        if (!HasExtension(targetName)) targetName += "." + definitions.ReadString(systemName, "Extension", "pof");
    }

    const TMemIniFile variables(variableFile);

    // Creating the target empties it, so a target that is the stream itself would destroy the
    // very bytes it is meant to receive.
    if (SameExistingFile(targetName, sourceFile)) return ExportCannotCreateTarget;
    std::unique_ptr<TFileStream> target;
    try {
        target = std::make_unique<TFileStream>(targetName, fmCreate);
    } catch (const Exception&) {
        return ExportCannotCreateTarget;
    }
    std::unique_ptr<TFileStream> stream;
    try {
        stream = std::make_unique<TFileStream>(sourceFile, fmOpenReadExclusive);
    } catch (const Exception&) {
        return ExportCannotOpenStream;
    }

    StreamSource source(*stream);
    StreamSink sink(*target);
    switch (WriteExport(source, sink, templates, variables)) {
    case ExportOutcome::BadBlock:
        return ExportBadMarker;
    case ExportOutcome::WriteFailed:
        return ExportCannotCreateTarget;
    case ExportOutcome::Done:
        break;
    }
    // Both files stay held, without sharing, until the user has closed the box.
    ShowInfo(Format("File was saved to: \r\n%s", {targetName}));
    return ExportDone;
}

void FinalizeUExExport()
{
    HelpFileName.clear();
    HelpFileName.shrink_to_fit();
}

}  // namespace qex
