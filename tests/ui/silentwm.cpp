// A window manager of the tests' own that announces the frame question (_NET_REQUEST_FRAME_EXTENTS)
// and answers it never, or only once the window has mapped: a client that waits for the answer
// before mapping a window waits in vain. Otherwise it does the least a manager does: maps what
// asks to be mapped, carries out configure requests, gives the keyboard to the window mapped last
// or asked to be activated, and frames nothing. It counts the frame questions it gets on the root's
// _KERBONA_TEST_FRAME_QUESTIONS, for the test to read.
//
// In two-step mode it never answers the question either, but frames each window slowly, in two
// steps, as one real manager does: it reparents the client into a frame a pixel above its place
// there, maps it, writes _NET_FRAME_EXTENTS once the window is on view, and moves the client to
// its place only once the client has handled all that came before (two pings answered), so that
// the client's first exposure and the frame's extents reach it while the window stands off. The
// frame has a title bar the pointer drags.
//
// Usage: silentwm never|after-map|two-step
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace {

Display* dpy = nullptr;
Window root = None;
bool answersAfterMap = false;
bool framesInTwoSteps = false;
std::vector<Window> mapped;  // the last one on top
long questions = 0;

// The frame of two-step mode: a title bar and a thin border, and how far above its place in the
// frame the client stands until the second step.
constexpr int kLeft = 1, kRight = 1, kTop = 19, kBottom = 1;
constexpr int kOffBy = 1;

struct Framed {
    Window frame = None;
    long awaitedPing = 0;  // the stamp of the ping the second step waits for, else 0
    int pingsLeft = 0;
};
std::map<Window, Framed> framed;  // by client
long lastStamp = 0x5700;          // told apart from the probe's pings

struct Drag {
    Window frame = None;
    int pointerX = 0, pointerY = 0, frameX = 0, frameY = 0;
} drag;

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

Window clientOf(Window frame) {
    for (const auto& [client, f] : framed)
        if (f.frame == frame)
            return client;
    return None;
}

// Where the frame goes for a client asking for (x, y): a client that places its own area (static
// gravity) keeps it there, any other its frame's corner.
std::pair<int, int> frameOrigin(Window client, int x, int y) {
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(dpy, client, &hints, &supplied) && (hints.flags & PWinGravity) &&
        hints.win_gravity == StaticGravity)
        return {x - kLeft, y - kTop};
    return {x, y};
}

// The synthetic ConfigureNotify a manager sends a client it moved without resizing it: where the
// client stands on the root.
void tellPlace(Window client) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, client, &a))
        return;
    Window child;
    XEvent e{};
    e.xconfigure.type = ConfigureNotify;
    e.xconfigure.event = client;
    e.xconfigure.window = client;
    XTranslateCoordinates(dpy, client, root, 0, 0, &e.xconfigure.x, &e.xconfigure.y, &child);
    e.xconfigure.width = a.width;
    e.xconfigure.height = a.height;
    e.xconfigure.above = None;
    XSendEvent(dpy, client, False, StructureNotifyMask, &e);
}

bool ping(Window client, Framed& f) {
    const Atom ping = atom("_NET_WM_PING");
    Atom* protocols = nullptr;
    int count = 0;
    bool pings = false;
    if (XGetWMProtocols(dpy, client, &protocols, &count)) {
        pings = std::find(protocols, protocols + count, ping) != protocols + count;
        XFree(protocols);
    }
    if (!pings)
        return false;
    f.awaitedPing = ++lastStamp;
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = client;
    message.xclient.message_type = atom("WM_PROTOCOLS");
    message.xclient.format = 32;
    message.xclient.data.l[0] = long(ping);
    message.xclient.data.l[1] = f.awaitedPing;
    message.xclient.data.l[2] = long(client);
    XSendEvent(dpy, client, False, NoEventMask, &message);
    return true;
}

// The second step: the client to its place in the frame, and the window managed.
void putInPlace(Window client, Framed& f) {
    f.awaitedPing = 0;
    XMoveWindow(dpy, client, kLeft, kTop);
    tellPlace(client);
    setWmState(client, NormalState);
}

// The first step: the client into a frame, a little off its place there, both mapped.
void frameWindow(Window client) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, client, &a))
        return;
    const auto [x, y] = frameOrigin(client, a.x, a.y);
    Framed& f = framed[client];
    f = Framed{};
    f.frame = XCreateSimpleWindow(dpy, root, x, y, unsigned(a.width + kLeft + kRight),
                                  unsigned(a.height + kTop + kBottom), 0, 0, 0x6080a0);
    XSelectInput(dpy, f.frame,
                 SubstructureRedirectMask | SubstructureNotifyMask | ButtonPressMask |
                     ButtonReleaseMask | ButtonMotionMask);
    XSelectInput(dpy, client, StructureNotifyMask);
    XAddToSaveSet(dpy, client);
    XSetWindowBorderWidth(dpy, client, 0);
    XReparentWindow(dpy, client, f.frame, kLeft, kTop - kOffBy);
    // Told where it stands, as after any move of the manager's: the client sees itself off.
    tellPlace(client);
    XMapWindow(dpy, client);
    XMapWindow(dpy, f.frame);
}

// The client back on the root where it stood, its frame gone.
void unframe(Window client, bool gone) {
    const auto it = framed.find(client);
    if (it == framed.end())
        return;
    const Window frame = it->second.frame;
    framed.erase(it);
    if (!gone) {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(dpy, client, root, 0, 0, &x, &y, &child);
        const auto [fx, fy] = frameOrigin(client, x, y);
        const bool keepsArea = fx != x;
        XReparentWindow(dpy, client, root, keepsArea ? x : fx, keepsArea ? y : fy);
        XRemoveFromSaveSet(dpy, client);
    }
    XDestroyWindow(dpy, frame);
}

void focus(Window w) {
    const auto it = framed.find(w);
    XRaiseWindow(dpy, it != framed.end() ? it->second.frame : w);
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
    if (answersAfterMap || framesInTwoSteps)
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
            if (framesInTwoSteps) {
                if (framed.count(w) == 0)
                    frameWindow(w);
                break;
            }
            XSelectInput(dpy, w, StructureNotifyMask);
            setWmState(w, NormalState);
            XMapWindow(dpy, w);
            break;
        }
        case MapNotify: {
            Window w = e.xmap.window;
            if (e.xmap.event != root || e.xmap.override_redirect)
                break;
            if (framesInTwoSteps) {
                // The frame on view, and with it the client: its frame is told now, and it is
                // put in its place once it has handled that and its exposure.
                w = clientOf(w);
                if (w == None)
                    break;
                forget(w);
                mapped.push_back(w);
                setCardinals(w, "_NET_FRAME_EXTENTS", {kLeft, kRight, kTop, kBottom});
                focus(w);
                Framed& f = framed[w];
                f.pingsLeft = 2;
                if (!ping(w, f))
                    putInPlace(w, f);
                break;
            }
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
            const Window from = e.type == UnmapNotify ? e.xunmap.event : e.xdestroywindow.event;
            const auto it = framed.find(w);
            if (it != framed.end() && from == it->second.frame) {
                if (drag.frame == it->second.frame)
                    drag.frame = None;
                unframe(w, e.type == DestroyNotify);
            } else if (framesInTwoSteps && from != root) {
                break;
            }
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
            if (const auto it = framed.find(r.window); it != framed.end()) {
                // The frame moves and grows with the client, which keeps its place in it.
                XWindowAttributes a;
                if (!XGetWindowAttributes(dpy, r.window, &a))
                    break;
                const int width = (r.value_mask & CWWidth) ? r.width : a.width;
                const int height = (r.value_mask & CWHeight) ? r.height : a.height;
                XWindowAttributes fa;
                XGetWindowAttributes(dpy, it->second.frame, &fa);
                const auto [ox, oy] = frameOrigin(r.window, r.x, r.y);
                const int fx = (r.value_mask & CWX) ? ox : fa.x;
                const int fy = (r.value_mask & CWY) ? oy : fa.y;
                XMoveResizeWindow(dpy, it->second.frame, fx, fy, unsigned(width + kLeft + kRight),
                                  unsigned(height + kTop + kBottom));
                XResizeWindow(dpy, r.window, unsigned(width), unsigned(height));
                if ((r.value_mask & CWStackMode) && !(r.value_mask & CWSibling)) {
                    XWindowChanges stacking{};
                    stacking.stack_mode = r.detail;
                    XConfigureWindow(dpy, it->second.frame, CWStackMode, &stacking);
                }
                tellPlace(r.window);
                break;
            }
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
        case ButtonPress: {
            const Window client = clientOf(e.xbutton.window);
            if (client == None || e.xbutton.button != Button1)
                break;
            XWindowAttributes fa;
            XGetWindowAttributes(dpy, e.xbutton.window, &fa);
            drag = {e.xbutton.window, e.xbutton.x_root, e.xbutton.y_root, fa.x, fa.y};
            focus(client);
            break;
        }
        case MotionNotify: {
            if (e.xmotion.window != drag.frame)
                break;
            XMoveWindow(dpy, drag.frame, drag.frameX + e.xmotion.x_root - drag.pointerX,
                        drag.frameY + e.xmotion.y_root - drag.pointerY);
            tellPlace(clientOf(drag.frame));
            break;
        }
        case ButtonRelease:
            if (e.xbutton.button == Button1)
                drag.frame = None;
            break;
        case ClientMessage: {
            const Window w = e.xclient.window;
            if (e.xclient.message_type == atom("WM_PROTOCOLS") && w == root &&
                e.xclient.data.l[0] == long(atom("_NET_WM_PING"))) {
                // A ping answered: once the second, the client has handled its exposure and
                // its frame.
                const auto it = framed.find(Window(e.xclient.data.l[2]));
                if (it == framed.end() || it->second.awaitedPing == 0 ||
                    e.xclient.data.l[1] != it->second.awaitedPing)
                    break;
                if (--it->second.pingsLeft > 0 && ping(it->first, it->second))
                    break;
                putInPlace(it->first, it->second);
            } else if (e.xclient.message_type == atom("_NET_REQUEST_FRAME_EXTENTS")) {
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
        (std::strcmp(argv[1], "never") != 0 && std::strcmp(argv[1], "after-map") != 0 &&
         std::strcmp(argv[1], "two-step") != 0)) {
        std::fputs("usage: silentwm never|after-map|two-step\n", stderr);
        return 2;
    }
    answersAfterMap = std::strcmp(argv[1], "after-map") == 0;
    framesInTwoSteps = std::strcmp(argv[1], "two-step") == 0;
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
