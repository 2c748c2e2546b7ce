// The game's connection to the X11 server and its atoms, for the few requests Qt has no call for.
#pragma once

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

inline xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const auto cookie = xcb_intern_atom(c, 0, std::uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

}  // namespace kerbona::ui::x11
