// toolpath: what the host's planner asked for and what the board executed,
// drawn into one PNG.
#include <iostream>
#include <string>
#include <vector>

#include "ToolpathProgram.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return toolpath::RunToolpathProgram(args, std::cout, std::cerr);
}
