#include "app/startup.h"

#include <fontconfig/fontconfig.h>

#include <QByteArray>

#include "resources/embedded.h"

PicturePtr embeddedScreensaver() {
    // A function-local static is initialised once even when two threads ask at the same time.
    static const PicturePtr decoded = []() -> PicturePtr {
        const std::string_view embedded = resources::defaultScreensaver();
        if (embedded.empty()) return nullptr;
        const QByteArray bytes = QByteArray::fromRawData(embedded.data(), static_cast<qsizetype>(embedded.size()));
        return std::make_shared<const picture::Picture>(picture::decodePicture(bytes, picture::Kind::Jpeg));
    }();
    return decoded;
}

StartupPrefetch::StartupPrefetch()
    : thread_([this] {
          FcInit();
          for (std::string_view name : resources::windowPictureNames())
              pictures_.emplace(name, decodeWindowPicture(resources::windowPicture(name)));
          try {
              embeddedScreensaver();
          } catch (...) {
              // New theme decodes it again on the GUI thread and shows the error there.
          }
      }) {}

StartupPrefetch::~StartupPrefetch() {
    if (thread_.joinable()) thread_.join();
}

void StartupPrefetch::finish() {
    if (!thread_.joinable()) return;
    thread_.join();
    for (auto& [name, image] : pictures_) keepWindowPicture(name, std::move(image));
    pictures_.clear();
}
