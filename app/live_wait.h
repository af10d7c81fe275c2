// Waiting for work on another thread while the windows stay live.
//
// During a wait the UI thread's event loop goes on: windows repaint, timers
// run and the window system's requests are answered (the window manager's
// liveness ping among them), so no desktop calls the program unresponsive.
// What the user does meanwhile reaches nothing: keys, mouse buttons, the
// wheel and touch are dropped, not kept for later, and the cursor shows that
// the program is busy. A close request for the watched window still closes
// it, and abandons the work so that the wait ends at once.
//
//   LiveWait wait(window, [&] { AbandonFetch(abandon); });
//   Text page;
//   if (!wait.Run([&] { page = FetchPageText(address, &abandon); })) return;  // closed meanwhile
#pragma once

#include <functional>
#include <memory>

class QWidget;

class LiveWait {
   public:
    // From now until the object goes: input is dropped and the cursor is
    // busy. `abandon` is called once, on the UI thread, when `window` is
    // asked to close or a wait is cut short (the application quitting); it
    // must make the running work end soon, and every later wait returns at
    // once.
    LiveWait(QWidget* window, std::function<void()> abandon);
    ~LiveWait();
    LiveWait(const LiveWait&) = delete;
    LiveWait& operator=(const LiveWait&) = delete;

    // Runs `work` on a worker thread and returns when it has ended; true
    // unless the work was abandoned, before or during the wait, and its
    // result should be dropped.
    bool Run(const std::function<void()>& work);

   private:
    struct Guard;
    std::unique_ptr<Guard> guard_;
};
