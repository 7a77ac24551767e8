// The basic URL parser of the URL Standard as a state machine over the input bytes
// (non-ASCII bytes are percent-encoded as they stand, which is what encoding their
// UTF-8 code points gives).
#include "base/src/url/host.hpp"
#include "base/src/url/percent_sets.hpp"
#include "base/src/url/url.hpp"

namespace utils::url {

namespace {

// One state handles one byte per turn of Parser::run. A state that meets a byte meant for its
// successor switches state and steps p_ back, so that the loop's increment shows the same byte
// again.
enum class State {
    SchemeStart, Scheme, NoScheme, SpecialRelativeOrAuthority, PathOrAuthority, Relative, RelativeSlash,
    SpecialAuthoritySlashes, SpecialAuthorityIgnoreSlashes, Authority, Host, Port, File, FileSlash, FileHost,
    PathStart, Path, OpaquePath, Query, Fragment
};

// Stands for the byte past the end. A NUL inside the input has the same value, so the states also
// look at the eof flag where the two must differ.
constexpr char kEof = '\0';

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

bool special_scheme(std::string_view s) {
    return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

bool equals_lower(std::string_view s, std::string_view lower_text) {
    if (s.size() != lower_text.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (lower(s[i]) != lower_text[i]) return false;
    return true;
}

// Escaped dots count as dots in either letter case, so "%2E%2e" climbs a level just as ".." does.
bool single_dot(std::string_view s) { return s == "." || equals_lower(s, "%2e"); }
bool double_dot(std::string_view s) {
    return s == ".." || equals_lower(s, ".%2e") || equals_lower(s, "%2e.") || equals_lower(s, "%2e%2e");
}

// Tabs and newlines removed, leading and trailing C0 controls and spaces trimmed.
std::string clean_input(std::string_view in) {
    // The casts matter where char is signed: bytes from 0x80 up would compare as negative and be
    // trimmed like spaces.
    size_t b = 0, e = in.size();
    while (b < e && static_cast<unsigned char>(in[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(in[e - 1]) <= 0x20) --e;
    std::string out;
    out.reserve(e - b);
    // This reaches into the middle as well, so "http" broken by a newline is still read as a
    // scheme.
    for (size_t i = b; i < e; ++i)
        if (in[i] != '\t' && in[i] != '\n' && in[i] != '\r') out.push_back(in[i]);
    return out;
}

// Parses one input into one Url, resolving relative input against base_. run() walks p_ over in_,
// gathers the current part in buffer_ and moves it to url_ when a delimiter ends that part; the
// state that uses up buffer_ empties it for the next. An object serves a single run, because run()
// moves url_ out and leaves p_ and the flags where they ended. base_ is borrowed, may be null and
// must outlive the run.
class Parser {
public:
    Parser(std::string input, const Url* base) : in_(std::move(input)), base_(base) {}

    Result<Url> run() {
        State state = State::SchemeStart;
        // The end of the input gets a turn of its own, with p_ at in_.size(), so that open parts
        // are closed. p_ is unsigned and wraps to size_t(-1) on a step back from 0; the increment
        // here brings it back to 0.
        for (;; ++p_) {
            char c = p_ < in_.size() ? in_[p_] : kEof;
            bool eof = p_ >= in_.size();
            switch (state) {
                case State::SchemeStart:
                    if (!eof && is_alpha(c)) {
                        buffer_.push_back(lower(c));
                        state = State::Scheme;
                    } else {
                        state = State::NoScheme;
                        --p_;
                    }
                    break;
                case State::Scheme:
                    if (!eof && (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.')) {
                        buffer_.push_back(lower(c));
                    } else if (c == ':' && !eof) {
                        url_.scheme = std::move(buffer_);
                        // A moved-from string has unspecified content, and the next states count
                        // on an empty buffer.
                        buffer_.clear();
                        if (url_.scheme == "file") {
                            state = State::File;
                        } else if (url_.is_special() && base_ && base_->scheme == url_.scheme) {
                            state = State::SpecialRelativeOrAuthority;
                        } else if (url_.is_special()) {
                            state = State::SpecialAuthoritySlashes;
                        } else if (next_is('/')) {
                            state = State::PathOrAuthority;
                            ++p_;
                        } else {
                            url_.opaque_path = true;
                            // An opaque path lives in this single element, which the OpaquePath
                            // state appends to and path_text returns.
                            url_.path.emplace_back();
                            state = State::OpaquePath;
                        }
                    } else {
                        buffer_.clear();
                        state = State::NoScheme;
                        // What was read is no scheme, as in "a/b:c", where "/" ends the attempt.
                        // The increment turns size_t(-1) into 0, so the input is read again from
                        // its start.
                        p_ = size_t(-1);
                    }
                    break;
                case State::NoScheme:
                    // A base such as "mailto:x" has no path segments to resolve against, so only a
                    // reference starting with "#" can use it.
                    if (!base_ || (base_->opaque_path && c != '#'))
                        return fail("relative URL without a base");
                    if (base_->opaque_path && c == '#') {
                        url_.scheme = base_->scheme;
                        url_.path = base_->path;
                        url_.opaque_path = true;
                        url_.query = base_->query;
                        url_.fragment = "";
                        state = State::Fragment;
                    } else if (base_->scheme != "file") {
                        state = State::Relative;
                        --p_;
                    } else {
                        state = State::File;
                        --p_;
                    }
                    break;
                case State::SpecialRelativeOrAuthority:
                    if (c == '/' && next_is('/')) {
                        state = State::SpecialAuthorityIgnoreSlashes;
                        ++p_;
                    } else {
                        state = State::Relative;
                        --p_;
                    }
                    break;
                case State::PathOrAuthority:
                    if (c == '/' && !eof) {
                        state = State::Authority;
                    } else {
                        state = State::Path;
                        --p_;
                    }
                    break;
                case State::Relative:
                    // Must come before the is_special() tests below, which look at this scheme.
                    url_.scheme = base_->scheme;
                    if (c == '/' && !eof) {
                        state = State::RelativeSlash;
                    } else if (url_.is_special() && c == '\\') {
                        state = State::RelativeSlash;
                    } else {
                        // At the end of the input these copies stand as they are, so an empty
                        // reference yields the base without its fragment.
                        copy_authority();
                        url_.path = base_->path;
                        url_.query = base_->query;
                        if (c == '?' && !eof) {
                            url_.query = "";
                            state = State::Query;
                        } else if (c == '#' && !eof) {
                            url_.fragment = "";
                            state = State::Fragment;
                        } else if (!eof) {
                            // A path reference drops the base's query and last segment: "c"
                            // against "/a/b?q" leaves the segment "a" and ends as "/a/c".
                            url_.query.reset();
                            if (!url_.path.empty()) url_.path.pop_back();
                            state = State::Path;
                            --p_;
                        }
                    }
                    break;
                case State::RelativeSlash:
                    if (url_.is_special() && (c == '/' || c == '\\') && !eof) {
                        state = State::SpecialAuthorityIgnoreSlashes;
                    } else if (c == '/' && !eof) {
                        state = State::Authority;
                    } else {
                        copy_authority();
                        state = State::Path;
                        --p_;
                    }
                    break;
                case State::SpecialAuthoritySlashes:
                    if (c == '/' && next_is('/')) {
                        state = State::SpecialAuthorityIgnoreSlashes;
                        ++p_;
                    } else {
                        state = State::SpecialAuthorityIgnoreSlashes;
                        --p_;
                    }
                    break;
                case State::SpecialAuthorityIgnoreSlashes:
                    if (eof || (c != '/' && c != '\\')) {
                        state = State::Authority;
                        --p_;
                    }
                    break;
                case State::Authority:
                    if (c == '@' && !eof) {
                        // An "@" seen earlier was part of the credentials, not their end, so it
                        // goes back in as "%40". In "a@b@h" the user name takes "a" first and then
                        // "%40b".
                        if (at_seen_) buffer_.insert(0, "%40");
                        at_seen_ = true;
                        take_userinfo();
                    } else if (eof || c == '/' || c == '?' || c == '#' || (url_.is_special() && c == '\\')) {
                        if (at_seen_ && buffer_.empty()) return fail("invalid credentials");
                        p_ -= buffer_.size() + 1;
                        buffer_.clear();
                        state = State::Host;
                    } else {
                        buffer_.push_back(c);
                    }
                    break;
                case State::Host:
                    // Colons within brackets belong to an IPv6 address, so only one outside them
                    // starts the port.
                    if (c == ':' && !eof && !inside_brackets_) {
                        if (buffer_.empty()) return fail("empty host");
                        url_.host = TRY(parse_host(buffer_, url_.is_special()));
                        buffer_.clear();
                        state = State::Port;
                    } else if (eof || c == '/' || c == '?' || c == '#' || (url_.is_special() && c == '\\')) {
                        --p_;
                        if (url_.is_special() && buffer_.empty()) return fail("empty host");
                        url_.host = TRY(parse_host(buffer_, url_.is_special()));
                        buffer_.clear();
                        state = State::PathStart;
                    } else {
                        if (c == '[') inside_brackets_ = true;
                        if (c == ']') inside_brackets_ = false;
                        buffer_.push_back(c);
                    }
                    break;
                case State::Port:
                    if (!eof && is_digit(c)) {
                        buffer_.push_back(c);
                    } else if (eof || c == '/' || c == '?' || c == '#' || (url_.is_special() && c == '\\')) {
                        if (!buffer_.empty()) {
                            unsigned long value = 0;
                            for (char d : buffer_) {
                                value = value * 10 + unsigned(d - '0');
                                // Tested after each digit, so a long run of digits cannot overflow
                                // value; leading zeros are accepted.
                                if (value > 65535) return fail("invalid port number");
                            }
                            auto def = default_port(url_.scheme);
                            if (def && *def == value) {
                                url_.port.reset();
                            } else {
                                url_.port = std::uint16_t(value);
                            }
                            buffer_.clear();
                        }
                        state = State::PathStart;
                        --p_;
                    } else {
                        return fail("invalid port number");
                    }
                    break;
                case State::File:
                    url_.scheme = "file";
                    url_.host = "";
                    if ((c == '/' || c == '\\') && !eof) {
                        state = State::FileSlash;
                    } else if (base_ && base_->scheme == "file") {
                        url_.host = base_->host;
                        url_.path = base_->path;
                        url_.query = base_->query;
                        if (c == '?' && !eof) {
                            url_.query = "";
                            state = State::Query;
                        } else if (c == '#' && !eof) {
                            url_.fragment = "";
                            state = State::Fragment;
                        } else if (!eof) {
                            url_.query.reset();
                            if (!url_.path.empty()) url_.path.pop_back();
                            state = State::Path;
                            --p_;
                        }
                    } else {
                        state = State::Path;
                        --p_;
                    }
                    break;
                case State::FileSlash:
                    if ((c == '/' || c == '\\') && !eof) {
                        state = State::FileHost;
                    } else {
                        if (base_ && base_->scheme == "file") url_.host = base_->host;
                        state = State::Path;
                        --p_;
                    }
                    break;
                case State::FileHost:
                    if (eof || c == '/' || c == '\\' || c == '?' || c == '#') {
                        --p_;
                        std::string host;
                        if (!buffer_.empty()) host = TRY(parse_host(buffer_, true));
                        if (host == "localhost") host.clear();
                        url_.host = std::move(host);
                        buffer_.clear();
                        state = State::PathStart;
                    } else {
                        buffer_.push_back(c);
                    }
                    break;
                case State::PathStart:
                    if (url_.is_special()) {
                        state = State::Path;
                        if (eof || (c != '/' && c != '\\')) --p_;
                    } else if (c == '?' && !eof) {
                        url_.query = "";
                        state = State::Query;
                    } else if (c == '#' && !eof) {
                        url_.fragment = "";
                        state = State::Fragment;
                    } else if (!eof) {
                        state = State::Path;
                        if (c != '/') --p_;
                    }
                    break;
                case State::Path:
                    if (eof || c == '/' || (url_.is_special() && c == '\\') || c == '?' || c == '#') {
                        bool slash = c == '/' || (url_.is_special() && c == '\\');
                        if (eof) slash = false;
                        // Dot segments are resolved as they close. In "/a/b/.." the segment "b" is
                        // popped, and as no slash follows, an empty segment is added, giving
                        // "/a/". An empty path is left alone, so ".." cannot climb above the root.
                        if (double_dot(buffer_)) {
                            if (!url_.path.empty()) url_.path.pop_back();
                            if (!slash) url_.path.emplace_back();
                        } else if (single_dot(buffer_) && !slash) {
                            url_.path.emplace_back();
                        } else if (!single_dot(buffer_)) {
                            // A "." followed by a slash matches no branch and so vanishes, while
                            // empty segments are kept: "/a//b" gives "a", "" and "b".
                            url_.path.push_back(buffer_);
                        }
                        buffer_.clear();
                        if (c == '?' && !eof) {
                            url_.query = "";
                            state = State::Query;
                        }
                        if (c == '#' && !eof) {
                            url_.fragment = "";
                            state = State::Fragment;
                        }
                    } else {
                        percent_encode_into(buffer_, std::string_view(&in_[p_], 1), EncodeSet::Path);
                    }
                    break;
                case State::OpaquePath:
                    if (c == '?' && !eof) {
                        url_.query = "";
                        state = State::Query;
                    } else if (c == '#' && !eof) {
                        url_.fragment = "";
                        state = State::Fragment;
                    } else if (!eof) {
                        percent_encode_into(url_.path.front(), std::string_view(&in_[p_], 1), EncodeSet::C0Control);
                    }
                    break;
                case State::Query:
                    if ((c == '#' && !eof) || eof) {
                        // The query is gathered raw and encoded once it is complete, with the set
                        // that fits the scheme. url_.query must already hold a value, which the
                        // states leading here provide by setting it to "".
                        percent_encode_into(*url_.query, buffer_,
                                            url_.is_special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
                        buffer_.clear();
                        if (!eof) {
                            url_.fragment = "";
                            state = State::Fragment;
                        }
                    } else {
                        buffer_.push_back(c);
                    }
                    break;
                case State::Fragment:
                    if (!eof) percent_encode_into(*url_.fragment, std::string_view(&in_[p_], 1), EncodeSet::Fragment);
                    break;
            }
            // Ends the loop after a turn at the end of the input. A state that steps back there
            // leaves p_ below the size, so its successor still gets a turn. The size_t(-1) test
            // keeps a wrapped position from ending the loop.
            if (p_ != size_t(-1) && p_ >= in_.size()) break;
        }
        return std::move(url_);
    }

private:
    bool next_is(char c) const { return p_ + 1 < in_.size() && in_[p_ + 1] == c; }

    // Needs base_ to be set, which the Scheme and NoScheme states have tested before the relative
    // states are entered.
    void copy_authority() {
        url_.username = base_->username;
        url_.password = base_->password;
        url_.host = base_->host;
        url_.port = base_->port;
    }

    // The buffer before "@" is user name and password.
    void take_userinfo() {
        // The first colon splits the two, and later ones belong to the password. password_seen_
        // outlives the call, so after a second "@" the text is added to the part reached before.
        for (char ch : buffer_) {
            if (ch == ':' && !password_seen_) {
                password_seen_ = true;
                continue;
            }
            std::string& target = password_seen_ ? url_.password : url_.username;
            percent_encode_into(target, std::string_view(&ch, 1), EncodeSet::Userinfo);
        }
        buffer_.clear();
    }

    std::string in_;
    const Url* base_;
    size_t p_ = 0;
    Url url_;
    std::string buffer_;
    bool at_seen_ = false;
    bool password_seen_ = false;
    bool inside_brackets_ = false;
};

}  // namespace

bool Url::is_special() const { return special_scheme(scheme); }

Result<Url> parse(std::string_view input, const Url* base) { return Parser(clean_input(input), base).run(); }

std::string Url::path_text() const {
    if (opaque_path) return path.empty() ? std::string() : path.front();
    std::string out;
    for (const auto& segment : path) {
        out += '/';
        out += segment;
    }
    return out;
}

std::string Url::serialize(bool exclude_fragment) const {
    std::string out = scheme + ":";
    if (host) {
        out += "//";
        if (!username.empty() || !password.empty()) {
            out += username;
            if (!password.empty()) out += ":" + password;
            out += '@';
        }
        out += *host;
        if (port) out += ":" + std::to_string(*port);
    } else if (!opaque_path && path.size() > 1 && path.front().empty()) {
        out += "/.";
    }
    out += path_text();
    if (query) out += "?" + *query;
    if (!exclude_fragment && fragment) out += "#" + *fragment;
    return out;
}

}  // namespace utils::url
