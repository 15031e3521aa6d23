// Start-up: the window pictures decoded without Qt's image readers, the second thread that
// prepares fonts and pictures, where programs look for their libraries, and programs that link
// the metafile libraries only when a metafile comes along.
#include <QFile>

#include "app/startup.h"
#include "app_test_support.h"
#include "picture/fixtures.h"
#include "resources/embedded.h"

namespace {

QImage readWithQt(std::string_view bytes) {
    QImage image;
    EXPECT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())));
    return image.convertToFormat(QImage::Format_ARGB32);
}

// What the dynamic loader maps while `program` runs with `arguments`.
QString librariesLoaded(const QString& program, const QStringList& arguments) {
    const apptest::ProgramRun run = apptest::runListingLibraries(program, arguments);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    return run.errors;
}

}  // namespace

TEST(Startup, WindowPicturesDecodeAsQtReadsThem) {
    apptest::ensureApplication();
    const std::vector<std::string_view> names = resources::windowPictureNames();
    ASSERT_GE(names.size(), 10u);
    for (std::string_view name : names) {
        SCOPED_TRACE(std::string(name));
        const std::string_view bytes = resources::windowPicture(name);
        EXPECT_EQ(decodeWindowPicture(bytes), readWithQt(bytes));
    }
    const std::string_view icon = resources::windowPicture("icon_48.png");
    for (std::string_view broken : {std::string_view(), std::string_view("not a picture"), icon.substr(0, 100)})
        EXPECT_TRUE(decodeWindowPicture(broken).isNull());
}

TEST(Startup, PrefetchHandsOverWhatTheWindowShows) {
    apptest::ensureApplication();
    { StartupPrefetch unfinished; }  // waits for its thread without handing anything over
    StartupPrefetch prefetch;
    prefetch.finish();
    prefetch.finish();
    for (const char* name : {"glyph_open.png", "header_136.png", "icon_128.png"}) {
        const std::string_view bytes = resources::windowPicture(name);
        QPixmap readByQt;
        ASSERT_TRUE(
            readByQt.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size())));
        EXPECT_EQ(windowPixmap(name).toImage(), readByQt.toImage()) << name;
    }

    // New theme shows the screensaver decoded once per process, from the embedded file.
    apptest::Window window;
    ASSERT_TRUE(window->imScreen->hasPicture());
    EXPECT_EQ(window->imScreen->picture(), embeddedScreensaver());
    const std::string_view embedded = resources::defaultScreensaver();
    EXPECT_EQ(window->screensaverBytes(), QByteArray(embedded.data(), static_cast<qsizetype>(embedded.size())));
}

TEST(Startup, ProgramsNeverLoadLibrariesFromTheCurrentFolder) {
    // Broken copies of libraries both programs need, in the folder they start in: an empty entry
    // in a run path would make the loader read them and refuse to start.
    QTemporaryDir folder;
    for (const char* name : {"libc.so.6", "libz.so.1", "libQt6Core.so.6"}) {
        QFile decoy(folder.filePath(name));
        ASSERT_TRUE(decoy.open(QIODevice::WriteOnly));
        decoy.write("not a library");
    }
    for (const char* program : {SKARVEL_EDITOR, SKARVEL_CLI}) {
        const apptest::ProgramRun run = apptest::runProgram(QString::fromUtf8(program), {"--version"},
                                                            QProcessEnvironment::systemEnvironment(), folder.path());
        ASSERT_TRUE(run.finished) << program;
        EXPECT_EQ(run.exitCode, 0) << program << ": " << run.errors.toStdString();
    }
}

TEST(Startup, MetafileLibrariesLoadWithTheFirstMetafile) {
    const QString editor = librariesLoaded(QStringLiteral(SKARVEL_EDITOR), {"--version"});
    EXPECT_TRUE(editor.contains("libQt6Widgets")) << "the loader's list is missing";
    for (const char* library : {"libwmf", "libemf2svg", "libQt6Svg", "libskarvel_metafile"})
        EXPECT_FALSE(editor.contains(library)) << library;

    QTemporaryDir folder;
    const QString wallpaper = folder.filePath("wall.wmf");
    QFile file(wallpaper);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(fixtures::wmf(40, 30, 0x000000FF));
    file.close();
    const QString preview = librariesLoaded(QStringLiteral(SKARVEL_CLI), {"preview", "--wallpaper", wallpaper, "--mode",
                                                                          "201", "-o", folder.filePath("out.png")});
    for (const char* library : {"libskarvel_metafile", "libwmf", "libQt6Svg"}) EXPECT_TRUE(preview.contains(library));
    const QColor centre = QImage(folder.filePath("out.png")).pixelColor(104, 104);  // the red metafile
    EXPECT_TRUE(centre.red() > 240 && centre.green() < 16 && centre.blue() < 16) << centre.name().toStdString();
}
