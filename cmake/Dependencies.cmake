# Every outside library comes from a Debian package (scripts/setup installs them); nothing is
# downloaded at build time.

find_package(PkgConfig REQUIRED)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0 gio-2.0)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)

if(TAMBREL_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
