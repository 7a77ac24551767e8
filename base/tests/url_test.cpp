/*
 * Drives the URL parser through a table of inputs and expected texts, then looks at the parts of
 * one parsed URL and at the form-encoding helpers. In the table test, outcome parses the base if
 * there is one, parses the input against it, and folds success and failure into one string, so a
 * single comparison covers both. The other tests read the parsed URL's fields directly, or change
 * its query and serialise it again.
 */
#include <gtest/gtest.h>

#include "base/src/url/url.hpp"

namespace {

using utils::url::parse;

// The "!" marks a failure without ambiguity: a serialised URL starts with its scheme, and a scheme
// starts with a letter.
struct Case {
    std::string input;
    std::string base;      // empty: no base
    std::string expected;  // href, or "!" followed by the error text
};

// A base that fails to parse gives a text without "!", so a broken base cannot pass for the
// expected failure of the input.
std::string outcome(const Case& k) {
    std::optional<utils::url::Url> base;
    if (!k.base.empty()) {
        auto b = parse(k.base);
        if (!b) return "base failed: " + b.error().to_string();
        base = *b;
    }
    // The base lives in the optional declared outside the if, so the pointer stays valid for the
    // call. A null pointer means there is no base.
    auto r = parse(k.input, base ? &*base : nullptr);
    if (!r) return "!" + r.error().to_string();
    return r->serialize();
}

TEST(UrlParse, SerialisesAsTheStandardDoes) {
    const std::vector<Case> cases = {
        // Special schemes: lower-cased scheme and host, default ports dropped, "/" path.
        {"HTTP://EXAMPLE.com:80", "", "http://example.com/"},
        {"https://a.b:8443/x?y#z", "", "https://a.b:8443/x?y#z"},
        {"  http://a/ b\t\n", "", "http://a/%20b"},
        {"http://user:p%40ss:w@h/", "", "http://user:p%40ss%3Aw@h/"},
        {"http:\\\\h\\a\\b", "", "http://h/a/b"},
        // Dot segments, also percent-encoded.
        {"http://h/a/b/../c/./d", "", "http://h/a/c/d"},
        {"http://h/a/%2e%2E/b/%2e/c", "", "http://h/b/c"},
        {"http://h/a/.%2e", "", "http://h/"},
        {"http://h/a/..", "", "http://h/"},
        // Percent-encode sets of path, query (special adds '), fragment.
        {"http://h/ä \"<>`{}?q=\" '#f \"<>`", "", "http://h/%C3%A4%20%22%3C%3E%60%7B%7D?q=%22%20%27#f%20%22%3C%3E%60"},
        {"x:/p?'", "", "x:/p?'"},
        // Hosts: IPv4 forms, IPv6 compression, IDNA.
        {"http://0x7f.1/", "", "http://127.0.0.1/"},
        {"http://3232235777/", "", "http://192.168.1.1/"},
        {"http://[0:0:0:0:0:0:0:1]/", "", "http://[::1]/"},
        {"http://[2001:db8:0:0:1:0:0:1]/", "", "http://[2001:db8::1:0:0:1]/"},
        {"http://[::ffff:192.168.0.1]/", "", "http://[::ffff:c0a8:1]/"},
        {"http://bücher.de/", "", "http://xn--bcher-kva.de/"},
        {"http://Bücher.DE/", "", "http://xn--bcher-kva.de/"},
        {"http://%41.com/", "", "http://a.com/"},
        // Non-special schemes: paths, opaque paths, opaque hosts.
        {"sorvik:/docs/../a b.html", "", "sorvik:/a%20b.html"},
        {"sorvik:/docs/%E4%B8%AD.html", "", "sorvik:/docs/%E4%B8%AD.html"},
        {"sorvik://h/x", "", "sorvik://h/x"},
        {"mailto:Me@X.org", "", "mailto:Me@X.org"},
        {"sorvik:a.md?x=1#Part Two", "", "sorvik:a.md?x=1#Part%20Two"},
        {"sorvik:/..//x", "", "sorvik:/.//x"},
        // Relative references.
        {"../c?q", "http://h/a/b/", "http://h/a/c?q"},
        {"//other/x", "http://h/a", "http://other/x"},
        {"?n", "http://h/a?o#f", "http://h/a?n"},
        {"#frag", "http://h/a?o", "http://h/a?o#frag"},
        {"", "http://h/a?o#f", "http://h/a?o"},
        {"x.html", "sorvik:/docs/y.html", "sorvik:/docs/x.html"},
        {"#x", "mailto:a", "mailto:a#x"},
        {"file:///tmp/a/../b", "", "file:///tmp/b"},
        {"file://localhost/etc", "", "file:///etc"},
        // Failures.
        {"a.md", "", "!relative URL without a base"},
        {"x", "mailto:a", "!relative URL without a base"},
        {"http://[1::2::3]/", "", "!invalid IPv6 address"},
        {"http://1.2.3.256/", "", "!invalid IPv4 address"},
        {"http://a<b/", "", "!invalid domain character"},
        {"http://h:99999/", "", "!invalid port number"},
        {"http://h:8x/", "", "!invalid port number"},
        {"http:///", "", "!empty host"},
        {"http://xn--a/", "", "!invalid international domain name"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch; input and base are
    // printed to identify the row.
    for (const auto& k : cases) EXPECT_EQ(outcome(k), k.expected) << k.input << " base " << k.base;
}

TEST(UrlParse, GivesItsParts) {
    auto u = parse("https://u:p@h.io:8080/a/b?x=1#f");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->scheme, "https");
    EXPECT_EQ(u->username, "u");
    EXPECT_EQ(u->password, "p");
    EXPECT_EQ(u->host, "h.io");
    EXPECT_EQ(u->port, 8080);
    EXPECT_EQ(u->path_text(), "/a/b");
    EXPECT_EQ(u->query, "x=1");
    EXPECT_EQ(u->fragment, "f");
    // With true the fragment is left out, while credentials, port and query stay.
    EXPECT_EQ(u->serialize(true), "https://u:p@h.io:8080/a/b?x=1");
}

TEST(UrlForm, PairsRoundTrip) {
    // The empty piece between the two "&" gives no pair, a name without "=" gets an empty value,
    // and "=v" has an empty name. Both %20 and "+" become a space. The byte FF is not valid UTF-8,
    // so it turns into U+FFFD, the bytes EF BF BD.
    auto pairs = utils::url::parse_form("a=1&&b=x%20y+z&c&=v&d=%FF");
    utils::url::QueryPairs expected = {{"a", "1"}, {"b", "x y z"}, {"c", ""}, {"", "v"}, {"d", "\xEF\xBF\xBD"}};
    EXPECT_EQ(pairs, expected);
    EXPECT_EQ(utils::url::form_encode("/a b*-._~中"), "%2Fa+b*-._%7E%E4%B8%AD");

    auto u = parse("sorvik:/x.html?k=v");
    ASSERT_TRUE(u);
    // The query already there keeps its text; new pairs follow after "&" in form encoding, hence
    // "+" for the space.
    u->append_query_pairs({{"path", "/a b.md"}, {"x", "1"}});
    EXPECT_EQ(u->serialize(), "sorvik:/x.html?k=v&path=%2Fa+b.md&x=1");
    auto bare = parse("sorvik:/x.html");
    // Appending no pairs must not create an empty query, which would show as a trailing "?".
    bare->append_query_pairs({});
    EXPECT_EQ(bare->serialize(), "sorvik:/x.html");
}

}  // namespace
