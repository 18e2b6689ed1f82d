// The page printed through the web view's own printing: into a PDF file without a dialog, or
// through the desktop's print dialog (which can also print to a file).
#include "host/gtk/app_window.h"

namespace nimbra {

// A set print_ marks a print in progress, so a second request gets false and its `done` is never
// called. After true, `done` may already have run: a bad path or a cancelled dialog reports before
// this returns.
bool AppWindow::PrintPage(const std::string& pdfPath,
                          std::function<void(const std::string& error)> done) {
    if (!view_ || print_) return false;
    print_.reset(webkit_print_operation_new(view_));
    GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
    GObjectPtr<GtkPageSetup> page(gtk_page_setup_new());
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size(page.get(), a4);
    gtk_print_settings_set_paper_size(settings.get(), a4);
    gtk_paper_size_free(a4);
    gtk_page_setup_set_orientation(page.get(), GTK_PAGE_ORIENTATION_PORTRAIT);
    gtk_page_setup_set_top_margin(page.get(), 12, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(page.get(), 12, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(page.get(), 14, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(page.get(), 14, GTK_UNIT_MM);
    if (!pdfPath.empty()) {
        GError* error = nullptr;
        // Fails for a relative path, since a file URI needs an absolute one.
        gchar* uri = g_filename_to_uri(pdfPath.c_str(), nullptr, &error);
        if (!uri) {
            const std::string why = error ? error->message : "bad path";
            g_clear_error(&error);
            // Without this, print_ would stay set and block later prints. The view's colour is
            // still untouched here, so EndPrint isn't needed.
            print_.reset();
            done("无法写到这个位置：" + why);
            return true;
        }
        gtk_print_settings_set_printer(settings.get(), "Print to File");
        gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
    }
    // The view's own colour shows under a page that paints none, and paper is white.
    webkit_web_view_get_background_color(view_, &screenBackground_);
    const GdkRGBA white = {1, 1, 1, 1};
    webkit_web_view_set_background_color(view_, &white);
    webkit_print_operation_set_print_settings(print_.get(), settings.get());
    webkit_print_operation_set_page_setup(print_.get(), page.get());
    // Stored before the print starts, because EndPrint takes the callback from here.
    printed_ = std::move(done);
    g_signal_connect(print_.get(), "finished", G_CALLBACK(OnPrintFinished), this);
    g_signal_connect(print_.get(), "failed", G_CALLBACK(OnPrintFailed), this);
    if (!pdfPath.empty()) {
        // Returns without waiting for the PDF; the outcome comes through the two signals above.
        webkit_print_operation_print(print_.get());
    } else if (webkit_print_operation_run_dialog(print_.get(), GTK_WINDOW(window_)) ==
               WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
        // A cancelled dialog starts no print, so no signal would come to clear print_ and restore
        // the colour.
        EndPrint(kPrintCancelled);
    }
    return true;
}

// The one way out once the view has been turned white. The callback is moved to a local and called
// last, when print_ is empty and the colour is back, so `done` may itself call PrintPage.
void AppWindow::EndPrint(const std::string& error) {
    auto done = std::move(printed_);
    printed_ = nullptr;
    // After a failure WebKit still emits "finished"; were the handler connected, it would run
    // EndPrint again and could end a new print begun from `done`.
    if (print_) g_signal_handlers_disconnect_by_data(print_.get(), this);
    print_.reset();
    webkit_web_view_set_background_color(view_, &screenBackground_);
    if (done) done(error);
}

void AppWindow::OnPrintFinished(WebKitPrintOperation*, gpointer self) {
    static_cast<AppWindow*>(self)->EndPrint("");
}

void AppWindow::OnPrintFailed(WebKitPrintOperation*, GError* error, gpointer self) {
    // "finished" follows: the failure is what the person is told.
    auto* w = static_cast<AppWindow*>(self);
    w->EndPrint(std::string("打印失败：") + (error ? error->message : "原因不明"));
}

}  // namespace nimbra
