#pragma once
// What the metafile module (libskarvel_metafile.so) offers the picture library. libwmf,
// libemf2svg and Qt Svg come with the module, so a program links them only once it meets a
// metafile, not at every start.
#include <QByteArray>
#include <QImage>

namespace picture::detail {

enum class MetafileResult { Decoded, Invalid, OutOfMemory };

// The module's one entry point: decodes a WMF or EMF file into `image`. Invalid for anything
// else, for a damaged metafile and for one larger than the picture limits. Never throws.
using MetafileDecoder = MetafileResult (*)(const QByteArray& bytes, QImage& image);

// Found in the folders of the program's run path: the build folder, or the private library
// folder once installed.
inline constexpr const char* kMetafileModule = "libskarvel_metafile.so";
inline constexpr const char* kMetafileDecoderSymbol = "skarvelDecodeMetafile";

}  // namespace picture::detail
