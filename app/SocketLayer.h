#pragma once

// Starts the sockets layer for the download worker. On this platform sockets need no start-up
// (the worker asks for no signal on a broken connection itself), so this always succeeds; the
// failure path of start-up stays for a platform that needs one.
bool StartSocketLayer();
