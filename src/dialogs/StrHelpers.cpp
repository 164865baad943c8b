#include "StrHelpers.h"

namespace qex {

std::string RepeatString(const std::string& S, int32_t Count)
{
    std::string result;
    if (Count <= 0 || S.empty()) return result;
    result.reserve(S.size() * static_cast<size_t>(Count));
    for (int32_t i = 0; i < Count; ++i) result += S;
    return result;
}

std::string PadLeft(const std::string& S, int32_t Width, const std::string& Pad)
{
    if (Width <= 0) return std::string();
    const size_t width = static_cast<size_t>(Width);
    std::string padded = S;
    if (padded.size() < width) {
        // Dividing by the pad's length would fail for an empty pad: nothing to pad with.
        if (Pad.empty()) return S;
        // One copy more than the gap needs, so that the string is always longer than Width.
        const size_t copies = (width - padded.size()) / Pad.size() + 1;
        padded = RepeatString(Pad, static_cast<int32_t>(copies)) + padded;
    }
    return padded.substr(padded.size() - width);
}

}  // namespace qex
