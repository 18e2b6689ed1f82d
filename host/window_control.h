// What commands may ask of the program's window. Each does nothing while no window exists.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace nimbra {

// A file the person picks in the desktop's own dialog.
struct FileChoice {
    std::string title;
    bool save = false;          // a file to write (the dialog asks before replacing one)
    std::string suggestedName;  // for a file to write
    // Name and glob patterns ("*.txt;*.csv"), the first shown at first.
    std::vector<std::pair<std::string, std::string>> filters;
    bool folder = false;  // a folder, not a file
};

class WindowControl {
  public:
    virtual ~WindowControl() = default;
    virtual void SetTopmost(bool on) = 0;
    // The application icon as the window's big and small icon.
    virtual void ApplyAppIcon() = 0;
    // Keys reach the page as typed, without an input method composing them.
    virtual void DetachInputMethod() = 0;
    // What the window needs of the desktop's session bus, asked once the start is over: files
    // dropped on it (through the desktop's file portal), and the application's name.
    virtual void ConnectToDesktop() = 0;
    // Shows the dialog and returns at once; `done` gets the chosen path later, or "" when the
    // person cancels. False (and `done` never called) while another such dialog is open.
    virtual bool ChooseFile(const FileChoice& choice,
                            std::function<void(const std::string& path)> done) = 0;
    // Prints the page as its print style lays it out, on A4: into the PDF file `pdfPath`
    // without asking, or with no path through the desktop's print dialog. Returns at once;
    // `done` gets "" once printed, kPrintCancelled when the person cancels, or why it failed.
    // False (and `done` never called) while another print runs or no window exists.
    virtual bool PrintPage(const std::string& pdfPath,
                           std::function<void(const std::string& error)> done) = 0;
};

inline constexpr const char* kPrintCancelled = "cancelled";

// No window at all: commands run without one (benchmarks, fuzzing) change nothing on screen
// and open no dialog.
struct NoWindow : WindowControl {
    void SetTopmost(bool) override {}
    void ApplyAppIcon() override {}
    void DetachInputMethod() override {}
    void ConnectToDesktop() override {}
    bool ChooseFile(const FileChoice&, std::function<void(const std::string&)>) override {
        return false;
    }
    bool PrintPage(const std::string&, std::function<void(const std::string&)>) override {
        return false;
    }
};

}  // namespace nimbra
