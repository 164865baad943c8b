#include "UExExport.h"

#include "Classes.h"
#include "IniFiles.h"
#include "OEMConsts.h"
#include "SysUtils.h"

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

void FinalizeUExExport()
{
    HelpFileName.clear();
    HelpFileName.shrink_to_fit();
}

}  // namespace qex
