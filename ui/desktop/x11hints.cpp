// The window-manager hints of the fixed dialogs, written to the X11 window before it maps.
#include "ui/desktop/x11hints.h"

#include <array>
#include <cstdint>

#include <QWidget>

#include "ui/desktop/x11atoms.h"

namespace kerbona::ui {

namespace {

// The Motif hints' layout and bits, as every manager that reads them has them.
struct MotifHints {
    std::uint32_t flags;
    std::uint32_t functions;
    std::uint32_t decorations;
    std::int32_t inputMode;
    std::uint32_t status;
};
constexpr std::uint32_t kMotifFunctions = 1;
constexpr std::uint32_t kMotifDecorations = 2;
constexpr std::uint32_t kMotifFunctionMove = 4;
constexpr std::uint32_t kMotifDecorBorder = 2;
constexpr std::uint32_t kMotifDecorTitle = 8;

}  // namespace

void writeNoTitleBarButtonHints(QWidget* dialog) {
    using x11::Atom;
    using x11::atom;
    xcb_connection_t* c = x11::connection();
    if (!c)
        return;
    const auto window = xcb_window_t(dialog->winId());

    const xcb_atom_t motif = atom(c, Atom::MotifWmHints);
    const MotifHints hints{kMotifFunctions | kMotifDecorations, kMotifFunctionMove,
                           kMotifDecorBorder | kMotifDecorTitle, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, motif, motif, 32, 5, &hints);

    const std::array<xcb_atom_t, 1> type{atom(c, Atom::NetWmWindowTypeDialog)};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, Atom::NetWmWindowType),
                        XCB_ATOM_ATOM, 32, type.size(), type.data());

    // The manager keeps this list; written before mapping it says what the dialog expects.
    const std::array<xcb_atom_t, 1> actions{atom(c, Atom::NetWmActionMove)};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom(c, Atom::NetWmAllowedActions),
                        XCB_ATOM_ATOM, 32, actions.size(), actions.data());
    xcb_flush(c);
}

}  // namespace kerbona::ui
