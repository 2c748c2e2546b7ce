// Private display servers for one test: a headless Weston with its protocol log, and an Xvfb.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

namespace kerbona::test {

constexpr int kServerStartMs = 15000;

// Why the Wayland tests cannot run here, or an empty string when they can.
inline QString waylandMissing() {
    if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty())
        return QStringLiteral("no weston (Debian package weston) on this machine");
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                           QStringLiteral("/platforms/libqwayland-generic.so");
    if (!QFile::exists(plugin))
        return QStringLiteral("no Qt Wayland platform (Debian package qt6-wayland): ") + plugin;
    for (const QString& tool :
         {QStringLiteral("weston-screenshooter"), QStringLiteral("weston-debug")})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return QStringLiteral("no %1 (Debian package weston) on this machine").arg(tool);
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        return QStringLiteral("no Xvfb to compare with X11");
    return {};
}

// Gives a process started for the test a home and XDG folders under `base`, and no session bus,
// so that it writes nothing into the home of whoever runs the test nor reaches their desktop.
inline void useScratchHome(QProcessEnvironment& env, const QString& base) {
    const QDir dir(base);
    const QString home = dir.filePath(QStringLiteral("home"));
    for (const char* sub : {".config", ".cache", ".local/share", ".local/state"})
        QDir().mkpath(QDir(home).filePath(QLatin1String(sub)));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    // An address where no bus listens: none is reached, and none is started for the display.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-session-bus")));
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    env.remove(QStringLiteral("SESSION_MANAGER"));
}

// Removes what a server of the test leaves when the test is killed outright, with no destructor
// run (CTest ends a test past its time with SIGKILL to it and all its children): a shell outside
// the test's process tree, which waits for the test to go, then runs `script` with the arguments
// given. Ended with the object, once the test has cleaned up itself.
class AfterKill {
public:
    AfterKill() = default;
    AfterKill(const AfterKill&) = delete;
    AfterKill& operator=(const AfterKill&) = delete;
    ~AfterKill() {
        if (pid_ > 0)
            ::kill(pid_, SIGTERM);
    }

    void run(const QString& script, const QStringList& arguments) {
        QProcess guard;
        guard.setProgram(QStringLiteral("sh"));
        guard.setArguments(QStringList{QStringLiteral("-c"),
                                       QStringLiteral("while kill -0 \"$0\" 2>/dev/null; do "
                                                      "sleep 0.2; done; ") +
                                           script,
                                       QString::number(QCoreApplication::applicationPid())} +
                           arguments);
        // It holds none of the test's output open, which CTest would wait for.
        guard.setStandardInputFile(QProcess::nullDevice());
        guard.setStandardOutputFile(QProcess::nullDevice());
        guard.setStandardErrorFile(QProcess::nullDevice());
        guard.startDetached(&pid_);
    }

private:
    qint64 pid_ = 0;
};

// One xdg_toplevel as the compositor saw it.
struct Toplevel {
    QString client;
    QString id;
    QString title;
    QString appId;
    QSize minSize;
    QSize maxSize;
    QSize windowGeometry;  // the size of the last set_window_geometry
    QString surfaceId;
    bool destroyed = false;
};

// Whether the compositor draws its output, and lets any client take a screenshot and read its
// scene graph.
enum class Rendering { None, Pixman };

// A headless Weston in a runtime directory of its own, started here and stopped with the object.
// Its "proto" log scope records every request the clients make, so the test reads what the
// compositor itself received.
class Weston {
public:
    explicit Weston(QSize output, Rendering rendering = Rendering::None) {
        QFile::setPermissions(runtime_.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        log_ = QDir(runtime_.path()).filePath(QStringLiteral("weston.log"));
        process_.setProgram(QStringLiteral("weston"));
        process_.setArguments(
            {QStringLiteral("--backend=headless-backend.so"),
             QStringLiteral("--socket=") + socket(), QStringLiteral("--no-config"),
             QStringLiteral("--idle-time=0"), QStringLiteral("--width=%1").arg(output.width()),
             QStringLiteral("--height=%1").arg(output.height()),
             QStringLiteral("--logger-scopes=log,proto"), QStringLiteral("--log=") + log_});
        if (rendering == Rendering::Pixman) {
            // No fading in at start and no zooming in of a new window: a screenshot shows each
            // window as it is, the moment it is there.
            const QString config = QDir(runtime_.path()).filePath(QStringLiteral("weston.ini"));
            QFile ini(config);
            if (ini.open(QIODevice::WriteOnly)) {
                ini.write(
                    "[shell]\nanimation=none\nclose-animation=none\n"
                    "startup-animation=none\nfocus-animation=none\n");
            }
            QStringList args = process_.arguments();
            args.removeAll(QStringLiteral("--no-config"));
            process_.setArguments(args << QStringLiteral("--config=") + config
                                       << QStringLiteral("--use-pixman")
                                       << QStringLiteral("--debug"));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        useScratchHome(env, runtime_.path());
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        afterKill_.run(QStringLiteral("rm -rf -- \"$1\""), {runtime_.path()});
        process_.start();
        const QString path = QDir(runtime_.path()).filePath(socket());
        const QDeadlineTimer deadline(kServerStartMs);
        while (!QFile::exists(path) && process_.state() != QProcess::NotRunning &&
               !deadline.hasExpired()) {
            process_.waitForFinished(20);
        }
        if (!QFile::exists(path)) {
            error_ = QStringLiteral("weston did not start: ") +
                     QString::fromLocal8Bit(process_.readAll()) + log().right(2000);
        }
    }
    ~Weston() {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    QString socket() const { return QStringLiteral("kerbona-test"); }
    QString runtimeDir() const { return runtime_.path(); }

    // The environment of a client of this compositor.
    QProcessEnvironment clientEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        useScratchHome(env, runtime_.path());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.remove(QStringLiteral("DISPLAY"));
        // Mesa's EGL, which Qt's Wayland platform loads, leaks one buffer a process from code it
        // has unloaded before the leak check can name it; every other test checks our own leaks.
        if (const QString asan = env.value(QStringLiteral("ASAN_OPTIONS")); !asan.isEmpty())
            env.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral(":detect_leaks=0"));
        return env;
    }

    QString log() const {
        QFile file(log_);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Every toplevel the clients made, in the order they were made.
    QList<Toplevel> toplevels() const {
        static const QRegularExpression request(
            QStringLiteral(R"(client (\S+) rq xdg_(surface|toplevel)@(\d+)\.(\w+)\((.*)\)\s*$)"));
        QList<Toplevel> found;
        auto find = [&found](const QString& client, const QString& id,
                             QString Toplevel::*key) -> Toplevel* {
            for (Toplevel& t : found) {
                if (t.client == client && t.*key == id && !t.destroyed)
                    return &t;
            }
            return nullptr;
        };
        static const QRegularExpression newToplevel(QStringLiteral(R"(new id xdg_toplevel@(\d+))"));
        static const QRegularExpression size(QStringLiteral(R"((\d+), (\d+))"));
        static const QRegularExpression box(QStringLiteral(R"(-?\d+, -?\d+, (\d+), (\d+))"));
        for (const QString& line : log().split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = request.match(line);
            if (!m.hasMatch())
                continue;
            const QString client = m.captured(1);
            const QString verb = m.captured(4);
            const QString args = m.captured(5);
            if (m.captured(2) == QLatin1String("surface") &&
                verb == QLatin1String("get_toplevel")) {
                found.append({client,
                              newToplevel.match(args).captured(1),
                              {},
                              {},
                              {},
                              {},
                              {},
                              m.captured(3),
                              false});
                continue;
            }
            if (m.captured(2) == QLatin1String("surface") &&
                verb == QLatin1String("set_window_geometry")) {
                if (Toplevel* t = find(client, m.captured(3), &Toplevel::surfaceId)) {
                    const QRegularExpressionMatch wh = box.match(args);
                    t->windowGeometry = QSize(wh.captured(1).toInt(), wh.captured(2).toInt());
                }
                continue;
            }
            Toplevel* t = find(client, m.captured(3), &Toplevel::id);
            if (m.captured(2) != QLatin1String("toplevel") || !t)
                continue;
            const QString quoted = args.mid(1, args.size() - 2);
            const QRegularExpressionMatch wh = size.match(args);
            if (verb == QLatin1String("set_title"))
                t->title = quoted;
            else if (verb == QLatin1String("set_app_id"))
                t->appId = quoted;
            else if (verb == QLatin1String("set_min_size"))
                t->minSize = QSize(wh.captured(1).toInt(), wh.captured(2).toInt());
            else if (verb == QLatin1String("set_max_size"))
                t->maxSize = QSize(wh.captured(1).toInt(), wh.captured(2).toInt());
            else if (verb == QLatin1String("destroy"))
                t->destroyed = true;
        }
        return found;
    }

    // Waits until some toplevel satisfies `test`.
    template <typename Test>
    bool waitForToplevel(Test test, int timeoutMs = kServerStartMs) const {
        const QDeadlineTimer deadline(timeoutMs);
        do {
            for (const Toplevel& t : toplevels()) {
                if (test(t))
                    return true;
            }
            QThread::msleep(20);
        } while (!deadline.hasExpired());
        return false;
    }

private:
    AfterKill afterKill_;  // destroyed last
    QTemporaryDir runtime_;
    QString log_;
    QProcess process_;
    QString error_;
};

// A private X server, for the same steps on X11.
class Xvfb {
public:
    Xvfb() {
        process_.setProgram(QStringLiteral("Xvfb"));
        // -displayfd 1: the server picks a free display and says which on its standard output.
        process_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                               QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-noreset")});
        process_.start();
        const QDeadlineTimer deadline(kServerStartMs);
        while (!process_.canReadLine() && process_.state() != QProcess::NotRunning &&
               !deadline.hasExpired()) {
            process_.waitForReadyRead(50);
        }
        display_ = QString::fromLatin1(process_.readLine()).trimmed();
        // A server killed outright leaves its socket (given -displayfd it makes no lock file): it
        // goes, while it is still the server's own file.
        const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display_;
        struct stat made {};
        if (!display_.isEmpty() && ::stat(QFile::encodeName(socket).constData(), &made) == 0) {
            // Its inode and change time: the next server may get the same inode number.
            afterKill_.run(
                QStringLiteral("[ -O \"$1\" ] && "
                               "[ \"$(stat -c %i:%.9Z \"$1\" 2>/dev/null)\" = \"$2\" ] && "
                               "rm -f \"$1\""),
                {socket, QStringLiteral("%1:%2.%3")
                             .arg(made.st_ino)
                             .arg(made.st_ctim.tv_sec)
                             .arg(made.st_ctim.tv_nsec, 9, 10, QLatin1Char('0'))});
        }
    }
    ~Xvfb() {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool ok() const { return !display_.isEmpty(); }

    QProcessEnvironment clientEnvironment(const QString& runtimeDir) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        useScratchHome(env, runtimeDir);
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

private:
    AfterKill afterKill_;  // destroyed last
    QProcess process_;
    QString display_;
};

}  // namespace kerbona::test
