// The number conversions int and float, and the number filters pluralize, round and
// filesizeformat, through a default template set.
#include "template-engine/tests/builtins_test_support.hpp"

namespace {

using builtins_test::run_filter_cases;

TEST(BuiltinIntFilter, Strings) {
    // Surrounding white space is trimmed, Unicode spaces included, but a space inside the number
    // spoils it. Text with a dot is read as a float and cut toward zero, so "1.5e3" gives 1500,
    // while "1e3" has no dot and is no integer. The same split explains the large values:
    // 9223372036854775808 doesn't fit and gives 0, but with .0 added it is clamped to the signed
    // 64-bit maximum.
    run_filter_cases({
        {"int", R"(" 42 ")", "{}", "42"},
        {"int", R"("\u00a07\u3000")", "{}", "7"},
        {"int", R"("+5")", "{}", "5"},
        {"int", R"("-17")", "{}", "-17"},
        {"int", R"("-9223372036854775808")", "{}", "-9223372036854775808"},
        {"int", R"("-")", "{}", "0"},
        {"int", R"("")", "{}", "0"},
        {"int", R"("+-5")", "{}", "0"},
        {"int", R"("1e3")", "{}", "0"},
        {"int", R"("12abc")", "{}", "0"},
        {"int", R"("12abc")", R"({"default": -4})", "-4"},
        {"int", R"("9223372036854775808")", "{}", "0"},
        {"int", R"("9223372036854775808.0")", "{}", "9223372036854775807"},
        {"int", R"("3.99")", "{}", "3"},
        {"int", R"("-3.99")", "{}", "-3"},
        {"int", R"("1.5e3")", "{}", "1500"},
        {"int", R"("1.")", "{}", "1"},
        {"int", R"(" 1 000.5")", "{}", "0"},
    });
}

TEST(BuiltinIntFilter, Bases) {
    // A lower-case prefix that fits the base is removed, even when repeated, but not 0X. A sign is
    // read only after the prefix, so "0x-ff" is -255 and "-0xff" falls back to 0. The prefix
    // doesn't select the base: "0x10" in base 10 is 0. Digits go up to Z in either case, so "Zz"
    // in base 36 is 35 * 36 + 35 = 1295. A base outside 2 to 36 is an error and doesn't lead to
    // the default.
    run_filter_cases({
        {"int", R"("ff")", R"({"base": 16})", "255"},
        {"int", R"("FF")", R"({"base": 16})", "255"},
        {"int", R"("0xff")", R"({"base": 16})", "255"},
        {"int", R"("0x0xff")", R"({"base": 16})", "255"},
        {"int", R"("0Xff")", R"({"base": 16})", "0"},
        {"int", R"("-0xff")", R"({"base": 16})", "0"},
        {"int", R"("0x-ff")", R"({"base": 16})", "-255"},
        {"int", R"("0x1.8")", R"({"base": 16})", "1"},
        {"int", R"("0b101")", R"({"base": 2})", "5"},
        {"int", R"("0b102")", R"({"base": 2})", "0"},
        {"int", R"("0o17")", R"({"base": 8})", "15"},
        {"int", R"("0x10")", "{}", "0"},
        {"int", R"("0x10")", R"({"base": 10})", "0"},
        {"int", R"("Zz")", R"({"base": 36})", "1295"},
        // The default is the result as given, not read in the base.
        {"int", R"("g")", R"({"base": 16, "default": 10})", "10"},
        {"int", R"("1")", R"({"base": 1})", "error: Filter `int` received an invalid base `1`: expected 2 to 36"},
        {"int", R"("1")", R"({"base": 37})", "error: Filter `int` received an invalid base `37`: expected 2 to 36"},
        // A number value never uses the base.
        {"int", "42", R"({"base": 0})", "42"},
    });
}

TEST(BuiltinIntFilter, NumbersAndRefusals) {
    // Numbers pass through a double even when they are integers, so 9007199254740993, which is 2
    // to the power 53 plus 1, loses its last unit. Values beyond the signed 64-bit range are
    // clamped to its ends. The type of default is checked even when "12" could be read without it,
    // and 5.0 is not accepted as an integer.
    run_filter_cases({
        {"int", "3.99", "{}", "3"},
        {"int", "-3.99", "{}", "-3"},
        {"int", "1e300", "{}", "9223372036854775807"},
        {"int", "-1e300", "{}", "-9223372036854775808"},
        {"int", "9007199254740993", "{}", "9007199254740992"},
        {"int", "18446744073709551615", "{}", "9223372036854775807"},
        {"int", "true", "{}", "error: Filter `int` received an unexpected type"},
        {"int", "null", "{}", "error: Filter `int` received an unexpected type"},
        {"int", "[1]", "{}", "error: Filter `int` received an unexpected type"},
        {"int", R"({"a": 1})", "{}", "error: Filter `int` received an unexpected type"},
        {"int", R"("12")", R"({"default": 5.0})",
         "error: Filter `int` received an incorrect type for arg `default`: got `5.0` but expected a i64"},
        {"int", R"("12")", R"({"default": 9223372036854775808})",
         "error: Filter `int` received an incorrect type for arg `default`: got `9223372036854775808` but expected a i64"},
        {"int", R"("12")", R"({"base": "16"})",
         R"(error: Filter `int` received an incorrect type for arg `base`: got `"16"` but expected a u32)"},
        {"int", R"("12")", R"({"base": 4294967296})",
         "error: Filter `int` received an incorrect type for arg `base`: got `4294967296` but expected a u32"},
        {"int", R"("12")", R"({"base": -2})",
         "error: Filter `int` received an incorrect type for arg `base`: got `-2` but expected a u32"},
        // Arguments are checked before the value.
        {"int", "true", R"({"default": "x"})",
         R"(error: Filter `int` received an incorrect type for arg `default`: got `"x"` but expected a i64)"},
        // An unnamed argument is not the default.
        {"int", R"("x")", R"({"__": 9})", "0"},
    });
}

TEST(BuiltinFloatFilter, Conversions) {
    // The whole text must be a number, so "1.2.3", "1e" and "infinit" give the default. A dot
    // needs digits on one side only. Infinity and NaN are accepted as words, and 1e400 overflows
    // to infinity; these print as null. At the other end 1e-400 becomes 0.0. An integer default is
    // converted, so 2 gives 2.0. The last row shows that the default is checked before the value.
    run_filter_cases({
        {"float", R"("3.14")", "{}", "3.14"},
        {"float", R"(" 2 ")", "{}", "2.0"},
        {"float", R"(".5")", "{}", "0.5"},
        {"float", R"("5.")", "{}", "5.0"},
        {"float", R"("-1e3")", "{}", "-1000.0"},
        {"float", R"("+.5E-1")", "{}", "0.05"},
        {"float", R"("1e-400")", "{}", "0.0"},
        {"float", R"("abc")", R"({"default": 1.5})", "1.5"},
        {"float", R"("0x10")", "{}", "0.0"},
        {"float", R"("1_000")", "{}", "0.0"},
        {"float", R"(".")", "{}", "0.0"},
        {"float", R"("1e")", "{}", "0.0"},
        {"float", R"("e5")", "{}", "0.0"},
        {"float", R"("1.2.3")", "{}", "0.0"},
        {"float", R"("inf")", "{}", "null"},
        {"float", R"("-Infinity")", "{}", "null"},
        {"float", R"("NaN")", "{}", "null"},
        {"float", R"("1e400")", "{}", "null"},
        {"float", R"("infinit")", "{}", "0.0"},
        {"float", "7", "{}", "7.0"},
        {"float", "-2.5", "{}", "-2.5"},
        {"float", R"("x")", R"({"default": 2})", "2.0"},
        {"float", R"("x")", R"({"default": "1"})",
         R"(error: Filter `float` received an incorrect type for arg `default`: got `"1"` but expected a f64)"},
        {"float", "false", "{}", "error: Filter `float` received an unexpected type"},
        {"float", "null", R"({"default": true})",
         "error: Filter `float` received an incorrect type for arg `default`: got `true` but expected a f64"},
    });
}

TEST(BuiltinNumberFilters, Pluralize) {
    // The sign is ignored, so -1 is singular, while 0 and 0.5 are plural. The comparison with 1
    // has a tiny tolerance: the next double above 1 still counts as one, but the second one above
    // does not. Without arguments the endings are empty and "s".
    run_filter_cases({
        {"pluralize", "1", "{}", R"("")"},
        {"pluralize", "-1", "{}", R"("")"},
        {"pluralize", "1.0", "{}", R"("")"},
        {"pluralize", "-1.0", "{}", R"("")"},
        {"pluralize", "1.0000000000000002", "{}", R"("")"},
        {"pluralize", "1.0000000000000004", "{}", R"("s")"},
        {"pluralize", "0", "{}", R"("s")"},
        {"pluralize", "2", "{}", R"("s")"},
        {"pluralize", "0.5", "{}", R"("s")"},
        {"pluralize", "-2", "{}", R"("s")"},
        {"pluralize", "3", R"({"plural": "es"})", R"("es")"},
        {"pluralize", "1", R"({"singular": "y", "plural": "ies"})", R"("y")"},
        {"pluralize", "2", R"({"singular": "y", "plural": "ies"})", R"("ies")"},
        {"pluralize", R"("1")", "{}",
         R"(error: Filter `pluralize` was called on an incorrect value: got `"1"` but expected a f64)"},
        {"pluralize", "2", R"({"plural": 5})",
         "error: Filter `pluralize` received an incorrect type for arg `plural`: got `5` but expected a String"},
        {"pluralize", "2", R"({"singular": false})",
         "error: Filter `pluralize` received an incorrect type for arg `singular`: got `false` but expected a String"},
    });
}

TEST(BuiltinNumberFilters, Round) {
    // Halves go away from zero and the result is a float even for an integer input. Precision
    // counts decimal places: 1.21 with ceil and 1 place is 12.1 raised to 13, then 1.3, and -1
    // rounds 1234 to tens. Ten to the power 400 has no finite double and to the power -400 it
    // becomes zero, so those rows expect null. A wrong type of precision is reported before an
    // unknown method, and method names are case-sensitive.
    run_filter_cases({
        {"round", "2.5", "{}", "3.0"},
        {"round", "-2.5", "{}", "-3.0"},
        {"round", "3", "{}", "3.0"},
        {"round", "1.234", R"({"precision": 2})", "1.23"},
        {"round", "1.21", R"({"method": "ceil", "precision": 1})", "1.3"},
        {"round", "-1.5", R"({"method": "floor"})", "-2.0"},
        {"round", "1.7", R"({"method": "common"})", "2.0"},
        {"round", "1234", R"({"precision": -1})", "1230.0"},
        {"round", "1234", R"({"precision": 400})", "null"},
        {"round", "1234", R"({"precision": -400})", "null"},
        {"round", "1e308", R"({"precision": 10})", "null"},
        {"round", "1.5", R"({"precision": 2.0})",
         "error: Filter `round` received an incorrect type for arg `precision`: got `2.0` but expected a i32"},
        {"round", "1.5", R"({"precision": 2147483648})",
         "error: Filter `round` received an incorrect type for arg `precision`: got `2147483648` but expected a i32"},
        {"round", "1.5", R"({"method": "Ceil"})",
         R"(error: Filter `round` received an incorrect value for arg `method`: got `"Ceil"`, only common, ceil and floor are allowed)"},
        {"round", "1.5", R"({"method": "x", "precision": "2"})",
         R"(error: Filter `round` received an incorrect type for arg `precision`: got `"2"` but expected a i32)"},
        {"round", "1.5", R"({"method": 1})",
         "error: Filter `round` received an incorrect type for arg `method`: got `1` but expected a String"},
        {"round", R"("2")", "{}", R"(error: Filter `round` was called on an incorrect value: got `"2"` but expected a f64)"},
    });
}

TEST(BuiltinNumberFilters, FileSizeFormat) {
    // Units step by 1024. A whole amount has no decimals and another has two: 1536 / 1024 is 1.50,
    // and 123456789 / 1048576 is 117.74. The largest unsigned 64-bit number is so close to 16 EB
    // that it prints as a whole amount. Only non-negative integers are accepted, so 1024.0 is
    // refused although it is whole.
    run_filter_cases({
        {"filesizeformat", "0", "{}", R"("0 B")"},
        {"filesizeformat", "1023", "{}", R"("1023 B")"},
        {"filesizeformat", "1024", "{}", R"("1 KB")"},
        {"filesizeformat", "1536", "{}", R"("1.50 KB")"},
        {"filesizeformat", "1048576", "{}", R"("1 MB")"},
        {"filesizeformat", "123456789", "{}", R"("117.74 MB")"},
        {"filesizeformat", "1099511627776", "{}", R"("1 TB")"},
        {"filesizeformat", "18446744073709551615", "{}", R"("16 EB")"},
        {"filesizeformat", "-1", "{}",
         "error: Filter `filesizeformat` was called on an incorrect value: got `-1` but expected a usize"},
        {"filesizeformat", "1.5", "{}",
         "error: Filter `filesizeformat` was called on an incorrect value: got `1.5` but expected a usize"},
        {"filesizeformat", "1024.0", "{}",
         "error: Filter `filesizeformat` was called on an incorrect value: got `1024.0` but expected a usize"},
        {"filesizeformat", R"("1")", "{}",
         R"(error: Filter `filesizeformat` was called on an incorrect value: got `"1"` but expected a usize)"},
    });
}

}  // namespace
