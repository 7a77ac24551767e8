/*
 * Carries a template's data source call from its arguments to a JSON value. It decodes the
 * arguments, settles the format, gets the text from a web address or the data folder, and parses
 * it. The format is settled before any reading, so an unknown one fails without a request being
 * sent or a file opened. A failure at any of these steps ends the call with that step's error.
 */
#include "tpls/src/functions/data_source.hpp"

#include <chrono>

#include "base/src/csv/reader.hpp"
#include "base/src/http_client/redact.hpp"
#include "base/src/log.hpp"
#include "tpls/src/engine_error.hpp"
#include "template-engine/src/value/value.hpp"
#include "tpls/src/data_source/args.hpp"
#include "tpls/src/data_source/formats.hpp"
#include "tpls/src/data_source/remote.hpp"

namespace tpls {

namespace {

constexpr std::string_view LOG_TARGET = "tpls::data_source";
// Serves both as the start of each local path and as the folder the read is confined to, so the
// two uses must stay the same.
constexpr std::string_view kDataFolder = "_sorvik/_source/";

// Only these lower-case spellings count as remote; any other source is taken as a path in the data
// folder.
bool is_remote(std::string_view src) { return src.starts_with("http://") || src.starts_with("https://"); }

// The call's own arguments as the trace line shows them: no "__" entries, the bearer
// token masked, a remote address without credentials or query.
std::string args_debug(const temra::Args& args) {
    // A separate object is filled for the log, so masking never touches the arguments that the
    // call goes on to use.
    temra::Json shown = temra::Json::object();
    for (const auto& entry : args) {
        if (entry.name().starts_with("__")) continue;
        const std::string name(entry.name());
        if (name == "bearer" && entry.value().is_string()) {
            shown[name] = "***";
        } else if (name == "src" && entry.value().is_string() && is_remote(entry.value().get_ref<const std::string&>())) {
            shown[name] = utils::http::redact_url(entry.value().get_ref<const std::string&>());
        } else {
            shown[name] = entry.value();
        }
    }
    return temra::value::debug_text(shown);
}

// Lists the paths to try, the language variant ahead of the plain file. For "/menu/items.json" and
// "de" they are "_sorvik/_source/menu/items.de.json" and "_sorvik/_source/menu/items.json".
std::vector<std::string> local_candidates(const std::string& src, const temra::Json* lang) {
    std::string_view relative = src;
    while (relative.starts_with('/')) relative.remove_prefix(1);
    const std::string path = std::string(kDataFolder) + std::string(relative);
    std::vector<std::string> candidates;
    if (lang && lang->is_string()) {
        const std::string& code = lang->get_ref<const std::string&>();
        const size_t dot = path.rfind('.');
        // The code becomes part of a file name, so one with a separator or ".." is ignored and
        // only the plain path is listed. A path without a dot has no place to insert the code and
        // gets no variant either.
        if (code.find_first_of("/\\") == std::string::npos && code.find("..") == std::string::npos &&
            dot != std::string::npos) {
            std::string variant = path.substr(0, dot) + "." + code + path.substr(dot);
            LOG_TRACE(LOG_TARGET, "data source with i18n code: {}", variant);
            candidates.push_back(std::move(variant));
        }
    }
    candidates.push_back(path);
    return candidates;
}

// Wall-clock time, because cache expiries are kept as Unix seconds; the fraction of a second is
// dropped.
std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

temra::Result<temra::Json> FuncDataSource::call(const temra::Args& args) const {
    // Logged before decoding, so calls with refused arguments show up too.
    LOG_TRACE(LOG_TARGET, "FuncDataSource args: {}", args_debug(args));  // formatted only when enabled

    auto decoded = decode_data_source_args(args);
    if (!decoded)
        return std::unexpected(temra::Error::chain("parse arguments failed", temra::text_cause(decoded.error())));
    const DataSourceArgs& ds = *decoded;

    DataSourceFormat format;
    // An explicit format wins over the ending of the source.
    if (ds.format) {
        format = *ds.format;
    } else {
        const size_t dot = ds.src.rfind('.');
        // "list.csv" gives "csv"; a source without a dot is tried as a format name in full.
        const std::string ending = dot == std::string::npos ? ds.src : ds.src.substr(dot + 1);
        auto named = format_from_name(ending);
        if (!named)
            return std::unexpected(temra::Error::chain("unrecognized format: " + ending,
                                                       temra::text_cause("Matching variant not found")));
        format = *named;
    }

    // Read once, so the freshness test and the new expiry use the same moment.
    const std::int64_t now = unix_now();
    std::string text;
    const bool remote = is_remote(ds.src);
    if (remote) {
        // The raw arguments go along with the decoded ones because the cache key is made from
        // them.
        auto fetched = fetch_remote_text(ds, args, now);
        if (!fetched) return std::unexpected(std::move(fetched.error()));
        text = std::move(*fetched);
    } else {
        // Without a "__lang" argument the lookup gives null and only the plain path is tried.
        auto read = context_->read_text_within(local_candidates(ds.src, args.get("__lang")), kDataFolder);
        if (!read) return std::unexpected(temra::Error::chain("read source data failed", engine_cause(read.error())));
        text = std::move(*read);
    }
    LOG_DEBUG(LOG_TARGET, "data source (ds) response, src: {}, content: <{} bytes>",
              remote ? utils::http::redact_url(ds.src) : ds.src, text.size());

    // The delimiter is worked out for every format, but only CSV uses it.
    return parse_source_text(text, format, utils::csv::delimiter_of(ds.csv_delimiter.value_or("")));
}

}  // namespace tpls
