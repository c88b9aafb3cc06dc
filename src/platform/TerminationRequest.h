#pragma once

class QObject;

// Turns the system's polite requests to end the program (SIGTERM, SIGINT,
// SIGHUP on Linux) into an orderly quit of the event loop, so that what the
// console does at a normal exit (writing the sessions still running) also
// happens when a service manager or a terminal ends it. Until the event loop
// runs (start-up: reading the settings, building the services, loading the
// window) a request ends the process at once, as the signal would by default:
// nothing has been done yet that an exit would have to write. Call once,
// first thing after the application object exists; context is the
// application object.
void QuitOnTerminationRequest(QObject* context);
