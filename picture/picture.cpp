// The picture loading rule and the choice of decoder by extension.
#include "picture/picture.h"

#include "picture/decoders.h"
#include "platform/errors.h"
#include "platform/files.h"

#include <array>
#include <cctype>

namespace picture {
namespace {

struct Registered {
    std::string_view extension;
    Kind kind;
};

// Searched front to back by kindForExtension; the extensions carry no dot. Both "wmf" and "emf"
// map to Metafile, because the metafile module tells the two apart by their content.
constexpr std::array<Registered, 8> kDecoders{{
    {"bmp", Kind::Bitmap},
    {"ico", Kind::Icon},
    {"wmf", Kind::Metafile},
    {"emf", Kind::Metafile},
    {"jpg", Kind::Jpeg},
    {"jpeg", Kind::Jpeg},
    {"png", Kind::Png},
    {"gif", Kind::Gif},
}};

// Lengths are compared first, so "png" and "pn" fail at once. Each char is cast to unsigned char
// before tolower, which is undefined for negative values; for example, "PNG" and "png" are equal.
bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The whole file; one past kMaxPictureFileBytes is refused before it is read.
QByteArray readPictureFile(const std::string& fileName) {
    try {
        const std::string bytes = platform::readWholeFile(fileName, std::uint64_t(kMaxPictureFileBytes));
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    } catch (const platform::EFileTooLarge&) {
        throw platform::Error("Picture file is too large: " + fileName);
    }
}

}  // namespace

// On a miss, `kind` is left unchanged and false is returned, so callers must not read it then; an
// empty extension matches no entry.
bool kindForExtension(std::string_view extension, Kind& kind) {
    for (const Registered& entry : kDecoders) {
        if (equalNoCase(entry.extension, extension)) {
            kind = entry.kind;
            return true;
        }
    }
    return false;
}

// The kind is chosen before the file is read, so an unknown extension, such as "w.tiff" giving
// "(.tiff)", fails without the file being opened.
Picture loadPicture(const std::string& fileName) {
    const std::string extension = extensionOf(fileName);
    Kind kind;
    if (!kindForExtension(extension, kind))
        throw platform::Error("Unknown picture file extension (." + extension + ")");
    return decodePicture(readPictureFile(fileName), kind);
}

// The undecoded bytes are kept beside the frames. A decoder's exception passes straight through,
// so a Picture is only returned with at least one frame.
Picture decodePicture(const QByteArray& bytes, Kind kind) {
    Picture picture;
    picture.kind = kind;
    picture.bytes = bytes;
    switch (kind) {
        case Kind::Jpeg: picture.frames = detail::decodeJpeg(bytes); break;
        case Kind::Metafile: picture.frames = detail::decodeMetafile(bytes); break;
        case Kind::Bitmap:
        case Kind::Icon:
        case Kind::Png:
        case Kind::Gif: picture.frames = detail::decodeWithReader(bytes, kind); break;
    }
    return picture;
}

// `frame` is checked by at(), which throws std::out_of_range when it is past the end. Every kind
// except Bitmap is returned unchanged, as is a null image.
QImage transparentImage(const Picture& picture, int frame) {
    const QImage& source = picture.frames.at(size_t(frame)).image;
    if (picture.kind != Kind::Bitmap || source.isNull()) return source;
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    // The colour key is the bottom-left pixel with alpha forced to 0xFF, and each pixel is
    // compared the same way. For example, a key of 0x00FF00FF becomes 0xFFFF00FF, and every FF00FF
    // pixel is set to 0, which is fully transparent.
    const QRgb key = image.pixel(0, image.height() - 1) | 0xFF000000u;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] | 0xFF000000u) == key) line[x] = 0;
    }
    // Zeroed pixels are already valid premultiplied transparent pixels, so the conversion keeps
    // them transparent.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace picture
