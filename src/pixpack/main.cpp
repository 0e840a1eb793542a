#include "walk.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    // A caller that stops reading our console must not stop the conversion.
    std::signal(SIGPIPE, SIG_IGN);
    return pixpack::runPixpack(argc, argv, stdout, STDIN_FILENO);
}
