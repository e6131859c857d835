/*
 * Holds the one shared set, built at the first call.
 */
#include "job/AttemptSignals.h"

AttemptSignals &AttemptSignals::Unsignalled()
{
    static AttemptSignals unsignalled;
    return unsignalled;
}
