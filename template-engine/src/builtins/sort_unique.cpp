/*
 * Supplies the ordering and duplicate detection that work on keys taken from JSON values. A
 * factory looks at the first key's JSON type and returns a strategy built for one key type; the
 * caller then feeds it every key, and get_value refuses those that do not fit. The strategies hold
 * their collected pairs or seen keys as members, so one object serves one run over a list.
 */
#include "template-engine/src/builtins/sort_unique.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "template-engine/src/unicode/unicode.hpp"
#include "template-engine/src/try.hpp"

namespace temra::builtins {
namespace {

Error expected(std::string_view what, const Json& got) {
    return Error::msg(fmt::format("expected {} got {}", what, value::to_json(got)));
}

template <class K>
class SortPairs final : public SortStrategy {
public:
    // The key is extracted before anything is stored, so a refused key leaves the earlier pairs as
    // they were.
    Result<void> try_add_pair(const Json& element, const Json& key) override {
        auto taken = TEMRA_TRY(K::get_value(key));
        pairs_.emplace_back(element, std::move(taken));
        return {};
    }

    // Only the keys are compared, and the stable sort keeps elements with equal keys in the order
    // they were added. With array keys, [9,9], [5], [1] come out as [5], [1], [9,9].
    std::vector<Json> sort() override {
        std::stable_sort(pairs_.begin(), pairs_.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
        std::vector<Json> out;
        out.reserve(pairs_.size());
        for (auto& pair : pairs_) out.push_back(std::move(pair.first));
        // The elements have been moved out by now; clearing drops the emptied pairs so that they
        // cannot show up in a later call.
        pairs_.clear();
        return out;
    }

private:
    std::vector<std::pair<Json, K>> pairs_;
};

// Stores the bare `value` of the key type in the set, so the key type itself needs no operator<,
// which I64Key does not define.
template <class K>
class Unique final : public UniqueStrategy {
public:
    Result<bool> insert(const Json& key) override {
        auto taken = K::get_value(key);
        if (!taken) return std::unexpected(std::move(taken.error()));
        return seen_.insert(taken->value).second;
    }

private:
    std::set<decltype(K::value)> seen_;
};

// Separate from Unique because the text may have to be folded before it is compared.
class UniqueStrings final : public UniqueStrategy {
public:
    explicit UniqueStrings(bool case_sensitive) : case_sensitive_(case_sensitive) {}

    Result<bool> insert(const Json& key) override {
        auto taken = StringKey::get_value(key);
        if (!taken) return std::unexpected(std::move(taken.error()));
        // Without case sensitivity, "Foo" and then "foo" are both stored as "foo", so the second
        // insert answers false. Only the key is lowered; the caller's JSON is untouched.
        std::string text = case_sensitive_ ? std::move(taken->value) : unicode::to_lower(taken->value);
        return seen_.insert(std::move(text)).second;
    }

private:
    std::set<std::string> seen_;
    bool case_sensitive_;
};

}  // namespace

// Integers and floats share this key, so a list mixing them sorts by numeric value. Integers
// beyond 2^53 can round to the same float; they then tie and keep their order.
Result<OrderedF64> OrderedF64::get_value(const Json& v) {
    auto number = value::as_f64(v);
    if (!number) return std::unexpected(expected("number", v));
    // NaN compares false with every number, which would break the strict weak ordering
    // std::stable_sort requires. Infinities are refused along with it.
    if (!std::isfinite(*number)) {
        const char* text = std::isnan(*number) ? "NaN" : (*number < 0 ? "-inf" : "inf");
        return std::unexpected(Error::msg(fmt::format("{} cannot be sorted", text)));
    }
    return OrderedF64{*number};
}

// Orders false before true, and does not accept 0 or 1 in place of a boolean.
Result<BoolKey> BoolKey::get_value(const Json& v) {
    if (!v.is_boolean()) return std::unexpected(expected("bool", v));
    return BoolKey{v.get<bool>()};
}

Result<StringKey> StringKey::get_value(const Json& v) {
    const std::string* text = value::as_string(v);
    if (!text) return std::unexpected(expected("string", v));
    return StringKey{*text};
}

// Only the length counts, so arrays with different contents but equal size are ties.
Result<ArrayLen> ArrayLen::get_value(const Json& v) {
    const Json::array_t* array = value::as_array(v);
    if (!array) return std::unexpected(expected("array", v));
    return ArrayLen{static_cast<std::uint64_t>(array->size())};
}

// Used for unique only. After an integer first key, a later 1.5 is refused here and not rounded.
Result<I64Key> I64Key::get_value(const Json& v) {
    auto integer = value::as_i64(v);
    if (!integer) return std::unexpected(expected("number", v));
    return I64Key{*integer};
}

// Only the first key's type is looked at. Each later key is checked when try_add_pair extracts it,
// so a string after a number fails there.
Result<std::unique_ptr<SortStrategy>> get_sort_strategy_for_type(const Json& first_key) {
    switch (first_key.type()) {
        case Json::value_t::boolean:
            return std::make_unique<SortPairs<BoolKey>>();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return std::make_unique<SortPairs<OrderedF64>>();
        case Json::value_t::string:
            return std::make_unique<SortPairs<StringKey>>();
        case Json::value_t::array:
            return std::make_unique<SortPairs<ArrayLen>>();
        case Json::value_t::object:
            return std::unexpected(Error::msg("Object is not a sortable value"));
        default:
            return std::unexpected(Error::msg("Null is not a sortable value"));
    }
}

// Narrower than the sort choice: integer keys get exact 64-bit comparison, and a float as first
// key is refused. `case_sensitive` matters only for strings.
Result<std::unique_ptr<UniqueStrategy>> get_unique_strategy_for_type(const Json& first_key,
                                                                     bool case_sensitive) {
    switch (first_key.type()) {
        case Json::value_t::boolean:
            return std::make_unique<Unique<BoolKey>>();
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return std::make_unique<Unique<I64Key>>();
        case Json::value_t::number_float:
            return std::unexpected(Error::msg("Unique floats are not implemented"));
        case Json::value_t::string:
            return std::make_unique<UniqueStrings>(case_sensitive);
        case Json::value_t::array:
            return std::unexpected(Error::msg("Unique arrays are not implemented"));
        case Json::value_t::object:
            return std::unexpected(Error::msg("Unique objects are not implemented"));
        default:
            return std::unexpected(Error::msg("Null is not a unique value"));
    }
}

}  // namespace temra::builtins
