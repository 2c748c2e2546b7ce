// A Unix-domain stream socket between copies of the game run by the same user: one request line
// from the later copy, one answer line from the first. Plain sockets, so the game needs no network
// library for it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

namespace kerbona::app {

// Listens at a path in a folder that is this user's alone, and answers each connection's first
// line from the interface thread's event loop without ever blocking it: a peer that is slow to
// write, or never reads, waits on its own side. Only peers of this user (by the kernel's word,
// SO_PEERCRED) are heard.
class LineServer : public QObject {
public:
    // The answer to a request line (without its newline); empty for none.
    using Answer = std::function<QByteArray(const QByteArray& line)>;

    LineServer(qsizetype maxLine, Answer answer, QObject* parent = nullptr);
    // Stops listening; the socket file goes with it while it is still the one this server made.
    ~LineServer() override;

    // Binds where nothing is (a socket left at the path must be cleared first) and listens.
    // False, with *why saying why, when it cannot.
    bool listen(const QString& path, QString* why);

private:
    struct Peer;
    void accept();
    void read(int fd);
    void drop(int fd);

    qsizetype maxLine_;
    Answer answer_;
    int fd_ = -1;
    QByteArray path_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::unique_ptr<QSocketNotifier> incoming_;
    std::map<int, std::unique_ptr<Peer>> peers_;
};

// The socket at path that a killed first copy left: removed while it is this user's socket, and
// only that very file (it is moved aside, checked again and only then removed; what a copy killed
// meanwhile left moved aside goes at the next clearing). Anything else at the path stays, and
// *why names it. True when the path is free. For the lock's holder alone.
bool clearStaleSocket(const QString& path, QString* why);

// Connects to the server at path without waiting (a full backlog counts as not listening yet);
// the connected socket, non-blocking, or -1 with errno set.
int connectLocal(const QString& path);

// Whether the process at the other end of the connected socket runs as this user.
bool peerIsThisUser(int fd);

}  // namespace kerbona::app
