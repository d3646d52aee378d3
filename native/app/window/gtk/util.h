// Small helpers shared by the GTK backend files.
#pragma once

#include <glib-object.h>

#include <memory>
#include <string_view>

namespace texmint::app {

// Owns one reference to a GObject.
struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) g_object_unref(object);
    }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Owns a string allocated by GLib.
struct GFreeDeleter {
    void operator()(gpointer data) const { g_free(data); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

inline bool starts_with(const char* text, std::string_view prefix) {
    return text != nullptr && std::string_view(text).starts_with(prefix);
}

}  // namespace texmint::app
