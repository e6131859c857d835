#include "SocketLayer.h"

bool StartSocketLayer()
{
    return true;
}
