/*
 * Opens registry keys for reading below the chosen root and reads text values from the key held in
 * current_, so OpenKeyReadOnly must succeed before ReadString can return anything but empty text.
 */
#include "Registry.h"

#include <vector>

#include "SysUtils.h"

namespace qex {

std::string TRegistry::Relative(const std::string& key)
{
    // Removes just one leading backslash, as RegOpenKeyEx expects a path without it.
    return !key.empty() && key[0] == '\\' ? key.substr(1) : key;
}

bool TRegistry::KeyExists(const std::string& key) const
{
    unique_hkey probe;
    return ::RegOpenKeyExA(root_, Relative(key).c_str(), 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS,
                           probe.put()) == ERROR_SUCCESS;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key)
{
    CloseKey();
    const std::string path = Relative(key);
    // Goes from the widest rights to the narrowest, so a key that grants only value queries can
    // still be read.
    for (REGSAM access : {REGSAM(KEY_READ), REGSAM(KEY_READ & ~KEY_NOTIFY), REGSAM(KEY_QUERY_VALUE)}) {
        if (::RegOpenKeyExA(root_, path.c_str(), 0, access, current_.put()) == ERROR_SUCCESS) return true;
    }
    return false;
}

std::string TRegistry::ReadString(const std::string& name) const
{
    if (!current_) return std::string();
    DWORD type = REG_NONE;
    DWORD size = 0;
    if (::RegQueryValueExA(current_.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        size == 0)
        return std::string();
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw ERegistryException(Format("Invalid data type for '%s'", {name}));
    // The extra zero byte ends the text even when the stored data has no NUL of its own.
    std::vector<char> data(size + 1, '\0');
    if (::RegQueryValueExA(current_.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                           &size) != ERROR_SUCCESS)
        return std::string();
    return std::string(data.data());
}

}  // namespace qex
