#include "FSelectExport.h"

#include <cstring>
#include <string>

#include "UExExport.h"

namespace qex {

namespace {
// The length that the last sizing call (null buffer) returned; -1 before any.
int32_t g_sizedLength = -1;
}  // namespace

int32_t EnumExExport(char* buffer)
{
    std::string text = PrintSystemNameList();
    if (buffer == nullptr) {
        g_sizedLength = static_cast<int32_t>(text.size());
        return g_sizedLength;
    }
    // The caller sized its buffer by the last sizing call. When the file has grown since, only
    // the whole names (with their CR LF) that fit in that size are copied.
    if (g_sizedLength >= 0 && text.size() > static_cast<size_t>(g_sizedLength)) {
        std::string::size_type fit = 0;
        for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", end + 2)) {
            if (end + 2 > static_cast<size_t>(g_sizedLength)) break;
            fit = end + 2;
        }
        text.resize(fit);
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<int32_t>(text.size());
}

}  // namespace qex
