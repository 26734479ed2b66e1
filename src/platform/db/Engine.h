#pragma once

// The engine's settings for the whole process, made before its first use.
namespace qv::db::internal {

// Turns off the engine's count of the memory it holds (each allocation would take a global lock
// for it; nothing here reads it) and starts the engine; whether it started. Call before any other
// use of the engine; later calls only say so again, and once something else has started it the
// count simply stays on.
bool prepareEngine();

// How the program opens its connections: each one is used by one thread at a time (the main
// thread's, or a worker's own), so the engine need not lock it around every call.
int connectionFlags(bool readOnly, bool create);

}  // namespace qv::db::internal
