// One running program per user: the first start listens on a local socket
// in the user's runtime folder (owner-only), later starts hand their
// arguments to it and end. Peers of another user are dropped on both sides.
//
// For developers and tests, VANTARIS_INSTANCE names the socket (a name
// without '/' lies in the runtime folder) or, set to "off", switches the
// single-instance check off.
#pragma once
#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
public:
    enum class Claim { First, HandedOver, Failed, Off };
    using Receiver = std::function<void(const std::vector<std::string>& args)>;

    // The socket path from the environment; empty when switched off.
    static QString SocketPath();
    // True when the peer of a connected local socket runs as this user.
    static bool PeerIsThisUser(qintptr descriptor);

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the first instance (listening) or hands the arguments to the
    // running one and waits for its acknowledgement at most timeoutMs. A
    // stale socket of this user left by an ended program is removed; any
    // other file at the socket's path is left alone and the claim fails.
    // Failed: the reason is in *error.
    Claim Start(const std::vector<std::string>& args, int timeoutMs, std::string* error);
    // Hand-overs that arrive before this are kept and then delivered in order.
    void SetReceiver(Receiver receiver);

private:
    Claim HandOver(QLocalSocket* socket, const std::vector<std::string>& args, int timeoutMs, std::string* error);
    void Accept();
    void Deliver(std::vector<std::string> args);

    QLocalServer* server_ = nullptr;
    Receiver receiver_;
    std::vector<std::vector<std::string>> queued_;
};
