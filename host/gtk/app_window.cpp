#include "host/gtk/app_window.h"

#include <glib-unix.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <utility>

#include "base/app_paths.h"
#include "base/boot_log.h"
#include "base/file_io.h"
#include "host/diagnostics.h"
#include "host/paint_path.h"

namespace nimbra {
namespace {

// Shown when no window system answers: the program cannot show its interface at all.
constexpr const char* kNoDisplayMessage =
    "Quillmere cannot open its window: no display was found.\n"
    "Start it from a desktop session, or under a virtual display, for example:\n"
    "    xvfb-run -a quillmere\n";

}  // namespace

void ShowStartupNotice(const std::string& title, const std::string& text) {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return;
    }
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                               GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

std::unique_ptr<PlatformWindow> CreatePlatformWindow(const AppConfig& config,
                                                     CommandRegistry& registry, VirtualFS& vfs,
                                                     const HostOptions& options,
                                                     MessageRunner runMessage) {
    return std::make_unique<AppWindow>(config, registry, vfs, options, std::move(runMessage));
}

AppWindow::AppWindow(const AppConfig& config, CommandRegistry& registry, VirtualFS& vfs,
                     const HostOptions& options, MessageRunner runMessage)
    : config_(config),
      registry_(registry),
      runMessage_(std::move(runMessage)),
      vfs_(vfs),
      options_(options),
      alive_(std::make_shared<AppWindow*>(this)),
      queue_([token = std::weak_ptr<AppWindow*>(alive_)] {
          // Any thread: hand the drain to the main loop, which the window belongs to.
          auto* held = new std::weak_ptr<AppWindow*>(token);
          g_main_context_invoke_full(
              nullptr, G_PRIORITY_DEFAULT,
              [](gpointer data) -> gboolean {
                  if (auto alive = static_cast<std::weak_ptr<AppWindow*>*>(data)->lock()) {
                      if (*alive) (*alive)->DrainScripts();
                  }
                  return G_SOURCE_REMOVE;
              },
              held, [](gpointer data) { delete static_cast<std::weak_ptr<AppWindow*>*>(data); });
      }) {}

AppWindow::~AppWindow() {
    TearDown();
}

int AppWindow::Run(const std::function<void()>& whilePageLoads) {
    const PaintChoice paint = SetPaintPath();
    WriteBootLog(std::string("painting on the ") + (paint.cpu ? "CPU without compositing" : "GPU") +
                 " (" + paint.reason + ")");
    FitToMachine(paint);
    // The desktop ties the window to its entry and icon by this name.
    if (!config_.appId.empty()) g_set_prgname(config_.appId.c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs(kNoDisplayMessage, stderr);
        return -2;
    }
    // A logout or a kill ends the program as its close button does: the web processes go with
    // the window instead of painting on for seconds, and anything unsaved is saved once more.
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    for (std::size_t i = 0; i < std::size(signals); ++i) {
        quitSignals_[i] = g_unix_signal_add(signals[i], OnQuitSignal, this);
    }
    // Only once the display is open: set before, GDK loses the copy when it cannot open one.
    if (!config_.appId.empty()) gdk_set_program_class(config_.appId.c_str());
    if (!CreateWindow()) return -1;
    gtk_widget_show_all(window_);
    // The web view's processes take a few hundred milliseconds to start and ask for the page:
    // the rest of the program's own start runs meanwhile instead of before them, but only once
    // they have started: on two cores it would take the time they need to start.
    whilePageLoads_ = whilePageLoads;
    CreateWebView(paint);
    gtk_main();
    return exitCode_;
}

void AppWindow::RegisterAsPrimary() {
    if (config_.appId.empty() || !g_application_id_is_valid(config_.appId.c_str())) return;
    unique_.reset(g_application_new(config_.appId.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    // Without a session bus there is no one to ask for the window: nothing else changes.
    if (!g_application_register(unique_.get(), nullptr, nullptr)) {
        unique_.reset();
        return;
    }
    g_signal_connect(unique_.get(), "activate", G_CALLBACK(OnActivatedAgain), this);
}

void AppWindow::AcceptDroppedFiles() {
    if (!window_) return;
    gtk_drag_dest_set(window_, GTK_DEST_DEFAULT_ALL, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_dest_add_uri_targets(window_);
    g_signal_connect(window_, "drag-data-received", G_CALLBACK(OnDragDataReceived), this);
}

// Each is a round trip to the session bus, and where there is none GIO forks the program to
// look for one: both wait for the first word, or for a page that never shows one.
void AppWindow::ConnectToDesktop() {
    if (connectedToDesktop_) return;
    connectedToDesktop_ = true;
    if (desktopTimer_) g_source_remove(desktopTimer_);
    desktopTimer_ = 0;
    RegisterAsPrimary();
    AcceptDroppedFiles();
}

gboolean AppWindow::OnDesktopTimer(gpointer self) {
    auto* w = static_cast<AppWindow*>(self);
    w->desktopTimer_ = 0;
    w->ConnectToDesktop();
    return G_SOURCE_REMOVE;
}

void AppWindow::OnActivatedAgain(GApplication*, gpointer self) {
    auto* w = static_cast<AppWindow*>(self);
    if (w->window_) gtk_window_present(GTK_WINDOW(w->window_));
}

bool AppWindow::CreateWindow() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (!window_) return false;
    gtk_window_set_title(GTK_WINDOW(window_), config_.title.c_str());
    if (config_.darkTheme) {
        if (GtkSettings* toolkit = gtk_settings_get_default())
            g_object_set(toolkit, "gtk-application-prefer-dark-theme", TRUE, nullptr);
    }
    // GTK sizes in logical pixels already: the scale factor is applied by the toolkit. The
    // window opens at the size the person gave it last, else at one that uses a large screen,
    // and never larger than the screen's work area (a laptop's 768 rows less its panel).
    WindowSize area;
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor) {
        GdkRectangle rect{};
        gdk_monitor_get_workarea(monitor, &rect);
        area = {rect.width, rect.height};
    }
    std::string kept;
    std::optional<WindowSize> remembered;
    if (config_.resizable && ReadFileBytes(WindowSizeFile(), kept))
        remembered = ParseWindowSize(kept);
    size_ = OpeningSize({config_.width, config_.height}, area, remembered);
    gtk_window_set_default_size(GTK_WINDOW(window_), size_.width, size_.height);
    if (size_.maximized) gtk_window_maximize(GTK_WINDOW(window_));
    gtk_window_set_resizable(GTK_WINDOW(window_), config_.resizable);
    if (config_.center) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    if (config_.alwaysOnTop) SetTopmost(true);

    char css[96];
    std::snprintf(css, sizeof css, "window { background-color: #%02X%02X%02X; }",
                  AppConfig::Red(config_.backgroundColor),
                  AppConfig::Green(config_.backgroundColor),
                  AppConfig::Blue(config_.backgroundColor));
    GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window_),
                                   GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    g_signal_connect(window_, "destroy", G_CALLBACK(OnDestroy), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(OnConfigure), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(OnWindowState), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKeyPress), this);
    queue_.SetWindowPresent(true);
    return true;
}

// The size a person gives the window is kept for the next start; a maximised window keeps
// the size it had before, to return to.
gboolean AppWindow::OnConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer self) {
    auto* w = static_cast<AppWindow*>(self);
    if (!w->size_.maximized) {
        gtk_window_get_size(GTK_WINDOW(widget), &w->size_.width, &w->size_.height);
        w->sizeChanged_ = true;
    }
    return FALSE;
}

gboolean AppWindow::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* w = static_cast<AppWindow*>(self);
    const bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    if (maximized != w->size_.maximized) w->sizeChanged_ = true;
    w->size_.maximized = maximized;
    return FALSE;
}

std::filesystem::path AppWindow::WindowSizeFile() {
    return AppTempDir() / "window-size";
}

void AppWindow::OnDestroy(GtkWidget*, gpointer self) {
    auto* w = static_cast<AppWindow*>(self);
    if (w->sizeChanged_ && w->config_.resizable && EnsurePrivateDir(AppTempDir()))
        ReplaceFileAtomically(WindowSizeFile(), FormatWindowSize(w->size_));
    w->queue_.SetClosing();
    w->registry_.SetScriptRunner(nullptr);  // no event may reach a window that is going away
    w->window_ = nullptr;
    w->view_ = nullptr;
    gtk_main_quit();
}

gboolean AppWindow::OnQuitSignal(gpointer self) {
    auto* w = static_cast<AppWindow*>(self);
    WriteBootLog("asked to quit by a signal");
    if (w->window_) {
        gtk_widget_destroy(w->window_);  // OnDestroy ends the main loop
    } else {
        gtk_main_quit();
    }
    return G_SOURCE_CONTINUE;
}

gboolean AppWindow::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* w = static_cast<AppWindow*>(self);
    // Ctrl+Q and Ctrl+W close the window as its close button does (OnDestroy ends the loop).
    const bool control =
        (event->state & gtk_accelerator_get_default_mod_mask()) == GDK_CONTROL_MASK;
    const guint key = gdk_keyval_to_lower(event->keyval);
    if (control && (key == GDK_KEY_q || key == GDK_KEY_w) && w->window_) {
        WriteBootLog("asked to quit by the keyboard");
        gtk_widget_destroy(w->window_);
        return TRUE;
    }
    if (event->keyval != GDK_KEY_F12) return FALSE;
    if (!w->config_.devTools || !w->view_) return FALSE;
    w->ToggleInspector();
    return TRUE;
}

void AppWindow::ToggleInspector() {
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
    if (inspectorOpen_) {
        webkit_web_inspector_close(inspector);
    } else {
        webkit_web_inspector_show(inspector);
    }
    inspectorOpen_ = !inspectorOpen_;
}

void AppWindow::SetTopmost(bool on) {
    if (window_) gtk_window_set_keep_above(GTK_WINDOW(window_), on);
}

const std::vector<GObjectPtr<GdkPixbuf>>& AppWindow::Icons() {
    if (icons_) return *icons_;
    icons_.emplace();
    for (std::string_view png : options_.iconPngs) {
        GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
        if (!loader) continue;
        const auto* bytes = reinterpret_cast<const guchar*>(png.data());
        if (!gdk_pixbuf_loader_write(loader.get(), bytes, png.size(), nullptr) ||
            !gdk_pixbuf_loader_close(loader.get(), nullptr)) {
            continue;  // a damaged size is left out; the others still serve
        }
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get())) {
            icons_->emplace_back(GDK_PIXBUF(g_object_ref(pixbuf)));
        }
    }
    return *icons_;
}

void AppWindow::ApplyAppIcon() {
    const std::vector<GObjectPtr<GdkPixbuf>>& sizes = Icons();
    if (!window_ || sizes.empty()) return;
    GList* icons = nullptr;
    for (const GObjectPtr<GdkPixbuf>& icon : sizes) icons = g_list_append(icons, icon.get());
    gtk_window_set_icon_list(GTK_WINDOW(window_), icons);  // takes its own references
    g_list_free(icons);
}

void AppWindow::DetachInputMethod() {
    // Keys reach the page one by one; no input method composes text for it.
    if (view_) webkit_web_view_set_input_method_context(view_, nullptr);
}

void AppWindow::PageAsked() {
    if (!whilePageLoads_) return;
    const auto job = std::move(whilePageLoads_);
    whilePageLoads_ = nullptr;
    job();
}

void AppWindow::AfterNavigation() {
    if (!window_ || !view_) return;
    gtk_widget_queue_resize(GTK_WIDGET(view_));
    static constexpr guint kDelays[3] = {250, 800, 2000};
    for (int i = 0; i < 3; ++i) {
        if (layoutTimers_[i]) g_source_remove(layoutTimers_[i]);
        // One-shot: each re-applies the view's size once, as late layouts can need.
        layoutTimers_[i] = g_timeout_add(kDelays[i], OnLayoutTimer, this);
    }
    gtk_window_present(GTK_WINDOW(window_));
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    static constexpr guint kDesktopAtLatestSeconds = 5;
    if (!connectedToDesktop_ && !desktopTimer_) {
        desktopTimer_ = g_timeout_add_seconds(kDesktopAtLatestSeconds, OnDesktopTimer, this);
    }
}

gboolean AppWindow::OnLayoutTimer(gpointer self) {
    auto* w = static_cast<AppWindow*>(self);
    for (guint& id : w->layoutTimers_) {
        if (id == g_source_get_id(g_main_current_source())) id = 0;
    }
    if (w->view_) gtk_widget_queue_resize(GTK_WIDGET(w->view_));
    return G_SOURCE_REMOVE;
}

void AppWindow::OnDragDataReceived(GtkWidget*, GdkDragContext* context, gint x, gint y,
                                   GtkSelectionData* data, guint, guint time, gpointer self) {
    auto* w = static_cast<AppWindow*>(self);
    GStrvPtr uris(gtk_selection_data_get_uris(data));
    bool emitted = false;
    if (uris && uris.get()[0]) {
        // The first file only; other kinds of URI carry no local path and emit nothing.
        if (GCharPtr path(g_filename_from_uri(uris.get()[0], nullptr, nullptr)); path) {
            w->registry_.Emit("file-dropped",
                              Json{{"path", PathForPage(path.get())}, {"x", x}, {"y", y}});
            emitted = true;
        }
    }
    gtk_drag_finish(context, emitted, FALSE, time);
}

std::string PathForPage(const char* path) {
    if (g_utf8_validate(path, -1, nullptr)) return path;
    // Not UTF-8: as a file URI, its bytes escaped (see base/file_uri.h).
    GCharPtr uri(g_filename_to_uri(path, nullptr, nullptr));
    return uri ? uri.get() : "";
}

void AppWindow::RunScript(const std::string& script) {
    if (!view_) return;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

void AppWindow::OnWindowThread(std::function<void()> job) {
    struct Held {
        std::weak_ptr<AppWindow*> alive;
        std::function<void()> job;
    };
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* held = static_cast<Held*>(data);
            if (auto alive = held->alive.lock(); alive && *alive) held->job();
            return G_SOURCE_REMOVE;
        },
        new Held{alive_, std::move(job)}, [](gpointer data) { delete static_cast<Held*>(data); });
}

void AppWindow::DrainScripts() {
    queue_.Drain([this](const std::string& script) { RunScript(script); });
}

void AppWindow::TearDown() {
    queue_.SetClosing();
    registry_.SetScriptRunner(nullptr);
    queue_.Discard();
    for (guint& id : layoutTimers_) {
        if (id) g_source_remove(id);
        id = 0;
    }
    for (guint& id : quitSignals_) {
        if (id) g_source_remove(id);
        id = 0;
    }
    if (desktopTimer_) g_source_remove(desktopTimer_);
    desktopTimer_ = 0;
    *alive_ = nullptr;  // wake-ups still in the main loop find nobody home
    if (window_) {
        g_signal_handlers_disconnect_by_data(window_, this);
        if (view_) g_signal_handlers_disconnect_by_data(view_, this);
        gtk_widget_destroy(window_);
        window_ = nullptr;
        view_ = nullptr;
    }
    if (content_) g_signal_handlers_disconnect_by_data(content_.get(), this);
    if (context_) g_signal_handlers_disconnect_by_data(context_.get(), this);
    content_.reset();
    context_.reset();
}

}  // namespace nimbra
