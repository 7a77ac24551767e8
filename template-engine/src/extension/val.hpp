#pragma once
// A looked-up value: either borrowed (a value of the render context or of the template,
// valid for the whole render, never copied) or owned.
//
// The owned value lives in a union so that borrowed values, the common case of a
// lookup, never construct or destroy a JSON value.
#include <new>
#include <utility>

#include <nlohmann/json.hpp>

#include "template-engine/src/value/value.hpp"

namespace temra {

using Json = nlohmann::json;

class Val {
public:
    Val() : ref_(&null_value()) {}
    ~Val() { reset(); }
    Val(const Val& other) : ref_(other.ref_), owned_(other.owned_) {
        if (owned_) new (&own_) Json(other.own_);
    }
    Val(Val&& other) noexcept : ref_(other.ref_), owned_(other.owned_) {
        if (owned_) new (&own_) Json(std::move(other.own_));
    }
    Val& operator=(const Val& other) {
        if (this != &other) *this = Val(other);
        return *this;
    }
    Val& operator=(Val&& other) noexcept {
        if (this == &other) return *this;
        reset();
        ref_ = other.ref_;
        owned_ = other.owned_;
        if (owned_) new (&own_) Json(std::move(other.own_));
        return *this;
    }

    static Val borrow(const Json& value) {
        Val v;
        v.ref_ = &value;
        return v;
    }
    static Val own(Json value) {
        Val v;
        new (&v.own_) Json(std::move(value));
        v.owned_ = true;
        return v;
    }

    const Json& get() const { return owned_ ? own_ : *ref_; }
    const Json* operator->() const { return &get(); }
    const Json& operator*() const { return get(); }
    bool borrowed() const { return !owned_; }

    // The value as one of its own (a copy when borrowed).
    Json into_owned() && { return owned_ ? std::move(own_) : *ref_; }
    // A value that owns a copy where this one owns; borrowed stays borrowed.
    Val share() const { return owned_ ? own(own_) : borrow(*ref_); }

private:
    static const Json& null_value() {
        static const Json null;
        return null;
    }
    void reset() {
        if (owned_) {
            // Large results (a range, a sorted copy) die here, often while memory is short.
            value::release(own_);
            own_.~Json();
            owned_ = false;
        }
    }

    const Json* ref_;
    bool owned_ = false;
    union {
        Json own_;
    };
};

}  // namespace temra
