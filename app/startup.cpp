// Creating the windows in their fixed order.
#include "app/startup.h"

#include "ui/globals.h"
#include "ui/guard.h"
#include "ui/uAbout.h"
#include "ui/uDelHisco.h"
#include "ui/uGameOver.h"
#include "ui/uKerbona.h"
#include "ui/uListInput.h"
#include "ui/uOptions.h"
#include "ui/uScErr.h"

namespace kerbona::app {

Windows::Windows(data::SettingsInForce& inForce, core::RandomSource& random) {
    using namespace kerbona::ui;
    guarded(nullptr, [&] {
        Form1 = new TForm1(inForce, random);
        Form1->FormCreate();
    });
    guarded(Form1, [&] {
        Options = new TOptions(inForce, Form1);
        Options->FormCreate();
    });
    guarded(Form1, [&] { ListInput = new TListInput(inForce, Form1); });
    guarded(Form1, [&] { AboutWindow = new TAboutWindow(Form1); });
    guarded(Form1, [&] { GameOverForm = new TGameOverForm(Form1); });
    guarded(Form1, [&] { DelHiscoForm = new TDelHiscoForm(Form1); });
    guarded(Form1, [&] {
        ScreenErr = new TScreenErr(Form1);
        ScreenErr->FormCreate();
        endProgram_ = ScreenErr->endProgram();
    });
}

Windows::~Windows() {
    using namespace kerbona::ui;
    // The dialogs are children of the main window and go with it.
    TForm1* form = Form1;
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
