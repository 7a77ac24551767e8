#pragma once
// The value layer: the data model of all template data (nlohmann::json with members
// sorted by key) and every operation on it that must behave the same across the
// program: equality, canonical integers, number texts, JSON text in and out, JSON
// Pointer lookup, truthiness, output text and HTML escaping.
//
// Nothing here throws: nlohmann exceptions stop inside this layer.
//
// Number representations. A JSON number is one of three kinds: a non-negative
// integer, a negative integer or a float. The canonical form stores every
// non-negative integer as nlohmann's unsigned kind and every negative one as its
// signed kind; `canonicalize` and `make_integer` produce it, `parse_json` returns it.
// Equality treats a signed non-negative integer like the unsigned one of the same
// value, so values built without canonicalizing still compare right.
//
// Float texts. Two forms, both made of the shortest digits that read back as the
// same 64-bit float (std::to_chars):
//  - output form (`append_output_float`): plain positional, never an exponent, no
//    decimal point when integral: 1.0 -> "1", 1e21 -> "1000000000000000000000",
//    1e-7 -> "0.0000001".
//  - JSON form (`append_json_float`), used by every JSON writer of the program. With
//    the digits d1..dn and the decimal exponent k such that value = 0.d1..dn x 10^k:
//      n <= k <= 16      digits, zeros, ".0"        1.0, 1000000000000000.0
//      0 <  k <= 16      point inside the digits     1.5, 123.25
//      -5 < k <= 0       "0." zeros digits           0.25, 0.00001
//      otherwise         d1[.d2..dn] "e" (k-1)       1e16, 1.5e-7, 1.7976931348623157e308
//    Zero is "0.0" (or "-0.0"). Non-finite floats (which no parsed JSON holds) are
//    written as null.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace temra::value {

using Json = nlohmann::json;

// ---- nesting depth ---------------------------------------------------------------

// The deepest nesting of arrays and objects a value may have: JSON text nested deeper
// is refused when read, and the renderer refuses to build deeper values. Every walk
// over values (writers, equality, canonical form, copies) recurses, so this bound keeps
// them within a small thread stack. A scalar has depth 0, [] and [1] depth 1.
inline constexpr std::size_t kMaxDepth = 256;

// Whether the value nests deeper than `depth` levels; walks without recursion and
// stops at the first element that is too deep.
bool deeper_than(const Json& value, std::size_t depth);

// Empties the value without asking for memory. nlohmann's own destruction first moves a
// container's children into a new vector: under memory exhaustion that allocation fails
// inside a destructor and ends the process. A value emptied here leaves only empty
// containers, whose destruction allocates nothing. Recurses once per level (kMaxDepth).
void release(Json& value) noexcept;

// ---- numbers -------------------------------------------------------------------

// An integer in canonical form: unsigned when not negative, signed otherwise.
Json make_integer(std::int64_t v);
Json make_integer(std::uint64_t v);
// Rewrites, recursively, every non-negative signed integer into the unsigned kind.
void canonicalize(Json& value);

// True for a signed integer, or an unsigned one not above INT64_MAX.
bool fits_i64(const Json& value);
// The number as the nearest double (integers convert by value); nullopt for non-numbers.
std::optional<double> as_f64(const Json& value);

// Strict conversions for argument checking; nullopt / nullptr when refused. Integers
// never come from floats (2.0 is refused) and nothing comes from strings.
std::optional<std::uint64_t> as_u64(const Json& value);  // 0 ..= UINT64_MAX
std::optional<std::uint32_t> as_u32(const Json& value);  // 0 ..= UINT32_MAX
std::optional<std::int64_t> as_i64(const Json& value);   // INT64_MIN ..= INT64_MAX
std::optional<std::int32_t> as_i32(const Json& value);   // INT32_MIN ..= INT32_MAX
std::optional<bool> as_bool(const Json& value);          // true or false only
const std::string* as_string(const Json& value);         // a JSON string only
const Json::array_t* as_array(const Json& value);        // a JSON array only

void append_integer(std::string& out, std::int64_t v);
void append_integer(std::string& out, std::uint64_t v);
// The float forms described at the top of this header.
void append_output_float(std::string& out, double v);
void append_json_float(std::string& out, double v);
std::string output_float(double v);
std::string json_float(double v);

// ---- equality and truthiness -----------------------------------------------------

// Structural equality: same kind and equal content; numbers only within the same kind
// (1 and 1.0 differ; floats compare by value), strings byte by byte, arrays element by
// element in order, objects with the same member names and equal members.
bool json_equal(const Json& a, const Json& b);

// null false; booleans themselves; numbers when not 0 (floats also not NaN);
// strings, arrays and objects when not empty.
bool is_truthy(const Json& value);

// ---- JSON text -----------------------------------------------------------------

// Compact JSON: no whitespace between tokens, members in key order, strings with the
// standard escapes (", \, \b, \f, \n, \r, \t, other control characters as \u00xx;
// "/" and non-ASCII unescaped), floats in the JSON form. Ill-formed UTF-8 inside a
// string is written as U+FFFD for each bad sequence.
std::string to_json(const Json& value);
void append_json(std::string& out, const Json& value);
// Pretty JSON: every member and element on its own line, two blanks of indentation per
// level, ": " after a key, "{}" and "[]" for empty containers, no trailing newline.
std::string to_json_pretty(const Json& value);
void append_json_pretty(std::string& out, const Json& value);
// A JSON string literal of `text` with the escapes above, quotes included.
void append_json_string(std::string& out, std::string_view text);

// Parses one JSON text (RFC 8259) into a canonical value, or gives the reader's message.
// Text nested deeper than kMaxDepth is refused before it is read ("nested deeper than
// 256 levels at line 1, column 257").
struct ParseError {
    std::string message;
};
struct ParseResult {
    std::optional<Json> value;  // set on success
    ParseError error;           // meaningful when `value` is empty
    explicit operator bool() const { return value.has_value(); }
};
ParseResult parse_json(std::string_view text);

// The one-line debug text of a value: Null, Bool(true), Number(1), Number(1.0),
// String("x") (quoted as temra::debug::quote does), Array [a, b], Object {"k": v}
// (members in key order); empty containers are "Array []" and "Object {}".
std::string debug_text(const Json& value);
void append_debug_text(std::string& out, const Json& value);

// ---- JSON Pointer --------------------------------------------------------------

// RFC 6901 lookup that never throws: "" is the value itself; otherwise the pointer must
// start with "/"; each token has "~1" then "~0" undone; an object token names a member,
// an array token must be a decimal index without sign or leading zero. Anything that
// does not resolve gives nullptr. The result points into `root`.
const Json* pointer_lookup(const Json& root, std::string_view pointer);

// ---- output text and escaping ----------------------------------------------------

// The template output text of a value: null nothing, booleans "true"/"false",
// integers in decimal, floats in the output form, strings unchanged, arrays as
// "[" elements by the same rules joined with ", " "]", objects "[object]".
void append_output(std::string& out, const Json& value);
std::string output_text(const Json& value);

// HTML escaping: & < > " ' / become &amp; &lt; &gt; &quot; &#x27; &#x2F;; everything
// else is copied unchanged (entities are escaped again).
std::string escape_html(std::string_view text);
void append_escape_html(std::string& out, std::string_view text);
// Whether escape_html changes the text (it holds one of & < > " ' /).
bool needs_html_escape(std::string_view text);
// Whether escape_html(text) == escaped, without building the escaped text.
bool escapes_to_html(std::string_view text, std::string_view escaped);
// XML escaping: as HTML but the apostrophe becomes &apos; and "/" stays.
std::string escape_xml(std::string_view text);

}  // namespace temra::value
