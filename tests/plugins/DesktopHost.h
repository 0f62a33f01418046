#pragma once

namespace tovrakolt::test
{
// What every desktop host does before its first X call: plug-ins draw from threads of their own, and
// an X error (one comes from asking for window-manager properties where no window manager runs) is
// reported to the program instead of ending it, as Xlib's default handler would.
void behaveLikeADesktopHost();
} // namespace tovrakolt::test
