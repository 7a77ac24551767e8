#pragma once
// The data of one render: named values, kept sorted by name, that a template sees as
// its global variables. Also the conversion of dotted value paths into JSON Pointers.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "template-engine/src/errors.hpp"
#include "template-engine/src/value/value.hpp"

namespace temra {

using Json = nlohmann::json;

class Context {
public:
    using Map = std::map<std::string, Json, std::less<>>;

    Context() = default;
    static Context new_() { return Context(); }

    // Stores the value (anything that converts to a JSON value) under the key, replacing
    // what was there. A value that does not convert is a defect of the caller; running
    // out of memory while converting is not, and throws std::bad_alloc to the caller.
    template <class T>
    void insert(std::string key, T&& value) {
        Json converted;
        try {
            converted = Json(std::forward<T>(value));
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "fatal: value for context key '%s' does not convert: %s\n", key.c_str(),
                         e.what());
            std::abort();
        }
        value::canonicalize(converted);
        data_.insert_or_assign(std::move(key), std::move(converted));
    }

    // Moves every entry of `other` in; its values win.
    void extend(Context other);

    // Removes the entry under the key, if there is one.
    void remove(std::string_view key) {
        if (auto it = data_.find(key); it != data_.end()) data_.erase(it);
    }

    // The members as one JSON object.
    Json into_json() &&;

    // An object becomes a context with its members; anything else is refused.
    static Result<Context> from_value(Json value);

    const Json* get(std::string_view name) const {
        auto it = data_.find(name);
        return it == data_.end() ? nullptr : &it->second;
    }
    const Map& data() const { return data_; }

    // Context { data: {"name": Number(1), ...} }
    std::string debug() const;

private:
    Map data_;
};

// A dotted path (a.b.c) as a JSON Pointer (/a/b/c). Segments in double quotes keep their
// dots; nothing is escaped. Never fails.
std::string get_json_pointer(std::string_view path);

}  // namespace temra
