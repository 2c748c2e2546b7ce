// One copy of the game at a time: a per-user lock, and a local socket for raising the first copy.
#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace kerbona::app {

class LineServer;

// The lock decides which copy is the first, so copies started at once cannot all win: a flock
// the kernel holds for the first copy's whole life and drops the moment it ends, however it ends,
// so no lock is ever stale. Where no lock can be made at all, the game runs without one rather
// than not at all. Only the lock's holder listens, so no later copy can steal the socket's name.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        First,  // holds the lock and listens for later copies
        Later,  // a running copy holds the lock: ask it to raise its window
        Alone,  // no lock could be made: this copy runs on its own; why() says why
    };

    // In the first folder of lockFolderBases() that is this user's alone.
    explicit SingleInstance(QObject* parent = nullptr);
    // In the first of these bases that serves.
    explicit SingleInstance(const QStringList& bases, QObject* parent = nullptr);
    ~SingleInstance() override;

    Role acquire();
    // For a later copy: asks the first copy to raise its window. True when it answered; a copy
    // that holds the lock but does not answer is stopped or hung, and still running. On
    // Wayland only a copy the desktop started with an activation token may take the focus; the
    // token goes along.
    bool askFirstToRaise(const QByteArray& activationToken = {});

    // Why this copy runs alone, or why later copies cannot reach it; empty when all is well.
    QString why() const { return why_; }
    QString folder() const { return folder_; }
    QString lockPath() const;
    QString serverPath() const;

signals:
    // The token is empty when the later copy had none, or one not fit to pass on.
    void raiseRequested(const QString& activationToken);

private:
    Role acquireIn(const QString& folder, QString* why);
    void listen();

    QStringList bases_;
    QString folder_;
    QString why_;
    int lockFd_ = -1;
    std::unique_ptr<LineServer> server_;
};

// Asks the copy listening at serverPath to raise its window, and waits for its answer for at
// most answerMs, connecting included: the first copy listens right after it takes the lock, and
// answers from its event loop, which its start-up may keep busy for a while. One that has not
// answered by then is hung; one for which hopeless() says so (stopped) is given up at once.
inline constexpr int kRaiseAnswerMs = 6000;
bool askToRaise(const QString& serverPath, const QByteArray& activationToken = {},
                int answerMs = kRaiseAnswerMs, const std::function<bool()>& hopeless = {});

// Tells the player, in a message box, that the game already runs but does not answer.
void tellNotAnswering();
// Tells the player, in a message box, that a copy this one cannot reach plays the same list.
void tellPlaysInThisFolder();

// Brings the window (and a modal dialog open over it, or before it is shown) to the front; a
// minimised window stays minimised and only asks for attention. On Wayland a client cannot
// raise itself: the activation token, where there is one, asks the compositor to; without one,
// or where the compositor declines, the window asks for attention instead.
void raiseWithoutRestoring(QWidget* window, const QString& activationToken = {});

}  // namespace kerbona::app
