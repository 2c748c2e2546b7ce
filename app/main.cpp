// The game's entry point: the command line, a display check, one copy at a time, the windows, the
// event loop.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <QApplication>
#include <QByteArray>
#include <QIcon>
#include <QTimer>

#include "app/commandline.h"
#include "app/session.h"
#include "app/singleinstance.h"
#include "core/random.h"
#include "data/hitlist.h"
#include "data/settingsfile.h"
#include "ui/mainwindow.h"
#include "ui/pictures.h"
#include "ui/soundplayer.h"

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Whether this is the executable the build made in its tree, not an installed copy: only there is
// the source folder, with its scripts, around it.
bool runsFromBuildTree() {
    std::error_code error;
    return std::filesystem::equivalent("/proc/self/exe", KERBONA_BUILD_TREE_EXE, error);
}

// One run of the game in the application; its parts are gone when it returns.
int play(QApplication& app, const QByteArray& activationToken) {
    using Role = kerbona::app::SingleInstance::Role;
    kerbona::app::SingleInstance instance;
    const Role role = instance.acquire();
    if (role == Role::Later) {
        if (instance.askFirstToRaise(activationToken))
            return 0;
        // Stopped or hung, it still runs: a second copy would write the same files over it.
        std::fprintf(stderr, "kerbona: the running copy (lock %s) does not answer\n",
                     qPrintable(instance.lockPath()));
        kerbona::app::tellNotAnswering();
        return 1;
    } else if (role == Role::Alone) {
        std::fprintf(stderr, "kerbona: starting without the one-copy check: %s\n",
                     qPrintable(instance.why()));
    } else if (!instance.why().isEmpty()) {
        std::fprintf(stderr, "kerbona: %s\n", qPrintable(instance.why()));
    }

    // Only now is no other copy writing the data files.
    if (role == Role::First) {
        for (const char* file :
             {kerbona::data::kHitListFileName, kerbona::data::kSettingsFileName}) {
            try {
                kerbona::data::RemoveRewriteLeftovers(file);
            } catch (...) {  // a leftover that stays does no harm
            }
        }
    }

    kerbona::core::SystemRandom random;
    kerbona::app::Session session;
    // Connected before the windows exist: the small-screen warning's loop already serves it.
    QObject::connect(&instance, &kerbona::app::SingleInstance::raiseRequested,
                     [&session](const QString& token) {
                         kerbona::app::raiseWithoutRestoring(session.windows().main, token);
                     });

    session.start(random);
    kerbona::ui::MainWindow* window = session.windows().main;
    if (session.endProgram() || !window)
        return 0;

    window->show();
    // The sound player (PulseAudio) comes in once the window's first frame is
    // drawn; a sound asked for before then loads it at once.
    kerbona::ui::loadSoundPlayerAfterFirstFrame(window);
    app.exec();
    return 0;  // nothing is saved at exit
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = kerbona::app::answerHelpOrVersion(argc, argv); status >= 0)
        return status;

    // Qt aborts without a display; say what to do instead.
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("QT_QPA_PLATFORM")) {
        std::fputs(
            "kerbona: the game needs a graphical display, and neither DISPLAY nor "
            "WAYLAND_DISPLAY is set. Run it inside a virtual X server: as root, apt-get install "
            "xvfb xauth, then xvfb-run -a kerbona",
            stderr);
        if (runsFromBuildTree())
            std::fputs(" (from the source folder, scripts/run.sh --headless does both)", stderr);
        std::fputs("\n", stderr);
        return 2;
    }

    // Read before Qt starts: its Wayland shell may take the token for a window of its own.
    const QByteArray activationToken = qgetenv("XDG_ACTIVATION_TOKEN");

    QApplication app(argc, argv);
    // Before the lock and the files: --data-folder decides the folder they are in.
    if (const int status = kerbona::app::followCommandLine(QCoreApplication::arguments());
        status >= 0)
        return status;
    // The name, not the display name: Qt would append a display name to every dialog's caption.
    QApplication::setApplicationName(QStringLiteral("Kerbona"));
    QApplication::setWindowIcon(kerbona::ui::gameIcon());
    // Wayland desktops tie the window to the menu entry of this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kerbona.Kerbona"));

    // The game's own parts end in play(): the lock, the socket and the windows. The sound system
    // is left to the end of the process: its teardown waits on the sound server and can trip
    // over its own threads, so quitting with a clip playing would linger or even crash.
    const int code = play(app, activationToken);
    std::fflush(nullptr);
    std::_Exit(code);
}
