// Runs scripts one after another in one script context of the web engine's script engine, for
// tests of the scripts the application sends into pages. A process of its own, so that the engine's
// C++ runtime never meets the sanitized test binaries'.
//
// Standard input: the scripts, each as "<byte count>\n<bytes>". Standard output, one entry per
// script: "ok <byte count>\n<result as text>\n" or "exception <byte count>\n<message>\n".

#include <jsc/jsc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main()
{
    JSCContext* context = jsc_context_new();
    std::size_t length = 0;
    while (std::scanf("%zu", &length) == 1 && std::getchar() == '\n') {
        char* script = static_cast<char*>(std::malloc(length + 1));
        if (!script || std::fread(script, 1, length, stdin) != length) {
            std::free(script);
            return 1;
        }
        JSCValue* value = jsc_context_evaluate(context, script, gssize(length));
        JSCException* exception = jsc_context_get_exception(context);
        char* text = exception ? g_strdup(jsc_exception_get_message(exception)) : jsc_value_to_string(value);
        std::printf("%s %zu\n", exception ? "exception" : "ok", std::strlen(text));
        std::fwrite(text, 1, std::strlen(text), stdout);
        std::putchar('\n');
        jsc_context_clear_exception(context);
        g_free(text);
        g_object_unref(value);
        std::free(script);
    }
    g_object_unref(context);
    return 0;
}
