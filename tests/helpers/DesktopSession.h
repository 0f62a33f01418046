#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Runs real program windows for end-to-end tests: a private Xvfb display, programs started on it
// with a fresh HOME, and xdotool / ImageMagick to find windows, click, type and take screenshots.
// Every wait is bounded, and only processes started by the session are ever signalled.
namespace tovrakolt::test
{
using namespace std::chrono_literals;

struct ToolResult
{
    bool finished = false; // false: the time ran out and the tool was killed
    int exitCode = -1;
    std::string output; // standard output
};

struct WindowGeometry
{
    int x = 0, y = 0, width = 0, height = 0;
};

// A screenshot as 8-bit RGB pixels, row by row.
struct Screenshot
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;

    bool isValid() const { return width > 0 && height > 0; }
    struct Pixel
    {
        int r, g, b;
    };
    Pixel at (int x, int y) const;
};

class DesktopSession
{
public:
    // Starts Xvfb on a display number it picks itself (-displayfd) and makes a fresh temporary
    // folder that serves as HOME for the programs. Check isReady() before use.
    explicit DesktopSession (int screenWidth = 1600, int screenHeight = 1000);
    ~DesktopSession(); // ends the programs it started, then Xvfb, and removes the temporary folder

    DesktopSession (const DesktopSession&) = delete;
    DesktopSession& operator= (const DesktopSession&) = delete;

    bool isReady() const { return xvfbPid > 0 && ! display.empty(); }
    const std::string& displayName() const { return display; }
    const std::string& homeFolder() const { return home; } // the fresh HOME of the programs
    std::string error() const { return lastError; }

    // Starts a program on the display with HOME set to homeFolder() and any extra environment
    // entries ("NAME=value"); its output goes to a log file in the temporary folder. Returns the
    // process id, or -1.
    pid_t launch (const std::string& executable, const std::vector<std::string>& arguments = {},
                  const std::vector<std::string>& extraEnvironment = {});

    // Waits (bounded) for a program started by launch() to exit; returns its exit status, or
    // nothing if it is still running when the time runs out.
    std::optional<int> waitForExit (pid_t pid, std::chrono::milliseconds timeout);
    bool isRunning (pid_t pid);
    void terminate (pid_t pid); // SIGTERM, then SIGKILL after a grace period; own processes only
    std::string programLog (pid_t pid) const;

    // Runs a command-line tool on the display, killed if it outlives the timeout.
    ToolResult run (const std::vector<std::string>& command, std::chrono::milliseconds timeout = 10s);

    // Visible top-level windows whose title matches the regular expression exactly.
    std::vector<std::string> findWindows (const std::string& titleRegex);
    // Polls until a visible window with exactly this title exists; returns its id or "".
    std::string waitForWindow (const std::string& title, std::chrono::milliseconds timeout);
    bool waitForWindowGone (const std::string& title, std::chrono::milliseconds timeout);
    // Titles of every visible window that has a title.
    std::vector<std::string> visibleWindowTitles();

    std::optional<WindowGeometry> geometry (const std::string& windowId);

    // Input goes through the X test extension, as from a real mouse and keyboard. Without a window
    // manager the focus follows the pointer, so keys reach the window under the pointer.
    bool moveMouse (int screenX, int screenY);
    // Button 1 is the left button, 3 the right one.
    bool click (int screenX, int screenY, int button = 1);
    bool clickInWindow (const std::string& windowId, int x, int y, int button = 1);
    // A button or key held down until released, as a player holds a note.
    bool pressMouse (int screenX, int screenY);
    bool releaseMouse();
    bool holdKey (const std::string& key); // xdotool key name, e.g. "a"
    bool releaseKey (const std::string& key);
    bool typeText (const std::string& text);
    bool pressKeys (const std::vector<std::string>& keys); // xdotool key names, e.g. "Return"

    // Saves a screenshot (any format ImageMagick knows from the extension) of one window, or of
    // the whole screen when windowId is empty.
    bool saveScreenshot (const std::string& path, const std::string& windowId = {});
    Screenshot screenshot (const std::string& windowId = {});

    // Polls a condition until it holds or the time runs out.
    template <typename Condition>
    static bool waitUntil (Condition condition, std::chrono::milliseconds timeout,
                           std::chrono::milliseconds interval = 100ms);

private:
    pid_t spawn (const std::vector<std::string>& command, const std::vector<std::string>& environment,
                 int stdoutFd, int stderrFd, int keepOpenFd = -1);
    std::vector<std::string> environmentFor (const std::string& homeFolder) const;
    static void pause (std::chrono::milliseconds duration);
    // Runs an xdotool input command; true when it ran to its end.
    bool input (const std::vector<std::string>& command, std::chrono::milliseconds timeout = 10s);

    std::string tempFolder, home, display, lastError;
    pid_t xvfbPid = -1;
    std::map<pid_t, std::string> programs; // running programs started here, with their log files
};

template <typename Condition>
bool DesktopSession::waitUntil (Condition condition, std::chrono::milliseconds timeout,
                                std::chrono::milliseconds interval)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pause (interval);
    }
}
} // namespace tovrakolt::test
