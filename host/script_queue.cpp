/*
 * Carries scripts from the pushing threads to the one that drains them. The mutex guards the deque
 * alone; the state flags are atomics read without it. Drain leaves scripts queued when the view is
 * not ready, so a later call must pick them up.
 */
#include "host/script_queue.h"

#include <cstdio>

#include "host/diagnostics.h"

namespace nimbra {

void ScriptQueue::Push(const std::string& script) {
    if (closing_ || !windowPresent_) return;
    {
        std::lock_guard lock(mutex_);
        scripts_.push_back(script);
    }
    // Called after the lock is released, so the callback may itself use the queue.
    if (wake_) wake_();
}

void ScriptQueue::Drain(const std::function<void(const std::string&)>& runScript) {
    if (!webViewPresent_ || !ready_ || closing_) return;
    for (;;) {
        std::string script;
        {
            // Locked for the removal only: a script that pushes another while running does not
            // deadlock, and this loop then takes the new one.
            std::lock_guard lock(mutex_);
            if (scripts_.empty()) return;
            script = std::move(scripts_.front());
            scripts_.pop_front();
        }
        DebugOutput(ScriptDiagnostic(script));
        runScript(script);
    }
}

void ScriptQueue::Discard() {
    std::lock_guard lock(mutex_);
    scripts_.clear();
}

std::size_t ScriptQueue::Size() {
    std::lock_guard lock(mutex_);
    return scripts_.size();
}

std::string ScriptDiagnostic(const std::string& script) {
    char buffer[256];
    const std::string head = script.substr(0, 80);
    std::snprintf(buffer, sizeof buffer, "[Nimbra] ExecuteJsFromQueue: (len=%zu): %s\n",
                  script.size(), head.c_str());
    return buffer;
}

}  // namespace nimbra
