// The game's connection to the X11 server and its atoms, for the few requests Qt has no call for.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

#include <xcb/xcb.h>
#include <QByteArray>
#include <QGuiApplication>

namespace kerbona::ui::x11 {

// Qt's own connection, or none off X11.
inline xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The atoms the game names, in the order of kAtomNames.
enum class Atom {
    NetSupported,
    NetSupportingWmCheck,
    WmS0,
    NetRequestFrameExtents,
    NetFrameExtents,
    MotifWmHints,
    NetWmWindowType,
    NetWmWindowTypeDialog,
    NetWmAllowedActions,
    NetWmActionMove,
};
inline constexpr std::array<const char*, 10> kAtomNames{
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "WM_S0",
    "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_FRAME_EXTENTS",
    "_MOTIF_WM_HINTS",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_ALLOWED_ACTIONS",
    "_NET_WM_ACTION_MOVE",
};

// An atom never changes on its server: all of them are asked at once, in one round trip, when
// the first is wanted, and kept for the connection.
inline xcb_atom_t atom(xcb_connection_t* c, Atom which) {
    static xcb_connection_t* askedOf = nullptr;
    static std::array<xcb_atom_t, kAtomNames.size()> atoms{};
    if (askedOf != c) {
        std::array<xcb_intern_atom_cookie_t, kAtomNames.size()> cookies{};
        for (std::size_t i = 0; i < kAtomNames.size(); ++i)
            cookies[i] =
                xcb_intern_atom(c, 0, std::uint16_t(qstrlen(kAtomNames[i])), kAtomNames[i]);
        for (std::size_t i = 0; i < kAtomNames.size(); ++i) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
            atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
            std::free(reply);
        }
        askedOf = c;
    }
    return atoms[std::size_t(which)];
}

}  // namespace kerbona::ui::x11
