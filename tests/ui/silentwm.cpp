// A window manager of the tests' own that announces the frame question (_NET_REQUEST_FRAME_EXTENTS)
// and answers it never, or only once the window has mapped: a client that waits for the answer
// before mapping a window waits in vain. Otherwise it does the least a manager does: maps what
// asks to be mapped, carries out configure requests, gives the keyboard to the window mapped last
// or asked to be activated, and frames nothing. It counts the frame questions it gets on the root's
// _KERBONA_TEST_FRAME_QUESTIONS, for the test to read.
//
// Usage: silentwm never|after-map
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

Display* dpy = nullptr;
Window root = None;
bool answersAfterMap = false;
std::vector<Window> mapped;  // the last one on top
long questions = 0;

Atom atom(const char* name) {
    return XInternAtom(dpy, name, False);
}

int ignoreErrors(Display*, XErrorEvent*) {
    return 0;  // a window may go at any moment
}

bool anotherManager = false;
int onRedirectError(Display*, XErrorEvent*) {
    anotherManager = true;
    return 0;
}

void setCardinals(Window w, const char* name, const std::vector<long>& values) {
    XChangeProperty(dpy, w, atom(name), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), int(values.size()));
}

void setWmState(Window w, long state) {
    const long data[2] = {state, long(None)};
    XChangeProperty(dpy, w, atom("WM_STATE"), atom("WM_STATE"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data), 2);
}

void answerFrame(Window w) {
    setCardinals(w, "_NET_FRAME_EXTENTS", {0, 0, 0, 0});
}

void focus(Window w) {
    XRaiseWindow(dpy, w);
    XSetInputFocus(dpy, w, RevertToPointerRoot, CurrentTime);
    XChangeProperty(dpy, root, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&w), 1);
}

void forget(Window w) {
    mapped.erase(std::remove(mapped.begin(), mapped.end(), w), mapped.end());
}

void announce() {
    const Window check = XCreateSimpleWindow(dpy, root, -10, -10, 1, 1, 0, 0, 0);
    for (Window w : {root, check})
        XChangeProperty(dpy, w, atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
    XChangeProperty(dpy, check, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("silentwm"), 8);
    XSetSelectionOwner(dpy, atom("WM_S0"), check, CurrentTime);
    std::vector<Atom> supported = {atom("_NET_SUPPORTED"), atom("_NET_SUPPORTING_WM_CHECK"),
                                   atom("_NET_REQUEST_FRAME_EXTENTS"), atom("_NET_ACTIVE_WINDOW"),
                                   atom("_NET_WORKAREA")};
    // Only a manager that answers, late, says it writes the frame.
    if (answersAfterMap)
        supported.push_back(atom("_NET_FRAME_EXTENTS"));
    XChangeProperty(dpy, root, atom("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(supported.data()),
                    int(supported.size()));
    const Screen* screen = DefaultScreenOfDisplay(dpy);
    setCardinals(root, "_NET_WORKAREA", {0, 0, screen->width, screen->height});
    setCardinals(root, "_KERBONA_TEST_FRAME_QUESTIONS", {0});
}

void handle(const XEvent& e) {
    switch (e.type) {
        case MapRequest: {
            const Window w = e.xmaprequest.window;
            XSelectInput(dpy, w, StructureNotifyMask);
            setWmState(w, NormalState);
            XMapWindow(dpy, w);
            break;
        }
        case MapNotify: {
            const Window w = e.xmap.window;
            if (e.xmap.event != root || e.xmap.override_redirect)
                break;
            forget(w);
            mapped.push_back(w);
            // The frame of every window it manages, as a manager that writes frames does; a
            // question asked before the mapping is answered only now.
            if (answersAfterMap)
                answerFrame(w);
            focus(w);
            break;
        }
        case UnmapNotify:
        case DestroyNotify: {
            const Window w = e.type == UnmapNotify ? e.xunmap.window : e.xdestroywindow.window;
            const bool known = std::find(mapped.begin(), mapped.end(), w) != mapped.end();
            forget(w);
            if (e.type == UnmapNotify && known)
                setWmState(w, WithdrawnState);
            if (known && !mapped.empty())
                focus(mapped.back());
            break;
        }
        case ConfigureRequest: {
            const XConfigureRequestEvent& r = e.xconfigurerequest;
            XWindowChanges changes{};
            changes.x = r.x;
            changes.y = r.y;
            changes.width = r.width;
            changes.height = r.height;
            changes.border_width = r.border_width;
            changes.sibling = r.above;
            changes.stack_mode = r.detail;
            XConfigureWindow(dpy, r.window, unsigned(r.value_mask), &changes);
            break;
        }
        case ClientMessage: {
            const Window w = e.xclient.window;
            if (e.xclient.message_type == atom("_NET_REQUEST_FRAME_EXTENTS")) {
                setCardinals(root, "_KERBONA_TEST_FRAME_QUESTIONS", {++questions});
                if (!answersAfterMap)
                    break;
                if (std::find(mapped.begin(), mapped.end(), w) != mapped.end())
                    answerFrame(w);
            } else if (e.xclient.message_type == atom("_NET_ACTIVE_WINDOW")) {
                if (std::find(mapped.begin(), mapped.end(), w) != mapped.end())
                    focus(w);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 ||
        (std::strcmp(argv[1], "never") != 0 && std::strcmp(argv[1], "after-map") != 0)) {
        std::fputs("usage: silentwm never|after-map\n", stderr);
        return 2;
    }
    answersAfterMap = std::strcmp(argv[1], "after-map") == 0;
    dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fputs("silentwm: no display\n", stderr);
        return 2;
    }
    root = DefaultRootWindow(dpy);
    XSetErrorHandler(onRedirectError);
    XSelectInput(dpy, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(dpy, False);
    if (anotherManager) {
        std::fputs("silentwm: another window manager runs\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    announce();
    XSync(dpy, False);
    for (;;) {
        XEvent e;
        XNextEvent(dpy, &e);
        handle(e);
    }
}
