// Structural equality and truthiness of template values.
#include "template-engine/src/value/value.hpp"

#include <cmath>

namespace temra::value {
namespace {

// Compares two values by structure and decides whether a value counts as true. Equality first
// sorts numbers into the kinds below, so that an integer's sign matters and its storage does not;
// other values must share nlohmann's type before their contents are compared, recursively for
// arrays and objects. Truthiness is a separate, shallow test that never looks at elements.
enum class NumKind { NonNegative, Negative, Float, NotNumber };

NumKind num_kind(const Json& v) {
    switch (v.type()) {
        case Json::value_t::number_unsigned:
            return NumKind::NonNegative;
        case Json::value_t::number_integer:
            // A signed 5 counts as NonNegative and so can equal an unsigned 5, even when nobody
            // called `canonicalize`.
            return *v.get_ptr<const Json::number_integer_t*>() >= 0 ? NumKind::NonNegative : NumKind::Negative;
        case Json::value_t::number_float:
            return NumKind::Float;
        default:
            return NumKind::NotNumber;
    }
}

}  // namespace

bool json_equal(const Json& a, const Json& b) {
    NumKind ka = num_kind(a);
    if (ka != NumKind::NotNumber) {
        // This refuses 1 against 1.0, and a number against a non-number.
        if (ka != num_kind(b)) return false;
        switch (ka) {
            case NumKind::NonNegative: {
                // Each side is read by the way it is stored. The cast cannot change a value, since
                // the kind already proves it is not negative, and comparing as unsigned keeps
                // numbers above INT64_MAX intact.
                auto ua = a.is_number_unsigned() ? a.get<std::uint64_t>() : static_cast<std::uint64_t>(a.get<std::int64_t>());
                auto ub = b.is_number_unsigned() ? b.get<std::uint64_t>() : static_cast<std::uint64_t>(b.get<std::int64_t>());
                return ua == ub;
            }
            case NumKind::Negative:
                return a.get<std::int64_t>() == b.get<std::int64_t>();
            default:
                // Floating-point rules apply: 0.0 equals -0.0, and NaN differs from itself, so an
                // array holding NaN is not equal to its own copy.
                return a.get<double>() == b.get<double>();
        }
    }
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return true;
        case Json::value_t::boolean:
            return a.get<bool>() == b.get<bool>();
        case Json::value_t::string:
            return *a.get_ptr<const Json::string_t*>() == *b.get_ptr<const Json::string_t*>();
        case Json::value_t::array: {
            const auto& xa = *a.get_ptr<const Json::array_t*>();
            const auto& xb = *b.get_ptr<const Json::array_t*>();
            // The loop indexes both arrays with one counter, so the lengths must match first.
            if (xa.size() != xb.size()) return false;
            for (size_t i = 0; i < xa.size(); ++i)
                if (!json_equal(xa[i], xb[i])) return false;
            return true;
        }
        case Json::value_t::object: {
            const auto& oa = *a.get_ptr<const Json::object_t*>();
            const auto& ob = *b.get_ptr<const Json::object_t*>();
            // With equal sizes `ib` cannot pass the end of `ob` while the loop runs over `oa`.
            if (oa.size() != ob.size()) return false;
            // Both maps are sorted by key, so equal objects line up member by member.
            auto ib = ob.begin();
            for (const auto& [key, val] : oa) {
                if (key != ib->first || !json_equal(val, ib->second)) return false;
                ++ib;
            }
            return true;
        }
        case Json::value_t::binary:
            return a == b;
        default:
            return false;
    }
}

bool is_truthy(const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean:
            return value.get<bool>();
        case Json::value_t::number_unsigned:
            return value.get<std::uint64_t>() != 0;
        case Json::value_t::number_integer:
            return value.get<std::int64_t>() != 0;
        case Json::value_t::number_float: {
            double d = value.get<double>();
            // NaN also compares unequal to 0.0, so without the second test it would count as true.
            return d != 0.0 && !std::isnan(d);
        }
        case Json::value_t::string:
            return !value.get_ptr<const Json::string_t*>()->empty();
        case Json::value_t::array:
        case Json::value_t::object:
            // Only the number of elements matters: [0] and [null] are truthy.
            return !value.empty();
        default:
            return false;
    }
}

}  // namespace temra::value
