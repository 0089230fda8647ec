// packetlog FILE: the records of a binary packet log, one readable line each.
#include <iostream>
#include <string>
#include <vector>

#include "PacketLogProgram.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return packetlog::RunPacketLogProgram(args, std::cout, std::cerr);
}
