// Start-up time of a windowed program as the X server sees it, for bench/startup.sh: the clock
// is read just before the program is forked and executed (so dynamic loading counts), and again
// when the server reports the first drawing into the program's top-level window after it was
// mapped (a DamageNotify of the DAMAGE extension). Prints the milliseconds between them on
// standard output, after the program has ended.
//
//   startup_clock [--trace] [--timeout SECONDS] PROGRAM [ARGUMENT...]
//
// The program should end by itself once its window is painted (METERLINK_EXIT_AFTER_FIRST_PAINT);
// if it does not within a few seconds of its paint, it is sent SIGTERM. --trace prints every
// window and damage event with its time on standard error. Exit status 0 with a figure, 1 when
// the program ended or timed out before painting, 2 for a usage or X error. Nothing but the
// program should create top-level windows on the display while it runs (bench/startup.sh gives
// it an Xvfb of its own).

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace {

double nowMs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

struct Watched
{
    xcb_damage_damage_t damage = 0;
    bool mapped = false;
};

int usage()
{
    std::fprintf(stderr,
                 "usage: startup_clock [--trace] [--timeout SECONDS] PROGRAM [ARGUMENT...]\n");
    return 2;
}

// Waits up to timeoutMs for the child to end; true when it has (and was reaped).
bool reap(pid_t child, double timeoutMs)
{
    const double until = nowMs() + timeoutMs;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(child, &status, WNOHANG);
        if (r == child || (r < 0 && errno == ECHILD))
            return true;
        if (nowMs() >= until)
            return false;
        usleep(5000);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    bool trace = false;
    double timeoutS = 30;
    int first = 1;
    while (first < argc && argv[first][0] == '-') {
        const std::string option = argv[first];
        if (option == "--trace") {
            trace = true;
            ++first;
        } else if (option == "--timeout" && first + 1 < argc) {
            timeoutS = std::atof(argv[first + 1]);
            first += 2;
        } else if (option == "--") {
            ++first;
            break;
        } else {
            return usage();
        }
    }
    if (first >= argc || !(timeoutS > 0))
        return usage();

    int screenNumber = 0;
    // Closed on every way out, a failed connection included.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, &screenNumber), &xcb_disconnect);
    xcb_connection_t *const c = connection.get();
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "startup_clock: cannot open the display\n");
        return 2;
    }
    // The program must not inherit the connection.
    fcntl(xcb_get_file_descriptor(c), F_SETFD, FD_CLOEXEC);
    const xcb_query_extension_reply_t *damageExt = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damageExt || !damageExt->present) {
        std::fprintf(stderr, "startup_clock: the X server has no DAMAGE extension\n");
        return 2;
    }
    // A client must agree on the version before DAMAGE answers its requests.
    free(xcb_damage_query_version_reply(
        c, xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    const uint8_t damageNotify = damageExt->first_event + XCB_DAMAGE_NOTIFY;

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
    // A round trip, so that the server watches the root before the program can make a window.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    // A pipe closed on exec tells a failed exec apart from a program that ended early.
    int execPipe[2];
    if (pipe2(execPipe, O_CLOEXEC) != 0) {
        std::perror("startup_clock: pipe");
        return 2;
    }
    const double start = nowMs();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("startup_clock: fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[first], argv + first);
        const int error = errno;
        (void)!write(execPipe[1], &error, sizeof error);
        _exit(127);
    }
    close(execPipe[1]);
    int execError = 0;
    if (read(execPipe[0], &execError, sizeof execError) == sizeof execError) {
        std::fprintf(stderr, "startup_clock: cannot run %s: %s\n", argv[first],
                     std::strerror(execError));
        waitpid(child, nullptr, 0);
        return 2;
    }
    close(execPipe[0]);

    std::map<xcb_window_t, Watched> windows;
    double painted = -1;
    bool childEnded = false;
    const double deadline = start + timeoutS * 1000.0;
    pollfd pfd {xcb_get_file_descriptor(c), POLLIN, 0};
    while (painted < 0 || trace) {
        xcb_generic_event_t *event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c)) {
                std::fprintf(stderr, "startup_clock: lost the display\n");
                break;
            }
            if (!childEnded && waitpid(child, nullptr, WNOHANG) == child)
                childEnded = true;
            // Traced, the events go on until the program ends.
            if (childEnded)
                break;
            const double left = deadline - nowMs();
            if (left <= 0)
                break;
            // The child's end is looked at every 20 ms; the events wake the poll at once.
            poll(&pfd, 1, left < 20 ? int(left) + 1 : 20);
            continue;
        }
        const double t = nowMs() - start;
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_create_notify_event_t *>(event);
            if (e->parent == root && !e->override_redirect) {
                // Watched from its creation, so that no drawing slips in before the watch.
                Watched &w = windows[e->window];
                w.damage = xcb_generate_id(c);
                xcb_damage_create(c, w.damage, e->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(c);
            }
            if (trace)
                std::fprintf(stderr, "%9.2f ms  create 0x%x %dx%d%s\n", t, e->window, e->width,
                             e->height, e->override_redirect ? " override-redirect" : "");
        } else if (type == XCB_MAP_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_map_notify_event_t *>(event);
            const auto w = windows.find(e->window);
            if (w != windows.end())
                w->second.mapped = true;
            if (trace)
                std::fprintf(stderr, "%9.2f ms  map 0x%x%s\n", t, e->window,
                             w == windows.end() ? " (not watched)" : "");
        } else if (type == XCB_DESTROY_NOTIFY) {
            const auto *e = reinterpret_cast<xcb_destroy_notify_event_t *>(event);
            windows.erase(e->window);
        } else if (type == damageNotify) {
            const auto *e = reinterpret_cast<xcb_damage_notify_event_t *>(event);
            const auto w = windows.find(e->drawable);
            const bool counts = w != windows.end() && w->second.mapped;
            if (counts && painted < 0)
                painted = t;
            if (trace)
                std::fprintf(stderr, "%9.2f ms  damage 0x%x %dx%d+%d+%d%s\n", t, e->drawable,
                             e->area.width, e->area.height, e->area.x, e->area.y,
                             counts ? "" : " (before its map)");
            // Emptied, so that the next drawing is reported too.
            if (w != windows.end()) {
                xcb_damage_subtract(c, e->damage, XCB_NONE, XCB_NONE);
                xcb_flush(c);
            }
        } else if (type == 0 && trace) {
            const auto *e = reinterpret_cast<xcb_generic_error_t *>(event);
            std::fprintf(stderr, "%9.2f ms  X error %d (request %d)\n", t, e->error_code,
                         e->major_code);
        }
        free(event);
    }

    // The program ends by itself after its first paint when asked to; otherwise it is ended.
    if (!childEnded && !reap(child, painted >= 0 ? 5000 : 0)) {
        kill(child, SIGTERM);
        if (!reap(child, 2000)) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
    if (painted < 0) {
        std::fprintf(stderr, "startup_clock: %s %s before its window was painted\n", argv[first],
                     childEnded ? "ended" : "timed out");
        return 1;
    }
    std::printf("%.2f\n", painted);
    return 0;
}
