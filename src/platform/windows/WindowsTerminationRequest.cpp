#include "platform/TerminationRequest.h"

void QuitOnTerminationRequest(QObject*)
{
    // A windowed program on Windows gets no console signals; closing its
    // window is the orderly way, and Qt ends the event loop then.
}
