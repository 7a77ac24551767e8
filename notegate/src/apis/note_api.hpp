#pragma once
// The two read operations of the note service. Each sends exactly one GET and blocks
// until the answer is read; nothing is retried, cached or logged.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "notegate/src/apis/error.hpp"
#include "notegate/src/configuration.hpp"
#include "notegate/src/models.hpp"

namespace notegate::note_api {

enum class NoteOrder { UtimeRev, CtimeRev, Utime, Ctime };
enum class NoteSource { Original, Clips };

struct NoteListParams {
    std::string zone;
    std::optional<std::int64_t> page;
    std::optional<std::int64_t> limit;
    std::optional<std::string> keyword;
    std::optional<std::string> path_id;
    std::optional<NoteOrder> order;
    std::optional<NoteSource> source;
    std::optional<std::int32_t> search;
};

struct NoteGetParams {
    std::string zone;
    std::string id;
    std::optional<std::int32_t> html;
    std::optional<std::int64_t> branch;
};

// GET <base_path>/<zone>/note/list?page=…&limit=…&keyword=…&path_id=…&order=…&source=…&search=…
std::expected<models::NoteList200Response, apis::Error> note_list(const Configuration& conf,
                                                                  const NoteListParams& params);
// GET <base_path>/<zone>/note/get?id=…&html=…&branch=…
std::expected<models::NoteGet200Response, apis::Error> note_get(const Configuration& conf, const NoteGetParams& params);

}  // namespace notegate::note_api
