/*
 * Implements the template filters that take an array and pick, order, group or combine its
 * elements. Each first checks that the piped value is an array, and most then answer an empty
 * array at once, before their arguments are read, so a bad argument goes unreported there. Keys
 * inside elements are found through a JSON pointer made from the `attribute` argument. Sorting and
 * deduplication hand the keys to a strategy chosen from the first element's key. Results are new
 * values built from copies, the input stays untouched, and failures come back as errors in the
 * result.
 */
#include "template-engine/src/builtins/filters_array.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "template-engine/src/builtins/sort_unique.hpp"
#include "template-engine/src/context.hpp"
#include "template-engine/src/try.hpp"

namespace temra::builtins::filters::array {
namespace {

// The pointer borrows the array inside `value`; nothing is copied, so it must not outlive that
// value.
Result<const Json::array_t*> array_value(std::string_view filter, const Json& value) {
    const Json::array_t* array = value::as_array(value);
    if (!array) return std::unexpected(value_type_error(filter, "Vec<Value>", value));
    return array;
}

// The key of `element` under `pointer`, the element itself when there is none.
const Json* key_of(const Json& element, const std::optional<std::string>& pointer) {
    // With a pointer the result may be null when the element lacks the path. Callers decide what
    // that means: sort fails, while unique skips the element after the first one.
    return pointer ? value::pointer_lookup(element, *pointer) : &element;
}

Error no_field(std::string_view attribute) {
    return Error::msg(fmt::format("attribute '{}' does not reference a field", attribute));
}

// The `attribute` of `sort` and `unique`: an absent or empty path selects the element.
struct KeyPath {
    // A view into the argument's text, kept in the form the user wrote for the error message.
    std::string_view text;
    std::optional<std::string> pointer;
};

Result<KeyPath> key_path(std::string_view filter, const Args& args) {
    auto attribute = TEMRA_TRY(opt_string_arg(filter, args, "attribute"));
    KeyPath path;
    // An empty attribute leaves the pointer unset, exactly like a missing one, so the elements
    // themselves become the keys.
    if (attribute && !attribute->empty()) {
        path.text = *attribute;
        path.pointer = get_json_pointer(path.text);
    }
    return path;
}

// The required `attribute` of `group_by`, `filter` and `map`, always as a pointer.
Result<std::string> required_pointer(std::string_view filter, const Args& args, std::string_view missing) {
    auto attribute = TEMRA_TRY(required_string_arg(filter, args, "attribute", missing));
    // Unlike key_path, this gives an empty attribute no special treatment; it is converted like
    // any other.
    return get_json_pointer(attribute);
}

// The JSON kind for the "multiple types" check; the integer kinds and floats are one.
int kind_of(const Json& v) {
    // Mapping the three number types to one lets 1 and 2.5 appear together, while a number next to
    // a string or a boolean still counts as a mix.
    switch (v.type()) {
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return static_cast<int>(Json::value_t::number_float);
        default:
            return static_cast<int>(v.type());
    }
}

// An f64 bound as an index into an array of `len` elements.
std::uint64_t slice_index(double x, std::uint64_t len) {
    // A negative bound counts from the end: with five elements, -2 becomes 3. One that reaches
    // past the start, such as -7, stays negative at -2 and ends up as 0 below.
    if (x < 0) x += static_cast<double>(len);
    x = std::trunc(x);
    // Written as a negated comparison so that NaN also gives 0.
    if (!(x > 0)) return 0;
    // Converting a double that does not fit the integer type is undefined, so values of 2^64 and
    // above are capped before the cast.
    if (x >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

}  // namespace

Result<Json> first(const Json& value, const Args&) {
    auto array = TEMRA_TRY(array_value("first", value));
    // An empty array is not an error; it yields a string value instead of an element.
    if (array->empty()) return Json("");
    return array->front();
}

Result<Json> last(const Json& value, const Args&) {
    auto array = TEMRA_TRY(array_value("last", value));
    if (array->empty()) return Json("");
    return array->back();
}

Result<Json> nth(const Json& value, const Args& args) {
    auto array = TEMRA_TRY(array_value("nth", value));
    // This comes before the argument is read, so an empty array succeeds even when `n` is missing
    // or has the wrong type.
    if (array->empty()) return Json("");
    auto n = opt_usize_arg("nth", args, "n");
    if (!n) return std::unexpected(std::move(n.error()));
    if (!*n) return std::unexpected(Error::msg("The `nth` filter has to have an `n` argument"));
    // Positions start at 0: for [10, 20, 30], 1 gives 20, and 3 is out of range and gets the same
    // answer as an empty array.
    if (**n >= array->size()) return Json("");
    return (*array)[**n];
}

Result<Json> join(const Json& value, const Args& args) {
    auto array = TEMRA_TRY(array_value("join", value));
    auto sep = TEMRA_TRY(opt_string_arg("join", args, "sep"));
    std::string out;
    bool first_element = true;
    for (const Json& element : *array) {
        // The separator goes before each element except the first, so three elements get two
        // separators and none trails. Without `sep` the elements are simply run together.
        if (!first_element && sep) out += *sep;
        first_element = false;
        value::append_output(out, element);
    }
    return Json(std::move(out));
}

namespace {

// An array of texts alone, sorted by their bytes as the string strategy sorts them, but
// through pointers, each text copied once into the result; nullopt when an element is not
// a text (the strategy then gives the refusal).
std::optional<Json> sort_texts(const Json::array_t& array) {
    std::vector<const std::string*> texts;
    texts.reserve(array.size());
    for (const Json& element : array) {
        const auto* text = element.get_ptr<const Json::string_t*>();
        // Leaving here costs nothing but the pointer list, since no text has been copied yet.
        if (!text) return std::nullopt;
        texts.push_back(text);
    }
    // Only pointers move during the sort. The order is by bytes and not by language rules, so "B"
    // comes before "a".
    std::stable_sort(texts.begin(), texts.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    Json::array_t out;
    out.reserve(texts.size());
    for (const std::string* text : texts) out.emplace_back(*text);
    return Json(std::move(out));
}

}  // namespace

Result<Json> sort(const Json& value, const Args& args) {
    auto array = array_value("sort", value);
    if (!array) return std::unexpected(std::move(array.error()));
    if ((*array)->empty()) return Json::array();
    auto path = key_path("sort", args);
    if (!path) return std::unexpected(std::move(path.error()));
    // The shortcut applies only when the elements are their own keys; with an attribute, the
    // elements to return differ from the texts to compare.
    if (!path->pointer) {
        if (std::optional<Json> sorted = sort_texts(**array)) return std::move(*sorted);
    }
    const Json* first_key = key_of((*array)->front(), path->pointer);
    if (!first_key) return std::unexpected(no_field(path->text));
    // The first key alone selects the strategy, so an array whose first key has an unsupported
    // type fails before anything is added.
    auto strategy = TEMRA_TRY(get_sort_strategy_for_type(*first_key));
    // The loop starts again at the first element, whose key was only inspected so far. One element
    // without the key, or with a key the strategy refuses, fails the whole sort.
    for (const Json& element : **array) {
        const Json* key = key_of(element, path->pointer);
        if (!key) return std::unexpected(no_field(path->text));
        TEMRA_TRY(strategy->try_add_pair(element, *key));
    }
    return Json(strategy->sort());
}

Result<Json> unique(const Json& value, const Args& args) {
    auto array = array_value("unique", value);
    if (!array) return std::unexpected(std::move(array.error()));
    if ((*array)->empty()) return Json::array();
    bool case_sensitive = false;
    // Comparison ignores case unless the flag is given as true. A value that is not a boolean is
    // refused, and this is checked before `attribute`.
    if (const Json* flag = find_arg(args, "case_sensitive")) {
        auto b = value::as_bool(*flag);
        if (!b) return std::unexpected(arg_type_error("unique", "case_sensitive", "bool", *flag));
        case_sensitive = *b;
    }
    auto path = key_path("unique", args);
    if (!path) return std::unexpected(std::move(path.error()));
    const Json* first_key = key_of((*array)->front(), path->pointer);
    // The first element must have the key, because the strategy and the expected kind are derived
    // from it.
    if (!first_key) return std::unexpected(no_field(path->text));
    auto strategy = TEMRA_TRY(get_unique_strategy_for_type(*first_key, case_sensitive));
    const int kind = kind_of(*first_key);
    Json::array_t kept;  // a plain vector: see concat
    for (const Json& element : **array) {
        const Json* key = key_of(element, path->pointer);
        // Later elements without the key are dropped from the result, not reported.
        if (!key) continue;
        // Checked before the key reaches the strategy: keys 1, 2.5 and "a" pass twice and fail at
        // the third.
        if (kind_of(*key) != kind) return std::unexpected(Error::msg("unique filter can't compare multiple types"));
        auto fresh = TEMRA_TRY(strategy->insert(*key));
        // Only the first element with a given key is kept, so the result follows the input order.
        if (fresh) kept.push_back(element);
    }
    return Json(std::move(kept));
}

Result<Json> slice(const Json& value, const Args& args) {
    auto array = array_value("slice", value);
    if (!array) return std::unexpected(std::move(array.error()));
    if ((*array)->empty()) return Json::array();
    auto start_arg = TEMRA_TRY(opt_f64_arg("slice", args, "start"));
    auto end_arg = TEMRA_TRY(opt_f64_arg("slice", args, "end"));
    const std::uint64_t len = (*array)->size();
    std::uint64_t start = start_arg ? slice_index(*start_arg, len) : 0;
    // The end is capped at the length, which keeps the iterators below in range. The start needs
    // no cap, because a start at or past the end returns an empty array. With five elements, start
    // 1 and end -1 select positions 1 to 3.
    std::uint64_t end = end_arg ? std::min(slice_index(*end_arg, len), len) : len;
    if (start >= end) return Json::array();
    // A plain vector, freed without allocating if memory runs out (see concat).
    Json::array_t out((*array)->begin() + std::ptrdiff_t(start), (*array)->begin() + std::ptrdiff_t(end));
    return Json(std::move(out));
}

Result<Json> group_by(const Json& value, const Args& args) {
    auto array = array_value("group_by", value);
    if (!array) return std::unexpected(std::move(array.error()));
    if ((*array)->empty()) return Json::object();
    auto pointer =
        required_pointer("group_by", args, "The `group_by` filter has to have an `attribute` argument");
    if (!pointer) return std::unexpected(std::move(pointer.error()));
    Json groups = Json::object();
    try {
        for (const Json& element : **array) {
            const Json* key = value::pointer_lookup(element, *pointer);
            // Elements whose key is missing or null belong to no group and are left out.
            if (!key || key->is_null()) continue;
            const std::string* text = value::as_string(*key);
            // Group names must be strings, so other keys use their JSON text; the number 2024 and
            // the string "2024" therefore share a group. Looking up a new name inserts a null,
            // which the next line turns into an array.
            Json& group = groups[text ? *text : value::to_json(*key)];
            if (group.is_null()) group = Json::array();
            group.push_back(element);
        }
    } catch (...) {
        // Memory ran out: emptied here, the groups are freed without allocating.
        value::release(groups);
        throw;
    }
    return groups;
}

Result<Json> filter(const Json& value, const Args& args) {
    auto array = array_value("filter", value);
    if (!array) return std::unexpected(std::move(array.error()));
    if ((*array)->empty()) return Json::array();
    auto pointer = TEMRA_TRY(required_pointer("filter", args, "The `filter` filter has to have an `attribute` argument"));
    static const Json null_value;
    const Json* wanted = find_arg(args, "value");
    // Leaving out `value` and passing null mean the same from here on.
    if (!wanted) wanted = &null_value;
    Json::array_t kept;  // a plain vector: see concat
    for (const Json& element : **array) {
        const Json* key = value::pointer_lookup(element, pointer);
        // A missing key is treated as null, so both cases share the test below.
        if (!key) key = &null_value;
        // Without a wanted value the test is for presence: keys 1, null and missing keep only the
        // first element. Otherwise the key has to equal the wanted value.
        bool passes = wanted->is_null() ? !key->is_null() : value::json_equal(*key, *wanted);
        if (passes) kept.push_back(element);
    }
    return Json(std::move(kept));
}

Result<Json> map(const Json& value, const Args& args) {
    auto array = array_value("map", value);
    if (!array) return std::unexpected(std::move(array.error()));
    if ((*array)->empty()) return Json::array();
    auto pointer = TEMRA_TRY(required_pointer("map", args, "The `map` filter has to have an `attribute` argument"));
    Json::array_t values;  // a plain vector: see concat
    for (const Json& element : **array) {
        const Json* key = value::pointer_lookup(element, pointer);
        // Missing and null keys are skipped, so the result can be shorter than the input and its
        // positions need not match.
        if (key && !key->is_null()) values.push_back(*key);
    }
    return Json(std::move(values));
}

Result<Json> concat(const Json& value, const Args& args) {
    auto array = TEMRA_TRY(array_value("concat", value));
    const Json* with = find_arg(args, "with");
    // There is no shortcut for an empty input here: `with` is required, and its content alone
    // forms the result.
    if (!with) return std::unexpected(Error::msg("The `concat` filter has to have a `with` argument"));
    // Built as a plain vector: when memory runs out on the way, it is freed element by
    // element, while a JSON array would ask for more memory to be destroyed.
    const Json::array_t* more = value::as_array(*with);
    Json::array_t out;
    // Reserving the final size up front means the inserts below need no reallocation. A value that
    // is not an array takes one place.
    out.reserve(array->size() + (more ? more->size() : 1));
    out.insert(out.end(), array->begin(), array->end());
    if (more) {
        // An array is joined one level deep: [1] with [2, [3]] gives [1, 2, [3]], while [1] with 2
        // gives [1, 2].
        out.insert(out.end(), more->begin(), more->end());
    } else {
        out.push_back(*with);
    }
    return Json(std::move(out));
}

}  // namespace temra::builtins::filters::array
