// The floor for the desktop benchmarks: a GTK window of the program's size with a WebKitGTK
// web view showing a blank page, and nothing else. Not part of the product. It paints the way
// the program does (the same choice of path, made by the same code); with --gl it keeps
// WebKitGTK's own default, GL compositing, for a floor on that path too.
// Writes "shown" to standard output once the page's first frame is painted, found the way the
// program finds its first word painted (a task after the next animation frame); runs until
// killed. With --keys the page is one line of text instead, typed into 200 times the way the
// benchmark types into the program; it writes "keys " and the median and 99th percentile of
// the times to the letter's frame begun and rendered, in ms (a title holds no 400 samples).
// With --card it shows a word card and a typing line that take real keys, and writes
// "shown rect X Y WIDTH HEIGHT", the typing line's box in the window.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

#include "host/gtk/paint_settings.h"

namespace {

constexpr const char* kPage =
    "<!DOCTYPE html><html><body style='background:#0b1117'><script>"
    "requestAnimationFrame(function () {"
    "  setTimeout(function () { document.title = 'shown'; }, 0);"
    "});"
    "</script></body></html>";

// The same keystroke loop as bench/desktop_startup.js, on a line of text.
constexpr const char* kKeysPage =
    "<!DOCTYPE html><html><body style='background:#0b1117;color:#eee;font:40px monospace'>"
    "<div id='line'></div><script>"
    "const line = document.getElementById('line');"
    "document.addEventListener('keydown', function (e) {"
    "  line.textContent = (line.textContent.length > 24 ? '' : line.textContent) + e.key;"
    "});"
    "const samples = [];"
    "function one() {"
    "  if (samples.length >= 200) {"
    "    const at = (k) => {"
    "      const v = samples.map((s) => s[k]).sort((a, b) => a - b);"
    "      return { median: v[99], p99: v[197] };"
    "    };"
    "    document.title = 'keys ' + JSON.stringify({ begun: at(0), rendered: at(1) });"
    "    return;"
    "  }"
    "  const t0 = performance.now();"
    "  document.dispatchEvent(new KeyboardEvent('keydown', { key: 'a', bubbles: true }));"
    "  requestAnimationFrame(function () {"
    "    const begun = performance.now() - t0;"
    "    setTimeout(function () {"
    "      samples.push([begun, performance.now() - t0]);"
    "      setTimeout(one, 20);"
    "    }, 0);"
    "  });"
    "}"
    "setTimeout(one, 3000);"
    "</script></body></html>";

// A word card and its typing line, the least a trainer draws: the floor for real keys sent
// through the X server (--card). Letters typed are shown; "shown" once painted.
constexpr const char* kCardPage =
    "<!DOCTYPE html><html><body style='margin:0;background:#17110B;color:#F3ECDD;"
    "font:20px sans-serif;display:flex;align-items:center;justify-content:center;height:100vh'>"
    "<div style='background:#E8D4A8;color:#2A2018;border-radius:12px;padding:28px 40px;"
    "width:380px'><div style='font:bold 56px serif'>abandon</div>"
    "<div>/əˈbændən/</div><div>vt. 放弃，抛弃</div></div>"
    "<div style='margin-left:40px;border:1px solid #B8935A;border-radius:12px;padding:28px;"
    "width:380px;font:40px monospace'><span id='typed'></span><span style='opacity:.3'>|</span>"
    "</div><script>"
    "const typed = document.getElementById('typed');"
    "document.addEventListener('keydown', function (e) {"
    "  if (e.key.length !== 1) return;"
    "  typed.textContent = (typed.textContent.length > 12 ? '' : typed.textContent) + e.key;"
    "});"
    "requestAnimationFrame(function () {"
    "  setTimeout(function () {"
    "    const r = typed.parentNode.getBoundingClientRect();"
    "    document.title = 'shown rect ' + [r.x, r.y, r.width, r.height].map(Math.round).join(' ');"
    "  }, 0);"
    "});"
    "</script></body></html>";

void onTitle(WebKitWebView* view, GParamSpec*, gpointer) {
    const gchar* title = webkit_web_view_get_title(view);
    if (!title || (std::strncmp(title, "shown", 5) != 0 && std::strncmp(title, "keys ", 5) != 0))
        return;
    std::puts(title);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    bool keys = false;
    bool card = false;
    bool gl = false;
    for (int i = 1; i < argc; ++i) {
        keys = keys || std::strcmp(argv[i], "--keys") == 0;
        card = card || std::strcmp(argv[i], "--card") == 0;
        gl = gl || std::strcmp(argv[i], "--gl") == 0;
    }
    const nimbra::PaintChoice paint = gl ? nimbra::PaintChoice{} : nimbra::SetPaintPath();
    if (!gtk_init_check(&argc, &argv)) return 2;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1120, 760);
    GtkWidget* view = webkit_web_view_new();
    nimbra::ApplyPaintChoice(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)), paint);
    g_signal_connect(view, "notify::title", G_CALLBACK(onTitle), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                              keys   ? kKeysPage
                              : card ? kCardPage
                                     : kPage,
                              nullptr);
    gtk_main();
    return 0;
}
