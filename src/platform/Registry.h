// Read-only registry access with the rules the host lookup and the help loader rely on.
#pragma once

#include <string>

#include "Handles.h"

namespace qex {

class TRegistry {
public:
    TRegistry() = default;
    void SetRootKey(HKEY root) { CloseKey(); root_ = root; }
    HKEY RootKey() const { return root_; }

    // True when the key can be opened for querying values and listing subkeys; closed at once.
    bool KeyExists(const std::string& key) const;
    // Opens for reading: full read rights, then without change notification, then value
    // queries alone. Never creates a key. A path that begins with "\" is taken from the root.
    bool OpenKeyReadOnly(const std::string& key);
    void CloseKey() { current_.reset(); }

    // The empty string for a missing value or one without data. REG_SZ and REG_EXPAND_SZ give
    // their text up to the first NUL, unexpanded; any other type holding data raises
    // ERegistryException "Invalid data type for '%s'".
    std::string ReadString(const std::string& name) const;

private:
    static std::string Relative(const std::string& key);
    HKEY root_ = HKEY_CURRENT_USER;
    unique_hkey current_;
};

}  // namespace qex
