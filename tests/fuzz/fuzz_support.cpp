// Shared pieces of the model-language fuzz targets.
#include "fuzz_support.h"

#include "lang/readers/parse_entry_points.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <typeinfo>

namespace fuzz {

// The selector is the first byte and the body is everything after it, up to the first zero byte or
// the end. For example, the bytes 03 'a' 'b' 00 'c' give selector 3 (old syntax, mode 1) and the
// text "ab". A one-byte input is valid and leaves the text empty.
Input::Input(const uint8_t* data, size_t size) : hasSelector(size > 0), selector(size > 0 ? data[0] : 0)
{
    if (size > 1) {
        const uint8_t* end = std::find(data + 1, data + size, 0);
        body.assign(reinterpret_cast<const char*>(data + 1), end - (data + 1));
    }
}

namespace {

std::string typeName(const std::exception& escaped)
{
    // Demangles the dynamic type of the exception, so the message names the class that was thrown
    // rather than std::exception. When demangling fails (status not 0 or a null result), the
    // mangled name is returned instead.
    const char* mangled = typeid(escaped).name();
    int status = 0;
    // __cxa_demangle returns a malloc-allocated buffer, so std::free is the deleter.
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                    std::free);
    return status == 0 && readable ? readable.get() : mangled;
}

[[noreturn]] void fail(const std::string& message)
{
    // abort runs no stdio cleanup, so the message is flushed first to make sure it reaches
    // standard error before the process ends.
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

// The column the server writes, counted from 0: the distance of the position from the start of
// its line, on the unsigned position scale.
int64_t columnOf(int32_t position, const VELK::position_t& line)
{
    // The position is read as unsigned first, so a negative int32 position becomes a large value
    // rather than a negative one. For example, position 10 on a line that starts at 12 gives
    // column -2, which checkDiagnostic reports as a negative column.
    return static_cast<int64_t>(static_cast<uint32_t>(position)) - static_cast<int64_t>(line.position);
}

void checkDiagnostic(const VELK::error_t& diagnostic, const char* kind)
{
    std::ostringstream written;
    // Rendered before the checks, so a failing diagnostic can be quoted in full in the failure
    // message.
    written << diagnostic;
    const char* fault = nullptr;
    // Line numbers are checked before columns, so a diagnostic with both faults is reported as
    // having a line before 1.
    if (diagnostic.startLine.line < 1 || diagnostic.endLine.line < 1) {
        fault = "a line before 1";
    } else if (columnOf(diagnostic.start, diagnostic.startLine) < 0 ||
               columnOf(diagnostic.end, diagnostic.endLine) < 0) {
        fault = "a negative column";
    }
    if (fault != nullptr) {
        fail(std::string("unwritable ") + kind + " with " + fault + ": " + written.str());
    }
}

}  // namespace

void reportEscape(const char* entry, const std::exception* escaped)
{
    if (escaped == nullptr) {
        // A null pointer comes from the catch-all branch of guardEntry, which catches exceptions
        // not derived from std::exception.
        fail(std::string(entry) + " let an exception of unknown type escape");
    }
    fail(std::string(entry) + " let an exception escape: " + typeName(*escaped) + ": " + escaped->what());
}

void checkDiagnostics(const VELK::TimedAutomataSystem& system)
{
    for (const VELK::error_t& error : system.getErrors()) {
        checkDiagnostic(error, "error");
    }
    for (const VELK::error_t& warning : system.getWarnings()) {
        checkDiagnostic(warning, "warning");
    }
}

const char* fixedModel(bool newSyntax)
{
    // Both texts have static storage, so the returned pointer stays valid for the whole process.
    // The two forms are the same model written in each syntax.
    static const char* const newModel =
        "const int N = 3;\n"
        "int i;\n"
        "bool b;\n"
        "int[0,5] a[N];\n"
        "typedef struct { int f; bool g; } R;\n"
        "R r;\n"
        "clock x, y;\n"
        "chan c;\n"
        "urgent chan s[N];\n"
        "typedef scalar[2] Id;\n"
        "Id id;\n"
        "meta int m;\n"
        "int f(int v) { return v + i; }\n"
        "process P(const int k) {\n"
        "    clock z;\n"
        "    state Idle { z <= 5 }, Busy;\n"
        "    init Idle;\n"
        "    trans Idle -> Busy { guard x > k; sync c!; assign z = 0, i = f(k); },\n"
        "          Busy -> Idle { sync c?; };\n"
        "}\n"
        "P0 = P(0);\n"
        "P1 = P(1);\n"
        "system P0, P1;\n";
    static const char* const oldModel =
        "const N 3;\n"
        "int i;\n"
        "int a[N];\n"
        "clock x, y;\n"
        "chan c;\n"
        "urgent chan s[N];\n"
        "process P(const k) {\n"
        "    clock z;\n"
        "    state Idle { z <= 5 }, Busy;\n"
        "    init Idle;\n"
        "    trans Idle -> Busy { guard x > k; sync c!; assign z := 0, i := k; },\n"
        "          Busy -> Idle { sync c?; };\n"
        "}\n"
        "P0 := P(0);\n"
        "P1 := P(1);\n"
        "system P0, P1;\n";
    return newSyntax ? newModel : oldModel;
}

void loadFixedModel(VELK::TimedAutomataSystem& system, bool newSyntax)
{
    if (!VELK::parseTextSystem(fixedModel(newSyntax), &system, newSyntax)) {
        std::ostringstream errors;
        // Every error is listed, each on its own indented line, so a broken fixed model shows all
        // of its faults at once.
        for (const VELK::error_t& error : system.getErrors()) {
            errors << "\n  " << error;
        }
        fail("the fixed model does not read without errors:" + errors.str());
    }
}

void rejectUpload(bool newSyntax)
{
    static const char* const rejected =
        "<nta><declaration>int v = ;</declaration><system>system Missing;</system></nta>";
    // This system is local and is destroyed on return; only the effect on the parser's shared
    // state can reach the caller's text.
    VELK::TimedAutomataSystem system;
    guardEntry("parseXMLSystem (rejected upload)",
               [&] { VELK::parseXMLSystem(rejected, &system, newSyntax); });
    // The upload is built with errors, so a system without errors means the reader accepted it.
    if (!system.hasErrors()) {
        fail("the rejected upload was accepted");
    }
}

}  // namespace fuzz
