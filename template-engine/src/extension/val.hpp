#pragma once
// A looked-up value: either borrowed (a value of the render context or of the template,
// valid for the whole render, never copied) or owned.
//
// Borrowed values, the common case of a lookup, hold only a pointer: they never
// construct or destroy a JSON value.
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "template-engine/src/value/value.hpp"

namespace temra {

using Json = nlohmann::json;

class Val {
public:
    Val() : value_(&null_value()) {}
    ~Val() { release_owned(); }
    Val(const Val&) = default;
    Val(Val&&) noexcept = default;
    Val& operator=(const Val& other) {
        if (this != &other) *this = Val(other);
        return *this;
    }
    Val& operator=(Val&& other) noexcept {
        if (this == &other) return *this;
        release_owned();
        value_ = std::move(other.value_);
        return *this;
    }

    static Val borrow(const Json& value) { return Val(&value); }
    static Val own(Json value) { return Val(std::move(value)); }

    const Json& get() const {
        if (const Json* const* ref = std::get_if<const Json*>(&value_)) return **ref;
        return *std::get_if<Json>(&value_);
    }
    const Json* operator->() const { return &get(); }
    const Json& operator*() const { return get(); }
    bool borrowed() const { return value_.index() == 0; }

    // The value as one of its own (a copy when borrowed).
    Json into_owned() && {
        if (Json* owned = std::get_if<Json>(&value_)) return std::move(*owned);
        return **std::get_if<const Json*>(&value_);
    }
    // A value that owns a copy where this one owns; borrowed stays borrowed.
    Val share() const { return *this; }

private:
    explicit Val(const Json* ref) : value_(ref) {}
    explicit Val(Json&& owned) : value_(std::in_place_type<Json>, std::move(owned)) {}

    static const Json& null_value() {
        static const Json null;
        return null;
    }
    // Large results (a range, a sorted copy) die here, often while memory is short.
    void release_owned() noexcept {
        if (Json* owned = std::get_if<Json>(&value_)) value::release(*owned);
    }

    std::variant<const Json*, Json> value_;
};

}  // namespace temra
