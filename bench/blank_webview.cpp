// The floor for the desktop benchmarks: a GTK window of the program's size with a WebKitGTK
// web view showing a blank page, and nothing else. Not part of the product.
// Writes "shown" to standard output once the page's first frame is painted, found the way the
// program finds its first word painted (a task after the next animation frame); runs until
// killed.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kPage =
    "<!DOCTYPE html><html><body style='background:#0b1117'><script>"
    "requestAnimationFrame(function () {"
    "  setTimeout(function () { document.title = 'shown'; }, 0);"
    "});"
    "</script></body></html>";

void onTitle(WebKitWebView* view, GParamSpec*, gpointer) {
    const gchar* title = webkit_web_view_get_title(view);
    if (!title || std::strcmp(title, "shown") != 0) return;
    std::puts("shown");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) return 2;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1120, 760);
    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "notify::title", G_CALLBACK(onTitle), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, nullptr);
    gtk_main();
    return 0;
}
