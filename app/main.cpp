#include <cstring>

#include "app/startup.h"
#include "host/diagnostics.h"
#include "resources/embedded_resources.h"

int main(int argc, char** argv) {
    // --automation is for the end-to-end tests; --verbose shows every script sent to the page.
    bool automation = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0) automation = true;
        if (std::strcmp(argv[i], "--verbose") == 0) nimbra::SetVerbose(true);
    }
    return quillmere::RunProgram(quillmere::EmbeddedResources(), automation);
}
