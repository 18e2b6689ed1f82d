// Owners for GLib and GObject references, on the one handle template.
#pragma once

#include <glib-object.h>

#include "base/handle.h"

namespace nimbra {

template <typename T>
void UnrefObject(T* object) {
    g_object_unref(object);
}

inline void FreeGChars(gchar* text) {
    g_free(text);
}
inline void FreeStrv(gchar** list) {
    g_strfreev(list);
}
inline void UnrefBytes(GBytes* bytes) {
    g_bytes_unref(bytes);
}
inline void FreeError(GError* error) {
    g_error_free(error);
}

// Holds one reference to a GObject; adopts a reference passed in, unrefs it at the end.
template <typename T>
using GObjectPtr = Handle<T*, UnrefObject<T>, nullptr>;

// A g_free'd string.
using GCharPtr = Handle<gchar*, FreeGChars, nullptr>;
using GStrvPtr = Handle<gchar**, FreeStrv, nullptr>;
using GBytesPtr = Handle<GBytes*, UnrefBytes, nullptr>;
using GErrorPtr = Handle<GError*, FreeError, nullptr>;

}  // namespace nimbra
