/*
 * Joins the items into one text, measuring first: "ab" and "c" reserve 4 + 3 bytes.
 */
#include "Classes.h"

namespace qex {

std::string TStringList::Text() const
{
    std::string::size_type size = 0;
    for (const auto& item : items_) size += item.size() + 2;
    std::string text;
    text.reserve(size);
    for (const auto& item : items_) {
        text += item;
        text += "\r\n";
    }
    return text;
}

}  // namespace qex
