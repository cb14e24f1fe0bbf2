// quorva-server: the verification server on standard input and output.
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <iostream>

#include "base/start_up_switches.h"
#include "server/server.h"

int main()
{
    std::ios::sync_with_stdio(false);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    Server server(std::cin, std::cout, STDOUT_FILENO, startUpSwitches().oldSyntax);
    return server.run();
}
