#pragma once
// Key handling behind the `sort` and `unique` filters. The kind of the first
// element's key picks a strategy; every element's key (the first one included) is
// then handed to it, and a key of another kind is refused with a fixed message.
//
// A sort strategy collects (element, key) pairs and hands the elements back in stable
// ascending key order. A unique strategy remembers the keys it has seen and says
// whether a key is new. All refusals are `Msg` errors without a cause.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "template-engine/src/errors.hpp"
#include "template-engine/src/value/value.hpp"

namespace temra::builtins {

using Json = value::Json;

// ---- key types ---------------------------------------------------------------------
// Each takes its key out of a JSON value with `get_value`, or refuses it.

// Any number, as a finite 64-bit float (integers convert to the nearest float).
struct OrderedF64 {
    double value = 0;
    static Result<OrderedF64> get_value(const Json& v);
    friend bool operator<(const OrderedF64& a, const OrderedF64& b) { return a.value < b.value; }
};

struct BoolKey {
    bool value = false;
    static Result<BoolKey> get_value(const Json& v);
    friend bool operator<(const BoolKey& a, const BoolKey& b) { return a.value < b.value; }
};

// A string, ordered by its UTF-8 bytes.
struct StringKey {
    std::string value;
    static Result<StringKey> get_value(const Json& v);
    friend bool operator<(const StringKey& a, const StringKey& b) { return a.value < b.value; }
};

// An array, keyed by its element count.
struct ArrayLen {
    std::uint64_t value = 0;
    static Result<ArrayLen> get_value(const Json& v);
    friend bool operator<(const ArrayLen& a, const ArrayLen& b) { return a.value < b.value; }
};

// A number stored as an integer in the signed 64-bit range.
struct I64Key {
    std::int64_t value = 0;
    static Result<I64Key> get_value(const Json& v);
};

// ---- strategies ------------------------------------------------------------------

class SortStrategy {
public:
    virtual ~SortStrategy() = default;
    // Takes the key; on success keeps a copy of the element with it, on refusal keeps
    // nothing and returns the error.
    virtual Result<void> try_add_pair(const Json& element, const Json& key) = 0;
    // The elements without their keys, stably ordered by ascending key; empties the
    // strategy.
    virtual std::vector<Json> sort() = 0;
};

class UniqueStrategy {
public:
    virtual ~UniqueStrategy() = default;
    // True when the key was not seen before (and remembers it), false when it was.
    virtual Result<bool> insert(const Json& key) = 0;
};

// null and objects are refused ("Null is not a sortable value", "Object is not a
// sortable value"); booleans, numbers, strings and arrays (by length) get a strategy.
Result<std::unique_ptr<SortStrategy>> get_sort_strategy_for_type(const Json& first_key);

// Booleans, integers and strings (lowered to their full Unicode lower case unless
// `case_sensitive`) get a strategy; null, floats, arrays and objects are refused.
Result<std::unique_ptr<UniqueStrategy>> get_unique_strategy_for_type(const Json& first_key,
                                                                     bool case_sensitive);

}  // namespace temra::builtins
