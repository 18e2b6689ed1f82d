#include <cstring>

#include "app/startup.h"
#include "resources/embedded_resources.h"

int main(int argc, char** argv) {
    // The only option, for the end-to-end tests; the program otherwise takes no command line.
    const bool automation = argc > 1 && std::strcmp(argv[1], "--automation") == 0;
    return quillmere::RunProgram(quillmere::EmbeddedResources(), automation);
}
