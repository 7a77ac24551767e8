/*
 * Holds an answer as plain values: the outer struct carries the frame, its optional `body` the
 * payload, and the payload the nested models. The numeric zeros are only starting values, which a
 * successful read overwrites.
 */
#pragma once
// The note service's answer models, read strictly (see json_read.hpp), and the two that
// are written back as JSON.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "notegate/src/json_read.hpp"

namespace notegate::models {

// The members are declared in the order in which models.cpp lists the field names, which is also
// the order of the array form; keep the two in step.
struct DocListItem {
    std::string id;
    std::int64_t create_at = 0;
    std::string category;
    std::string title;
    std::string summary;
    std::string source;
    Json to_json() const;  // all six fields
};

struct NoteList200ResponseAllOfBody {
    std::optional<std::string> cursor;
    std::vector<DocListItem> items;
    Json to_json() const;  // "cursor" only when present, then "items"
};

struct NoteList200Response {
    std::string code;
    std::optional<std::string> message;
    // Empty when the answer had no body or a null one, even though the read succeeded; check it
    // before use.
    std::optional<NoteList200ResponseAllOfBody> body;
};

struct DocItem {
    std::string id;
    std::int64_t update_at = 0;
    std::int64_t fork_from = 0;
    std::int64_t branch = 0;
    std::string path_id;
    std::string category;
    // Kept as raw JSON because its shape is not checked; it may be null.
    Json data;
    std::string title;
    std::string summary;
    std::string source;
    Json extra;
};

struct ZoneInfo {
    std::string id;
    std::int64_t update_at = 0;
    std::string name;
    std::int32_t is_default = 0;
    std::int32_t deleted = 0;
    std::int32_t sync_cloud = 0;
    std::int32_t delete_at = 0;
};

struct PathString {
    std::string id_path;
    std::string name_path;
};

struct NoteGet200ResponseAllOfBody {
    DocItem doc;
    ZoneInfo zone;
    PathString dir;
    std::optional<std::string> content_html;
};

struct NoteGet200Response {
    std::string code;
    std::optional<std::string> message;
    std::optional<NoteGet200ResponseAllOfBody> body;
};

// Both return the first failure as text and copy what they need, so `value` may go away
// afterwards.
Read<NoteList200Response> read_note_list_response(const Json& value);
Read<NoteGet200Response> read_note_get_response(const Json& value);

}  // namespace notegate::models
