#include "transfer/ServerConnection.h"

#include "transfer/Attempt.h"
#include "transfer/net/AttemptState.h"
#include "transfer/net/Socket.h"
#include "transfer/texts/WorkerTexts.h"

#include <vector>

ServerConnection ConnectTo(Attempt &attempt, Socket &socket, const std::string &host, int port)
{
    SocketWaits &waits = attempt.Waits();
    ServerConnection connection;
    std::vector<ServerAddress> addresses;
    switch (waits.ResolveServer(host, addresses, attempt.Network())) {
    case IoResult::Ok:
        break;
    case IoResult::Cancelled:
        connection.result = IoResult::Cancelled;
        return connection;
    case IoResult::Failed:
        connection.failure = WorkerTexts::kNoSuchWebsite;
        return connection;
    }
    connection.failure = WorkerTexts::kNotResponding;
    if (port <= 0 || port > 65535)
        return connection;
    for (ServerAddress &address : addresses)
        address.SetPort(port);
    // What follows the connect is bound from here: no server may hold a request open by
    // trickling its answer.
    g_tLastActivity = SteadyMilliseconds();
    std::size_t winner = 0;
    bool noSocket = false;
    connection.result = waits.ConnectFirst(addresses, attempt.Network(), socket, winner, noSocket);
    if (connection.result == IoResult::Ok)
        connection.address = addresses[winner];
    if (connection.result != IoResult::Failed)
        connection.failure = nullptr;
    else if (noSocket)
        connection.failure = WorkerTexts::kCouldNotCreateSocket;
    return connection;
}
