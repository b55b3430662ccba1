# Installs the build into a fresh prefix and runs the installed application without its build tree:
# it must find its resources in share/tambrel/resources, and the desktop entry and icon must be where
# desktops look for them.
#   cmake -DBUILD_DIR=<build tree> -DPREFIX=<empty folder to install into> -P InstallCheck.cmake

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} OUTPUT_QUIET
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

foreach(file bin/tambrel share/applications/tambrel.desktop share/icons/hicolor/scalable/apps/tambrel.svg
        share/tambrel/resources/Default.png share/tambrel/resources/Sound8.wav)
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

# No ad network here: its address is unusable, so the banner's first ad fails at once.
file(WRITE ${PREFIX}/check.txt "down 213 237\nscreenshot ${PREFIX}/pad6.png\nup\nwait 0.5\n")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=TAMBREL_RESOURCES_DIR RAVUD_AD_SERVER=none: RAVUD_STATIC_SERVER=none:
        ${PREFIX}/bin/tambrel --headless --script ${PREFIX}/check.txt --audio-out ${PREFIX}/pad6.wav
    WORKING_DIRECTORY ${PREFIX}
    RESULT_VARIABLE status
    ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT EXISTS ${PREFIX}/pad6.png OR NOT EXISTS ${PREFIX}/pad6.wav)
    message(FATAL_ERROR "the installed application did not run: ${status} ${errors}")
endif()
# Without its resources pad 6 would be silent.
file(READ ${PREFIX}/pad6.wav sound OFFSET 4000 LIMIT 4000 HEX)
if(sound MATCHES "^0*$")
    message(FATAL_ERROR "the installed application played nothing: its resources are missing")
endif()
file(REMOVE_RECURSE ${PREFIX})
