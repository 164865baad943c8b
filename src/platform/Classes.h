// A plain string list, as the INI files and the exports use it. Portable.
#pragma once

#include <string>
#include <vector>

namespace qex {

class TStringList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& operator[](int index) const { return items_.at(static_cast<size_t>(index)); }
    void Add(std::string item) { items_.push_back(std::move(item)); }
    void Clear() { items_.clear(); }
    // Each item followed by CR LF, the last one too; an empty list gives the empty text.
    std::string Text() const;

    std::vector<std::string>::const_iterator begin() const { return items_.begin(); }
    std::vector<std::string>::const_iterator end() const { return items_.end(); }

private:
    std::vector<std::string> items_;
};

}  // namespace qex
