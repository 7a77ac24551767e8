// Expression evaluation: escaping, safe and default, concatenation, filters and
// functions with the page context, arithmetic, comparisons, membership and tests.
#include "template-engine/tests/render_test_support.hpp"

namespace temra::render_test {
namespace {

// Escaping is decided by how the value was produced. The safe filter counts only as the last
// filter: "safe | upper" is escaped again, "upper | safe" is not. Output of html() and of the wrap
// filter goes out raw, but a further filter such as upper loses that mark.
TEST(RenderEscaping, SafeDefaultAndEscapeMarks) {
    // Concatenation has its own outcome: '<' ~ x prints raw as "<<", and so does '<' ~ html(), yet
    // '<' ~ text() is escaped as a whole because text() does not return safe output. Each case
    // renders as t.html, the name seen in the error texts; t.txt turns escaping off.
    run_cases({
        {"{{ '<b>' }}", "{}", "&lt;b&gt;"},
        {"{{ '<b>' | safe }}", "{}", "<b>"},
        {"{{ '<b>' | safe | upper }}", "{}", "&lt;B&gt;"},
        {"{{ '<b>' | upper | safe }}", "{}", "<B>"},
        {"{{ x }}", R"({"x": "a/'b\"&amp;"})", "a&#x2F;&#x27;b&quot;&amp;amp;"},
        {"{{ '<' ~ x }}", R"({"x": "<"})", "<<"},
        {"{{ html() }}", "{}", "<b>hi</b>"},
        {"{{ html() | upper }}", "{}", "&lt;B&gt;HI&lt;&#x2F;B&gt;"},
        {"{{ text() }}", "{}", "&lt;i&gt;"},
        {"{{ x | wrap }}", R"({"x": "<"})", "<b><</b>"},
        {"{{ x | wrap | upper }}", R"({"x": "<"})", "&lt;B&gt;&lt;&lt;&#x2F;B&gt;"},
        {"{{ ['<', 1] }}", "{}", "[&lt;, 1]"},
        // Arrays of literals are built once; where escaping applies their texts are still
        // escaped one by one, and only there.
        {"{{ [1, 2.5, true] }}|{% set a = ['<', 1] %}{{ a }}|{% for x in ['<', '/'] %}{{ x }}{% endfor %}", "{}",
         "[1, 2.5, true]|[<, 1]|&lt;&#x2F;"},
        {"{{ 'a/b' in ['a/b'] }}|{{ args(a=['<']) }}|{{ ['a/b'] | args }}", "{}",
         "true|{&quot;a&quot;:[&quot;&lt;&quot;]}|{}"},
        {"{{ '<' ~ html() }}", "{}", "<<b>hi</b>"},
        {"{{ '<' ~ text() }}", "{}", "&lt;&lt;i&gt;"},
        {"{{ 1 + 2 }}", "{}", "3"},
        {"{{ x }}", R"({"x": true})", "true"},
        // The page context dump is escaped like any other output of an escaping template.
        {"{{ __publish_context }}", R"({"a": "\""})", "{\n  &quot;a&quot;: &quot;\\&quot;&quot;\n}"},
    });
    // Without escaping nothing is touched.
    run_cases({{"{{ '<b>' }}{{ x }}{{ __publish_context }}", R"({"x": "&"})", "<b>&{\n  \"x\": \"&\"\n}"}},
              "t.txt");
}

// A filter section works on the text its body has already rendered. The inner '<i>' is therefore
// escaped before upper sees it, giving &LT;I&GT;, and safe cannot undo that. The section's result
// is not escaped a second time. The comment refers to x, which the context lacks, and still causes
// no error.
TEST(RenderEscaping, FilterSectionsRawAndComments) {
    run_cases({
        {"{% filter safe %}<b>{{ '<' }}{% endfilter %}", "{}", "<b>&lt;"},
        {"{% filter upper %}<b>{{ '<i>' }}{% endfilter %}", "{}", "<B>&LT;I&GT;"},
        {"{% filter nope %}x{% endfilter %}", "{}", "ERR: Failed to render 't.html' | Filter 'nope' not found"},
        {"{% raw %}{{ '<' }}{% endraw %}{# {{ x }} #}", "{}", "{{ '<' }}"},
    });
}

// A missing variable is an error before an ordinary filter could run, so default has to be handled
// while the variable is looked up, and only directly after it: "x | upper | default" still fails.
// It steps in for a missing or null value or an index out of range, not for 0. A literal fallback
// is escaped once as a literal and again on output, so '<' prints as &amp;lt; and with safe as
// &lt;.
TEST(RenderEscaping, DefaultFilterIsEvaluatorWork) {
    run_cases({
        {"{{ x }}", "{}", "ERR: Failed to render 't.html' | Variable `x` not found in context while rendering 't.html'"},
        {"{{ not x }}", "{}", "true"},
        {"{{ x | default(value='a') }}", "{}", "a"},
        {"{{ x | upper | default(value='a') }}", "{}",
         "ERR: Failed to render 't.html' | Variable `x` not found in context while rendering 't.html'"},
        {"{{ x | default('a') }}", "{}",
         "ERR: Failed to render 't.html' | The `default` filter requires a `value` argument."},
        {"{{ x | default(value=1) }}", R"({"x": null})", "1"},
        {"[{{ x }}]", R"({"x": null})", "[]"},
        {"{{ x | default(value='<') }}", "{}", "&amp;lt;"},
        {"{{ x | default(value='a') | upper }}", "{}", "A"},
        {"{{ x | default(value='<') | safe }}", "{}", "&lt;"},
        {"{{ x | default(value=y) }}", R"({"y": "found"})", "found"},
        {"{{ x | default(value=y) }}", "{}",
         "ERR: Failed to render 't.html' | Variable `y` not found in context while rendering 't.html'"},
        {"{{ x | default(value='d') }}", R"({"x": 0})", "0"},
        {"{{ x[1] | default(value='d') }}", R"({"x": [1]})", "d"},
    });
}

// A float literal loses a zero fraction but a float from the context keeps it: 'a' ~ 1 ~ 1.0 ~ -2
// ~ 2.5 gives a11-22.5, while x = 1.0 gives a1.0. In the nested case the inner text in2ner must be
// finished without disturbing the outer one, which ends as yyin2nerz.
TEST(RenderEval, ConcatenationAndNumbers) {
    run_cases({
        {"{{ 'a' ~ 1 ~ 1.0 ~ -2 ~ 2.5 }}", "{}", "a11-22.5"},
        {"{{ 'a' ~ x ~ y }}", R"({"x": 1.0, "y": -3})", "a1.0-3"},
        {"{{ 'a' ~ x }}", R"({"x": [1]})",
         "ERR: Failed to render 't.html' | Tried to concat a value that is not a string or a number from ident x"},
        {"{{ 'a' ~ value(v=true) }}", "{}",
         "ERR: Failed to render 't.html' | Tried to concat a value that is not a string or a number from function call "
         "value"},
        {"{{ 'a' ~ x }}", "{}",
         "ERR: Failed to render 't.html' | Variable `x` not found in context while rendering 't.html'"},
        // Concatenations one after another and one inside another's function call each keep
        // their own text.
        {"{% set a = 'x' ~ 1 %}{% set b = 'yy' ~ value(v='in' ~ 2 ~ 'ner') ~ 'z' %}{% set c = '' ~ 3 %}"
         "{{ a }}|{{ b }}|{{ c }}|{% for i in [1, 22, 3] %}{{ 'n' ~ i }},{% endfor %}",
         "{}", "x1|yyin2nerz|3|n1,n22,n3,"},
    });
    // Long texts, kept and handed over alike.
    std::string long_text(5000, 'l');
    // The last expression shows that a filter after a concatenation applies to the whole of it:
    // 'd' plus 5000 letters has length 5001, whereas filtering x alone would print d5000.
    EXPECT_EQ(render_one("{% set s = x ~ 'b' %}{% set t = 'a' ~ 'c' %}{{ s | length }} {{ t }} {{ 'd' ~ x | length }}",
                         R"({"x": ")" + long_text + R"("})", "t.txt"),
              "5001 ac 5001");
    EXPECT_EQ(render_one("{{ x }}|{{ y }}|{{ z }}|{{ w }}", R"({"x": 1.0, "y": 1e21, "z": 1e-7, "w": 18446744073709551615})"),
              "1|1000000000000000000000|0.0000001|18446744073709551615");
}

// Context entries whose names start with two underscores are added to the arguments; _x and b are
// not. On a clash the context wins, so args(__lang=1) still sees "en". A positional argument is
// passed under the name "__" and gives way in the same way. The filter is looked up before its
// arguments are evaluated, so nope(a=x) reports the filter and not the missing x. Inside
// arithmetic the chain ends at the failed call, without its cause.
TEST(RenderEval, FiltersAndFunctionsGetThePageContext) {
    run_cases({
        {"{{ 1 | args(a=2) }}", R"({"__lang": "en", "_x": 1, "b": 2})", "{&quot;__lang&quot;:&quot;en&quot;,&quot;a&quot;:2}"},
        {"{{ args(__lang=1, b='x') | safe }}", R"({"__lang": "en"})", R"({"__lang":"en","b":"x"})"},
        {"{{ args('pos') | safe }}", R"({"__": "ctx"})", R"({"__":"ctx"})"},
        {"{{ args('pos') | safe }}", "{}", R"({"__":"pos"})"},
        {"{{ args() | safe }}", "{}", "{}"},
        {"{{ 1 | nope(a=x) }}", "{}", "ERR: Failed to render 't.html' | Filter 'nope' not found"},
        {"{{ 1 | upper(a=x) }}", "{}",
         "ERR: Failed to render 't.html' | Filter call 'upper' failed | Variable `x` not found in context while "
         "rendering 't.html'"},
        {"{{ 1 | fail }}", "{}", "ERR: Failed to render 't.html' | Filter call 'fail' failed | the filter failed"},
        {"{{ nope() }}", "{}", "ERR: Failed to render 't.html' | Function 'nope' not found"},
        {"{{ boom() }}", "{}", "ERR: Failed to render 't.html' | Function call 'boom' failed | the function failed"},
        {"{{ value(v=x) }}", R"({"x": "<"})", "&lt;"},
        {"{{ 1 + boom() }}", "{}", "ERR: Failed to render 't.html' | Function call 'boom' failed"},
    });
}

// A function that shares its results hands each render a value it then forgets: the
// render must keep what it borrows alive to its end, read it wherever a call's value
// goes, and let go of it afterwards.
TEST(RenderEval, SharedFunctionResultsLiveForTheRender) {
    struct Items final : Function {
        // Weak pointers watch the values without keeping them alive; mutable because both call
        // methods are const.
        mutable std::vector<std::weak_ptr<const Json>> given;
        // Copies the value out of the shared pointer before the temporary result that owns it goes
        // away.
        Result<Json> call(const Args& args) const override { return **call_shared(args); }
        bool shares_result() const override { return true; }
        Result<SharedJson> call_shared(const Args&) const override {
            // A new value for each call, so once it is returned the caller holds the sole owning
            // reference.
            auto value = std::make_shared<const Json>(Json::parse(R"([{"n": "<a>"}, {"n": "b"}])"));
            given.push_back(value);
            return value;
        }
    };
    // The values are read through a loop, a set variable, an index, a filter and an argument. In
    // the alive() case the loop's value and the one given to length must both still exist after
    // their last use. The final case makes the render fail, and the values must be released then
    // too.
    const std::vector<Case> cases = {
        {"{% for x in items() %}{{ x.n }},{% endfor %}", "{}", "&lt;a&gt;,b,"},
        {"{% set xs = items() %}{% for x in xs %}{{ loop.index }}{{ x.n }}{% endfor %}{{ xs | length }}", "{}",
         "1&lt;a&gt;2b2"},
        {"{% set xs = items() %}{{ xs[1].n }}{{ value(v=xs) | length }}", "{}", "b2"},
        {"{% if items() | length > 1 %}yes{% endif %}{{ items() | length * 2 }}", "{}", "yes4"},
        {"{% for x in items() %}{{ x.n }}{% endfor %}{{ items() | length }} {{ alive() }}", "{}", "&lt;a&gt;b2 true"},
        {"{{ 'x' ~ items() }}", "{}",
         "ERR: Failed to render 't.html' | Tried to concat a value that is not a string or a number from function "
         "call items"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // A new object per case, so given lists only the values of this one render.
        auto items = std::make_shared<Items>();
        Temra t = test_set();
        t.register_function("items", items);
        t.register_function("alive", make_function([items](const Args&) -> Result<Json> {
            // Starts as false when nothing was handed out, so alive() cannot report true without a
            // value to look at.
            bool all = !items->given.empty();
            for (const auto& value : items->given) all = all && !value.expired();
            return Json(all);
        }));
        ASSERT_TRUE(t.add_raw_template("t.html", c.source));
        auto out = t.render("t.html", context_of(c.context));
        EXPECT_EQ(out ? *out : "ERR: " + chain_text(out.error()), c.expected);
        // The engine t still exists here, so a value held by it rather than by the render would
        // show up as not expired.
        for (const auto& value : items->given) EXPECT_TRUE(value.expired());
    }
}

// Bytes from a filter are not trusted to be UTF-8: the finished buffer is checked, and the lone
// lead byte after "ok" is reported at index 2. The first part of the message names the step, here
// the final conversion of the buffer.
TEST(RenderOutputText, InvalidUtf8FromAFilterFailsTheRender) {
    Temra t = test_set();
    t.register_filter("cut", make_filter([](const Json&, const Args&) -> Result<Json> { return Json("ok\xC3"); }));
    ASSERT_TRUE(t.add_raw_template("t", "{{ 1 | cut }}"));
    auto r = t.render("t", Context());
    ASSERT_FALSE(r);
    EXPECT_EQ(chain_text(r.error()),
              "UTF-8 conversion error occured while rendering template: converting rendered buffer to string | invalid "
              "utf-8 sequence from index 2");
}

// Integers are computed as i64, or as u64 when a value needs it, and overflow is an error instead
// of wrapping. Mixing a u64 above the i64 range with a negative number falls back to floating
// point, so 18446744073709551615 + -1 prints 18446744073709552000. Division is done in floating
// point: 7 / 2 is 3.5, and 6 / 3 prints as 2.
TEST(RenderArithmetic, RulesAndErrorTexts) {
    // Infinite results and division by zero print NaN, but an integer modulo by zero is an error
    // that shows both operands. The remainder takes the sign of the left side: -7 % 3 is -1 and 7
    // % -3 is 1. The smallest i64 modulo -1 must give 0, since the plain C++ operation overflows.
    // Finite floats beyond the i64 range print as its nearest limit.
    run_cases({
        {"{{ 9223372036854775807 + 1 }}", "{}",
         "ERR: Failed to render 't.html' | 9223372036854775807 + 1 results in an out of bounds i64"},
        {"{{ -9223372036854775807 - 2 }}", "{}",
         "ERR: Failed to render 't.html' | -9223372036854775807 - 2 results in an out of bounds i64"},
        {"{{ 4611686018427387904 * 2 }}", "{}",
         "ERR: Failed to render 't.html' | 4611686018427387904 x 2 results in an out of bounds i64"},
        {"{{ x + 1 }}", R"({"x": 18446744073709551615})",
         "ERR: Failed to render 't.html' | 18446744073709551615 + 1 results in an out of bounds u64"},
        {"{{ x - y }}", R"({"x": 9223372036854775808, "y": 9223372036854775809})",
         "ERR: Failed to render 't.html' | 9223372036854775808 - 9223372036854775809 results in an out of bounds u64"},
        {"{{ x * 2 }}", R"({"x": 18446744073709551615})",
         "ERR: Failed to render 't.html' | 18446744073709551615 x 2 results in an out of bounds u64"},
        {"{{ x + 1 }}", R"({"x": 9223372036854775808})", "9223372036854775809"},
        {"{{ x - 1 }}", R"({"x": -9223372036854775808})",
         "ERR: Failed to render 't.html' | -9223372036854775808 - 1 results in an out of bounds i64"},
        {"{{ 1 + 1.5 }}|{{ 1.5 + 1.5 }}|{{ 2 - 5 }}", "{}", "2.5|3|-3"},
        {"{{ x + -1 }}", R"({"x": 18446744073709551615})", "18446744073709552000"},
        {"{{ 2 * 3.5 }}", "{}", "7"},
        {"{{ 7 / 2 }}|{{ 6 / 3 }}|{{ -6 / 3 }}|{{ 1 / 3 }}", "{}", "3.5|2|-2|0.3333333333333333"},
        {"{{ 1 / 0 }}|{{ 0 / 0 }}|{{ 7 % 0.0 }}", "{}", "NaN|NaN|NaN"},
        {"{{ x * x }}", R"({"x": 1e300})", "NaN"},
        {"{{ x / 0.5 }}", R"({"x": 1e300})", "9223372036854775807"},
        {"{{ x / 0.5 }}", R"({"x": -1e300})", "-9223372036854775808"},
        {"{{ 7 % 0 }}", "{}",
         "ERR: Failed to render 't.html' | Tried to do a modulo by zero: Expr { val: Int(7), negated: false, filters: [] }/"
         "Expr { val: Int(0), negated: false, filters: [] }"},
        {"{{ 7.5 % 2 }}|{{ -7 % 3 }}|{{ 7 % -3 }}|{{ x % y }}", R"({"x": 18446744073709551615, "y": 10})", "1.5|-1|1|5"},
        {"{{ x % -1 }}", R"({"x": -9223372036854775808})", "0"},
        {"{{ 'a' > 1 }}", "{}", "ERR: Failed to render 't.html' | Tried to do math with a string: `a`"},
        {"{{ true + 1 }}", "{}", "ERR: Failed to render 't.html' | Tried to do math with a boolean: `true`"},
        {"{{ x + 1 }}", R"({"x": "1"})",
         "ERR: Failed to render 't.html' | Variable `x` was used in a math operation but is not a number"},
        {"{{ yes() + 1 }}", "{}",
         "ERR: Failed to render 't.html' | Function `yes` was used in a math operation but is not returning a number"},
        {"{{ x | upper + 1 }}", R"({"x": "a"})",
         "ERR: Failed to render 't.html' | Tried to do math with an expression not resulting in a number"},
        {"{{ x | length + 1 }}", R"({"x": "abc"})", "4"},
        {"{{ (1 + 2) * 3 }}", "{}", "9"},
        {"{{ x is odd > 1 }}", R"({"x": 1})", "ERR: Failed to render 't.html' | Tried to do math with a test: odd"},
    });
}

// Numbers compare by value as floats, so 1 == 1.0 holds and 9007199254740993 equals
// 9007199254740992, which a double cannot tell apart. Inside arrays the kinds must agree, so [1]
// differs from [1.0]. A number against a text is false for == and for != alike, while "not 1 ==
// '1'" negates the whole comparison. Ordering is stricter: NaN, texts and missing variables are
// errors.
TEST(RenderComparison, RulesAndErrorTexts) {
    // Escaping takes part in equality: with x = "&lt;", "x | safe == '<'" is true because the
    // literal becomes &lt; first. For the same reason html() == '<b>hi</b>' is false under t.html.
    run_cases({
        {"{{ 1 == 1.0 }}|{{ x == y }}|{{ 1 == '1' }}|{{ 1 != '1' }}|{{ not 1 == '1' }}", R"({"x": [1], "y": [1.0]})",
         "true|false|false|false|true"},
        {"{{ 'a' == 'b' }}|{{ x == y }}|{{ x != y }}", R"({"x": null, "y": null})", "false|true|false"},
        {"{{ 9007199254740993 == 9007199254740992 }}|{{ 9007199254740993 > 9007199254740992 }}", "{}", "true|false"},
        {"{{ 1 / 0 > 1 }}", "{}", "ERR: Failed to render 't.html' | Comparison to NaN"},
        // Numbers and arithmetic on both sides: NaN equals only NaN (and the text "NaN"),
        // and against a number both operators are false.
        {"{{ 1 / 0 == 0 / 0 }}|{{ 1 / 0 != 0 / 0 }}|{{ 1 / 0 == 1 }}|{{ 1 / 0 != 1 }}|{{ 1 / 0 == 'NaN' }}", "{}",
         "true|false|false|false|true"},
        {"{{ 4 % 3 == 1 }}|{{ 1 + 1 != 2 }}|{{ 0.5 * 2 == 1 }}|{{ x % 2 == 0 }}|{{ -1 == x - 5 }}|{{ 2 == 2.5 }}",
         R"({"x": 4})", "true|false|true|true|true|false"},
        {"{{ 1 % 0 == 1 }}", "{}",
         "ERR: Failed to render 't.html' | Tried to do a modulo by zero: Expr { val: Int(1), negated: false, filters: [] "
         "}/Expr { val: Int(0), negated: false, filters: [] }"},
        {"{{ x % 2 == y }}", R"({"x": 4})",
         "ERR: Failed to render 't.html' | Variable `y` not found in context while rendering 't.html'"},
        {"{{ 2 > 1 }}|{{ 1 >= 1.0 }}|{{ 1 < 0.5 }}|{{ -1 <= x }}", R"({"x": 18446744073709551615})", "true|true|false|true"},
        {"{{ x > 1 }}", R"({"x": "2"})",
         "ERR: Failed to render 't.html' | Variable `x` was used in a math operation but is not a number"},
        {"{{ x | length > 0 }}", "{}",
         "ERR: Failed to render 't.html' | Variable `x` not found in context while rendering 't.html'"},
        {"{{ x == '<' }}", R"({"x": "<"})", "true"},
        {"{{ x | wrap == '<b><</b>' }}", R"({"x": "<"})", "false"},
        // Texts compare as escaped where they would be escaped as values: a text that is not
        // escaped (safe) equals one that is when it holds the escaped form.
        {"{{ x == '/a' }}|{{ x != '/a' }}|{{ '/a' == x }}", R"({"x": "/a"})", "true|false|true"},
        {"{{ x | safe == '<' }}|{{ '<' == x | safe }}|{{ x | safe != '<' }}", R"({"x": "&lt;"})", "true|true|false"},
        {"{{ x | safe == '<' }}|{{ x | safe == y }}", R"({"x": "&lt;b", "y": 1})", "false|false"},
        {"{{ x | safe == y | safe }}|{{ html() == '<b>hi</b>' }}|{{ text() == '<i>' }}", R"({"x": "<", "y": "<"})",
         "true|false|true"},
    });
    // The last two cases differ only by the escaping of the render.
    EXPECT_EQ(render_one("{{ x | wrap == '<b><</b>' }}", R"({"x": "<"})", "t.txt"), "true");
}

// In a condition a missing variable or a failing filter counts as false instead of ending the
// render. A bare function call is the exception: it must return a bool, so yes() is an error. With
// "or" and "and", boom() does not disturb the outcome once x has settled it. NaN and a computed
// zero are false; in the elif chain 0.0 and 2 - 2 fall through to 'x' ~ '', a text that is not
// empty.
TEST(RenderConditions, TruthinessLogicAndSwallowedFailures) {
    run_cases({
        {"{% if x %}y{% else %}n{% endif %}", "{}", "n"},
        {"{% if not x %}y{% endif %}", "{}", "y"},
        {"{% if x | fail %}y{% else %}n{% endif %}", R"({"x": 1})", "n"},
        {"{% if x %}T{% else %}F{% endif %}", R"({"x": {"a": null}})", "T"},
        {"{% if x and y %}a{% elif x or y %}o{% else %}n{% endif %}", R"({"x": 1, "y": 0})", "o"},
        {"{% if x or boom() %}a{% endif %}", R"({"x": 1})", "a"},
        {"{% if x and boom() %}a{% else %}n{% endif %}", R"({"x": 0})", "n"},
        {"{% if yes() %}a{% endif %}", "{}",
         "ERR: Failed to render 't.html' | Function `yes` was used in a logic operation but is not returning a bool"},
        {"{% if value(v=true) %}a{% endif %}", "{}", "a"},
        {"{% if 1 / 0 %}a{% else %}n{% endif %}", "{}", "n"},
        {"{% if 0.0 %}a{% elif 2 - 2 %}b{% elif 'x' ~ '' %}c{% endif %}", "{}", "c"},
        {"{% if true %}a{% elif boom() %}b{% endif %}", "{}", "a"},
        {"{% if not 'a' ~ '' %}a{% else %}n{% endif %}", "{}", "n"},
    });
    std::vector<Case> truthiness;
    // The false values: zero in both number forms, empty text, array and object, null and false.
    for (const char* ctx : {R"({"x": 0})", R"({"x": 0.0})", R"({"x": ""})", R"({"x": []})", R"({"x": {}})",
                            R"({"x": null})", R"({"x": false})"})
        truthiness.push_back({"{% if x %}T{% else %}F{% endif %}", ctx, "F"});
    // Emptiness is judged at the top level only, so [0] and {"a": null} are true. The text "0" is
    // not read as a number, and 0.5 is not cut down to 0.
    for (const char* ctx : {R"({"x": "0"})", R"({"x": [0]})", R"({"x": {"a": null}})", R"({"x": -1})", R"({"x": 0.5})"})
        truthiness.push_back({"{% if x %}T{% else %}F{% endif %}", ctx, "T"});
    run_cases(truthiness);
}

// "in" looks for a substring, an array element or an object key, depending on the right side.
// Elements must agree in number kind, so 1 in [1.0] is false although 1 == 1.0 is true. "not 'a'
// in 'abc'" negates the membership test.
TEST(RenderConditions, MembershipAndTests) {
    // A variable holding null still counts as defined. The test is looked up before its arguments
    // are evaluated, so prime(boom()) reports the unknown test. A missing x does not fail by
    // itself: odd is called anyway and its own complaint is what appears, while a missing argument
    // such as y is reported as the cause of the failed test call.
    run_cases({
        {"{{ 'ab' in 'xaby' }}|{{ '' in 'abc' }}|{{ 'k' in x }}|{{ 3 not in [1, 2] }}|{{ 1 in [1.0] }}",
         R"({"x": {"k": 1}})", "true|true|true|true|false"},
        {"{{ not 'a' in 'abc' }}", "{}", "false"},
        {"{{ 1 in 'abc' }}", "{}",
         "ERR: Failed to render 't.html' | Tried to check if Number(1) is in a string, but it isn't a string"},
        {"{{ 1 in x }}", R"({"x": {}})",
         "ERR: Failed to render 't.html' | Tried to check if Number(1) is in a object, but it isn't a string"},
        {"{{ 'a' in x }}", R"({"x": 1})",
         "ERR: Failed to render 't.html' | The `in` operator only supports strings, arrays and objects."},
        {"{{ 'a' in x }}", R"({"x": null})",
         "ERR: Failed to render 't.html' | The `in` operator only supports strings, arrays and objects."},
        {"{{ x in y }}", R"({"x": "<", "y": "a<b"})", "true"},
        {"{{ x is defined }}|{{ y is defined }}|{{ y is not defined }}", R"({"x": null})", "true|false|true"},
        {"{{ x is prime(boom()) }}", "{}", "ERR: Failed to render 't.html' | Test 'prime' not found"},
        {"{{ x is odd }}", "{}", "ERR: Failed to render 't.html' | Test call 'odd' failed | odd needs an integer"},
        {"{{ x is divisibleby(y) }}", R"({"x": 6})",
         "ERR: Failed to render 't.html' | Test call 'divisibleby' failed | Variable `y` not found in context while "
         "rendering 't.html'"},
        {"{% if x is divisibleby(3) %}y{% endif %}", R"({"x": 6})", "y"},
        {"{% if x is not odd %}even{% endif %}", R"({"x": 6})", "even"},
    });
}

}  // namespace
}  // namespace temra::render_test
