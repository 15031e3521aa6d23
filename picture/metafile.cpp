// Metafiles: decoded by the metafile module, loaded at the first metafile and kept until exit.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "picture/decoders.h"
#include "picture/metafile_module.h"
#include "platform/errors.h"

namespace picture::detail {
namespace {

struct LoadedDecoder {
    MetafileDecoder decode = nullptr;
    std::string problem;  // why the module could not be used
};

// The folders the dynamic loader searches for the program's own libraries: LD_LIBRARY_PATH, the
// program's run path, the system folders. dlopen by bare name would search the run path of its
// caller, which in a checked build is the sanitizer's interceptor, not the program.
std::vector<std::string> programLibraryFolders() {
    void* program = dlopen(nullptr, RTLD_LAZY);
    Dl_serinfo size;
    if (!program || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0) return {};
    const std::unique_ptr<Dl_serinfo, decltype(&std::free)> info(static_cast<Dl_serinfo*>(std::malloc(size.dls_size)),
                                                                 &std::free);
    // The first call fills in the sizes of the buffer, the second the folders.
    if (!info || dlinfo(program, RTLD_DI_SERINFOSIZE, info.get()) != 0 ||
        dlinfo(program, RTLD_DI_SERINFO, info.get()) != 0)
        return {};
    std::vector<std::string> folders;
    for (unsigned i = 0; i < info->dls_cnt; ++i) folders.emplace_back(info->dls_serpath[i].dls_name);
    return folders;
}

LoadedDecoder loadDecoder() {
    std::string reason = std::string(kMetafileModule) + " not found";
    for (const std::string& folder : programLibraryFolders()) {
        const std::string path = folder + "/" + kMetafileModule;
        if (access(path.c_str(), F_OK) != 0) continue;
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module)
            if (auto decode = reinterpret_cast<MetafileDecoder>(dlsym(module, kMetafileDecoderSymbol)))
                return {decode, {}};
        const char* error = dlerror();
        reason = error ? error : path;
    }
    return {nullptr, "Cannot load the metafile decoder: " + reason};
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
