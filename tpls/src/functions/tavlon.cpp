/*
 * Fetches notes from the note service and returns them as template values. Both calls take the
 * same path: the `config` argument is read into a TavlonSourceConfig, which then supplies the zone
 * and the client configuration for one request. The answer is checked in a fixed order: the
 * request itself, a code of "ok", then a present body. The list call returns the body as JSON,
 * while the item call builds a flat object from chosen fields.
 */
#include "tpls/src/functions/tavlon.hpp"

#include <optional>
#include <string>

#include "base/src/error.hpp"
#include "notegate/src/apis/note_api.hpp"
#include "notegate/src/json_read.hpp"

namespace tpls {

namespace {

using temra::Json;

struct TavlonSourceConfig {
    std::optional<std::string> api_base;
    std::string zone_id;
    std::string access_token;

    // Starts from the client's defaults and replaces only the base path and token. An absent
    // api_base falls back to the loopback address; an empty one that is present is used as given.
    notegate::Configuration api_config() const {
        notegate::Configuration conf = notegate::Configuration::default_();
        conf.base_path = api_base.value_or("http://127.0.0.1:9080/api");
        conf.bearer_access_token = access_token;
        return conf;
    }
};

notegate::Read<TavlonSourceConfig> read_config(const Json& value) {
    // The numbers passed to the reader below are positions in this name list, so reordering the
    // names means changing them too. The same order applies when the config is an array.
    auto r = TRY(notegate::StructReader::open(value, "TavlonSourceConfig", {"api_base", "zone_id", "access_token"}));
    TavlonSourceConfig out;
    out.api_base = TRY(r.optional_string(0));
    out.zone_id = TRY(r.string(1));
    out.access_token = TRY(r.string(2));
    return out;
}

temra::Result<TavlonSourceConfig> config_arg(const temra::Args& args) {
    const Json* config = args.get("config");
    // A missing config has its own message; one that is present but malformed is reported below
    // with the reader's error as its cause.
    if (!config) return std::unexpected(temra::Error::msg("not found config for tavlon"));
    auto read = read_config(*config);
    if (!read)
        return std::unexpected(temra::Error::chain("invalid tavlon source config", temra::text_cause(read.error())));
    return std::move(*read);
}

// A JSON integer within the signed 64-bit range; anything else counts as absent.
std::optional<std::int64_t> integer_arg(const temra::Args& args, std::string_view name) {
    const Json* v = args.get(name);
    if (!v || !v->is_number_integer()) return std::nullopt;
    // An integer test also accepts unsigned values, so 9223372036854775808, one above INT64_MAX,
    // must be turned away before the signed read, which would wrap it to a negative number.
    if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return std::nullopt;
    return v->get<std::int64_t>();
}

std::optional<std::string> string_arg(const temra::Args& args, std::string_view name) {
    const Json* v = args.get(name);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

// Builds a chain of up to three levels: the given message, the client's error text, and that
// error's own cause when it has one.
temra::Error request_failed(const char* message, const notegate::apis::Error& error) {
    auto inner = error.cause();
    return temra::Error::chain(message, temra::text_cause(error.display(), inner ? temra::text_cause(*inner) : nullptr));
}

}  // namespace

temra::Result<Json> FuncTavlonItems::call(const temra::Args& args) const {
    notegate::note_api::NoteListParams params;
    // Optional arguments of the wrong type are dropped without an error: page="2" is a string, so
    // the request goes out with no page.
    params.path_id = string_arg(args, "path_id");
    params.page = integer_arg(args, "page");
    params.limit = integer_arg(args, "limit");
    const TavlonSourceConfig config = TRY(config_arg(args));
    params.zone = config.zone_id;

    auto answer = notegate::note_api::note_list(config.api_config(), params);
    if (!answer) return std::unexpected(request_failed("request tavlon items failed", answer.error()));
    if (answer->code != "ok")
        return std::unexpected(temra::Error::msg("tavlon items response errpr: " + answer->message.value_or("")));
    if (!answer->body) return std::unexpected(temra::Error::msg("tavlon items response empty"));
    return answer->body->to_json();
}

temra::Result<Json> FuncTavlonItem::call(const temra::Args& args) const {
    const TavlonSourceConfig config = TRY(config_arg(args));
    auto id = string_arg(args, "id");
    if (!id) return std::unexpected(temra::Error::msg("not found tavlon item"));
    notegate::note_api::NoteGetParams params{config.zone_id, *id, 1, 0};

    auto answer = notegate::note_api::note_get(config.api_config(), params);
    if (!answer) return std::unexpected(request_failed("fetch tavlon item failed", answer.error()));
    if (answer->code != "ok")
        return std::unexpected(temra::Error::msg("tavlon item response errpr: " + answer->message.value_or("")));
    if (!answer->body) return std::unexpected(temra::Error::msg("tavlon items response empty"));
    // Missing HTML becomes an empty string, so the template finds a string under content_html
    // either way.
    const auto& doc = answer->body->doc;
    return Json{{"id", doc.id},           {"create_at", doc.update_at}, {"category", doc.category},
                {"title", doc.title},     {"summary", doc.summary},
                {"content_html", answer->body->content_html.value_or("")}};
}

}  // namespace tpls
