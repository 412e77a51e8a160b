// Times a windowed program under an X server: from its start to its window
// mapped, to the last update of its window on the screen, how long it keeps
// the window from answering, its resident memory, and from the close request
// to its exit. Prints key=value lines.
//
//   kalmeto_xtimer STEP... -- COMMAND [ARGS...]
//     --map TEXT     wait for a top-level window whose title holds TEXT: mapped_ms
//     --ready TEXT   wait until the mapped window's title holds TEXT and the
//                    program answers: ready_ms; the longest unanswered
//                    stretch since the map: freeze_ms
//     --settle MS    keep asking the program for MS ms: freeze_ms, rss_kb, and
//                    the last update of the main window on the screen (the X
//                    server's damage) before it rested 250 ms, from the start:
//                    painted_ms (a blinking cursor's later updates left out)
//     --sh CMD       run a shell command (KALMETO_PID and KALMETO_WINDOW set)
//     --rss NAME     print NAME=resident memory in KiB
//     --wait-window TEXT   wait for another window whose title holds TEXT
//     --close-window TEXT  ask that window to close and wait until it is unmapped
//     --close        ask the mapped window to close, wait for the exit: shutdown_ms
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
Clock::time_point start;
double Ms(Clock::time_point t) { return std::chrono::duration<double, std::milli>(t - start).count(); }

Display* display;
Window root;
Atom wmProtocols, wmDelete, netPing, netName, utf8;
pid_t child = -1;
Window mainWindow = 0;
bool exited = false;
int damageEvent = -1;  // the damage extension's first event, -1 without it
// Per top-level window, when it was drawn.
std::map<Window, std::vector<Clock::time_point>> drawnAt;

std::string Title(Window w) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, w, netName, 0, 4096, False, utf8, &type, &format, &count, &after, &data) == Success && data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display, w, &name) && name) { title = name; XFree(name); }
    }
    return title;
}

long RssKb() {
    std::ifstream in("/proc/" + std::to_string(child) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

bool ChildGone() {
    if (exited) return true;
    int status;
    if (waitpid(child, &status, WNOHANG) == child) exited = true;
    return exited;
}

// Every new top-level window is watched for drawing from its creation, so
// that no update before its map is missed.
void Watch(const XEvent& e) {
    if (damageEvent < 0) return;
    if (e.type == CreateNotify && e.xcreatewindow.parent == root) {
        XDamageCreate(display, e.xcreatewindow.window, XDamageReportNonEmpty);
    } else if (e.type == damageEvent + XDamageNotify) {
        const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
        drawnAt[d.drawable].push_back(Clock::now());
        XDamageSubtract(display, d.damage, None, None);
    }
}

// Waits for the next event up to the deadline; false when none came.
bool NextEvent(XEvent& e, Clock::time_point deadline) {
    while (!XPending(display)) {
        if (Clock::now() >= deadline || ChildGone()) return false;
        usleep(200);
    }
    XNextEvent(display, &e);
    Watch(e);
    return true;
}

// A WM_PROTOCOLS message to the window: the protocol and its two words.
void SendProtocol(Window w, Atom protocol, long first, long second) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = wmProtocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(protocol);
    e.xclient.data.l[1] = first;
    e.xclient.data.l[2] = second;
    XSendEvent(display, w, False, NoEventMask, &e);
    XFlush(display);
}

long pingSerial = 0;
void SendPing(Window w) { SendProtocol(w, netPing, ++pingSerial, static_cast<long>(w)); }
void AskToClose(Window w) { SendProtocol(w, wmDelete, CurrentTime, 0); }

// A window may go between listing it and asking about it (the program makes
// and drops windows of its own): the call then fails instead of ending the
// timer, as Xlib's default handler would.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }

// A viewable top-level window other than the main one whose title holds text.
Window FindWindow(const std::string& text) {
    Window r, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, root, &r, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes a;
            if (children[i] == mainWindow || !XGetWindowAttributes(display, children[i], &a) ||
                a.map_state != IsViewable || a.override_redirect)
                continue;
            if (Title(children[i]).find(text) != std::string::npos) found = children[i];
        }
        if (children) XFree(children);
    }
    return found;
}

bool IsPong(const XEvent& e) {
    return e.type == ClientMessage && e.xclient.message_type == wmProtocols &&
           static_cast<Atom>(e.xclient.data.l[0]) == netPing && e.xclient.data.l[1] == pingSerial;
}

// Pings the window one at a time until the deadline or until done() holds
// after an answer; returns the longest time without an answer.
template <class Done>
double PingUntil(Clock::time_point deadline, Done done, Clock::time_point since) {
    double longest = 0;
    Clock::time_point asked = since;
    SendPing(mainWindow);
    XEvent e;
    for (;;) {
        if (!NextEvent(e, deadline)) {
            const double open = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
            return open > longest ? open : longest;
        }
        if (!IsPong(e)) continue;
        const auto now = Clock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - asked).count();
        if (gap > longest) longest = gap;
        if (done()) return longest;
        asked = now;
        SendPing(mainWindow);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int split = 1;
    while (split < argc && std::strcmp(argv[split], "--") != 0) ++split;
    if (split + 1 >= argc) {
        std::fprintf(stderr, "usage: kalmeto_xtimer STEP... -- COMMAND [ARGS...]\n");
        return 2;
    }
    display = XOpenDisplay(nullptr);
    if (!display) { std::fprintf(stderr, "kalmeto_xtimer: no X display\n"); return 2; }
    XSetErrorHandler(IgnoreXErrors);
    root = DefaultRootWindow(display);
    wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    wmDelete = XInternAtom(display, "WM_DELETE_WINDOW", False);
    netPing = XInternAtom(display, "_NET_WM_PING", False);
    netName = XInternAtom(display, "_NET_WM_NAME", False);
    utf8 = XInternAtom(display, "UTF8_STRING", False);
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) damageEvent = -1;
    // Qt answers a ping to the root window with the structure mask.
    XSelectInput(display, root, SubstructureNotifyMask | StructureNotifyMask);
    XSync(display, False);

    start = Clock::now();
    child = fork();
    if (child == 0) {
        // The program goes with the timer, so that a measuring run never
        // waits on an orphan holding its output open.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execvp(argv[split + 1], argv + split + 1);
        _exit(127);
    }
    Clock::time_point mappedAt = start;
    int status = 0;
    for (int i = 1; i < split; ++i) {
        const std::string step = argv[i];
        const char* arg = i + 1 < split ? argv[i + 1] : "";
        if (step == "--map") {
            ++i;
            XEvent e;
            const auto deadline = Clock::now() + std::chrono::seconds(60);
            while (!mainWindow && NextEvent(e, deadline)) {
                if (e.type != MapNotify || e.xmap.override_redirect) continue;
                if (Title(e.xmap.window).find(arg) != std::string::npos) {
                    mappedAt = Clock::now();
                    mainWindow = e.xmap.window;
                }
            }
            if (!mainWindow) { std::fprintf(stderr, "kalmeto_xtimer: no window '%s'\n", arg); status = 1; break; }
            std::printf("mapped_ms=%.1f\n", Ms(mappedAt));
        } else if (step == "--ready") {
            ++i;
            const std::string text = arg;
            const double freeze = PingUntil(Clock::now() + std::chrono::seconds(60),
                                            [&] { return Title(mainWindow).find(text) != std::string::npos; }, mappedAt);
            std::printf("ready_ms=%.1f\nfreeze_ms=%.1f\n", Ms(Clock::now()), freeze);
        } else if (step == "--settle") {
            ++i;
            const double freeze = PingUntil(Clock::now() + std::chrono::milliseconds(std::atoi(arg)),
                                            [] { return false; }, Clock::now());
            std::printf("settle_freeze_ms=%.1f\nrss_kb=%ld\n", freeze, RssKb());
            const auto drawn = drawnAt.find(mainWindow);
            if (drawn != drawnAt.end() && !drawn->second.empty()) {
                const auto& times = drawn->second;
                std::size_t last = 0;
                while (last + 1 < times.size() && times[last + 1] - times[last] < std::chrono::milliseconds(250)) ++last;
                std::printf("painted_ms=%.1f\n", Ms(times[last]));
            }
        } else if (step == "--rss") {
            ++i;
            std::printf("%s=%ld\n", arg, RssKb());
        } else if (step == "--sh") {
            ++i;
            setenv("KALMETO_PID", std::to_string(child).c_str(), 1);
            setenv("KALMETO_WINDOW", std::to_string(mainWindow).c_str(), 1);
            if (std::system(arg) != 0) { status = 1; break; }
        } else if (step == "--wait-window" || step == "--close-window") {
            ++i;
            const auto deadline = Clock::now() + std::chrono::seconds(60);
            Window w = 0;
            while (!(w = FindWindow(arg)) && Clock::now() < deadline && !ChildGone()) usleep(2000);
            if (!w) { std::fprintf(stderr, "kalmeto_xtimer: no window '%s'\n", arg); status = 1; break; }
            if (step == "--close-window") {
                AskToClose(w);
                while (FindWindow(arg) && Clock::now() < deadline && !ChildGone()) usleep(2000);
            }
        } else if (step == "--close") {
            const auto asked = Clock::now();
            AskToClose(mainWindow);
            int s;
            if (!exited) waitpid(child, &s, 0);
            exited = true;
            std::printf("shutdown_ms=%.1f\n",
                        std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
        } else {
            std::fprintf(stderr, "kalmeto_xtimer: unknown step %s\n", step.c_str());
            status = 2;
            break;
        }
    }
    if (!ChildGone()) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    XCloseDisplay(display);
    return status;
}
