/*
 * Gives the one shared Screen, built on first use.
 */
#include "platform/ui/Screen.h"

namespace ui {

const Screen& Screen::main()
{
    static const Screen screen;
    return screen;
}

} // namespace ui
