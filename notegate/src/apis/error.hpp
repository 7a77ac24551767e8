#pragma once
// The note-service client's error: the request could not be built or its answer read
// (Http), sending failed (Middleware), a success answer did not read as its model
// (Json), or the answer's status was 400 to 599 (ResponseError).
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace notegate::apis {

// An error answer's body read as JSON, whatever it holds: the single variant of the
// operations' error entities (NoteListError, NoteGetError).
struct UnknownValue {
    nlohmann::json value;
};
using NoteListError = UnknownValue;
using NoteGetError = UnknownValue;

struct ResponseContent {
    long status = 0;
    std::string content;
    std::optional<UnknownValue> entity;  // absent when the body is not JSON
};

struct Error {
    struct Http {
        std::string message;
    };
    struct Middleware {
        std::string message;
    };
    struct Json {
        std::string message;
    };
    std::variant<Http, Middleware, Json, ResponseContent> kind;

    // "error in response: status code 404 Not Found", "error in http: …",
    // "error in middleware: …", "error in json: …".
    std::string display() const;
    // The held error's text for Http, Middleware and Json; none for ResponseError.
    std::optional<std::string> cause() const;
    // The kind and what it holds: ResponseError(ResponseContent { status: 404, … }).
    std::string debug() const;
};

}  // namespace notegate::apis
