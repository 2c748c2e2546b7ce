// The window manager's presence and its frame for a window not yet mapped, asked over xcb.
#include "ui/desktop/x11window.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "ui/desktop/x11atoms.h"

namespace kerbona::ui::x11 {

namespace {

// Asks the X server, over Qt's own connection, whether a window manager is present, what frame it
// gives a window and where the window stands inside it. A frame is learned in steps:
// requestFrame() sends the question, isFrameWritten() spots the answer among the X events,
// knownFrame() reads it and positionInFrame() checks it against the window's real place. Reads
// block for the server's reply, not for the manager's. When holdForResizeStep() returns true the
// server stays grabbed until mappedWithoutResizeStep() runs, so the two calls belong together
// around the mapping.
xcb_window_t rootOf(xcb_connection_t* c) {
    // Qt's screens are the default screen's: the first root of the display.
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    return screens.rem > 0 ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The 32-bit items of a property's reply, which is freed.
template <typename Item>
std::vector<Item> replyItems(xcb_get_property_reply_t* reply, xcb_atom_t type) {
    std::vector<Item> items;
    // An unset property comes back with no type and format 0, so it ends as an empty list, just
    // like a failed request or a wrong type.
    if (reply && reply->format == 32 && reply->type == type) {
        const auto* data = static_cast<const Item*>(xcb_get_property_value(reply));
        // The length is in bytes: 16 bytes make 4 items.
        items.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return items;
}

// The 32-bit items of a property, empty where it is not set.
template <typename Item>
std::vector<Item> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                           xcb_atom_t type, std::uint32_t maxItems) {
    // The limit counts 32-bit units from offset 0; a longer property is cut there without notice.
    const auto cookie = xcb_get_property(c, 0, window, name, type, 0, maxItems);
    return replyItems<Item>(xcb_get_property_reply(c, cookie, nullptr), type);
}

bool supported(xcb_connection_t* c, xcb_window_t root, Atom what) {
    const xcb_atom_t wanted = atom(c, what);
    for (xcb_atom_t a :
         property<xcb_atom_t>(c, root, atom(c, Atom::NetSupported), XCB_ATOM_ATOM, 4096)) {
        if (a == wanted)
            return true;
    }
    return false;
}

}  // namespace

bool active() {
    return QGuiApplication::platformName() == QLatin1String("xcb") && connection();
}

bool managerRuns() {
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    const xcb_window_t root = rootOf(c);
    const xcb_atom_t checkName = atom(c, Atom::NetSupportingWmCheck);
    // Both questions go at once: one round trip where no manager runs.
    const auto checkCookie = xcb_get_property(c, 0, root, checkName, XCB_ATOM_WINDOW, 0, 1);
    const auto ownerCookie = xcb_get_selection_owner(c, atom(c, Atom::WmS0));
    // The EWMH check window names itself on itself; a stale property names a window gone.
    const auto checks =
        replyItems<xcb_window_t>(xcb_get_property_reply(c, checkCookie, nullptr), XCB_ATOM_WINDOW);
    for (xcb_window_t check : checks) {
        // If the named window is gone the request fails, the list is empty and the selection owner
        // decides instead.
        const auto self = property<xcb_window_t>(c, check, checkName, XCB_ATOM_WINDOW, 1);
        if (!self.empty() && self.front() == check) {
            // A reply that is neither read nor discarded would stay queued in the connection.
            xcb_discard_reply(c, ownerCookie.sequence);
            return true;
        }
    }
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, ownerCookie, nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

bool managerWritesFrames() {
    xcb_connection_t* c = connection();
    return c && supported(c, rootOf(c), Atom::NetFrameExtents);
}

bool requestFrame(QWidget* window) {
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    const xcb_window_t root = rootOf(c);
    if (!supported(c, root, Atom::NetRequestFrameExtents))
        return false;
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    // winId() creates the native window when there is none yet, so the question can be asked
    // before the first showing.
    request.window = xcb_window_t(window->winId());
    request.type = atom(c, Atom::NetRequestFrameExtents);
    // Sent to the root with these masks, the message reaches the client that redirects the root's
    // children, which is the manager.
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&request));
    // No reply is awaited that would push the request out, so it must be flushed here.
    xcb_flush(c);
    return true;
}

bool isFrameWritten(const void* event, const QWidget* window) {
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    // The top bit marks an event sent by another client; masked off, 156 counts as 28, a property
    // change.
    if ((generic->response_type & ~0x80) != XCB_PROPERTY_NOTIFY ||
        !window->testAttribute(Qt::WA_WState_Created))
        return false;
    const auto* change = static_cast<const xcb_property_notify_event_t*>(event);
    xcb_connection_t* c = connection();
    // A deleted property is no answer. internalWinId() is used because it never creates a window.
    if (!c || change->state != XCB_PROPERTY_NEW_VALUE ||
        change->window != xcb_window_t(window->internalWinId()))
        return false;
    return change->atom == atom(c, Atom::NetFrameExtents);
}

std::optional<QMargins> knownFrame(QWidget* window) {
    xcb_connection_t* c = connection();
    if (!c || !window->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    // The server answers this; the manager wrote it earlier, or never.
    const auto lrtb = property<std::uint32_t>(c, xcb_window_t(window->winId()),
                                              atom(c, Atom::NetFrameExtents), XCB_ATOM_CARDINAL, 4);
    if (lrtb.size() != 4)
        return std::nullopt;
    // The property runs left, right, top, bottom, while QMargins takes left, top, right, bottom:
    // 4, 4, 28, 6 becomes QMargins(4, 28, 4, 6).
    return QMargins(int(lrtb[0]), int(lrtb[2]), int(lrtb[1]), int(lrtb[3]));
}

std::optional<QPoint> positionInFrame(QWidget* window, QMargins frame) {
    xcb_connection_t* c = connection();
    if (!c || !window->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    const xcb_window_t root = rootOf(c);
    const auto client = xcb_window_t(window->winId());
    // The frame is the client's ancestor that is a child of the root.
    xcb_window_t outer = client;
    // Climbs one parent per round trip, since a manager may nest several windows; outer ends as
    // the one directly below the root.
    for (;;) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, outer), nullptr);
        if (!tree)
            return std::nullopt;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE)
            break;
        outer = parent;
    }
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, client, root, 0, 0), nullptr);
    if (!at)
        return std::nullopt;
    const QPoint position(at->dst_x, at->dst_y);
    std::free(at);
    if (outer == client)
        return position;
    xcb_get_geometry_reply_t* box = xcb_get_geometry_reply(c, xcb_get_geometry(c, outer), nullptr);
    if (!box)
        return std::nullopt;
    // Both points are relative to the root. A client at (504, 328) in a frame at (500, 300) gives
    // (4, 28), accepted only if the frame's left is 4 and its top 28.
    const QPoint inside = position - QPoint(box->x, box->y);
    std::free(box);
    if (inside != QPoint(frame.left(), frame.top()))
        return std::nullopt;
    return position;
}

bool isConfigured(const void* event, const QWidget* window) {
    const auto* generic = static_cast<const xcb_generic_event_t*>(event);
    if ((generic->response_type & ~0x80) != XCB_CONFIGURE_NOTIFY ||
        !window->testAttribute(Qt::WA_WState_Created))
        return false;
    const auto* change = static_cast<const xcb_configure_notify_event_t*>(event);
    return change->window == xcb_window_t(window->internalWinId());
}

bool holdForResizeStep(QWidget* window) {
    xcb_connection_t* c = connection();
    const QScreen* screen = window->screen();
    if (!c || !screen)
        return false;
    const qreal ratio = screen->devicePixelRatio();
    const int step = qMax(1, qRound(ratio));
    const QSize native = window->size() * ratio;
    const QSize area = screen->size() * ratio;
    // Both sides must reach the screen's. At ratio 2, a 1000x600 window is 2000x1200 device
    // pixels, times step 2 is 4000x2400, which reaches 3840x2160. At ratio 1.25 the step rounds to
    // 1 and nothing is held.
    if (step == 1 || native.width() * step < area.width() || native.height() * step < area.height())
        return false;
    // While grabbed, the server handles no other client's requests, so the manager cannot read the
    // size hints before they are changed.
    xcb_grab_server(c);
    xcb_flush(c);
    return true;
}

void mappedWithoutResizeStep(QWidget* window) {
    xcb_connection_t* c = connection();
    if (!c)
        return;
    const auto id = xcb_window_t(window->winId());
    constexpr std::uint32_t kResizeStep = 1U << 6;  // PResizeInc of the ICCCM size hints
    auto hints =
        property<std::uint32_t>(c, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 18);
    if (!hints.empty() && (hints[0] & kResizeStep)) {
        // Only the flag is cleared; the other items go back as they were read.
        hints[0] &= ~kResizeStep;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, std::uint32_t(hints.size()), hints.data());
    }
    // Runs even when no hint was changed, and after the property is written, so the manager finds
    // the new hints once it goes on.
    xcb_ungrab_server(c);
    xcb_flush(c);
}

void mapAgain(QWidget* window) {
    if (xcb_connection_t* c = connection()) {
        xcb_map_window(c, xcb_window_t(window->winId()));
        xcb_flush(c);
    }
}

}  // namespace kerbona::ui::x11
