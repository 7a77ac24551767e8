#pragma once
// One QuickJS runtime and one full context (standard built-ins, big numbers with the
// big-number extension on) for one script call, released with the object. Every call is
// bounded: a memory limit, a stack limit and a deadline after which the engine
// interrupts the script, so an endless loop or a huge allocation fails only its call.
#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include <quickjs.h>

namespace tpls::script {

struct Limits {
    std::size_t memory_bytes = 64u * 1024 * 1024;
    std::size_t stack_bytes = 512u * 1024;
    std::chrono::milliseconds deadline{5000};
};

// Which step of the set-up failed, and the engine's word on it.
struct SetupError {
    bool runtime = false;  // the runtime itself; else the context
    std::string message;
};

// What an evaluation that failed leaves: the cause the call reports, and the thrown
// value as text for the log line.
struct EvalError {
    std::string cause;
    std::string exception;
};

class Sandbox {
public:
    static std::expected<std::unique_ptr<Sandbox>, SetupError> create(const Limits& limits);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    JSContext* context() { return ctx_; }

    // Evaluates `source` as a strict global script named `name`; the completion value
    // (owned by the caller) or the failure.
    std::expected<JSValue, EvalError> eval(const std::string& source, const std::string& name);

    // An evaluation-time failure with `cause`, carrying the pending exception's text.
    EvalError failure(std::string cause);

private:
    Sandbox() = default;
    static int on_interrupt(JSRuntime*, void* self);
    // The engine's allocations go through these: past the memory limit the allocation
    // that crosses it fails (the script sees "out of memory") and the script is stopped
    // at its next check; the engine's own error path may still allocate a little, since
    // QuickJS does not survive failing allocations there.
    static void* on_malloc(JSMallocState* s, size_t size);
    static void on_free(JSMallocState* s, void* ptr);
    static void* on_realloc(JSMallocState* s, void* ptr, size_t size);
    bool admits(const JSMallocState* s, size_t grow);

    JSRuntime* rt_ = nullptr;
    JSContext* ctx_ = nullptr;
    Limits limits_;
    std::chrono::steady_clock::time_point deadline_;
    bool interrupted_ = false;
    bool out_of_memory_ = false;
};

}  // namespace tpls::script
