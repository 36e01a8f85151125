// The single-instance socket: claiming it, handing arguments over, and the
// server side that checks each peer, reads its message, acknowledges it and
// passes the arguments on (or keeps them until the program has started).
#include "app/shell/SingleInstance.h"

#include "app/HandOverMessage.h"
#include "foundation/System/SysUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr const char* kDefaultName = "Kelo-Vantaris";
constexpr int kConnectMs = 2000;
constexpr int kClaimRounds = 5;
// A hand-over is a few bytes sent at once: a peer that has not sent its whole
// message by then is dropped, so that none can hold a connection for ever.
constexpr int kHandOverReadMs = 3000;

// True when the path itself (not a link's target) is a socket this user owns.
bool IsSocketOfThisUser(const QString& path)
{
    struct stat info {};
    return lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode) &&
           info.st_uid == getuid();
}

} // namespace

QString SingleInstance::SocketPath()
{
    const char* configured = std::getenv("VANTARIS_INSTANCE");
    QString name = QString::fromLatin1(kDefaultName);
    if (configured != nullptr && configured[0] != '\0') {
        if (std::string(configured) == "off") return QString();
        name = QFile::decodeName(configured);
        if (name.contains(QLatin1Char('/'))) return name;
    }
    QString folder = QFile::decodeName(SysGetUserFolder("XDG_RUNTIME_DIR", nullptr).c_str());
    if (folder.isEmpty()) {
        // A relative runtime folder would be one of whatever folder is
        // current, and Qt takes it as it stands: no socket, each start on its
        // own. Unset, Qt's runtime location is a private folder of this user.
        const char* set = std::getenv("XDG_RUNTIME_DIR");
        if (set != nullptr && set[0] != '\0') return QString();
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    return folder + QLatin1Char('/') + name;
}

bool SingleInstance::PeerIsThisUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return length == sizeof credentials && credentials.uid == getuid();
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::Start(const std::vector<std::string>& args, int timeoutMs, std::string* error)
{
    const QString path = SocketPath();
    if (path.isEmpty()) return Claim::Off;
    for (int round = 0; round < kClaimRounds; ++round) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(kConnectMs)) return HandOver(&socket, args, timeoutMs, error);
        // No server, or a socket file that nobody listens on any more. Only
        // a socket of this user is stale: any other file at the path (one
        // the name was pointed at by mistake) is not ours to delete.
        if (socket.error() == QLocalSocket::ConnectionRefusedError) {
            if (!IsSocketOfThisUser(path)) {
                if (error != nullptr) *error = QFile::encodeName(path).toStdString() + " is not a socket of this user";
                return Claim::Failed;
            }
            QLocalServer::removeServer(path);
        }
        auto* server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (server->listen(path)) {
            server_ = server;
            connect(server_, &QLocalServer::newConnection, this, &SingleInstance::Accept);
            return Claim::First;
        }
        const bool raced = server->serverError() == QAbstractSocket::AddressInUseError;
        if (error != nullptr) *error = server->errorString().toStdString();
        delete server;
        // Another start listened first: hand over to it in the next round.
        if (!raced) return Claim::Failed;
    }
    return Claim::Failed;
}

SingleInstance::Claim SingleInstance::HandOver(QLocalSocket* socket, const std::vector<std::string>& args,
                                               int timeoutMs, std::string* error)
{
    // The command line could run scripts: it goes only to a program of this
    // user.
    if (!PeerIsThisUser(socket->socketDescriptor())) {
        if (error != nullptr) *error = "the running program belongs to another user";
        return Claim::Failed;
    }
    const std::string message = HandOverEncode(args);
    socket->write(message.data(), static_cast<qint64>(message.size()));
    QElapsedTimer clock;
    clock.start();
    while (socket->bytesToWrite() > 0 && clock.elapsed() < timeoutMs)
        socket->waitForBytesWritten(static_cast<int>(timeoutMs - clock.elapsed()));
    while (socket->bytesAvailable() < 1 && clock.elapsed() < timeoutMs &&
           socket->state() == QLocalSocket::ConnectedState)
        socket->waitForReadyRead(static_cast<int>(std::max<qint64>(1, timeoutMs - clock.elapsed())));
    char ack = 0;
    if (socket->bytesAvailable() >= 1 && socket->read(&ack, 1) == 1 && ack == kHandOverAck) return Claim::HandedOver;
    if (error != nullptr) *error = "the running program did not take the command line";
    return Claim::Failed;
}

void SingleInstance::SetReceiver(Receiver receiver)
{
    receiver_ = std::move(receiver);
    if (!receiver_) return;
    std::vector<std::vector<std::string>> queued;
    queued.swap(queued_);
    for (auto& args : queued) receiver_(args);
}

void SingleInstance::Accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        deadline->start(kHandOverReadMs);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, deadline] {
            buffer->append(socket->readAll());
            std::vector<std::string> args;
            size_t consumed = 0;
            const HandOverResult result = HandOverDecode(reinterpret_cast<const uint8_t*>(buffer->constData()),
                                                         static_cast<size_t>(buffer->size()), &args, &consumed);
            if (result == HandOverResult::NeedMore) return;
            deadline->stop();
            if (result == HandOverResult::Invalid) {
                socket->abort();
                return;
            }
            socket->write(&kHandOverAck, 1);
            socket->flush();
            socket->disconnectFromServer();
            Deliver(std::move(args));
        });
    }
}

void SingleInstance::Deliver(std::vector<std::string> args)
{
    // Outside the socket's handler: opening files may run dialogs.
    QTimer::singleShot(0, this, [this, args] {
        if (receiver_)
            receiver_(args);
        else
            queued_.push_back(args);
    });
}
