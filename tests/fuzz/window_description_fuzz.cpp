// The window-description reader on any bytes: it builds a hidden top-level
// window or refuses the form, never anything else.
#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <memory>

#include "app/form_builder.h"
#include "tests/fuzz/contract.h"

// The application lives for the whole run, and with it Qt's font database,
// which holds fontconfig's patterns until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Widgets need an application, which needs no display off screen.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_LOGGING_RULES", "*=false", 1);
    static QApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::unique_ptr<QWidget> window(BuildForm(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));
    if (!window) return 0;
    Require(window->isWindow() && window->parent() == nullptr, "a form builds a top-level window");
    Require(window->isHidden(), "a built window is hidden");
    for (const QWidget* child : window->findChildren<QWidget*>())
        Require(child->window() == window.get(), "every control lies in the window");
    return 0;
}
