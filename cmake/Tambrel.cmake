# Build conventions shared by every folder: one static library per subsystem folder, our own code
# compiled with warnings as errors, headers included by their path from the project root.

add_library(tambrel_warnings INTERFACE)
target_compile_options(tambrel_warnings INTERFACE -Wall -Wextra -Werror)
# gcc 12's flow analysis at -O3 reports uninitialised members inside std::variant and overlapping
# copies inside std::string that cannot happen (known false positives of that release): they stay
# warnings there. clang, which builds the test tree, keeps its own such warnings as errors.
target_compile_options(tambrel_warnings INTERFACE
    $<$<CXX_COMPILER_ID:GNU>:-Wno-error=maybe-uninitialized -Wno-error=restrict>)

if(TAMBREL_SANITIZE)
    set(TAMBREL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer)
    # Inline functions of our code stay inside the executable: otherwise a shared library that uses the
    # same libstdc++ inline functions (the web engine's script engine does, for shared_ptr) is bound to
    # our instrumented copies, whose type checks then fail on the library's own objects.
    add_compile_options(${TAMBREL_SANITIZER_FLAGS} -O1 -fvisibility-inlines-hidden)
    add_link_options(${TAMBREL_SANITIZER_FLAGS})
endif()

# tambrel_library(<name> SOURCES ... [PUBLIC deps...] [PRIVATE deps...])
function(tambrel_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE tambrel_warnings ${ARG_PRIVATE})
endfunction()

# tambrel_executable(<name> SOURCES ... [LIBS ...])
function(tambrel_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tambrel_warnings ${ARG_LIBS})
endfunction()
