#include "app/startup.h"
#include "resources/embedded_resources.h"

int main() { return quillmere::RunProgram(quillmere::EmbeddedResources()); }
