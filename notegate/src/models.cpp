/*
 * Reads the parsed answers into the model structs and writes the list body back as JSON. The two
 * public readers share one frame reader and pass it the function for their own body, which in turn
 * calls the readers of the nested models. Each reader opens a StructReader with the field names
 * and then fetches by index. The first failure ends the whole read, so a caller gets a complete
 * model or one message, never a partly filled struct.
 */
#include "notegate/src/models.hpp"

#include "base/src/error.hpp"

namespace notegate::models {

namespace {

Read<DocListItem> read_doc_list_item(const Json& v) {
    // The position in this list is the index used by the getters below and also the place in the
    // array form. Adding or moving a name means renumbering the calls.
    auto r = TRY(StructReader::open(v, "DocListItem", {"id", "create_at", "category", "title", "summary", "source"}));
    DocListItem out;
    out.id = TRY(r.string(0));
    out.create_at = TRY(r.i64(1));
    out.category = TRY(r.string(2));
    out.title = TRY(r.string(3));
    out.summary = TRY(r.string(4));
    out.source = TRY(r.string(5));
    return out;
}

Read<NoteList200ResponseAllOfBody> read_list_body(const Json& v) {
    auto r = TRY(StructReader::open(v, "NoteList200ResponseAllOfBody", {"cursor", "items"}));
    NoteList200ResponseAllOfBody out;
    out.cursor = TRY(r.optional_string(0));
    // Unlike `cursor`, `items` is required: a missing key and a null are both errors, and an empty
    // array is valid.
    const Json* items = r.get(1);
    if (!items) return std::unexpected(r.missing(1));
    if (!items->is_array()) return std::unexpected("invalid type: " + json_kind_text(*items) + ", expected a sequence");
    // One bad item fails the whole list; it is not skipped.
    for (const Json& item : *items) out.items.push_back(TRY(read_doc_list_item(item)));
    return out;
}

Read<DocItem> read_doc_item(const Json& v) {
    auto r = TRY(StructReader::open(v, "DocItem", {"id", "update_at", "fork_from", "branch", "path_id", "category",
                                                   "data", "title", "summary", "source", "extra"}));
    DocItem out;
    out.id = TRY(r.string(0));
    out.update_at = TRY(r.i64(1));
    out.fork_from = TRY(r.i64(2));
    out.branch = TRY(r.i64(3));
    out.path_id = TRY(r.string(4));
    out.category = TRY(r.string(5));
    // `data` and `extra` are taken as they come, null included, but their keys must be present.
    out.data = TRY(r.any(6));
    out.title = TRY(r.string(7));
    out.summary = TRY(r.string(8));
    out.source = TRY(r.string(9));
    out.extra = TRY(r.any(10));
    return out;
}

Read<ZoneInfo> read_zone_info(const Json& v) {
    auto r = TRY(StructReader::open(v, "ZoneInfo", {"id", "update_at", "name", "is_default", "deleted", "sync_cloud",
                                                    "delete_at"}));
    ZoneInfo out;
    out.id = TRY(r.string(0));
    out.update_at = TRY(r.i64(1));
    out.name = TRY(r.string(2));
    // The flags and `delete_at` are read as 32-bit, so a larger number is refused, not cut down.
    out.is_default = TRY(r.i32(3));
    out.deleted = TRY(r.i32(4));
    out.sync_cloud = TRY(r.i32(5));
    out.delete_at = TRY(r.i32(6));
    return out;
}

Read<PathString> read_path_string(const Json& v) {
    auto r = TRY(StructReader::open(v, "PathString", {"id_path", "name_path"}));
    PathString out;
    out.id_path = TRY(r.string(0));
    out.name_path = TRY(r.string(1));
    return out;
}

Read<NoteGet200ResponseAllOfBody> read_get_body(const Json& v) {
    auto r = TRY(StructReader::open(v, "NoteGet200ResponseAllOfBody", {"doc", "zone", "dir", "content_html"}));
    // Presence of all three nested models is checked before one is read, because the readers below
    // dereference the pointers. A missing `dir` is therefore reported ahead of a wrong type inside
    // `doc`.
    for (std::size_t i = 0; i < 3; ++i)
        if (!r.get(i)) return std::unexpected(r.missing(i));
    NoteGet200ResponseAllOfBody out;
    out.doc = TRY(read_doc_item(*r.get(0)));
    out.zone = TRY(read_zone_info(*r.get(1)));
    out.dir = TRY(read_path_string(*r.get(2)));
    out.content_html = TRY(r.optional_string(3));
    return out;
}

// The shared frame of both answers: `code`, optional `message`, optional `body`.
template <class Answer, class Body>
Read<Answer> read_answer(const Json& v, std::string_view name, Read<Body> (*read_body)(const Json&)) {
    auto r = TRY(StructReader::open(v, name, {"code", "message", "body"}));
    Answer out;
    out.code = TRY(r.string(0));
    out.message = TRY(r.optional_string(1));
    // A null body counts as absent, so {"code": "ok"} and ["ok", null, null] read alike. The
    // body's own reader runs only when there is something to read.
    if (const Json* body = r.get(2); body && !body->is_null()) out.body = TRY(read_body(*body));
    return out;
}

}  // namespace

Json DocListItem::to_json() const {
    // Only the fields of the struct are written, so keys that were ignored on reading do not come
    // back.
    return Json{{"id", id}, {"create_at", create_at}, {"category", category},
                {"title", title}, {"summary", summary}, {"source", source}};
}

Json NoteList200ResponseAllOfBody::to_json() const {
    Json out = Json::object();
    if (cursor) out["cursor"] = *cursor;
    // Starts as an array, because a default Json is null and an empty list would then be written
    // as null instead of [].
    Json list = Json::array();
    for (const auto& item : items) list.push_back(item.to_json());
    out["items"] = std::move(list);
    return out;
}

Read<NoteList200Response> read_note_list_response(const Json& value) {
    // The name passed here appears in messages such as "expected struct NoteList200Response".
    return read_answer<NoteList200Response, NoteList200ResponseAllOfBody>(value, "NoteList200Response", &read_list_body);
}

Read<NoteGet200Response> read_note_get_response(const Json& value) {
    return read_answer<NoteGet200Response, NoteGet200ResponseAllOfBody>(value, "NoteGet200Response", &read_get_body);
}

}  // namespace notegate::models
