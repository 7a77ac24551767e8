/*
 * Runs scripts in QuickJS under memory, stack and time bounds by giving the runtime its own
 * allocator and interrupt callback, both of which get the Sandbox as their opaque pointer. The
 * callbacks refuse or stop and leave a flag behind; eval reads the flags once the engine returns
 * and turns them into a cause. The memory flag is not cleared again, so after one refused
 * allocation every later eval on the same object fails too.
 */
#include "tpls/src/script/sandbox.hpp"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace tpls::script {

namespace {

// Room left to the engine's error path once a script has hit the memory limit.
constexpr std::size_t kHeadroom = 16u * 1024 * 1024;
// Accounted per allocation besides its usable size, as the engine's own allocator does.
constexpr std::size_t kOverhead = 8;

// The conversion may run the script's own toString and throw. That second exception is taken and
// dropped here, so none stays pending in the context.
std::string value_text(JSContext* ctx, JSValueConst value) {
    const char* text = JS_ToCString(ctx, value);
    if (!text) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        return "<value without text>";
    }
    std::string out = text;
    JS_FreeCString(ctx, text);
    return out;
}

// The block's real size, often more than was asked for. Adding and subtracting this same measure
// keeps malloc_size balanced.
size_t usable_size(const void* ptr) { return malloc_usable_size(const_cast<void*>(ptr)); }

}  // namespace

std::expected<std::unique_ptr<Sandbox>, SetupError> Sandbox::create(const Limits& limits) {
    static const JSMallocFunctions allocator = {&Sandbox::on_malloc, &Sandbox::on_free, &Sandbox::on_realloc,
                                                &usable_size};
    // On the heap before the runtime exists, because the runtime keeps this address for its
    // callbacks. An early return below lets the destructor release whatever was made so far.
    std::unique_ptr<Sandbox> box(new Sandbox());
    // Must precede the runtime, whose creation already allocates through on_malloc and is checked
    // against these limits.
    box->limits_ = limits;
    box->rt_ = JS_NewRuntime2(&allocator, box.get());
    if (!box->rt_) return std::unexpected(SetupError{true, "quickjs runtime could not be created"});
    JS_SetMaxStackSize(box->rt_, limits.stack_bytes);
    JS_SetInterruptHandler(box->rt_, &Sandbox::on_interrupt, box.get());
    box->ctx_ = JS_NewContext(box->rt_);
    if (!box->ctx_) return std::unexpected(SetupError{false, "quickjs context could not be created"});
    JS_AddIntrinsicBigFloat(box->ctx_);
    JS_AddIntrinsicBigDecimal(box->ctx_);
    JS_AddIntrinsicOperators(box->ctx_);
    JS_EnableBignumExt(box->ctx_, 1);
    return box;
}

Sandbox::~Sandbox() {
    // The context goes before the runtime it belongs to; either is null when create stopped
    // halfway.
    if (ctx_) JS_FreeContext(ctx_);
    if (rt_) JS_FreeRuntime(rt_);
}

// The first refusal raises the limit for what follows: with the default 64 MiB, allocations may
// then reach 80 MiB, enough for the engine to build and report its error.
bool Sandbox::admits(const JSMallocState* s, size_t grow) {
    const size_t limit = out_of_memory_ ? limits_.memory_bytes + kHeadroom : limits_.memory_bytes;
    if (s->malloc_size + grow <= limit) return true;
    out_of_memory_ = true;
    return false;
}

void* Sandbox::on_malloc(JSMallocState* s, size_t size) {
    auto* box = static_cast<Sandbox*>(s->opaque);
    // Checked with the requested size but booked below with the usable one, so the total can end
    // slightly above the limit.
    if (!box->admits(s, size + kOverhead)) return nullptr;
    void* ptr = std::malloc(size);
    if (!ptr) return nullptr;
    s->malloc_count++;
    s->malloc_size += usable_size(ptr) + kOverhead;
    return ptr;
}

void Sandbox::on_free(JSMallocState* s, void* ptr) {
    if (!ptr) return;
    s->malloc_count--;
    s->malloc_size -= usable_size(ptr) + kOverhead;
    std::free(ptr);
}

void* Sandbox::on_realloc(JSMallocState* s, void* ptr, size_t size) {
    if (!ptr) return size ? on_malloc(s, size) : nullptr;
    if (size == 0) {
        on_free(s, ptr);
        return nullptr;
    }
    const size_t old_size = usable_size(ptr);
    auto* box = static_cast<Sandbox*>(s->opaque);
    // Only growth is checked, so a block can still shrink when the total is over the limit.
    if (size > old_size && !box->admits(s, size - old_size)) return nullptr;
    void* grown = std::realloc(ptr, size);
    // The old block stays valid and booked as before when realloc fails.
    if (!grown) return nullptr;
    // kOverhead was booked when the block was made, so just the usable sizes are exchanged.
    s->malloc_size = s->malloc_size - old_size + usable_size(grown);
    return grown;
}

int Sandbox::on_interrupt(JSRuntime*, void* self) {
    auto* box = static_cast<Sandbox*>(self);
    // Tested before the clock, so a script stopped for memory is not also marked as late. A
    // nonzero return makes the engine end the script.
    if (box->out_of_memory_) return 1;
    if (std::chrono::steady_clock::now() < box->deadline_) return 0;
    box->interrupted_ = true;
    return 1;
}

EvalError Sandbox::failure(std::string cause) {
    EvalError error{std::move(cause), {}};
    // Takes the exception out of the context, so it is owned here and must be freed. A script that
    // throws null leaves the text empty.
    JSValue exception = JS_GetException(ctx_);
    if (!JS_IsNull(exception)) {
        error.exception = value_text(ctx_, exception);
        if (JS_IsError(ctx_, exception)) {
            JSValue stack = JS_GetPropertyStr(ctx_, exception, "stack");
            if (JS_IsString(stack)) error.exception += "\n" + value_text(ctx_, stack);
            JS_FreeValue(ctx_, stack);
        }
    }
    JS_FreeValue(ctx_, exception);
    return error;
}

std::expected<JSValue, EvalError> Sandbox::eval(const std::string& source, const std::string& name) {
    if (std::memchr(source.data(), '\0', source.size()))
        return std::unexpected(EvalError{"invalid script text: holds a NUL character", {}});
    // Each evaluation gets the whole time span anew, counted from here.
    deadline_ = std::chrono::steady_clock::now() + limits_.deadline;
    interrupted_ = false;
    JSValue result = JS_Eval(ctx_, source.c_str(), source.size(), name.c_str(),
                             JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_STRICT);
    if (!JS_IsException(result)) {
        if (!out_of_memory_) return result;
        JS_FreeValue(ctx_, result);  // it caught the failure and went on
    }
    // Asked before interrupted_, since the stop after a refused allocation also comes through the
    // interrupt. The shift turns bytes into MiB: 67108864 >> 20 is 64.
    if (out_of_memory_)
        return std::unexpected(
            failure("script out of memory: the limit is " + std::to_string(limits_.memory_bytes >> 20) + " MiB"));
    if (interrupted_)
        return std::unexpected(failure("script interrupted: it ran longer than " +
                                       std::to_string(limits_.deadline.count()) + " ms"));
    return std::unexpected(failure("Exception generated by quickjs"));
}

}  // namespace tpls::script
