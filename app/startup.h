#pragma once
// Start-up work that needs neither the display nor the GUI thread, done on a second thread while
// QApplication connects to the display.
#include <QImage>
#include <map>
#include <string>
#include <thread>

#include "app/widgets.h"

// The embedded default screensaver, decoded once per process on whichever thread asks first;
// null in a build without it. Throws the decoder's error (and tries again at the next call).
PicturePtr embeddedScreensaver();

// Loads fontconfig's configuration and font list, which the window's first font would otherwise
// wait for (the largest single step of start-up), and decodes the window pictures and the
// default screensaver that New theme shows. Start it before QApplication and call finish() before
// the first widget is made: Qt then finds fontconfig ready instead of loading it a second time.
class StartupPrefetch {
public:
    StartupPrefetch();
    ~StartupPrefetch();
    StartupPrefetch(const StartupPrefetch&) = delete;
    StartupPrefetch& operator=(const StartupPrefetch&) = delete;

    // Waits for the second thread and gives its pictures to windowPixmap (GUI thread only).
    void finish();

private:
    std::map<std::string, QImage, std::less<>> pictures_;  // filled by the thread
    std::thread thread_;
};
