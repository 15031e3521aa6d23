// skarvel-cli preview renders with the window's own code: its PNG equals the in-process screen.

#include "app/preview_export.h"
#include "app_test_support.h"

using apptest::filled;
using apptest::Window;
using apptest::writePicture;

namespace {

// Every call runs the "preview" subcommand with the system environment in the current folder.
apptest::ProgramRun runCli(const QStringList& arguments) {
    return apptest::runProgram(QStringLiteral(SKARVEL_CLI), QStringList{"preview"} + arguments);
}

}  // namespace

TEST(CliPreview, WritesTheSameScreenAsTheWindow) {
    apptest::ensureApplication();
    QTemporaryDir folder;
    const QString background = writePicture(folder, "bg.png", filled(208, 208, Qt::darkCyan));
    const QString large = writePicture(folder, "ptt.bmp", filled(90, 200, Qt::red));
    const QString small = writePicture(folder, "msg.png", filled(62, 62, Qt::yellow));
    const QString output = folder.filePath("out.png");
    // For each mode, the program's PNG is compared with the window's own render of the same
    // background and two icons. Both are converted to RGB32, so only colours are compared, not
    // alpha.
    for (int mode : {7, 203}) {
        SCOPED_TRACE(mode);
        const apptest::ProgramRun run =
            runCli({"--background", background, "--icon", "push_to_talk:large=" + large, "--icon",
                    "messages:small=" + small, "--mode", QString::number(mode), "-o", output});
        // A nonzero exit stops the test before the missing or stale out.png can be read.
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        // A fresh window is used for each mode, so the expected screen holds only the three
        // pictures loaded below.
        Window window;
        loadElement(*window, 202, background);
        loadElement(*window, 7, large);
        loadElement(*window, 101, small);
        const QImage expected = renderPreview(*window, mode).convertToFormat(QImage::Format_RGB32);
        const QImage written = QImage(output).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(written.size(), QSize(208, 208));
        EXPECT_EQ(written, expected);
    }
}

// Exit code 2 marks a bad argument, and 1 a file that cannot be read or written. Each message is
// looked for as a substring of stderr, not as the whole text.
TEST(CliPreview, Failures) {
    QTemporaryDir folder;
    const QString output = folder.filePath("out.png");
    const struct {
        QStringList arguments;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"--mode", "204", "-o", output}, 2, "--mode must be one of"},
        {{"--icon", "weather:large=x.png", "--mode", "1", "-o", output}, 2, "unknown item_id"},
        {{"--icon", "messages:huge=x.png", "--mode", "1", "-o", output}, 2, "large or small"},
        {{"--wallpaper", folder.filePath("none.png"), "--mode", "201", "-o", output}, 1, "Cannot open file"},
        {{"--wallpaper", folder.filePath("w.tiff"), "--mode", "201", "-o", output},
         1,
         "Unknown picture file extension (.tiff)"},
        {{"--mode", "201", "-o", folder.filePath("missing/out.png")}, 1, "Cannot create file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const apptest::ProgramRun run = runCli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.message))) << run.errors.toStdString();
    }
    // Checked after all cases: none of the failures may leave out.png behind.
    EXPECT_FALSE(QFile::exists(output));
}

// Runs with LD_DEBUG=files, so stderr lists every mapped library, including ones opened later.
TEST(CliPreview, LoadsNoQtWidgets) {
    QTemporaryDir folder;
    const apptest::ProgramRun run = apptest::runListingLibraries(
        QStringLiteral(SKARVEL_CLI), {"preview", "--mode", "203", "-o", folder.filePath("out.png")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    // This proves the loader's list was captured, so the absence of libQt6Widgets on the next line
    // means something.
    EXPECT_TRUE(run.errors.contains("libQt6Gui")) << "the loader's list is missing";
    EXPECT_FALSE(run.errors.contains("libQt6Widgets"));
}
