#include "transfer/ServerConnection.h"

#include "transfer/Attempt.h"
#include "transfer/net/AttemptState.h"
#include "transfer/net/Socket.h"
#include "transfer/texts/WorkerTexts.h"

#include <vector>

Step ConnectTo(
    Attempt &attempt, Socket &socket, const std::string &host, int port, ServerAddress &address)
{
    SocketWaits &waits = attempt.Waits();
    std::vector<ServerAddress> addresses;
    if (Step resolved = Step::FromIo(
            waits.ResolveServer(host, addresses, attempt.Network()), WorkerTexts::kNoSuchWebsite);
        !resolved.GoesOn())
        return resolved;
    if (port <= 0 || port > 65535)
        return Step::Failed(WorkerTexts::kNotResponding);
    for (ServerAddress &each : addresses)
        each.SetPort(port);
    // What follows the connect is bound from here: no server may hold a request open by
    // trickling its answer.
    waits.NoteActivity();
    std::size_t winner = 0;
    bool noSocket = false;
    const IoResult connected =
        waits.ConnectFirst(addresses, attempt.Network(), socket, winner, noSocket);
    if (connected == IoResult::Ok)
        address = addresses[winner];
    return Step::FromIo(
        connected, noSocket ? WorkerTexts::kCouldNotCreateSocket : WorkerTexts::kNotResponding);
}
