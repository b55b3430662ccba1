# Every outside library comes from a Debian package (scripts/setup installs them); nothing is
# downloaded at build time.

find_package(PkgConfig REQUIRED)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0 gio-2.0)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
pkg_check_modules(PANGO REQUIRED IMPORTED_TARGET pangocairo fontconfig)
pkg_check_modules(SOUP REQUIRED IMPORTED_TARGET libsoup-3.0)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET sdl2 SDL2_mixer)
pkg_check_modules(GTK4 REQUIRED IMPORTED_TARGET gtk4)
# Xlib, for window tests that find and photograph the shell's window on the X server.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkitgtk-6.0)
# The web engine's script engine alone (part of WebKitGTK's packages), for tests of scripts we send
# into pages.
pkg_check_modules(JSC REQUIRED IMPORTED_TARGET javascriptcoregtk-6.0)

if(TAMBREL_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
