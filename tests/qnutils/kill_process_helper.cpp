// A program for the KillProcess tests, copied under test names.
//   kill_process_helper sleep       prints "ready", then answers each line on
//                                   its standard input with "alive" until
//                                   it is killed
//   kill_process_helper kill NAME   prints "ready", waits for a line on its
//                                   standard input, then KillProcess(NAME)
//                                   and prints "true" or "false"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "qnutils/tqn_sysfn.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "sleep") == 0) {
        std::cout << "ready" << std::endl;
        for (std::string line; std::getline(std::cin, line);) std::cout << "alive" << std::endl;
        for (;;) pause();
    }
    if (argc == 3 && std::strcmp(argv[1], "kill") == 0) {
        std::cout << "ready" << std::endl;
        std::string line;
        std::getline(std::cin, line);
        const bool result = qnutils::TQNSysfn::KillProcess(argv[2]);
        std::cout << (result ? "true" : "false") << std::endl;
        return 0;
    }
    std::cerr << "usage: kill_process_helper sleep | kill NAME\n";
    return 2;
}
