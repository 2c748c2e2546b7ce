// The single-instance lock and the raise request between two copies.
#include "app/singleinstance.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace kerbona::app {

namespace {
constexpr char kRequest[] = "raise\n";
constexpr char kAnswer[] = "raised\n";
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

bool SingleInstance::askFirstToRaise(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(serverPath());
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            socket.write(kRequest);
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
                if (socket->bytesAvailable() > 64)
                    socket->abort();  // not one of ours
                return;
            }
            if (socket->readLine() == kRequest) {
                emit raiseRequested();
                socket->write(kAnswer);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

void raiseWithoutRestoring(QWidget* window) {
    if (window && window->isMinimized()) {
        QApplication::alert(window);
        return;
    }
    if (window && window->isVisible()) {
        window->raise();
        window->activateWindow();
    }
    // Also the start-up warning, open before the main window is ever shown.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

}  // namespace kerbona::app
