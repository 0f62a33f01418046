/*
 * Drives real programs on a private X display by forking child processes and running xdotool and
 * import against it. The constructor sets up the folder, then Xvfb, then the display name, and
 * launch() and run() do nothing until that has succeeded. Both go through spawn(), which makes the
 * child a process group leader so that endChild() can signal it together with its descendants.
 * Window, input and screenshot calls are layers over run(), which captures a tool's standard
 * output under a deadline. Launched programs stay in a map until they are found to have ended or
 * are ended here.
 */
#include "tests/helpers/DesktopSession.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tovrakolt::test
{
namespace
{
using Clock = std::chrono::steady_clock;

// Clamped at zero because poll() takes a negative timeout as "wait forever". Past the deadline,
// poll() thus becomes a single check that does not block.
int millisecondsLeft (Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
    return static_cast<int> (std::max<long long> (0, left));
}

// Empty lines are dropped, so "12\n\n34\n" gives just "12" and "34".
std::vector<std::string> splitLines (const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream (text);
    for (std::string line; std::getline (stream, line);)
        if (! line.empty())
            lines.push_back (line);
    return lines;
}

// Only the end is cut: " Main \r\n" becomes " Main", with its leading space kept.
std::string trimmed (std::string text)
{
    while (! text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Reaps a child, waiting at most the given time. Returns its wait status once it has ended.
std::optional<int> reap (pid_t pid, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;)
    {
        int status = 0;
        // WNOHANG makes waitpid() return at once, so the loop can watch the deadline. ECHILD means
        // there is no such child left to wait for; that counts as ended, with status still 0. The
        // check comes before the deadline test, so a zero timeout still looks once, which
        // isRunning() depends on.
        const auto result = waitpid (pid, &status, WNOHANG);
        if (result == pid || (result < 0 && errno == ECHILD))
            return status;
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for (20ms);
    }
}

// Ends a child started by this session together with the process group it leads (each child
// is started as the leader of its own group), then reaps it.
void endChild (pid_t pid)
{
    // The pid is negated below to address a group. Without this guard 0 would signal the caller's
    // own group, and the -1 of a failed fork would turn into process 1.
    if (pid <= 0)
        return;
    kill (-pid, SIGTERM);
    if (! reap (pid, 3s))
    {
        // SIGKILL cannot be caught or ignored, so the second wait is only for the kernel to finish
        // the child and let it be reaped.
        kill (-pid, SIGKILL);
        reap (pid, 3s);
    }
    else
    {
        kill (-pid, SIGKILL); // anything the program itself left behind in its group
    }
}

// Turns a raw wait status into one number the way shells do: a normal exit keeps its code, and
// death by signal gives 128 plus the signal, so SIGKILL (9) reads as 137 and SIGTERM (15) as 143.
int exitCodeOf (int status)
{
    if (WIFEXITED (status))
        return WEXITSTATUS (status);
    if (WIFSIGNALED (status))
        return 128 + WTERMSIG (status);
    return -1;
}
} // namespace

// Outside the image each channel is -1, a value no real 8-bit pixel can have. An empty screenshot
// has zero width and height, so every coordinate lands there.
Screenshot::Pixel Screenshot::at (int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return { -1, -1, -1 };
    // Three bytes per pixel, rows without padding: in an image 100 wide, (2, 1) starts at (1 * 100
    // + 2) * 3 = 306. The casts come before the multiplication so that it is not done in int.
    const auto index = (static_cast<std::size_t> (y) * static_cast<std::size_t> (width) + static_cast<std::size_t> (x)) * 3;
    return { rgb[index], rgb[index + 1], rgb[index + 2] };
}

// A failing step sets lastError and returns early. isReady() then stays false, because xvfbPid or
// display still has its unset value, and the destructor accepts each of these partial states.
DesktopSession::DesktopSession (int screenWidth, int screenHeight)
{
    // mkdtemp() writes the chosen name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char folderTemplate[] = "/tmp/tovrakolt-desktop-XXXXXX";
    if (mkdtemp (folderTemplate) == nullptr)
    {
        lastError = "cannot create a temporary folder";
        return;
    }
    tempFolder = folderTemplate;
    home = tempFolder + "/home";
    std::filesystem::create_directories (home);

    int displayPipe[2];
    if (pipe (displayPipe) != 0)
    {
        lastError = "cannot create a pipe";
        return;
    }

    const auto log = open ((tempFolder + "/xvfb.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const auto screen = std::to_string (screenWidth) + "x" + std::to_string (screenHeight) + "x24";
    // The descriptor number is passed as text, so Xvfb must inherit the write end under that same
    // number; the last argument exempts it from the closing of descriptors in spawn().
    xvfbPid = spawn ({ "Xvfb", "-displayfd", std::to_string (displayPipe[1]), "-screen", "0", screen,
                       "-nolisten", "tcp", "-noreset" },
                     environmentFor (home), log, log, displayPipe[1]);
    // With the parent's copy of the write end closed, Xvfb holds the other one. If it dies early,
    // the read below sees end of file at once instead of waiting out the 15 seconds.
    close (displayPipe[1]);
    if (log >= 0)
        close (log);

    // Xvfb writes the display number it took once it accepts connections.
    std::string number;
    const auto deadline = Clock::now() + 15s;
    while (xvfbPid > 0 && Clock::now() < deadline)
    {
        // Reads one byte at a time up to the newline, so "99\n" gives the display ":99". A
        // timeout, a poll error or end of file also ends the loop.
        pollfd readable { displayPipe[0], POLLIN, 0 };
        if (poll (&readable, 1, millisecondsLeft (deadline)) <= 0)
            break;
        char c = 0;
        if (read (displayPipe[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close (displayPipe[0]);

    // No digits means that Xvfb exited or stayed silent until the deadline. It may still be
    // running, so it is ended before its pid is forgotten.
    if (xvfbPid <= 0 || number.empty())
    {
        lastError = "Xvfb did not start";
        endChild (xvfbPid);
        xvfbPid = -1;
        return;
    }
    display = ":" + number;
}

DesktopSession::~DesktopSession()
{
    // Programs go first, while their display still exists; ending Xvfb earlier would cut their
    // connection in the middle of shutting down.
    for (const auto& program : programs)
        endChild (program.first);
    programs.clear();
    endChild (xvfbPid);

    // Setting the variable to any value, even an empty one, keeps the folder with its logs for
    // inspection. The error_code overload reports a failed removal through its argument, where the
    // other one would throw out of a destructor.
    if (! tempFolder.empty() && std::getenv ("TOVRAKOLT_KEEP_DESKTOP_FILES") == nullptr)
    {
        std::error_code ignored;
        std::filesystem::remove_all (tempFolder, ignored);
    }
}

// The list is complete, not an addition: of the caller's own environment only PATH is carried
// over, so desktop settings of the machine running the tests do not leak in. While Xvfb itself is
// being started, display is still empty.
std::vector<std::string> DesktopSession::environmentFor (const std::string& homeFolder) const
{
    const char* path = std::getenv ("PATH");
    return {
        "HOME=" + homeFolder,
        "PATH=" + std::string (path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin"),
        "DISPLAY=" + display,
        "LANG=C.UTF-8",
        // The programs may probe for a JACK server; they must not start one of their own.
        "JACK_NO_START_SERVER=1",
    };
}

// Forks and runs a command found through PATH. A negative output descriptor means /dev/null, and
// keepOpenFd is the one descriptor above 2 that may survive. The result is the child's pid, or -1
// if fork() fails; a command that cannot be executed still yields a pid and shows up later as exit
// code 127.
pid_t DesktopSession::spawn (const std::vector<std::string>& command, const std::vector<std::string>& environment,
                             int stdoutFd, int stderrFd, int keepOpenFd)
{
    // Both pointer arrays are built before the fork, since allocating memory in the child of a
    // multithreaded process can deadlock. They point into the caller's strings, which must stay
    // unchanged until the exec, and each ends with the null that execvpe() requires.
    std::vector<char*> argv;
    for (const auto& argument : command)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);

    std::vector<char*> envp;
    for (const auto& entry : environment)
        envp.push_back (const_cast<char*> (entry.c_str()));
    envp.push_back (nullptr);

    const auto pid = fork();
    if (pid == 0)
    {
        // Done in the child too, so that the group exists before the program runs, whichever
        // process is scheduled first.
        setpgid (0, 0);
        const auto nullFd = open ("/dev/null", O_RDWR);
        dup2 (nullFd, 0);
        // dup2() copies do not inherit the close-on-exec flag, so a log or pipe opened with
        // O_CLOEXEC still reaches the program as its output.
        dup2 (stdoutFd >= 0 ? stdoutFd : nullFd, 1);
        dup2 (stderrFd >= 0 ? stderrFd : nullFd, 2);
        // Inherited descriptors would otherwise live on in the program; a stray copy of a pipe's
        // write end, for example, would keep its reader from seeing end of file.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepOpenFd)
                close (fd);
        execvpe (argv[0], argv.data(), envp.data());
        // Reached only if the exec failed. _exit() skips the exit handlers and buffered output
        // copied from the parent, which exit() would run a second time.
        _exit (127);
    }
    if (pid > 0)
        setpgid (pid, pid); // also here, so the group exists before the parent ever signals it
    return pid;
}

pid_t DesktopSession::launch (const std::string& executable, const std::vector<std::string>& arguments,
                              const std::vector<std::string>& extraEnvironment)
{
    if (! isReady())
        return -1;

    std::vector<std::string> command { executable };
    command.insert (command.end(), arguments.begin(), arguments.end());

    const auto logFile = tempFolder + "/program-" + std::to_string (programs.size() + 1) + ".log";
    const auto log = open (logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    auto environment = environmentFor (home);
    environment.insert (environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    const auto pid = spawn (command, environment, log, log);
    if (log >= 0)
        close (log);
    // Only pids entered here are accepted by waitForExit(), isRunning() and terminate(). Tools
    // started by run() are never entered, as run() reaps them itself.
    if (pid > 0)
        programs[pid] = logFile;
    return pid;
}

std::optional<int> DesktopSession::waitForExit (pid_t pid, std::chrono::milliseconds timeout)
{
    if (programs.count (pid) == 0)
        return std::nullopt;
    if (const auto status = reap (pid, timeout))
    {
        // Once reaped, the pid may be reused by the system, so it must leave the map before
        // anything can signal it again. From then on programLog() finds no entry for it.
        programs.erase (pid);
        return exitCodeOf (*status);
    }
    return std::nullopt;
}

// A zero timeout makes this a single check. If the program has ended, the check also reaps it and
// discards its exit code, so call waitForExit() instead when that code matters.
bool DesktopSession::isRunning (pid_t pid)
{
    return programs.count (pid) != 0 && ! waitForExit (pid, 0ms).has_value();
}

void DesktopSession::terminate (pid_t pid)
{
    if (programs.count (pid) == 0)
        return;
    endChild (pid);
    programs.erase (pid);
}

// An unknown pid leads to an empty path, which cannot be opened, and so to an empty string. For a
// running program this is what it has written so far.
std::string DesktopSession::programLog (pid_t pid) const
{
    const auto found = programs.find (pid);
    const auto logFile = found != programs.end() ? found->second : std::string();
    std::ifstream stream (logFile);
    return std::string (std::istreambuf_iterator<char> (stream), {});
}

// Standard error is discarded. If the session is not ready or the tool cannot be started, the
// default result comes back: not finished, exit code -1.
ToolResult DesktopSession::run (const std::vector<std::string>& command, std::chrono::milliseconds timeout)
{
    ToolResult result;
    if (! isReady())
        return result;

    int outputPipe[2];
    if (pipe2 (outputPipe, O_CLOEXEC) != 0)
        return result;

    const auto pid = spawn (command, environmentFor (home), outputPipe[1], -1);
    // Without this the parent would itself hold the pipe open, and the loop below would never
    // reach end of output.
    close (outputPipe[1]);
    if (pid <= 0)
    {
        close (outputPipe[0]);
        return result;
    }

    // One deadline covers both reading and reaping. Output is drained first because a tool that
    // fills the pipe blocks in its write and would never exit if it were only waited for.
    const auto deadline = Clock::now() + timeout;
    char buffer[65536];
    for (;;)
    {
        pollfd readable { outputPipe[0], POLLIN, 0 };
        if (poll (&readable, 1, millisecondsLeft (deadline)) <= 0)
            break; // time is up
        const auto count = read (outputPipe[0], buffer, sizeof (buffer));
        if (count <= 0)
            break; // end of output
        result.output.append (buffer, static_cast<std::size_t> (count));
    }
    close (outputPipe[0]);

    if (const auto status = reap (pid, std::chrono::milliseconds (millisecondsLeft (deadline))))
    {
        result.finished = true;
        result.exitCode = exitCodeOf (*status);
    }
    else
    {
        // Output read before the time ran out stays in the result, while finished remains false.
        endChild (pid);
    }
    return result;
}

std::vector<std::string> DesktopSession::findWindows (const std::string& titleRegex)
{
    // The parentheses make the anchors apply to the whole expression: with "A|B", a bare "^A|B$"
    // would also match "Apple".
    const auto result = run ({ "xdotool", "search", "--onlyvisible", "--name", "^(" + titleRegex + ")$" });
    return result.finished && result.exitCode == 0 ? splitLines (result.output) : std::vector<std::string>();
}

std::string DesktopSession::waitForWindow (const std::string& title, std::chrono::milliseconds timeout)
{
    std::string found;
    waitUntil ([&]
               {
                   std::string pattern;
                   // Characters special in a regular expression get a backslash, so "Save (1)" is
                   // searched as "Save \(1\)".
                   for (const auto c : title) // the title is matched literally
                   {
                       if (std::strchr ("\\^$.|?*+()[]{}", c) != nullptr)
                           pattern += '\\';
                       pattern += c;
                   }
                   const auto windows = findWindows (pattern);
                   if (! windows.empty())
                       found = windows.front();
                   return ! found.empty();
               },
               timeout, 200ms);
    return found;
}

// Compares titles as plain strings, so nothing needs escaping here, unlike in waitForWindow().
bool DesktopSession::waitForWindowGone (const std::string& title, std::chrono::milliseconds timeout)
{
    return waitUntil ([&]
                      {
                          const auto titles = visibleWindowTitles();
                          return std::find (titles.begin(), titles.end(), title) == titles.end();
                      },
                      timeout, 200ms);
}

std::vector<std::string> DesktopSession::visibleWindowTitles()
{
    std::vector<std::string> titles;
    const auto result = run ({ "xdotool", "search", "--onlyvisible", "--name", "." });
    if (! result.finished || result.exitCode != 0)
        return titles;

    for (const auto& window : splitLines (result.output))
    {
        // Each window needs its own xdotool call. One that closes after the search makes its call
        // fail and is simply skipped.
        const auto name = run ({ "xdotool", "getwindowname", window });
        if (name.finished && name.exitCode == 0 && ! trimmed (name.output).empty())
            titles.push_back (trimmed (name.output));
    }
    return titles;
}

std::optional<WindowGeometry> DesktopSession::geometry (const std::string& windowId)
{
    const auto result = run ({ "xdotool", "getwindowgeometry", "--shell", windowId });
    if (! result.finished || result.exitCode != 0)
        return std::nullopt;

    std::map<std::string, int> values;
    // Reads NAME=number lines, so "WIDTH=800" stores 800 under "WIDTH". Size is required below,
    // whereas a missing X or Y becomes 0 through operator[].
    for (const auto& line : splitLines (result.output))
        if (const auto equals = line.find ('='); equals != std::string::npos)
            values[line.substr (0, equals)] = std::atoi (line.c_str() + equals + 1);

    if (values.count ("WIDTH") == 0 || values.count ("HEIGHT") == 0)
        return std::nullopt;
    return WindowGeometry { values["X"], values["Y"], values["WIDTH"], values["HEIGHT"] };
}

bool DesktopSession::moveMouse (int screenX, int screenY)
{
    const auto result = run ({ "xdotool", "mousemove", std::to_string (screenX), std::to_string (screenY) });
    return result.finished && result.exitCode == 0;
}

bool DesktopSession::input (const std::vector<std::string>& command, std::chrono::milliseconds timeout)
{
    const auto result = run (command, timeout);
    return result.finished && result.exitCode == 0;
}

bool DesktopSession::click (int screenX, int screenY, int button)
{
    // The pause lets the program see the pointer arrive before the button goes down.
    return input ({ "xdotool", "mousemove", std::to_string (screenX), std::to_string (screenY),
                    "sleep", "0.2", "click", std::to_string (button) });
}

// The point is relative to the window: with the window at (100, 50), (10, 20) is clicked at (110,
// 70) on screen. The position is queried on each call, so a moved window is still hit.
bool DesktopSession::clickInWindow (const std::string& windowId, int x, int y, int button)
{
    const auto bounds = geometry (windowId);
    return bounds && click (bounds->x + x, bounds->y + y, button);
}

// The button stays down after xdotool exits, so pair this with releaseMouse().
bool DesktopSession::pressMouse (int screenX, int screenY)
{
    return input ({ "xdotool", "mousemove", std::to_string (screenX), std::to_string (screenY),
                    "sleep", "0.2", "mousedown", "1" });
}

bool DesktopSession::releaseMouse()
{
    return input ({ "xdotool", "mouseup", "1" });
}

bool DesktopSession::holdKey (const std::string& key)
{
    return input ({ "xdotool", "keydown", key });
}

bool DesktopSession::releaseKey (const std::string& key)
{
    return input ({ "xdotool", "keyup", key });
}

bool DesktopSession::typeText (const std::string& text)
{
    // "--" ends the options, so text starting with a dash is typed and not parsed. The delay per
    // character makes long text slow, hence the longer timeout.
    return input ({ "xdotool", "type", "--delay", "25", "--", text }, 30s);
}

bool DesktopSession::pressKeys (const std::vector<std::string>& keys)
{
    std::vector<std::string> command { "xdotool", "key", "--delay", "100" };
    command.insert (command.end(), keys.begin(), keys.end());
    return input (command);
}

bool DesktopSession::saveScreenshot (const std::string& path, const std::string& windowId)
{
    const auto result = run ({ "import", "-silent", "-window", windowId.empty() ? "root" : windowId, path }, 20s);
    return result.finished && result.exitCode == 0;
}

// "ppm:-" sends the image to standard output, where run() collects it, and a depth of 8 gives one
// byte per channel. Any failure returns an empty image whose isValid() is false.
Screenshot DesktopSession::screenshot (const std::string& windowId)
{
    Screenshot image;
    const auto result = run ({ "import", "-silent", "-window", windowId.empty() ? "root" : windowId,
                               "-depth", "8", "ppm:-" },
                             20s);
    if (! result.finished || result.exitCode != 0)
        return image;

    // Binary PPM: "P6", width, height, maximum value, one whitespace, then the pixels.
    std::istringstream header (result.output);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    header >> magic >> width >> height >> maximum;
    if (magic != "P6" || width <= 0 || height <= 0 || maximum != 255)
        return image;

    // After the maximum value is read, the stream stands on the single whitespace before the
    // pixels. For "P6\n2 1\n255\n" tellg() is 10, so data starts at 11 and takes 2 * 1 * 3 = 6
    // bytes.
    const auto dataStart = static_cast<std::size_t> (header.tellg()) + 1;
    const auto size = static_cast<std::size_t> (width) * static_cast<std::size_t> (height) * 3;
    // Truncated output is rejected, so that rgb holds every pixel that width and height promise to
    // at().
    if (result.output.size() < dataStart + size)
        return image;

    image.width = width;
    image.height = height;
    image.rgb.assign (result.output.begin() + static_cast<std::ptrdiff_t> (dataStart),
                      result.output.begin() + static_cast<std::ptrdiff_t> (dataStart + size));
    return image;
}

void DesktopSession::pause (std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for (duration);
}
} // namespace tovrakolt::test
