/*
 * Fills, merges and empties a name-sorted map of JSON values, prints it for debugging, and
 * rewrites dotted paths as JSON Pointers. Values are moved, not copied, between the map and JSON
 * objects. The path conversion is a free function that shares no state with the map.
 */
#include "template-engine/src/context.hpp"

#include "template-engine/src/debug_text.hpp"

namespace temra {

void Context::extend(Context other) {
    // The names are const map keys, so they are copied while the values are moved;
    // insert_or_assign overwrites a name already present, where emplace would keep the old value.
    for (auto& [name, value] : other.data_) data_.insert_or_assign(name, std::move(value));
}

Json Context::into_json() && {
    Json out = Json::object();
    auto& obj = *out.get_ptr<Json::object_t*>();
    for (auto& [name, value] : data_) obj.emplace(name, std::move(value));
    return out;
}

Result<Context> Context::from_value(Json value) {
    if (!value.is_object()) {
        return std::unexpected(Error::msg("Creating a Context from a Value/Serialize requires it being a JSON object"));
    }
    Context ctx;
    // get_ptr cannot be null here, because non-objects were turned away above.
    for (auto& [name, member] : *value.get_ptr<Json::object_t*>()) ctx.data_.emplace(name, std::move(member));
    return ctx;
}

std::string Context::debug() const {
    std::string out = "Context { data: {";
    bool first = true;
    for (const auto& [name, value] : data_) {
        if (!first) out += ", ";
        first = false;
        out += debug::quote(name);
        out += ": ";
        value::append_debug_text(out, value);
    }
    out += "} }";
    return out;
}

std::string get_json_pointer(std::string_view path) {
    std::string out = "/";
    if (path.find('"') == std::string_view::npos) {
        out.reserve(path.size() + 1);
        for (char c : path) out += c == '.' ? '/' : c;
        return out;
    }
    // Successive matches of `"[^"]*"|[^.]+`: a quoted run (which may hold dots) when a
    // closing quote follows, else the run up to the next dot; a lone dot is skipped.
    // Leading and trailing quotes are trimmed from every match.
    bool first = true;
    size_t i = 0;
    while (i < path.size()) {
        size_t end;
        if (path[i] == '"' && path.find('"', i + 1) != std::string_view::npos) {
            end = path.find('"', i + 1) + 1;
        } else if (path[i] != '.') {
            end = path.find('.', i);
            if (end == std::string_view::npos) end = path.size();
        } else {
            ++i;
            continue;
        }
        // In a."b.c".d the matches are a, "b.c" and d, so the result is /a/b.c/d.
        std::string_view match = path.substr(i, end - i);
        while (!match.empty() && match.front() == '"') match.remove_prefix(1);
        while (!match.empty() && match.back() == '"') match.remove_suffix(1);
        // The slash depends on `first`, not on the match, so an empty quoted segment still gets
        // its own.
        if (!first) out += '/';
        first = false;
        out += match;
        i = end;
    }
    return out;
}

}  // namespace temra
