#pragma once
// The built-in tests: defined, undefined, odd, even, string, number, divisibleby,
// iterable, object, starting_with, ending_with, containing and matching.
//
// Each takes the tested value (nullptr when the tested name is not defined in the
// render) and the arguments in the order written, and answers true, false or a `Msg`
// error naming the test.
#include <string_view>
#include <vector>

#include "template-engine/src/errors.hpp"
#include "template-engine/src/value/value.hpp"

namespace temra::builtins::testers {

using Json = value::Json;
using TestArgs = std::vector<Json>;

// Refuses more arguments than `max` (0 or 1) with the tester's fixed texts.
Result<void> number_args_allowed(std::string_view tester, size_t max, size_t given);
// The operand as text, or "Tester `{tester}` was called {description} that isn't a
// string" when it is absent or not a string.
Result<std::string_view> extract_string(std::string_view tester, std::string_view description,
                                        const Json* operand);

Result<bool> defined(const Json* value, const TestArgs& args);
Result<bool> undefined(const Json* value, const TestArgs& args);
Result<bool> odd(const Json* value, const TestArgs& args);
Result<bool> even(const Json* value, const TestArgs& args);
Result<bool> string(const Json* value, const TestArgs& args);
Result<bool> number(const Json* value, const TestArgs& args);
Result<bool> divisibleby(const Json* value, const TestArgs& args);
Result<bool> iterable(const Json* value, const TestArgs& args);
Result<bool> object(const Json* value, const TestArgs& args);
Result<bool> starting_with(const Json* value, const TestArgs& args);
Result<bool> ending_with(const Json* value, const TestArgs& args);
Result<bool> containing(const Json* value, const TestArgs& args);
Result<bool> matching(const Json* value, const TestArgs& args);

}  // namespace temra::builtins::testers
