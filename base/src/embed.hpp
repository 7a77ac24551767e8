#pragma once
// A source of files addressed by relative path (a theme directory, a bundled set).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace embed {

class Embed {
public:
    virtual ~Embed() = default;
    // The file's bytes, or nothing when the source has no such file.
    virtual std::optional<std::string> get(std::string_view path) const = 0;
    // The relative names of all the source's files.
    virtual std::vector<std::string> iter() const = 0;
};

}  // namespace embed
