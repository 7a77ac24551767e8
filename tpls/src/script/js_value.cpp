/*
 * Converts values between template JSON and QuickJS, in both directions. json_to_js builds a
 * JSValue that the caller owns and must free; convert_js_val_to_json reads a borrowed value and
 * leaves its reference count to the caller. Both recurse through arrays and objects, and the first
 * failure ends the whole conversion with a message. On the error paths the references taken so far
 * are released before returning.
 */
#include "tpls/src/script/js_value.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tpls::script {

namespace {

using temra::value::Json;

constexpr const char* kUnsupported = "IO Error: unsupport value type";
// Bounds of one conversion: nesting depth, and values converted in all.
constexpr int kMaxDepth = 512;
constexpr std::size_t kMaxValues = 4'000'000;

// Whole numbers in the 32-bit range become QuickJS integers: 3.0 gives the integer 3, while
// 2147483648.0 and 0.5 stay floats. NaN fails the comparisons and stays a float too.
JSValue number_to_js(JSContext* ctx, double d) {
    if (d >= std::numeric_limits<std::int32_t>::min() && d <= std::numeric_limits<std::int32_t>::max() &&
        d == std::trunc(d))
        return JS_NewInt32(ctx, std::int32_t(d));  // -0.0 becomes 0 too
    return JS_NewFloat64(ctx, d);
}

// The text of a pending exception's value; clears it.
std::string take_exception_text(JSContext* ctx) {
    JSValue exception = JS_GetException(ctx);
    const char* text = JS_ToCString(ctx, exception);
    // The conversion to text can itself fail and give null, for instance when the thrown object's
    // toString throws; a fixed word then stands in.
    std::string out = text ? text : "exception";
    if (text) JS_FreeCString(ctx, text);
    JS_FreeValue(ctx, exception);
    return out;
}

// One instance serves one conversion: `values` counts across the whole recursion, so the limit
// covers the full tree and not each array or object. An object reached by two paths is converted
// and counted twice.
struct ToJson {
    JSContext* ctx;
    std::size_t values = 0;

    std::expected<Json, std::string> convert(JSValueConst v, int depth) {
        if (++values > kMaxValues) return std::unexpected("IO Error: value holds more than 4000000 values");
        // This also ends cycles: an object that holds itself goes one level deeper each time and
        // fails at depth 513.
        if (depth > kMaxDepth) return std::unexpected("IO Error: value nested deeper than 512 levels");
        // The normalised tag reports every float as JS_TAG_FLOAT64, also in builds that pack
        // floats into the tag bits.
        switch (JS_VALUE_GET_NORM_TAG(v)) {
            case JS_TAG_UNDEFINED:
            case JS_TAG_NULL: return Json(nullptr);
            case JS_TAG_BOOL: return Json(bool(JS_VALUE_GET_BOOL(v)));
            case JS_TAG_INT: return temra::value::make_integer(std::int64_t(JS_VALUE_GET_INT(v)));
            case JS_TAG_FLOAT64: {
                const double d = JS_VALUE_GET_FLOAT64(v);
                // JSON has no NaN or infinity, so they become null.
                return std::isfinite(d) ? Json(d) : Json(nullptr);
            }
            case JS_TAG_STRING: {
                size_t len = 0;
                const char* text = JS_ToCStringLen(ctx, &len, v);
                if (!text) return std::unexpected(take_exception_text(ctx));
                Json out(std::string(text, len));
                JS_FreeCString(ctx, text);
                return out;
            }
            case JS_TAG_BIG_INT: {
                std::int64_t n = 0;
                if (JS_ToBigInt64(ctx, &n, v) < 0) return std::unexpected(take_exception_text(ctx));
                // For example, 2n**64n + 5n gives 5, and 2n**63n gives the lowest negative 64-bit
                // integer.
                return temra::value::make_integer(n);  // modulo 2^64, as a signed value
            }
            case JS_TAG_OBJECT: return object(v, depth);
            default: return std::unexpected(kUnsupported);
        }
    }

    std::expected<Json, std::string> object(JSValueConst v, int depth) {
        // A function anywhere in the value fails the whole conversion, unlike JSON.stringify,
        // which leaves such members out.
        if (JS_IsFunction(ctx, v)) return std::unexpected(kUnsupported);
        const int is_array = JS_IsArray(ctx, v);
        if (is_array < 0) return std::unexpected(take_exception_text(ctx));
        if (is_array) {
            JSValue length_value = JS_GetPropertyStr(ctx, v, "length");
            std::uint32_t length = 0;
            const bool ok = JS_ToUint32(ctx, &length, length_value) == 0;
            JS_FreeValue(ctx, length_value);
            if (!ok) return std::unexpected(take_exception_text(ctx));
            // Checked before the loop, so an array with a huge length and hardly any elements is
            // refused without walking its indexes.
            if (length > kMaxValues) return std::unexpected("IO Error: value holds more than 4000000 values");
            Json out = Json::array();
            for (std::uint32_t i = 0; i < length; ++i) {
                // Holes read as undefined and so become null: [1,,3] gives [1,null,3].
                JSValue element = JS_GetPropertyUint32(ctx, v, i);
                if (JS_IsException(element)) return std::unexpected(take_exception_text(ctx));
                auto converted = convert(element, depth + 1);
                // Freed before the result is checked, so success and failure both release the
                // element.
                JS_FreeValue(ctx, element);
                if (!converted) return converted;
                out.push_back(std::move(*converted));
            }
            return out;
        }
        JSPropertyEnum* names = nullptr;
        std::uint32_t count = 0;
        // Lists own string-keyed properties, including non-enumerable ones; symbol keys and
        // inherited members are left out. The name array and each atom in it now belong to this
        // function.
        if (JS_GetOwnPropertyNames(ctx, &names, &count, v, JS_GPN_STRING_MASK) < 0)
            return std::unexpected(take_exception_text(ctx));
        Json out = Json::object();
        std::expected<Json, std::string> failure;
        bool failed = false;
        for (std::uint32_t i = 0; i < count && !failed; ++i) {
            // Reading a member can run a getter in the script, which may throw.
            JSValue member = JS_GetProperty(ctx, v, names[i].atom);
            if (JS_IsException(member)) {
                failure = std::unexpected(take_exception_text(ctx));
                failed = true;
                // Breaks instead of returning, so that the atoms and the name array are still
                // freed below.
                break;
            }
            auto converted = convert(member, depth + 1);
            JS_FreeValue(ctx, member);
            if (!converted) {
                failure = std::move(converted);
                failed = true;
                break;
            }
            const char* key = JS_AtomToCString(ctx, names[i].atom);
            if (key) {
                out[key] = std::move(*converted);
                JS_FreeCString(ctx, key);
            }
        }
        // Runs over all names, also those the loop above did not reach after a failure.
        for (std::uint32_t i = 0; i < count; ++i) JS_FreeAtom(ctx, names[i].atom);
        js_free(ctx, names);
        if (failed) return failure;
        return out;
    }
};

}  // namespace

std::expected<JSValue, std::string> json_to_js(JSContext* ctx, const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return JS_NULL;
        case Json::value_t::boolean: return JS_NewBool(ctx, value.get<bool>());
        case Json::value_t::number_integer: {
            const std::int64_t n = value.get<std::int64_t>();
            if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max())
                return JS_NewInt32(ctx, std::int32_t(n));
            // Beyond 32 bits the number becomes a double, exact only up to 2^53: 9007199254740993
            // arrives as 9007199254740992.
            return JS_NewFloat64(ctx, double(n));
        }
        case Json::value_t::number_unsigned: {
            const std::uint64_t n = value.get<std::uint64_t>();
            if (n <= std::uint64_t(std::numeric_limits<std::int32_t>::max())) return JS_NewInt32(ctx, std::int32_t(n));
            // Unsigned values above the signed 64-bit maximum are refused: 9223372036854775807 is
            // still converted, 9223372036854775808 is an error.
            if (n > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                return std::unexpected("IO Error: invalid f64 number format");
            return JS_NewFloat64(ctx, double(n));
        }
        case Json::value_t::number_float: return number_to_js(ctx, value.get<double>());
        case Json::value_t::string: {
            const auto& text = value.get_ref<const std::string&>();
            return JS_NewStringLen(ctx, text.data(), text.size());
        }
        case Json::value_t::array: {
            JSValue array = JS_NewArray(ctx);
            if (JS_IsException(array)) return std::unexpected(take_exception_text(ctx));
            std::uint32_t index = 0;
            for (const auto& element : value) {
                auto converted = json_to_js(ctx, element);
                if (!converted) {
                    JS_FreeValue(ctx, array);
                    return converted;
                }
                // QuickJS takes over the element's reference even when the call fails, so only the
                // array is freed on error; freeing the element as well would release it twice.
                if (JS_SetPropertyUint32(ctx, array, index++, *converted) < 0) {
                    JS_FreeValue(ctx, array);
                    return std::unexpected(take_exception_text(ctx));
                }
            }
            return array;
        }
        case Json::value_t::object: {
            JSValue object = JS_NewObject(ctx);
            if (JS_IsException(object)) return std::unexpected(take_exception_text(ctx));
            for (const auto& [key, member] : value.items()) {
                auto converted = json_to_js(ctx, member);
                if (!converted) {
                    JS_FreeValue(ctx, object);
                    return converted;
                }
                // Defining the member, not assigning it, creates an own property without running
                // setters, so a "__proto__" key becomes plain data and does not change the
                // prototype. The member's reference is consumed here too, on failure as well.
                if (JS_DefinePropertyValueStr(ctx, object, key.c_str(), *converted, JS_PROP_C_W_E) < 0) {
                    JS_FreeValue(ctx, object);
                    return std::unexpected(take_exception_text(ctx));
                }
            }
            return object;
        }
        default: return JS_NULL;
    }
}

std::expected<Json, std::string> convert_js_val_to_json(JSContext* ctx, JSValueConst value) {
    // A new converter for each call starts the value count at zero.
    ToJson converter{ctx};
    return converter.convert(value, 0);
}

}  // namespace tpls::script
