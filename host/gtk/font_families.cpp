#include "host/gtk/font_families.h"

#include <fontconfig/fontconfig.h>

#include "base/handle.h"

namespace nimbra {

bool FontFamilyInstalled(const std::string& family) {
    const Handle<FcPattern*, FcPatternDestroy, nullptr> pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    const Handle<FcObjectSet*, FcObjectSetDestroy, nullptr> fields(
        FcObjectSetBuild(FC_FAMILY, nullptr));
    const Handle<FcFontSet*, FcFontSetDestroy, nullptr> fonts(
        FcFontList(nullptr, pattern.get(), fields.get()));
    return fonts && fonts.get()->nfont > 0;
}

}  // namespace nimbra
