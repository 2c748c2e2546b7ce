// The single-instance lock and the raise request between two copies.
#include "app/singleinstance.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace kerbona::app {

namespace {
// "raise", then a space and the later copy's activation token if it had one, then a newline.
constexpr char kRequest[] = "raise";
constexpr char kAnswer[] = "raised\n";
// Compositors make tokens of a few dozen printable characters; anything else is not passed on.
constexpr int kMaxToken = 256;

bool isFitToken(const QByteArray& token) {
    if (token.isEmpty() || token.size() > kMaxToken)
        return false;
    for (char c : token) {
        if (c <= ' ' || c > '~')
            return false;
    }
    return true;
}

// The token of a raise request line, empty when it carries none; false for a line that is not
// a raise request.
bool parseRequest(QByteArray line, QString* token) {
    if (!line.endsWith('\n'))
        return false;
    line.chop(1);
    if (line == kRequest) {
        token->clear();
        return true;
    }
    if (!line.startsWith(QByteArray(kRequest) + ' '))
        return false;
    const QByteArray given = line.mid(int(qstrlen(kRequest)) + 1);
    *token = isFitToken(given) ? QString::fromLatin1(given) : QString();
    return true;
}

bool onWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
}  // namespace

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(defaultDirectory(), parent) {}

SingleInstance::SingleInstance(const QString& directory, QObject* parent)
    : QObject(parent),
      directory_(directory),
      lock_(QDir(directory).filePath(QStringLiteral("kerbona.lock"))) {
    // Age says nothing here: a running game holds its lock for days. A lock whose process is
    // gone is still taken over.
    lock_.setStaleLockTime(0);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::serve);
}

QString SingleInstance::defaultDirectory() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.cache");
    dir = QDir(dir).filePath(QStringLiteral("kerbona"));
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir;
}

QString SingleInstance::lockPath() const {
    return lock_.fileName();
}

QString SingleInstance::serverPath() const {
    return QDir(directory_).absoluteFilePath(QStringLiteral("kerbona.socket"));
}

bool SingleInstance::acquire() {
    if (!lock_.tryLock(0))
        return false;
    // The lock is ours, so whatever socket is left there belongs to a copy that is gone.
    QLocalServer::removeServer(serverPath());
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(serverPath());  // without it the game still runs; it just cannot be raised
    return true;
}

bool SingleInstance::askFirstToRaise(int timeoutMs, const QByteArray& activationToken) {
    QByteArray request(kRequest);
    if (isFitToken(activationToken))
        request += ' ' + activationToken;
    request += '\n';
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(serverPath());
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            socket.write(request);
            socket.waitForBytesWritten(int(deadline.remainingTime()));
            while (!socket.canReadLine() &&
                   socket.waitForReadyRead(int(deadline.remainingTime()))) {
            }
            return socket.readLine() == kAnswer;
        }
        // The first copy holds the lock but may not be listening yet.
        QThread::msleep(50);
    }
    return false;
}

void SingleInstance::serve() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxToken + 64)
                    socket->abort();  // not one of ours
                return;
            }
            QString token;
            if (parseRequest(socket->readLine(kMaxToken + 64), &token)) {
                emit raiseRequested(token);
                socket->write(kAnswer);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

namespace {

// Qt's Wayland shell reads the token from the environment when it asks for the focus, and drops
// it once used; a token it could not use must not reach a program the game starts later.
void activate(QWidget* window, const QString& activationToken) {
    const bool withToken = onWayland() && !activationToken.isEmpty();
    if (withToken)
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toLatin1());
    window->activateWindow();
    if (withToken)
        qunsetenv("XDG_ACTIVATION_TOKEN");
    // A compositor that gives the focus clears the request for attention with it.
    if (onWayland() && !window->isActiveWindow())
        QApplication::alert(window);
}

}  // namespace

void raiseWithoutRestoring(QWidget* window, const QString& activationToken) {
    if (window && window->isMinimized()) {
        QApplication::alert(window);
        return;
    }
    // Also the start-up warning, open before the main window is ever shown; the one token goes
    // to the window that is to be in front.
    QWidget* modal = QApplication::activeModalWidget();
    if (window && window->isVisible()) {
        window->raise();  // nothing on Wayland, where the compositor keeps the stacking order
        if (modal)
            window->activateWindow();
        else
            activate(window, activationToken);
    }
    if (modal) {
        modal->raise();
        activate(modal, activationToken);
    }
}

}  // namespace kerbona::app
