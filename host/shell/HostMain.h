#pragma once

namespace ardovan {

// The whole life of the host process: start-up, the event loop, shutdown.
int runHost(int argc, char** argv);

} // namespace ardovan
