// Writes the commands' and settings' declarations as the page reads them, for what stands in
// for the native side (the preview, the page's tests).
#include <iostream>

#include "app/commands.h"

int main() {
    std::cout << quillmere::contractJson().dump(2) << '\n';
    return 0;
}
