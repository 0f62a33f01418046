/*
 * Turns on Xlib's locking, then has X errors ignored throughout the process.
 */
#include "tests/plugins/DesktopHost.h"

#include <X11/Xlib.h>

namespace tovrakolt::test
{
void behaveLikeADesktopHost()
{
    XInitThreads();
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}
} // namespace tovrakolt::test
