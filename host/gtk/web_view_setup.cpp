#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/app_paths.h"
#include "base/ascii.h"
#include "base/boot_log.h"
#include "base/file_io.h"
#include "host/app_origin.h"
#include "host/gtk/app_window.h"
#include "host/gtk/font_families.h"
#include "host/gtk/paint_settings.h"
#include "host/init_script.h"
#include "host/machine_style.h"
#include "host/page_language.h"
#include "host/web_message.h"

extern "C" const char nimbra_page_shim[];
extern "C" const char nimbra_page_shim_end[];
extern "C" const char nimbra_page_gate[];
extern "C" const char nimbra_page_gate_end[];

namespace nimbra {
namespace {

// The isolated world where the message handler and its gate live, out of the page's reach.
constexpr const char* kGateWorld = "nimbra-gate";
// The signal name in WireBridge spells this out again after "script-message-received::", so the
// two have to change together.
constexpr const char* kHandler = "nimbra";

// The length is the distance between the two symbols, so the bytes need no terminating NUL.
std::string Embedded(const char* begin, const char* end) {
    return std::string(begin, static_cast<std::size_t>(end - begin));
}

// Scripts and styles of ours go into the program's own pages and nowhere else.
const gchar* const* AppOriginOnly() {
    // Both statics live until the program ends, so the returned pointer stays valid. kAllow points
    // into kPattern, which therefore has to be built first; the null entry ends the list.
    static const std::string kPattern = std::string(kAppOrigin) + "/*";
    static const gchar* const kAllow[] = {kPattern.c_str(), nullptr};
    return kAllow;
}

// A null `world` runs the script among the page's own globals, where the page can see what it
// defines. A named world shares the DOM but has globals of its own.
void AddDocumentStartScript(WebKitUserContentManager* content, const std::string& source,
                            const char* world) {
    const gchar* const* allow = AppOriginOnly();
    WebKitUserScript* script =
        world ? webkit_user_script_new_for_world(
                    source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, allow, nullptr)
              : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, script);
    // The manager holds its own reference by now, so this drops the one the constructor gave.
    webkit_user_script_unref(script);
}

// The page's theme fitted to this machine (see MachineStyleFor), over the page's own styles.
void AddMachineStyle(WebKitUserContentManager* content, const std::string& css) {
    if (css.empty()) return;
    // At user level a declaration beats the page's own only when it is marked !important, as those
    // from MachineStyleFor are.
    WebKitUserStyleSheet* sheet =
        webkit_user_style_sheet_new(css.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                    WEBKIT_USER_STYLE_LEVEL_USER, AppOriginOnly(), nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
}

std::string SchemeOf(const std::string& uri) {
    const auto colon = uri.find(':');
    return AsciiLower(colon == std::string::npos ? std::string_view()
                                                 : std::string_view(uri).substr(0, colon));
}

}  // namespace

void AppWindow::FitToMachine(const PaintChoice& paint) {
    frontendFolder_ = TrustedStaticFolder(config_.staticFolder);
    std::string theme;
    // The embedded theme takes over when there is no static folder or its file cannot be read. The
    // folder is tested first because the path is built by dereferencing it.
    if (!frontendFolder_ || !ReadFileBytes(*frontendFolder_ / "css/theme.css", theme)) {
        if (const auto embedded = vfs_.Bytes("/css/theme.css")) theme = *embedded;
    }
    const auto t0 = std::chrono::steady_clock::now();
    // The time logged includes the font lookups, since FontFamilyInstalled is called from inside
    // MachineStyleFor.
    MachineStyle style = MachineStyleFor(theme, FontFamilyInstalled, paint.cpu);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
            .count();
    WriteBootLog("machine style in " + std::to_string(ms) + " ms" +
                 (style.css.empty() ? ": the theme as it is" : ""));
    // Moved out only after the log line has read it; `families` is untouched and still whole for
    // the font rules below.
    machineCss_ = std::move(style.css);
    WriteBootLog(SetFontRules(style.families, AppTempDir() / "fonts.conf"));
}

// Needs window_ to exist already, because the finished view is added to it.
void AppWindow::CreateWebView(const PaintChoice& paint) {
    // Profile data under the program's own per-user folder, kept across runs.
    const std::filesystem::path base = AppTempDir() / "webview";
    EnsurePrivateDir(base);
    GObjectPtr<WebKitWebsiteDataManager> data(
        webkit_website_data_manager_new("base-data-directory", (base / "data").c_str(),
                                        "base-cache-directory", (base / "cache").c_str(), nullptr));
    // The context keeps its own reference to the data manager, so `data` can release its one when
    // this function returns.
    context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
    // One local page: no browsing caches to keep warm.
    webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // WebKit would otherwise pass the locale's own name, and "C" makes the page's Intl throw.
    std::vector<std::string> names;
    // GLib owns this array and ends it with a null pointer, so the loop needs no count and copies
    // each name.
    for (const gchar* const* n = g_get_language_names(); *n; ++n) names.emplace_back(*n);
    const std::vector<std::string> languages = PageLanguages(names, config_.language);
    // `list` only borrows the characters held by `languages`, so `languages` must stay alive and
    // unchanged until WebKit has been given the list. The null pushed last marks its end.
    std::vector<const gchar*> list;
    for (const std::string& l : languages) list.push_back(l.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(context_.get(), list.data());

    // Registered before the load starts, so the first request for the app's scheme already finds
    // its handler. `this` is passed without a destroy callback: the window has to outlive the
    // requests the context sends it.
    webkit_web_context_register_uri_scheme(context_.get(), std::string(kAppScheme).c_str(),
                                           OnAppScheme, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    // Secure and CORS-enabled; not "local", which breaks module scripts.
    const std::string scheme(kAppScheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

    if (options_.automation) {
        // A driver needs both steps: the context has to allow sessions, and OnAutomationStarted
        // has to tell the new session where to get its view.
        webkit_web_context_set_automation_allowed(context_.get(), TRUE);
        g_signal_connect(context_.get(), "automation-started", G_CALLBACK(OnAutomationStarted),
                         this);
    }

    content_.reset(webkit_user_content_manager_new());
    // WireBridge works on content_, so it follows the reset. Scripts and style are in place before
    // the view loads anything, because a document-start script does not run in a document that has
    // already started.
    WireBridge();
    AddMachineStyle(content_.get(), machineCss_);

    // These three properties can be set only at construction, hence g_object_new. The container
    // takes over the widget's floating reference when the view is added below, so view_ does not
    // own it.
    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                     content_.get(), "is-controlled-by-automation", options_.automation, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, config_.devTools);
    ApplyPaintChoice(settings, paint);
    // GDK wants channels from 0 to 1: 255 becomes 1.0 and 51 becomes 0.2. The alpha of 1.0 keeps
    // the view opaque.
    GdkRGBA background = {AppConfig::Red(config_.backgroundColor) / 255.0,
                          AppConfig::Green(config_.backgroundColor) / 255.0,
                          AppConfig::Blue(config_.backgroundColor) / 255.0, 1.0};
    webkit_web_view_set_background_color(view_, &background);
    // The window takes dropped files; the view would otherwise navigate to them.
    gtk_drag_dest_unset(GTK_WIDGET(view_));

    // Connected before the view is added and the load begins, so the first size and the first
    // navigation already reach these handlers.
    g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(OnLoadFailed), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(view_, "create", G_CALLBACK(OnCreate), this);
    g_signal_connect(view_, "close", G_CALLBACK(OnViewClose), this);
    g_signal_connect(view_, "size-allocate", G_CALLBACK(OnViewSized), this);

    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    webkit_web_view_load_uri(view_, config_.url.c_str());
    // The queue learns of the view only once view_ is set and its load has been requested; the
    // drain then deals with scripts already waiting.
    queue_.SetWebViewPresent(true);
    queue_.SetReady(true);
    DrainScripts();
}

void AppWindow::OnViewSized(GtkWidget* widget, GdkRectangle* area, gpointer self) {
    const auto* w = static_cast<AppWindow*>(self);
    auto* view = WEBKIT_WEB_VIEW(widget);
    // With a design width of 1000 deciding the fit and maxZoom 2, growing from 1500 to 1504 pixels
    // moves the zoom from 1.500 to 1.504, which is skipped. The comparison is with the zoom in
    // force, so small steps add up until they pass 0.005.
    const double zoom = PageZoom(area->width, area->height, w->config_.scale);
    // Only a real change: a new zoom lays the page out again.
    if (std::abs(webkit_web_view_get_zoom_level(view) - zoom) > 0.005)
        webkit_web_view_set_zoom_level(view, zoom);
}

void AppWindow::WireBridge() {
    // Scripts run by the registry and replies to messages go through this one queue.
    registry_.SetScriptRunner(queue_.Runner());
    // Connected before the handler is registered, so no message can arrive without a receiver.
    g_signal_connect(content_.get(), "script-message-received::nimbra", G_CALLBACK(OnScriptMessage),
                     this);
    webkit_user_content_manager_register_script_message_handler_in_world(content_.get(), kHandler,
                                                                         kGateWorld);
    // The shim is added ahead of the init script, and scripts of one world run in the order they
    // were added. The gate goes into kGateWorld because the handler can be reached only there.
    AddDocumentStartScript(content_.get(), Embedded(nimbra_page_shim, nimbra_page_shim_end),
                           nullptr);
    AddDocumentStartScript(content_.get(), std::string(InitScript()), nullptr);
    AddDocumentStartScript(content_.get(), Embedded(nimbra_page_gate, nimbra_page_gate_end),
                           kGateWorld);
}

void AppWindow::OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer self) {
    auto* w = static_cast<AppWindow*>(self);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    GCharPtr text(jsc_value_to_string(value));
    // Answered from the command thread, through the queue, the page receiving the parsed
    // value as a posted message. The JSON goes as a string for JSON.parse: as a literal in
    // the script, a long answer (the error book's thousand rows) was compiled as code.
    w->runMessage_(
        [&registry = w->registry_, &queue = w->queue_, message = std::string(text.get())] {
            HandleGateMessage(registry, message, [&queue](const std::string& json) {
                queue.Push("window.__nimbra_shim_deliver(JSON.parse(" + Json(json).dump() + "));");
            });
        });
}

// A page that never asked for a file of the app (its load failed first) still gets the
// program's start: the window's close saves what it read.
void AppWindow::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    static_cast<AppWindow*>(self)->PageAsked();
    static_cast<AppWindow*>(self)->AfterNavigation();
}

gboolean AppWindow::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self) {
    // WebKit reports the load as finished after a failure too, so OnLoadChanged makes these two
    // calls again; both have to bear being repeated.
    static_cast<AppWindow*>(self)->PageAsked();
    static_cast<AppWindow*>(self)->AfterNavigation();
    return FALSE;  // WebKit's own error page is shown
}

gboolean AppWindow::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) {
    auto* w = static_cast<AppWindow*>(self);
    // Other decisions, such as those about responses, are left to WebKit's default. The cast below
    // is valid for these two types only.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        return FALSE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string uri =
        webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const bool newWindow = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    // about:blank is refused too: the window would be left without its page and its bridge.
    // about:srcdoc can only be an inner frame, which the origin gate keeps off the bridge.
    if (!newWindow && (IsAppOrigin(uri) || uri == "about:srcdoc")) {
        // Returning TRUE tells WebKit that the decision was made here, so its default does not
        // run.
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // From here on the view itself goes nowhere. A clicked https link opens outside, while the
    // same address set by a script without a user gesture, or a mailto: link, is just dropped.
    const std::string scheme = SchemeOf(uri);
    if ((scheme == "http" || scheme == "https") &&
        webkit_navigation_action_is_user_gesture(action) && w->window_) {
        // Outside links belong in the desktop's browser, never inside the program.
        gtk_show_uri_on_window(GTK_WINDOW(w->window_), uri.c_str(), GDK_CURRENT_TIME, nullptr);
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

GtkWidget* AppWindow::OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;  // one window only; window.open is refused
}

void AppWindow::OnAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self) {
    auto* w = static_cast<AppWindow*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, w->config_.name.c_str());
    unsigned v[3] = {0, 0, 0};
    // Parts that are missing keep their 0: "2.1" gives 2, 1, 0, and text without a leading number
    // gives 0, 0, 0.
    std::sscanf(w->config_.version.c_str(), "%u.%u.%u", &v[0], &v[1], &v[2]);
    webkit_application_info_set_version(info, v[0], v[1], v[2]);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(OnAutomationCreateWebView), self);
}

WebKitWebView* AppWindow::OnAutomationCreateWebView(WebKitAutomationSession*, gpointer self) {
    // The driver asks for a new view but gets the window's existing one, which was built with
    // is-controlled-by-automation for this use.
    return static_cast<AppWindow*>(self)->view_;
}

void AppWindow::OnViewClose(WebKitWebView*, gpointer self) {
    auto* w = static_cast<AppWindow*>(self);
    // The view is a child of the window and goes with it, so neither may be used after this call.
    if (w->window_) gtk_widget_destroy(w->window_);
}

}  // namespace nimbra
