/*
 * Looks up built-in files by exact, case-sensitive name with a linear search of the table from
 * resources/table.h. Every accessor returns a view of that table's bytes, or an empty view when
 * the name is absent. windowPictureNames keeps the table's order.
 */
#include "resources/embedded.h"

#include "resources/table.h"

namespace resources {
namespace {

std::string_view embeddedFile(std::string_view name) {
    for (std::size_t i = 0; i < detail::kEmbeddedFileCount; ++i) {
        const detail::EmbeddedFile& file = detail::kEmbeddedFiles[i];
        if (name == file.name) return {reinterpret_cast<const char*>(file.data), file.size};
    }
    return {};
}

}  // namespace

std::string_view defaultScreensaver() { return embeddedFile("default_ss.jpg"); }

std::string_view defaultRingtone() { return embeddedFile("default_ring.aac"); }

std::string_view windowPicture(std::string_view name) { return embeddedFile(name); }

std::vector<std::string_view> windowPictureNames() {
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < detail::kEmbeddedFileCount; ++i) {
        const std::string_view name = detail::kEmbeddedFiles[i].name;
        // Only the ".png" suffix decides which entries count as window pictures.
        if (name.ends_with(".png")) names.push_back(name);
    }
    return names;
}

}  // namespace resources
