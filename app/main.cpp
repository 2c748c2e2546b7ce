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
#include "app/endprocess.h"
#include "app/folderlock.h"
#include "app/privatedir.h"
#include "app/session.h"
#include "app/singleinstance.h"
#include "core/random.h"
#include "data/hitlist.h"
#include "data/settingsfile.h"
#include "ui/base/pictures.h"
#include "ui/sound/soundplayer.h"
#include "ui/windows/mainwindow.h"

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

    // Copies of other environments, or of other users who may write the list, meet here.
    using Lock = kerbona::app::FolderLock::State;
    kerbona::app::FolderLock folderLock;
    const Lock folder = folderLock.take();
    if (folder == Lock::Taken) {
        std::fprintf(stderr, "kerbona: %s\n", qPrintable(folderLock.why()));
        kerbona::app::tellPlaysInThisFolder();
        return 1;
    } else if (folder == Lock::NotCounted) {
        std::fprintf(stderr, "kerbona: %s\n", qPrintable(folderLock.why()));
    } else if (folder == Lock::Unavailable) {
        std::fprintf(stderr, "kerbona: playing without the folder's lock: %s\n",
                     qPrintable(folderLock.why()));
    }

    // Only now is no other copy writing the data files.
    if (folder == Lock::Held || role == Role::First) {
        for (const char* file :
             {kerbona::data::kHitListFileName, kerbona::data::kSettingsFileName}) {
            try {
                kerbona::data::removeRewriteLeftovers(file);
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
    // First, so that a line the game does not understand is answered alike with or without a
    // display, before any file or lock.
    kerbona::app::CommandLine line;
    if (const int status = kerbona::app::answerCommandLine(argc, argv, &line); status >= 0)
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

    kerbona::app::quietenQtWithoutRuntimeFolder();
    // From here on the process ends through endProcess(): returning would tear Qt's application
    // down, and that teardown can hang.
    QApplication app(argc, argv);
    // Before the lock and the files: --data-folder decides the folder they are in.
    kerbona::app::followCommandLine(line);
    // The name, not the display name: Qt would append a display name to every dialog's caption.
    QApplication::setApplicationName(QStringLiteral("Kerbona"));
    QApplication::setWindowIcon(kerbona::ui::gameIcon());
    // Wayland desktops tie the window to the menu entry of this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kerbona.Kerbona"));

    // The game's own parts end in play(): the lock, the socket and the windows. Qt's platform
    // connection and the sound system are left to the end of the process: their teardown waits
    // on the compositor and the sound server and can trip over their own threads, so quitting
    // would linger, hang or even crash.
    kerbona::app::endProcess(play(app, activationToken));
}
