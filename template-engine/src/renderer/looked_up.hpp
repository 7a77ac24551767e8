#pragma once
// A looked-up value: either borrowed (a value of the render context or of the template,
// valid for the whole render, never copied) or owned.
#include <utility>

#include <nlohmann/json.hpp>

namespace temra {

using Json = nlohmann::json;

class Val {
public:
    Val() = default;
    static Val borrow(const Json& value) {
        Val v;
        v.ref_ = &value;
        return v;
    }
    static Val own(Json value) {
        Val v;
        v.own_ = std::move(value);
        return v;
    }

    const Json& get() const { return ref_ ? *ref_ : own_; }
    const Json* operator->() const { return &get(); }
    const Json& operator*() const { return get(); }
    bool borrowed() const { return ref_ != nullptr; }

    // The value as one of its own (a copy when borrowed).
    Json into_owned() && { return ref_ ? *ref_ : std::move(own_); }
    // A value that owns a copy where this one owns; borrowed stays borrowed.
    Val share() const { return ref_ ? borrow(*ref_) : own(own_); }

private:
    const Json* ref_ = nullptr;
    Json own_;
};

}  // namespace temra
