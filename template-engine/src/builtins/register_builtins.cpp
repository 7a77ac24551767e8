// The built-ins every new template set starts with, one entry per name, in the order
// the set registers them. Each name is bound to its own stateless object.
#include "template-engine/src/builtins/register_builtins.hpp"

#include "template-engine/src/builtins/filter_date.hpp"
#include "template-engine/src/builtins/filters_array.hpp"
#include "template-engine/src/builtins/filters_common.hpp"
#include "template-engine/src/builtins/filters_number.hpp"
#include "template-engine/src/builtins/filters_string.hpp"
#include "template-engine/src/builtins/functions_builtin.hpp"
#include "template-engine/src/builtins/text_filter.hpp"
#include "template-engine/src/builtins/tests_builtin.hpp"
#include "template-engine/src/temra.hpp"

namespace temra::builtins {

// Binds template-facing filter names to free functions. The wrapper has to fit the signature:
// functions that write into a `std::string& out` and return Result<void> go through
// make_text_filter, those that return Result<Json> through make_filter. When a filter changes from
// one form to the other, its declaration and its line here must change together. The quoted name
// is what templates depend on, so a C++ function can be renamed freely as long as its string
// stays.
void register_builtin_filters(Temra& t) {
    namespace str = filters::string;
    // String filters.
    t.register_filter("upper", make_text_filter(&str::upper));
    t.register_filter("lower", make_text_filter(&str::lower));
    t.register_filter("trim", make_filter(&str::trim));
    t.register_filter("trim_start", make_filter(&str::trim_start));
    t.register_filter("trim_end", make_filter(&str::trim_end));
    t.register_filter("trim_start_matches", make_filter(&str::trim_start_matches));
    t.register_filter("trim_end_matches", make_filter(&str::trim_end_matches));
    // Writes into the output buffer like upper and lower, hence the text wrapper.
    t.register_filter("truncate", make_text_filter(&str::truncate));
    t.register_filter("wordcount", make_filter(&str::wordcount));
    t.register_filter("replace", make_filter(&str::replace));
    t.register_filter("capitalize", make_filter(&str::capitalize));
    // The last of the four text filters in this list; the string filters after it return a JSON
    // value.
    t.register_filter("title", make_text_filter(&str::title));
    t.register_filter("linebreaksbr", make_filter(&str::linebreaksbr));
    t.register_filter("striptags", make_filter(&str::striptags));
    t.register_filter("spaceless", make_filter(&str::spaceless));
    // Two separate functions sit behind the two urlencode names, so a change to one binding leaves
    // the other as it is.
    t.register_filter("urlencode", make_filter(&str::urlencode));
    t.register_filter("urlencode_strict", make_filter(&str::urlencode_strict));
    // The registered name is shorter than the function's: `escape` means the HTML form, while the
    // XML form keeps its full name on the next line.
    t.register_filter("escape", make_filter(&str::escape_html));
    t.register_filter("escape_xml", make_filter(&str::escape_xml));
    t.register_filter("slugify", make_filter(&str::slugify));
    t.register_filter("addslashes", make_filter(&str::addslashes));
    t.register_filter("split", make_filter(&str::split));

    // Number conversions.
    t.register_filter("int", make_filter(&str::int_filter));
    // `int` and `float` are C++ keywords and cannot name functions, so the implementations carry a
    // `_filter` suffix that templates never see.
    t.register_filter("float", make_filter(&str::float_filter));

    // Array filters.
    t.register_filter("first", make_filter(&filters::array::first));
    // These functions live in filters::array and are spelled with their full namespace, since the
    // `str` alias covers only the string filters and the number conversions.
    t.register_filter("last", make_filter(&filters::array::last));
    t.register_filter("nth", make_filter(&filters::array::nth));
    t.register_filter("join", make_filter(&filters::array::join));
    t.register_filter("sort", make_filter(&filters::array::sort));
    t.register_filter("unique", make_filter(&filters::array::unique));
    t.register_filter("slice", make_filter(&filters::array::slice));
    t.register_filter("group_by", make_filter(&filters::array::group_by));
    t.register_filter("filter", make_filter(&filters::array::filter));
    t.register_filter("map", make_filter(&filters::array::map));
    t.register_filter("concat", make_filter(&filters::array::concat));

    // Number filters.
    t.register_filter("pluralize", make_filter(&filters::number::pluralize));
    t.register_filter("round", make_filter(&filters::number::round));
    t.register_filter("filesizeformat", make_filter(&filters::number::filesizeformat));

    // Common filters: length, reverse, date, json_encode, as_str.
    t.register_filter("length", make_filter(&filters::common::length));
    t.register_filter("reverse", make_filter(&filters::common::reverse));
    t.register_filter("date", make_filter(&filters::common::date));
    t.register_filter("json_encode", make_filter(&filters::common::json_encode));
    t.register_filter("as_str", make_filter(&filters::common::as_str));

    // Object filter.
    t.register_filter("get", make_filter(&filters::object::get));
}

// Binds the test names. Only `defined` and `undefined` accept a null value pointer as a normal
// case; the other tests answer an undefined variable with an error.
void register_builtin_testers(Temra& t) {
    t.register_test("defined", make_test(&testers::defined));
    t.register_test("undefined", make_test(&testers::undefined));
    t.register_test("odd", make_test(&testers::odd));
    t.register_test("even", make_test(&testers::even));
    t.register_test("string", make_test(&testers::string));
    t.register_test("number", make_test(&testers::number));
    // Takes one argument, as do starting_with, ending_with, containing and matching; the remaining
    // tests refuse arguments. Those limits are enforced inside the test functions, not by this
    // list.
    t.register_test("divisibleby", make_test(&testers::divisibleby));
    t.register_test("iterable", make_test(&testers::iterable));
    t.register_test("object", make_test(&testers::object));
    t.register_test("starting_with", make_test(&testers::starting_with));
    t.register_test("ending_with", make_test(&testers::ending_with));
    t.register_test("containing", make_test(&testers::containing));
    t.register_test("matching", make_test(&testers::matching));
}

// Binds the global functions. Unlike filters and tests they receive no piped or tested value, only
// their named arguments.
void register_builtin_functions(Temra& t) {
    t.register_function("range", make_function(&functions::range));
    t.register_function("now", make_function(&functions::now));
    // `oops` produces nothing but errors, so a template calls it to stop with a message of its
    // own.
    t.register_function("oops", make_function(&functions::oops));
    t.register_function("get_random", make_function(&functions::get_random));
    t.register_function("get_env", make_function(&functions::get_env));
}

}  // namespace temra::builtins
