#include "transfer/net/SocketLayer.h"

bool StartSocketLayer()
{
    return true;
}
