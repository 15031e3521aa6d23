// Metafiles: decoded by the metafile module, loaded at the first metafile and kept until exit.
#include <dlfcn.h>

#include <new>
#include <string>

#include "picture/decoders.h"
#include "picture/metafile_module.h"
#include "platform/errors.h"

namespace picture::detail {
namespace {

struct LoadedDecoder {
    MetafileDecoder decode = nullptr;
    std::string problem;  // why the module could not be used
};

LoadedDecoder loadDecoder() {
    LoadedDecoder loaded;
    void* module = dlopen(kMetafileModule, RTLD_NOW | RTLD_LOCAL);
    if (module) loaded.decode = reinterpret_cast<MetafileDecoder>(dlsym(module, kMetafileDecoderSymbol));
    if (!loaded.decode) {
        const char* reason = dlerror();
        loaded.problem = std::string("Cannot load the metafile decoder: ") + (reason ? reason : kMetafileModule);
    }
    return loaded;
}

}  // namespace

std::vector<Frame> decodeMetafile(const QByteArray& bytes) {
    static const LoadedDecoder loaded = loadDecoder();
    if (!loaded.decode) throw platform::Error(loaded.problem);
    QImage image;
    switch (loaded.decode(bytes, image)) {
        case MetafileResult::Decoded: return {Frame{std::move(image), 0}};
        case MetafileResult::OutOfMemory: throw std::bad_alloc();
        case MetafileResult::Invalid: break;
    }
    throw platform::Error("Metafile is not valid");
}

}  // namespace picture::detail
