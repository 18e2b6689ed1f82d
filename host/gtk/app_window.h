// The program's one window on GTK 3 with its WebKitGTK web view.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/gtk/gobject_ptr.h"
#include "host/paint_path.h"
#include "host/platform_window.h"
#include "host/script_queue.h"
#include "host/window_size.h"

namespace nimbra {

// A path of the file system as the page carries it: as it is when UTF-8, else a file URI.
std::string PathForPage(const char* path);

class AppWindow final : public PlatformWindow {
  public:
    AppWindow(const AppConfig& config, CommandRegistry& registry, VirtualFS& vfs,
              const HostOptions& options, MessageRunner runMessage);
    ~AppWindow() override;
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    int Run(const std::function<void()>& whilePageLoads) override;
    void OnWindowThread(std::function<void()> job) override;
    void SetTopmost(bool on) override;
    void ApplyAppIcon() override;
    void DetachInputMethod() override;
    void ConnectToDesktop() override;
    bool ChooseFile(const FileChoice& choice,
                    std::function<void(const std::string& path)> done) override;
    bool PrintPage(const std::string& pdfPath,
                   std::function<void(const std::string& error)> done) override;

  private:
    // Creating the parts (app_window.cpp, web_view_setup.cpp).
    bool CreateWindow();
    // Owns the application id on the session bus, so that a second start can raise this window.
    void RegisterAsPrimary();
    // Files dropped on the window reach the page as an event, not as a navigation.
    void AcceptDroppedFiles();
    static gboolean OnDesktopTimer(gpointer self);
    // `cpuPainting`: the page is painted on the CPU and shown without GL compositing.
    void CreateWebView(const PaintChoice& paint);
    // The theme fitted to this machine, and the font rules its web processes start with; runs
    // before the toolkit, whose threads would race the environment this sets.
    void FitToMachine(const PaintChoice& paint);
    void WireBridge();
    // The application icon's sizes, decoded once.
    const std::vector<GObjectPtr<GdkPixbuf>>& Icons();
    void TearDown();

    // Page channel.
    void RunScript(const std::string& script);
    void DrainScripts();

    // Serving the app origin (app_scheme.cpp).
    void ServeRequest(WebKitURISchemeRequest* request);

    void AfterNavigation();
    // Runs the job Run was given, once: the first time the web view asks for a file of the app.
    void PageAsked();
    void ToggleInspector();

    // GTK and WebKit signal handlers: plain functions, as G_CALLBACK wants.
    static void OnDestroy(GtkWidget*, gpointer self);
    static gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer self);
    static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self);
    static std::filesystem::path WindowSizeFile();
    static gboolean OnQuitSignal(gpointer self);
    static void OnActivatedAgain(GApplication*, gpointer self);
    static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);
    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self);
    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer self);
    static void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer self);
    static void OnAppScheme(WebKitURISchemeRequest* request, gpointer self);
    static void OnAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);
    static WebKitWebView* OnAutomationCreateWebView(WebKitAutomationSession*, gpointer self);
    static void OnViewClose(WebKitWebView*, gpointer self);
    static void OnViewSized(GtkWidget* view, GdkRectangle* area, gpointer self);
    static gboolean OnLayoutTimer(gpointer self);
    static void OnChooserResponse(GtkNativeDialog* dialog, gint response, gpointer self);
    static void OnPrintFinished(WebKitPrintOperation*, gpointer self);
    static void OnPrintFailed(WebKitPrintOperation*, GError* error, gpointer self);
    void EndPrint(const std::string& error);
    static void OnDragDataReceived(GtkWidget*, GdkDragContext* context, gint x, gint y,
                                   GtkSelectionData* data, guint info, guint time, gpointer self);

    AppConfig config_;
    CommandRegistry& registry_;
    MessageRunner runMessage_;
    VirtualFS& vfs_;
    HostOptions options_;

    GtkWidget* window_ = nullptr;  // owned by GTK until destroyed
    WindowSize size_;              // as it opened, then as the person sized it
    bool sizeChanged_ = false;
    WebKitWebView* view_ = nullptr;  // a child of window_
    GObjectPtr<WebKitWebContext> context_;
    GObjectPtr<WebKitUserContentManager> content_;
    GObjectPtr<GApplication> unique_;
    // The open file dialog and whom to tell; null while none is open.
    GObjectPtr<GtkFileChooserNative> chooser_;
    std::function<void(const std::string& path)> chosen_;
    GObjectPtr<WebKitPrintOperation> print_;
    std::function<void(const std::string& error)> printed_;
    GdkRGBA screenBackground_ = {};
    std::optional<std::filesystem::path> frontendFolder_;
    std::string machineCss_;  // see FitToMachine
    std::optional<std::vector<GObjectPtr<GdkPixbuf>>> icons_;
    std::function<void()> whilePageLoads_;

    // Callbacks that may run after the window is gone check this token first.
    std::shared_ptr<AppWindow*> alive_;
    ScriptQueue queue_;
    bool inspectorOpen_ = false;
    guint layoutTimers_[3] = {0, 0, 0};
    guint quitSignals_[3] = {0, 0, 0};
    bool connectedToDesktop_ = false;
    guint desktopTimer_ = 0;
    int exitCode_ = 0;
};

}  // namespace nimbra
