/*
 * Counts OpenGL calls by swapping libepoxy's global function pointers for small counting functions
 * that forward to the real ones. One macro list generates the counter indices, the names and the
 * installation, so an entry point is added in a single place. Install patches the pointers already
 * resolved, the hooks then raise g_counts, and Counts, Total and Reset work on that array.
 * PrintPerDraw takes a list from Counts, so it can print figures saved before a Reset.
 */
#include "gl_calls.h"

#include <dlfcn.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace benchgl {
namespace {

// The entry points counted: what the Direct3D 9 backend and the frame
// replay call on the draw path and around it.
// clang-format off
#define BENCHGL_CALLS(X) \
    X(glBindBufferRange) \
    X(glBindFramebuffer) \
    X(glBindSampler) \
    X(glBindTextureUnit) \
    X(glBindVertexArray) \
    X(glBlendColor) \
    X(glBlendEquation) \
    X(glBlendEquationSeparate) \
    X(glBlendFunc) \
    X(glBlendFuncSeparate) \
    X(glBlitNamedFramebuffer) \
    X(glClearBufferfi) \
    X(glClearBufferfv) \
    X(glClientWaitSync) \
    X(glColorMask) \
    X(glCullFace) \
    X(glDeleteBuffers) \
    X(glDeleteSync) \
    X(glDepthFunc) \
    X(glDepthMask) \
    X(glDepthRangef) \
    X(glDisable) \
    X(glDisableVertexArrayAttrib) \
    X(glDrawArrays) \
    X(glDrawElementsBaseVertex) \
    X(glEnable) \
    X(glEnableVertexArrayAttrib) \
    X(glFenceSync) \
    X(glFlush) \
    X(glGetIntegerv) \
    X(glGetUniformLocation) \
    X(glCreateBuffers) \
    X(glNamedBufferData) \
    X(glNamedBufferStorage) \
    X(glNamedBufferSubData) \
    X(glMapNamedBufferRange) \
    X(glUnmapNamedBuffer) \
    X(glPixelStorei) \
    X(glPolygonMode) \
    X(glPolygonOffset) \
    X(glProgramUniform1i) \
    X(glProgramUniform2fv) \
    X(glProgramUniform4fv) \
    X(glProgramUniformMatrix4fv) \
    X(glSamplerParameterf) \
    X(glSamplerParameterfv) \
    X(glSamplerParameteri) \
    X(glScissor) \
    X(glStencilFuncSeparate) \
    X(glStencilMask) \
    X(glStencilOpSeparate) \
    X(glTextureSubImage2D) \
    X(glCompressedTextureSubImage2D) \
    X(glUniform1i) \
    X(glUniform2f) \
    X(glUniformMatrix4fv) \
    X(glUseProgram) \
    X(glVertexArrayAttribBinding) \
    X(glVertexArrayAttribFormat) \
    X(glVertexArrayElementBuffer) \
    X(glVertexArrayVertexBuffer) \
    X(glViewport) \
    X(glReadPixels) \
    X(glCreateTextures) \
    X(glTextureStorage2D) \
    X(glLinkProgram) \
    X(glCompileShader)
// clang-format on

enum Kind {
// The names must be pasted or quoted directly in these macros: epoxy's header defines each gl name
// as a macro for its epoxy_ pointer, and only operands of # and ## escape that expansion.
#define BENCHGL_ENUM(name) k_##name,
    BENCHGL_CALLS(BENCHGL_ENUM)
#undef BENCHGL_ENUM
        kKinds
};

// Built from the same list as Kind, so kNames[i] names the counter g_counts[i].
const char* const kNames[] = {
#define BENCHGL_NAME(name) #name,
    BENCHGL_CALLS(BENCHGL_NAME)
#undef BENCHGL_NAME
};

// Plain integers without locking: hooked calls, Counts and Reset belong on one thread.
long long g_counts[kKinds] = {};
bool g_installed = false;

bool InEpoxy(void* function)
{
    Dl_info info{};
    // An address that dladdr cannot place is treated like libepoxy's own, so Install leaves it
    // unhooked.
    return dladdr(function, &info) == 0 || !info.dli_fname || std::strstr(info.dli_fname, "libepoxy") != nullptr;
}

// One hook per entry point: counts, then calls what libepoxy had resolved.
template <auto Pointer, int Id>
struct Hook;
// Pointer is the address of epoxy's pointer variable; matching its type yields the return and
// argument types, so Call has exactly the signature the variable expects.
template <typename R, typename... A, R (*EPOXY_CALLSPEC* Pointer)(A...), int Id>
struct Hook<Pointer, Id> {
    static inline R(EPOXY_CALLSPEC* original)(A...) = nullptr;
    static R EPOXY_CALLSPEC Call(A... a)
    {
        ++g_counts[Id];
        return original(a...);
    }
    // Only a resolved entry point: libepoxy's resolving stub writes over
    // its pointer.
    static void Install()
    {
        // Without the first test a second Install would store Call as its own original, and the
        // next call would recurse without end.
        if (*Pointer == &Call || InEpoxy(reinterpret_cast<void*>(*Pointer))) return;
        original = *Pointer;
        *Pointer = &Call;
    }
};

}  // namespace

bool Wanted()
{
    const char* v = std::getenv("RYO_BENCH_GL_CALLS");
    // Unset, empty and exactly "0" mean no; any other text means yes.
    return v && std::strcmp(v, "0") != 0 && *v;
}

void Install()
{
#define BENCHGL_INSTALL(name) Hook<&epoxy_##name, k_##name>::Install();
    BENCHGL_CALLS(BENCHGL_INSTALL)
#undef BENCHGL_INSTALL
    g_installed = true;
}

// True after the first Install, even if no pointer was ready to be hooked then.
bool Installed() { return g_installed; }

std::vector<Count> Counts()
{
    std::vector<Count> out;
    for (int i = 0; i < kKinds; ++i)
        if (g_counts[i]) out.push_back({kNames[i], g_counts[i]});
    std::sort(out.begin(), out.end(), [](const Count& a, const Count& b) { return a.calls > b.calls; });
    return out;
}

void Reset() { std::fill(std::begin(g_counts), std::end(g_counts), 0); }

long long Total()
{
    long long total = 0;
    for (long long c : g_counts) total += c;
    return total;
}

void PrintPerDraw(const std::vector<Count>& counts, double draws, std::FILE* out)
{
    // Without draws there is no quotient to print. Otherwise 300 calls over 100 draws print as
    // 3.00.
    if (draws <= 0) return;
    double total = 0;
    for (const Count& c : counts) total += static_cast<double>(c.calls);
    std::fprintf(out, "  %-34s %8.2f\n", "all GL calls per draw", total / draws);
    for (const Count& c : counts) std::fprintf(out, "  %-34s %8.2f\n", c.name, static_cast<double>(c.calls) / draws);
}

}  // namespace benchgl
