/*
 * Answers the yes-or-no questions templates ask about a value. A test first checks the number of
 * arguments, then that the value exists (except in defined and undefined), then the operand types,
 * and only then computes; the first failed check decides the error text. The helpers pass pointers
 * and string views into the caller's value and arguments, so nothing they return may outlive the
 * call. No state is kept between calls.
 */
#include "template-engine/src/builtins/tests_builtin.hpp"

#include <cmath>

#include <fmt/format.h>

#include "template-engine/src/regex/regex.hpp"
#include "template-engine/src/try.hpp"

namespace temra::builtins::testers {
namespace {

// These two phrases fill the middle of extract_string's message, "was called ... that isn't a
// string", and tell which operand was at fault.
constexpr std::string_view kOnVariable = "on a variable";
constexpr std::string_view kWithParameter = "with a parameter";

Error fail(std::string message) { return Error::msg(message); }

// The argument-count and presence checks every value-reading test starts with.
Result<const Json*> checked_value(std::string_view tester, size_t max, const Json* value, const TestArgs& args) {
    // The count comes first, so surplus arguments on an undefined variable are reported as an
    // argument error. On success the returned pointer is never null, and callers dereference it
    // without a check.
    TEMRA_TRY(number_args_allowed(tester, max, args.size()));
    if (!value) return std::unexpected(fail(fmt::format("Tester `{}` was called on an undefined variable", tester)));
    return value;
}

// Null stands for a missing argument; otherwise the pointer refers into `args`.
const Json* first_arg(const TestArgs& args) { return args.empty() ? nullptr : &args.front(); }

// A kind test without arguments.
template <class Pred>
Result<bool> kind_test(std::string_view tester, const Json* value, const TestArgs& args, Pred pred) {
    // `pred` runs only on an existing value, so it can take a reference.
    auto v = TEMRA_TRY(checked_value(tester, 0, value, args));
    return pred(*v);
}

// Whether the number has a non-zero remainder after division by 2.
Result<bool> is_odd(const Json& value) {
    auto number = value::as_f64(value);
    if (!number) return std::unexpected(fail("Tester `odd` was called on a variable that isn't a number"));
    // fmod keeps the sign of the dividend: -3 gives -1, which is why the test is against zero and
    // not against 1. A fraction also leaves a remainder, so 2.5 counts as odd.
    return std::fmod(*number, 2.0) != 0.0;
}

// Value and first argument as text, for starting_with, ending_with and matching.
Result<std::pair<std::string_view, std::string_view>> two_texts(std::string_view tester, const Json* value,
                                                                const TestArgs& args) {
    // The value is checked before the argument, so when neither is a string the message speaks of
    // the variable. Both views borrow from the JSON strings.
    auto v = TEMRA_TRY(checked_value(tester, 1, value, args));
    auto text = TEMRA_TRY(extract_string(tester, kOnVariable, v));
    auto needle = TEMRA_TRY(extract_string(tester, kWithParameter, first_arg(args)));
    return std::pair{text, needle};
}

}  // namespace

Result<void> number_args_allowed(std::string_view tester, size_t max, size_t given) {
    // Tests without arguments get their own wording. With max=1 and two arguments the second check
    // answers "was called with 2 args, the max number is 1".
    if (max == 0 && given > 0)
        return std::unexpected(
            fail(fmt::format("Tester `{}` was called with some args but this test doesn't take args", tester)));
    if (given > max)
        return std::unexpected(
            fail(fmt::format("Tester `{}` was called with {} args, the max number is {}", tester, given, max)));
    return {};
}

Result<std::string_view> extract_string(std::string_view tester, std::string_view description,
                                        const Json* operand) {
    // A null operand and one of another kind end in the same error, so callers can pass
    // first_arg's result without checking it.
    const std::string* text = operand ? value::as_string(*operand) : nullptr;
    if (!text) return std::unexpected(fail(fmt::format("Tester `{}` was called {} that isn't a string", tester, description)));
    return std::string_view(*text);
}

// A null pointer is a valid question here, so checked_value is not used. A variable holding JSON
// null exists and therefore counts as defined.
Result<bool> defined(const Json* value, const TestArgs& args) {
    TEMRA_TRY(number_args_allowed("defined", 0, args.size()));
    return value != nullptr;
}

Result<bool> undefined(const Json* value, const TestArgs& args) {
    TEMRA_TRY(number_args_allowed("undefined", 0, args.size()));
    return value == nullptr;
}

Result<bool> odd(const Json* value, const TestArgs& args) {
    auto v = TEMRA_TRY(checked_value("odd", 0, value, args));
    return is_odd(*v);
}

// Negates is_odd, so for any accepted number exactly one of the two tests is true; 2.5 is not
// even.
Result<bool> even(const Json* value, const TestArgs& args) {
    auto v = TEMRA_TRY(checked_value("even", 0, value, args));
    auto odd_answer = TEMRA_TRY(is_odd(*v));
    return !odd_answer;
}

Result<bool> string(const Json* value, const TestArgs& args) {
    return kind_test("string", value, args, [](const Json& v) { return v.is_string(); });
}

Result<bool> number(const Json* value, const TestArgs& args) {
    return kind_test("number", value, args, [](const Json& v) { return v.is_number(); });
}

// Strings are not iterable by this test, though they have a length.
Result<bool> iterable(const Json* value, const TestArgs& args) {
    return kind_test("iterable", value, args, [](const Json& v) { return v.is_array() || v.is_object(); });
}

// Stricter than iterable: an array is refused a true answer here.
Result<bool> object(const Json* value, const TestArgs& args) {
    return kind_test("object", value, args, [](const Json& v) { return v.is_object(); });
}

Result<bool> divisibleby(const Json* value, const TestArgs& args) {
    auto v = TEMRA_TRY(checked_value("divisibleby", 1, value, args));
    auto dividend = value::as_f64(*v);
    if (!dividend) return std::unexpected(fail("Tester `divisibleby` was called on a variable that isn't a number"));
    const Json* arg = first_arg(args);
    // A missing argument becomes an empty optional, so it shares the error for one that isn't a
    // number.
    auto divisor = arg ? value::as_f64(*arg) : std::nullopt;
    if (!divisor) return std::unexpected(fail("Tester `divisibleby` was called with a parameter that isn't a number"));
    // A zero divisor gives NaN, which is not zero.
    return std::fmod(*dividend, *divisor) == 0.0;
}

// The comparison is byte by byte and case-sensitive. An empty argument is a prefix of every text
// and gives true; a missing one is an error.
Result<bool> starting_with(const Json* value, const TestArgs& args) {
    auto texts = two_texts("starting_with", value, args);
    if (!texts) return std::unexpected(std::move(texts.error()));
    return texts->first.starts_with(texts->second);
}

Result<bool> ending_with(const Json* value, const TestArgs& args) {
    auto texts = two_texts("ending_with", value, args);
    if (!texts) return std::unexpected(std::move(texts.error()));
    return texts->first.ends_with(texts->second);
}

// What "containing" means depends on the value's kind: a substring for text, an equal element for
// an array, a member name for an object.
Result<bool> containing(const Json* value, const TestArgs& args) {
    auto v = TEMRA_TRY(checked_value("containing", 1, value, args));
    const Json& haystack = *v;
    const Json* needle = first_arg(args);
    if (haystack.is_string()) {
        auto text = TEMRA_TRY(extract_string("containing", kWithParameter, needle));
        // An empty search text is found at position 0, so it gives true even for an empty string.
        return haystack.get_ref<const std::string&>().find(text) != std::string::npos;
    }
    if (haystack.is_array()) {
        // An array element may be of any kind, so the argument is not forced to be a string, but
        // it must be present before it is dereferenced below.
        if (!needle) return std::unexpected(fail("Tester `containing` was called on an array without a parameter"));
        // Elements are compared in order up to the first match; an empty array gives false. Nested
        // arrays are compared as whole elements, not searched.
        for (const Json& element : haystack)
            if (value::json_equal(element, *needle)) return true;
        return false;
    }
    if (haystack.is_object()) {
        auto key = TEMRA_TRY(extract_string("containing", kWithParameter, needle));
        const auto& members = haystack.get_ref<const Json::object_t&>();
        // Only the object's own keys are looked up; its values and nested objects play no part.
        return members.find(std::string(key)) != members.end();
    }
    return std::unexpected(fail("Tester `containing` can only be used on string, array or map"));
}

// The tested value is the text and the argument is the pattern.
Result<bool> matching(const Json* value, const TestArgs& args) {
    auto texts = two_texts("matching", value, args);
    if (!texts) return std::unexpected(std::move(texts.error()));
    // Compiled afresh on every call; nothing is shared between calls.
    auto pattern = regex::Regex::compile(texts->second);
    if (!pattern)
        return std::unexpected(fail("Tester `matching`: Invalid regular expression: " + pattern.error().message));
    // Running a compiled pattern can fail too. That failure is passed on as an error, so it is not
    // mistaken for "no match".
    auto found = pattern->is_match(texts->first);
    if (!found) return std::unexpected(fail("Tester `matching`: " + found.error().message));
    return *found;
}

}  // namespace temra::builtins::testers
