#pragma once
// A looked-up value: borrowed (a value of the render context or of the template, valid
// for the whole render), lent (a value a frame of the render owns: a variable or an item
// of a loop over an owned container, valid while that frame stays as it is) or owned.
//
// Borrowed and lent values hold only a pointer: they never construct or destroy a JSON
// value. A lent value is fine for everything an evaluation does with it; whatever keeps
// a value beyond the evaluation (an assignment, a loop container) asks for `keep`, which
// copies a lent value.
#include <cstdint>
#include <new>
#include <utility>

#include <nlohmann/json.hpp>

#include "template-engine/src/value/value.hpp"

namespace temra {

using Json = nlohmann::json;

class Val {
public:
    Val() noexcept : ref_(&null_value()), kind_(Kind::Borrowed) {}
    ~Val() { release_owned(); }
    Val(const Val& other) : kind_(other.kind_) {
        if (kind_ == Kind::Owned) {
            new (&owned_) Json(other.owned_);
        } else {
            ref_ = other.ref_;
        }
    }
    Val(Val&& other) noexcept : kind_(other.kind_) { take(other); }
    Val& operator=(const Val& other) {
        if (this != &other) *this = Val(other);
        return *this;
    }
    Val& operator=(Val&& other) noexcept {
        if (this == &other) return *this;
        release_owned();
        kind_ = other.kind_;
        take(other);
        return *this;
    }

    static Val borrow(const Json& value) { return Val(&value, Kind::Borrowed); }
    static Val lend(const Json& value) { return Val(&value, Kind::Lent); }
    static Val own(Json value) { return Val(std::move(value)); }

    const Json& get() const { return kind_ == Kind::Owned ? owned_ : *ref_; }
    const Json* operator->() const { return &get(); }
    const Json& operator*() const { return get(); }
    // Whether the value lives elsewhere (borrowed or lent), outliving this holder.
    bool borrowed() const { return kind_ != Kind::Owned; }
    bool lent() const { return kind_ == Kind::Lent; }

    // The value as one of its own (a copy when borrowed or lent).
    Json into_owned() && {
        if (kind_ != Kind::Owned) return *ref_;
        Json out(std::move(owned_));
        forget_owned();
        return out;
    }
    // A value that owns a copy where this one owns; borrowed and lent stay as they are.
    Val share() const { return *this; }
    // The same value without a copy: borrowed stays borrowed, owned and lent are lent
    // from this holder (valid while it lives unchanged).
    Val view() const { return kind_ == Kind::Borrowed ? Val(ref_, Kind::Borrowed) : Val(&get(), Kind::Lent); }
    // A value that may be kept beyond the evaluation: lent values become copies.
    Val keep() && {
        if (kind_ == Kind::Lent) return Val(Json(*ref_));
        return std::move(*this);
    }
    // A part of this value (a member or an item): borrowed or lent like this one, a copy
    // of the part when this one owns.
    Val part(const Json& p) const {
        if (kind_ == Kind::Owned) return Val(Json(p));
        return Val(&p, kind_);
    }

private:
    enum class Kind : std::uint8_t { Borrowed, Lent, Owned };

    Val(const Json* ref, Kind kind) noexcept : ref_(ref), kind_(kind) {}
    explicit Val(Json&& owned) noexcept : kind_(Kind::Owned) { new (&owned_) Json(std::move(owned)); }

    static const Json& null_value() {
        static const Json null;
        return null;
    }
    // Moves `other`'s value in (kind_ already copied); `other` is left borrowing null.
    void take(Val& other) noexcept {
        if (kind_ == Kind::Owned) {
            new (&owned_) Json(std::move(other.owned_));
            other.forget_owned();
        } else {
            ref_ = other.ref_;
        }
    }
    // After a move out the owned value is null, whose destruction does nothing: the
    // holder turns into a borrowed null without running it.
    void forget_owned() noexcept {
        ref_ = &null_value();
        kind_ = Kind::Borrowed;
    }
    // Large results (a range, a sorted copy) die here, often while memory is short:
    // containers are emptied without allocating first. Scalars other than strings hold
    // nothing to free.
    void release_owned() noexcept {
        if (kind_ != Kind::Owned) return;
        if (owned_.is_structured()) value::release(owned_);
        if (owned_.is_string() || owned_.is_structured() || owned_.is_binary()) owned_.~Json();
    }

    union {
        const Json* ref_;
        Json owned_;
    };
    Kind kind_;
};

}  // namespace temra
