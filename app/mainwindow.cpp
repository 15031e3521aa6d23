// TfmMain: construction of the frame, toolbar, menu, phone screen and preview column, the
// handler wrapper, the error display and the busy state. Sections: sections.cpp; editing:
// editing.cpp; the phone screen's composition: preview.cpp; Save and Open: fileops.cpp.
#include "app/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>

#include "app/about_box.h"
#include "app/error_display.h"
#include "app/handset_tools.h"
#include "app/qt_dialogs.h"
#include "platform/errors.h"
#include "screen/renderer.h"
#include "theme/screen_plan.h"

namespace {

// Client-area geometry at 96 dpi.
constexpr int kClientWidth = 824;
// The client area's height alone: buildFrame adds the menu bar's hinted height when it sizes the
// window, so the area below the menu comes out at 824 by 607.
constexpr int kClientHeight = 607;
constexpr int kToolBarHeight = 37;
constexpr int kSectionsWidth = 428;
constexpr int kPreviewColumnWidth = 134;
constexpr int kBevelWidth = 2;
constexpr int kProgressWidth = 160;

constexpr int kFontPixels = 11;  // "MS Sans Serif" 8 point

const QColor kFrameGrey(114, 114, 114);
const QColor kPreviewStrip(255, 255, 196);

// One row of the preview column: the object name, the tag that becomes the button's Tag
// (previewButton matches a preview mode against it) and the caption.
struct PreviewButtonInfo {
    const char* name;
    int tag;
    const char* caption;
};

// Listed top to bottom. buildPreviewColumn reads as many rows as previewButtons holds, so this
// table needs at least fifteen entries, and its first row becomes btWallShow.
constexpr PreviewButtonInfo kPreviewButtons[] = {
    {"btWallShow", 201, "Обои"},
    {"btBgShow", 202, "Чистый Фон"},
    {"btScreenShow", 203, "Меню \"Значки\" 1"},
    {"btIconsShow", 210, "Меню \"Значки\" 2"},
    {"btMessageShow", 1, "Сообщения"},
    {"RxSpeedButton7", 2, "Контакты"},
    {"RxSpeedButton8", 3, "Звонки"},
    {"RxSpeedButton9", 4, "Настройки"},
    {"RxSpeedButton10", 5, "Галерея"},
    {"RxSpeedButton11", 6, "Мультимедиа"},
    {"RxSpeedButton12", 7, "PTT"},
    {"RxSpeedButton13", 8, "Органайзер"},
    {"RxSpeedButton14", 9, "Приложения"},
    {"RxSpeedButton15", 10, "Интернет"},
    {"RxSpeedButton16", 11, "SIM-карта"},
};

// The phone screen's top left corner in the client area.
constexpr QPoint kScreenOrigin(22, 62);

// Moves a box given in phone-screen coordinates into the client area without changing its size: a
// box at x 10, y 20 lands at 32, 82.
QRect clientRect(const theme::ScreenBox& box) {
    return QRect(kScreenOrigin.x() + box.x, kScreenOrigin.y() + box.y, box.width, box.height);
}

QLabel* screenLabel(QWidget* parent, const theme::ScreenLabel& info) {
    auto* label = new QLabel(parent);
    label->setObjectName(info.name);
    label->setGeometry(clientRect(info.box));
    // Any alignment other than Centre or Right is drawn left-aligned; every text is also pinned to
    // the top of its box.
    const Qt::Alignment alignment = info.alignment == theme::TextAlignment::Centre  ? Qt::AlignHCenter
                                    : info.alignment == theme::TextAlignment::Right ? Qt::AlignRight
                                                                                    : Qt::AlignLeft;
    label->setAlignment(alignment | Qt::AlignTop);
    label->setFont(screen::textFont(info.pixelSize, parent->font()));
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

QFrame* verticalBevel(QWidget* parent, const char* name) {
    auto* bevel = new QFrame(parent);
    bevel->setObjectName(name);
    bevel->setFrameShape(QFrame::VLine);
    bevel->setFrameShadow(QFrame::Sunken);
    return bevel;
}

}  // namespace

TfmMain::TfmMain() : TfmMain(Options{}) {}

// The order matters: connectHandlers walks the controls that buildFrame created, so a control
// created after it gets no handlers, and FormCreate runs last, once every control it clears
// exists.
TfmMain::TfmMain(Options options)
    : dialogs_(std::move(options.dialogs)), defaultScreensaver_(std::move(options.defaultScreensaver)) {
    // With no dialogs given, the Qt dialogs parented to this window are used.
    if (!dialogs_) dialogs_ = std::make_unique<QtDialogs>(this);
    setObjectName(QStringLiteral("fmMain"));
    buildFrame();
    connectHandlers();
    installHandsetTools(*this);
    // New theme runs at creation; a failure is shown and the window still opens.
    runHandler([this] { FormCreate(); });
}

TfmMain::~TfmMain() = default;

QFont TfmMain::windowFont() {
    QFont font = QApplication::font();
    font.setPixelSize(kFontPixels);
    // Name the installed face that the platform's default resolves to: the default is often an
    // alias ("Sans Serif") that no installed family carries, and every further size or weight
    // of an alias is looked up through fontconfig's substitution rules again.
    font.setFamily(QFontInfo(font).family());
    return font;
}

void TfmMain::buildFrame() {
    setWindowTitle(QStringLiteral("Skarvel"));
    setFont(windowFont());

    buildMenu();
    client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    // The filter lets eventFilter lay the columns out again each time the client area is resized.
    client->installEventFilter(this);
    setCentralWidget(client);

    buildToolBar();
    buildPhone();
    Bevel6 = verticalBevel(client, "Bevel6");
    buildPreviewColumn();
    Bevel1 = verticalBevel(client, "Bevel1");
    buildSections();

    resize(kClientWidth, kClientHeight + mm->sizeHint().height());
    client->resize(kClientWidth, kClientHeight);
    // layoutColumns places ScrollBox1, both bevels and the preview column, so it must run after
    // buildSections has created them all.
    layoutColumns();
}

void TfmMain::buildMenu() {
    mm = new QMenuBar(this);
    mm->setObjectName(QStringLiteral("mm"));
    setMenuBar(mm);
    N1 = mm->addMenu(QStringLiteral("Файл"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = N1->addAction(QStringLiteral("Новая"));
    N3 = N1->addAction(QStringLiteral("Открыть"));
    N4 = N1->addAction(QStringLiteral("Сохранить"));
    N5 = N1->addSeparator();
    N6 = N1->addAction(QStringLiteral("Выход"));
    About1 = mm->addAction(QStringLiteral("About"));
    const std::pair<QAction*, const char*> names[] = {{N2, "N2"}, {N3, "N3"}, {N4, "N4"},
                                                      {N5, "N5"}, {N6, "N6"}, {About1, "About1"}};
    for (const auto& [action, name] : names) action->setObjectName(name);
}

void TfmMain::buildToolBar() {
    ToolBar1 = new TToolBar(client, "ToolBar1");
    ToolBar1->setMinimumHeight(30);
    struct ButtonInfo {
        TSpeedButton** member;
        const char* name;
        int x, width;
        const char* caption;
        const char* glyph;
    };
    const ButtonInfo buttons[] = {
        {&sbNew, "sbNew", 0, 109, "Новая тема", "glyph_new.png"},
        {&sbOpen, "sbOpen", 109, 100, "Открыть", "glyph_open.png"},
        {&sbSave, "sbSave", 209, 104, "Сохранить", "glyph_save.png"},
    };
    for (const ButtonInfo& info : buttons) {
        auto* button = new TSpeedButton(ToolBar1, info.name, QString::fromUtf8(info.caption));
        button->setGeometry(info.x, 2, info.width, 28);
        button->setIcon(QIcon(windowPixmap(info.glyph)));
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        *info.member = button;
    }
    ProgressBar1 = new QProgressBar(ToolBar1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
}

void TfmMain::buildPhone() {
    // Created bottom to top: each control paints over the ones before it.
    Shape2 = new TShape(client, "Shape2", kFrameGrey, kFrameGrey);
    // A 220-pixel grey square starting six pixels above and left of the screen origin, so it
    // frames a 208-pixel screen with six pixels on each side.
    Shape2->setGeometry(16, 56, 220, 220);
    Shape1 = new TShape(client, "Shape1", Qt::white, Qt::white);
    Shape1->setGeometry(clientRect(theme::kLayer1Box));
    Layer1 = new TImage(client, "Layer1", 0, false);
    Layer1->setGeometry(clientRect(theme::kLayer1Box));
    Layer2 = new TImage(client, "Layer2", 0, true);
    Layer2->setGeometry(clientRect(theme::kLayer2Box));
    // Creation order gives each text the index theme defines for it, and the named pointers below
    // are picked by those indices.
    for (size_t text = 0; text < screenLabels.size(); ++text)
        screenLabels[text] = screenLabel(client, theme::kScreenLabels[text]);
    LabelItems = screenLabels[theme::kTextItems];
    LabelLeft = screenLabels[theme::kTextLeft];
    LabelRight = screenLabels[theme::kTextRight];
    LabelCenter = screenLabels[theme::kTextCenter];
    LabelClock = screenLabels[theme::kTextClock];
    for (size_t cell = 0; cell < sm.size(); ++cell) {
        // Cells are named sm1 to sm9 from their index plus one, and tagged 301 to 309 from 301
        // plus their index.
        const QByteArray name = "sm" + QByteArray::number(int(cell) + 1);
        sm[cell] = new TImage(client, name.constData(), 301 + int(cell), true);
        sm[cell]->setGeometry(clientRect(theme::kIconCellBoxes[cell]));
    }
}

void TfmMain::buildPreviewColumn() {
    Panel41 = new QFrame(client);
    Panel41->setObjectName(QStringLiteral("Panel41"));
    auto* strip = new QLabel(QStringLiteral("Просмотр"), Panel41);
    strip->setObjectName(QStringLiteral("Panel42"));
    strip->setAlignment(Qt::AlignCenter);
    QFont bold = font();
    bold.setBold(true);
    strip->setFont(bold);
    strip->setAutoFillBackground(true);
    QPalette colours = strip->palette();
    colours.setColor(QPalette::Window, kPreviewStrip);
    strip->setPalette(colours);
    Panel42 = strip;

    PreviewButtons = new QButtonGroup(this);
    PreviewButtons->setObjectName(QStringLiteral("PreviewButtons"));
    PreviewButtons->setExclusive(true);
    // The first button sits at y 24, below the 21-pixel strip; each is 25 high and the next starts
    // 26 lower, so the fifteenth starts at 388 and ends at 413.
    int y = 24;
    for (size_t index = 0; index < previewButtons.size(); ++index) {
        const PreviewButtonInfo& info = kPreviewButtons[index];
        auto* button = new TSpeedButton(Panel41, info.name, QString::fromUtf8(info.caption), info.tag);
        button->setCheckable(true);
        button->setGeometry(0, y, 133, 25);
        PreviewButtons->addButton(button);
        previewButtons[index] = button;
        y += 26;
    }
    btWallShow = previewButtons[0];
    // Only btWallShow starts checked; the group is exclusive, so checking another button unchecks
    // it.
    btWallShow->setChecked(true);
}

void TfmMain::layoutColumns() {
    const int width = client->width();
    // Clamped so a client shorter than the toolbar gives the columns zero height rather than a
    // negative one.
    const int height = std::max(0, client->height() - kToolBarHeight);
    ToolBar1->setGeometry(0, 0, width, kToolBarHeight);
    // The bar keeps 6 pixels from the right edge but never starts left of 320, past the Save
    // button's right edge at 313; at a width of 824 it starts at 658.
    ProgressBar1->setGeometry(std::max(320, width - kProgressWidth - 6), 9, kProgressWidth, 19);
    // The columns are placed right to left from the client's right edge, leaving everything left
    // of Bevel6 to the phone: at a width of 824 the sections start at 396, Bevel1 at 394, the
    // preview column at 260 and Bevel6 at 258.
    int x = width - kSectionsWidth;
    ScrollBox1->setGeometry(x, kToolBarHeight, kSectionsWidth, height);
    x -= kBevelWidth;
    Bevel1->setGeometry(x, kToolBarHeight, kBevelWidth, height);
    x -= kPreviewColumnWidth;
    Panel41->setGeometry(x, kToolBarHeight, kPreviewColumnWidth, height);
    Panel42->setGeometry(0, 0, kPreviewColumnWidth, 21);
    x -= kBevelWidth;
    Bevel6->setGeometry(x, kToolBarHeight, kBevelWidth, height);
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event) {
    // The event is passed on in every case, so the filter only observes.
    if (watched == client && event->type() == QEvent::Resize) layoutColumns();
    return QMainWindow::eventFilter(watched, event);
}

void TfmMain::connectHandlers() {
    // Each guard reads busy_ when the signal arrives, so a click during Save or Open does nothing;
    // About and the preview buttons have no guard and run even while busy.
    connect(sbNew, &QToolButton::clicked, this, [this] {
        if (!busy_) runHandler([this] { FormCreate(); });
    });
    connect(N2, &QAction::triggered, this, [this] {
        if (!busy_) runHandler([this] { FormCreate(); });
    });
    connect(sbOpen, &QToolButton::clicked, this, [this] {
        if (!busy_) runHandler([this] { sbOpenClick(); });
    });
    connect(N3, &QAction::triggered, this, [this] {
        if (!busy_) runHandler([this] { sbOpenClick(); });
    });
    connect(sbSave, &QToolButton::clicked, this, [this] {
        if (!busy_) runHandler([this] { sbSaveClick(); });
    });
    connect(N4, &QAction::triggered, this, [this] {
        if (!busy_) runHandler([this] { sbSaveClick(); });
    });
    connect(N6, &QAction::triggered, this, [this] {
        if (!busy_) runHandler([this] { N6Click(); });
    });
    connect(About1, &QAction::triggered, this, [this] { runHandler([this] { About1Click(); }); });

    for (TSpeedButton* button : previewButtons)
        connect(button, &QToolButton::clicked, this,
                [this, button] { runHandler([this, button] { btMessageShowClick(button); }); });

    connect(eRing, &TcxButtonEdit::buttonClicked, this, [this](int index) {
        if (!busy_) runHandler([this, index] { eRingPropertiesButtonClick(index); });
    });
    // Fields with Tag 0, such as eRing, are skipped; eRing has its own connection above. A drop on
    // a field reaches dropPictureFile through the field's tag, the same path as a drop on its
    // picture.
    walkControls<TcxButtonEdit>(this, [this](TcxButtonEdit* field) {
        if (field->Tag <= 0) return;
        connect(field, &TcxButtonEdit::buttonClicked, this, [this, field](int index) {
            if (!busy_) runHandler([this, field, index] { eMessagesPropertiesButtonClick(field, index); });
        });
        connect(field, &TcxButtonEdit::fileDropped, this, [this, field](const QString& path) {
            if (!busy_) runHandler([this, field, path] { dropPictureFile(field->Tag, path); });
        });
    });
    walkControls<TImage>(this, [this](TImage* picture) {
        if (!theme::isElementTag(picture->Tag)) return;
        picture->acceptFileDrops();
        connect(picture, &TImage::doubleClicked, this, [this, picture] {
            if (!busy_) runHandler([this, picture] { imMessagesDblClick(picture); });
        });
        connect(picture, &TImage::fileDropped, this, [this, picture](const QString& path) {
            if (!busy_) runHandler([this, picture, path] { dropPictureFile(picture->Tag, path); });
        });
    });
}

// ---------------------------------------------------------------- handlers of the frame

void TfmMain::N6Click() { close(); }

void TfmMain::About1Click() { showAboutBox(); }

void TfmMain::runHandler(const std::function<void()>& handler) {
    // std::bad_alloc is caught before std::exception, from which it derives, so running out of
    // memory shows the fixed text instead of what(); anything not derived from std::exception gets
    // the generic message.
    try {
        handler();
    } catch (const platform::EAbort&) {
        // a silent abort ends the handler without a message
    } catch (const std::bad_alloc&) {
        ShowError(QStringLiteral("Out of memory"));
    } catch (const std::exception& error) {
        ShowError(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unknown error"));
    }
}

void TfmMain::ShowError(const QString& message) {
    // The display itself must not throw into the event loop either.
    try {
        // ShowError is called from inside runHandler's catch blocks, so an exception let out here
        // would leave runHandler and reach the event loop.
        dialogs_->showError(errorDisplayText(message));
    } catch (...) {
    }
}

// ---------------------------------------------------------------- busy state

void TfmMain::setBusy(bool busy) {
    busy_ = busy;
    // About1 is not in the list and stays enabled. The bar is reset to 0 on entry and on exit, so
    // each run starts from an empty bar.
    for (QAction* action : {N2, N3, N4, N6}) action->setEnabled(!busy);
    for (TSpeedButton* button : {sbNew, sbOpen, sbSave}) button->setEnabled(!busy);
    walkControls<TcxButtonEdit>(this, [busy](TcxButtonEdit* field) { field->setButtonsEnabled(!busy); });
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(busy);
    if (!busy && closeWhenIdle_) {
        closeWhenIdle_ = false;
        // A zero timer defers the close to the event loop, so the window closes only after the
        // caller of setBusy has finished.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TfmMain::closeEvent(QCloseEvent* event) {
    if (busy_) {
        // Closing waits for the running Save or Open to end.
        closeWhenIdle_ = true;
        // Ignoring the event keeps the window open; setBusy(false) closes it later through
        // closeWhenIdle_.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------- access

TcxButtonEdit* TfmMain::pathField(int tag) const {
    TcxButtonEdit* found = nullptr;
    // Tag 0 and negative tags find nothing, which keeps eRing out; when several fields share a
    // tag, the last one walked wins.
    if (tag <= 0) return nullptr;
    walkControls<TcxButtonEdit>(const_cast<TfmMain*>(this), [&](TcxButtonEdit* field) {
        if (field->Tag == tag) found = field;
    });
    return found;
}

TImage* TfmMain::elementPicture(int tag) const {
    TImage* found = nullptr;
    // Tag 0, which Layer1 carries, finds nothing; when several pictures share a tag, the last one
    // walked wins.
    if (tag <= 0) return nullptr;
    walkControls<TImage>(const_cast<TfmMain*>(this), [&](TImage* picture) {
        if (picture->Tag == tag) found = picture;
    });
    return found;
}

TSpeedButton* TfmMain::previewButton(int mode) const {
    // Returns the first button whose Tag equals the mode, or null when none has it.
    for (TSpeedButton* button : previewButtons)
        if (button->Tag == mode) return button;
    return nullptr;
}

int TfmMain::colorIndex() const { return eColor->currentIndex(); }

// An index outside the list clears the selection: with the eight colours, 8 or -2 both set -1,
// which colorIndex then reports.
void TfmMain::setColorIndex(int index) { eColor->setCurrentIndex(index >= 0 && index < eColor->count() ? index : -1); }

QByteArray TfmMain::screensaverBytes() const {
    // Returns the bytes kept with imScreen's picture, not an encoding of the image as shown.
    return imScreen->hasPicture() ? imScreen->picture()->bytes : QByteArray();
}

// Grabs the client area inside Shape1's rectangle, so the layers, texts and icon cells painted
// there are captured as they appear on screen.
QImage TfmMain::screenImage() { return client->grab(Shape1->geometry()).toImage(); }
