// The loopback speech service as a program, for running Velquin by hand:
// "SpeechService [port]" prints the host to put in VELQUIN_SPEECH_HOST
// and serves until it is stopped.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "SpeechServer.h"

int main(int argc, char** argv) {
  SpeechServer server(static_cast<unsigned short>(argc > 1 ? std::atoi(argv[1]) : 0));
  std::printf("%s\n", server.Host().c_str());
  std::fflush(stdout);
  for (;;) Sleep(INFINITE);
}
