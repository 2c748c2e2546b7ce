// Creating the windows in their fixed order.
#include "app/startup.h"

#include "ui/aboutdialog.h"
#include "ui/clearlistdialog.h"
#include "ui/gameoverdialog.h"
#include "ui/globals.h"
#include "ui/guard.h"
#include "ui/mainwindow.h"
#include "ui/nameentrydialog.h"
#include "ui/screenwarning.h"
#include "ui/settingsdialog.h"

namespace kerbona::app {

// Builds the windows one guarded step at a time and publishes each through a global pointer;
// destruction clears those pointers and deletes the main window. That window's step comes first
// because the later ones pass Form1 as parent.
Windows::Windows(data::SettingsInForce& inForce, core::RandomSource& random) {
    using namespace kerbona::ui;
    guarded(nullptr, [&] {
        Form1 = new MainWindow(inForce, random);
        Form1->FormCreate();
    });
    guarded(Form1, [&] {
        Options = new SettingsDialog(inForce, Form1);
        Options->FormCreate();
    });
    guarded(Form1, [&] { ListInput = new NameEntryDialog(Form1); });
    guarded(Form1, [&] { AboutWindow = new AboutDialog(Form1); });
    guarded(Form1, [&] { GameOverForm = new GameOverDialog(Form1); });
    guarded(Form1, [&] { DelHiscoForm = new ClearListDialog(Form1); });
    guarded(Form1, [&] {
        ScreenErr = new ScreenWarning(Form1);
        ScreenErr->FormCreate();
        // Read last in the step, so an exception from the constructor or FormCreate leaves the
        // flag false.
        endProgram_ = ScreenErr->endProgram();
    });
}

Windows::~Windows() {
    using namespace kerbona::ui;
    // The dialogs are children of the main window and go with it.
    MainWindow* form = Form1;
    // The globals are cleared before the delete, so code running during the teardown finds null
    // there, not a half-destroyed window.
    ScreenErr = nullptr;
    DelHiscoForm = nullptr;
    GameOverForm = nullptr;
    AboutWindow = nullptr;
    ListInput = nullptr;
    Options = nullptr;
    Form1 = nullptr;
    delete form;
}

}  // namespace kerbona::app
