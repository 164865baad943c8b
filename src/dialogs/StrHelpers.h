// Small helpers on 8-bit strings (system code page; lengths count bytes).
#pragma once

#include <cstdint>
#include <string>

namespace qex {

// S repeated Count times; empty when Count is 0 or negative.
std::string RepeatString(const std::string& S, int32_t Count);

// The last Width characters of S after copies of Pad were put in front of it when it is
// shorter than Width; empty when Width is 0 or negative. The copies stay aligned to S, so a
// longer Pad is cut at its left end. With an empty Pad there is nothing to pad with, and a
// shorter S comes back unpadded.
std::string PadLeft(const std::string& S, int32_t Width, const std::string& Pad);

}  // namespace qex
