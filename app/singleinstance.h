// One copy of the game at a time: a per-user lock, and a local socket for raising the first copy.
#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QWidget>

namespace kerbona::app {

// The lock decides which copy is the first, so copies started at once cannot all win; a lock
// left by a crashed copy is taken over because its process is gone. Only the lock's holder
// listens, so no later copy can steal the socket's name.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // In the user's runtime directory, or a per-user cache directory where there is none.
    explicit SingleInstance(QObject* parent = nullptr);
    explicit SingleInstance(const QString& directory, QObject* parent = nullptr);

    // True for the first copy, which then listens for the later ones.
    bool acquire();
    // For a later copy: asks the first copy to raise its window, retrying while it starts up,
    // for at most timeoutMs. True when the first copy answered. On Wayland only a copy the
    // desktop started with an activation token may take the focus; the token goes along.
    bool askFirstToRaise(int timeoutMs = 3000, const QByteArray& activationToken = {});

    static QString defaultDirectory();
    QString lockPath() const;
    QString serverPath() const;

signals:
    // The token is empty when the later copy had none, or one not fit to pass on.
    void raiseRequested(const QString& activationToken);

private:
    void serve();

    QString directory_;
    QLockFile lock_;
    QLocalServer server_;
};

// Brings the window (and a modal dialog open over it, or before it is shown) to the front; a
// minimised window stays minimised and only asks for attention. On Wayland a client cannot
// raise itself: the activation token, where there is one, asks the compositor to; without one,
// or where the compositor declines, the window asks for attention instead.
void raiseWithoutRestoring(QWidget* window, const QString& activationToken = {});

}  // namespace kerbona::app
