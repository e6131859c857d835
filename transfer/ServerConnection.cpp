#include "transfer/ServerConnection.h"

#include "transfer/Attempt.h"
#include "transfer/net/AttemptState.h"
#include "transfer/net/Socket.h"
#include "transfer/texts/WorkerTexts.h"

ServerConnection ConnectTo(Attempt &attempt, Socket &socket, const std::string &host, int port)
{
    SocketWaits &waits = attempt.Waits();
    ServerConnection connection;
    sockaddr_in server {};
    server.sin_family = AF_INET;
    switch (waits.ResolveServer(host, server.sin_addr)) {
    case IoResult::Ok:
        break;
    case IoResult::Cancelled:
        connection.result = IoResult::Cancelled;
        return connection;
    case IoResult::Failed:
        connection.failure = WorkerTexts::kNoSuchWebsite;
        return connection;
    }
    connection.address = server.sin_addr;
    connection.failure = WorkerTexts::kNotResponding;
    if (port <= 0 || port > 65535)
        return connection;
    server.sin_port = htons(static_cast<std::uint16_t>(port));
    // What follows the connect is bound from here: no server may hold a request open by
    // trickling its answer.
    g_tLastActivity = SteadyMilliseconds();
    connection.result = waits.Connect(socket, server);
    if (connection.result != IoResult::Failed)
        connection.failure = nullptr;
    return connection;
}
