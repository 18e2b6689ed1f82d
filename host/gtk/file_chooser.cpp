// The desktop's own file dialog (a portal's where the desktop has one), shown without blocking
// the page.
#include <cstdlib>

#include "base/file_io.h"
#include "host/gtk/app_window.h"

namespace nimbra {
namespace {

// Under automation, a test names the file "picked" in a file whose path is in this variable:
// no dialog is shown. Empty contents cancel.
constexpr const char* kTestChooserVariable = "NIMBRA_TEST_CHOOSER";

struct TestAnswer {
    std::function<void(const std::string&)> done;
    std::string path;
};

gboolean AnswerFromTest(gpointer data) {
    std::unique_ptr<TestAnswer> answer(static_cast<TestAnswer*>(data));
    answer->done(answer->path);
    return G_SOURCE_REMOVE;
}

}  // namespace

bool AppWindow::ChooseFile(const FileChoice& choice,
                           std::function<void(const std::string& path)> done) {
    if (!window_ || chooser_) return false;
    if (const char* hook = std::getenv(kTestChooserVariable); hook && options_.automation) {
        std::string path;
        ReadFileBytes(hook, path);
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        // Later, like a dialog: the command that asked has answered first.
        g_idle_add(AnswerFromTest, new TestAnswer{std::move(done), PathForPage(path.c_str())});
        return true;
    }
    chooser_.reset(gtk_file_chooser_native_new(choice.title.c_str(), GTK_WINDOW(window_),
                                               choice.folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                               : choice.save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                                             : GTK_FILE_CHOOSER_ACTION_OPEN,
                                               choice.save     ? "保存(_S)"
                                               : choice.folder ? "选择(_S)"
                                                               : "打开(_O)",
                                               "取消(_C)"));
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser_.get());
    gtk_file_chooser_set_local_only(files, TRUE);
    // The learner's home, not the folder the program happened to be started from.
    gtk_file_chooser_set_current_folder(files, g_get_home_dir());
    if (choice.save) {
        gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
        gtk_file_chooser_set_current_name(files, choice.suggestedName.c_str());
    }
    for (const auto& [name, patterns] : choice.filters) {
        GtkFileFilter* filter = gtk_file_filter_new();  // owned by the chooser once added
        gtk_file_filter_set_name(filter, name.c_str());
        std::size_t start = 0;
        while (start <= patterns.size()) {
            const auto end = std::min(patterns.find(';', start), patterns.size());
            if (end > start)
                gtk_file_filter_add_pattern(filter, patterns.substr(start, end - start).c_str());
            start = end + 1;
        }
        gtk_file_chooser_add_filter(files, filter);
    }
    chosen_ = std::move(done);
    g_signal_connect(chooser_.get(), "response", G_CALLBACK(OnChooserResponse), this);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser_.get()), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser_.get()));
    return true;
}

void AppWindow::OnChooserResponse(GtkNativeDialog* dialog, gint response, gpointer self) {
    auto* w = static_cast<AppWindow*>(self);
    std::string path;
    if (response == GTK_RESPONSE_ACCEPT) {
        GCharPtr file(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
        if (file) path = PathForPage(file.get());
    }
    auto done = std::move(w->chosen_);
    w->chosen_ = nullptr;
    w->chooser_.reset();  // the dialog is done with; a new one may open from `done`
    if (done) done(path);
}

}  // namespace nimbra
