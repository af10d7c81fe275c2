/*
 * Builds the main window from its description and carries its parse and listen commands.
 * CreateMainWindow checks that every named control exists before changing any of them. It then
 * fills in the texts, binds the buttons and Esc, and places the window. ParseSoundPage walks the
 * sound field table and fetches the address box's page once per row, each fetch on a worker
 * through LiveWait, storing each field as it comes. Only after every row does it append the
 * information block, so a close during any fetch appends nothing.
 */
#include "app/main_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

#include "app/chinese.h"
#include "app/descriptions.h"
#include "app/embedded_files.h"
#include "app/listen/listen_window.h"
#include "app/live_wait.h"
#include "app/qt_text.h"
#include "app/site.h"
#include "app/window_place.h"
#include "runtime/library.h"
#include "skin/exports.h"
#include "sound/fields.h"
#include "web/fetch.h"

using namespace Qt::StringLiterals;

namespace {

// Controls are looked up by their object names from the description, so these return null if the
// description names them differently.
QLineEdit* AddressBox(QWidget* window) { return window->findChild<QLineEdit*>(u"编辑框_地址"_s); }
QPlainTextEdit* InformationBox(QWidget* window) { return window->findChild<QPlainTextEdit*>(u"编辑框_信息"_s); }

}  // namespace

QWidget* CreateMainWindow() {
    QWidget* window = CreateWindowFromDescription("MainWindow");
    if (window == nullptr) return nullptr;
    auto* banner = window->findChild<QLabel*>(u"图片框1"_s);
    auto* credit = window->findChild<QLabel*>(u"透明标签1"_s);
    auto* parse = window->findChild<QPushButton*>(u"按钮1"_s);
    auto* listen = window->findChild<QPushButton*>(u"按钮2"_s);
    QLineEdit* address = AddressBox(window);
    // On any missing control the half-built window is deleted and null returned, so no caller ever
    // sees a window lacking one.
    if (!banner || !credit || !parse || !listen || !address || !InformationBox(window) ||
        !window->findChild<QPushButton*>(u"按钮3"_s)) {
        delete window;
        return nullptr;
    }

    window->setAttribute(Qt::WA_DeleteOnClose);
    UseWindowFont(window);
    // CustomizeWindowHint leaves only the listed decorations, so no maximise button is offered for
    // a window whose size PlaceWindow fixes.
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window->setWindowTitle(u"Varnoke - "_s + QString::fromUtf8(kMakerSite));
    address->setText(u"http://"_s + QString::fromUtf8(kEchoHost) + u"/sound/3638"_s);
    banner->setPixmap(BannerPixmap(window->devicePixelRatio()));
    credit->setText(QString::fromUtf8(kCreditLine));

    // The window is the connections' context, so they go with it when it deletes itself on close.
    QObject::connect(parse, &QPushButton::clicked, window, [window] { ParseSoundPage(window); });
    QObject::connect(listen, &QPushButton::clicked, window, [] { ListenToSound(); });
    // A window shortcut: it reaches the window before either edit box sees the key.
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_Escape), window), &QShortcut::activated, window,
                     &QWidget::close);

    AdjustSkin();
    // 470 x 427 is the outer size; less the nominal 3, 26, 3, 3 frame, the client area is 464 x
    // 398.
    PlaceWindow(window, {470, 427});
    // Ready for a pasted address to replace the sample one.
    address->setFocus();
    address->selectAll();
    return window;
}

void AdjustSkin() {
    BoundFunction<SkinH_AdjustHSVFn>(kSkinH_AdjustHSV)(-80, 0, 0);
    BoundFunction<SkinH_AdjustAeroFn>(kSkinH_AdjustAero)(210, 0, 0, 3, 0, 0, 0, 0, 0);
}

void ParseSoundPage(QWidget* mainWindow) {
    const QLineEdit* address = AddressBox(mainWindow);
    FetchAbandon abandon;
    LiveWait wait(mainWindow, [&abandon] { AbandonFetch(abandon); });
    // The address box is read again for each row, but input is dropped during the waits, so every
    // row fetches the same address.
    for (const SoundFieldRow& row : SoundFieldTable()) {
        const Text pageAddress = EditText(address);
        Text value;
        // The page is cut on the worker too: a page of many megabytes
        // would otherwise hold the event loop up as long as its fetch did.
        if (!wait.Run([&] { value = ExtractSoundField(FetchPageText(pageAddress, &abandon), row); })) return;
        StoreSoundField(row, std::move(value));
    }
    QPlainTextEdit* information = InformationBox(mainWindow);
    for (int line = 1; line <= kInfoBlockLines; ++line) AppendText(information, InfoBlockLine(line));
}

void ListenToSound() {
    if (CompareText(SoundLink, "") != 0) {
        OpenListenWindow();
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, u"信息："_s, u"请输入链接地址后再进行试听！"_s, QMessageBox::Ok);
    UseWindowFont(&box);
    box.exec();
}

Text EditText(const QLineEdit* box) { return FromQString(box->text()); }

void AppendText(QPlainTextEdit* box, const Text& text) {
    QTextCursor end = box->textCursor();
    end.movePosition(QTextCursor::End);
    box->setTextCursor(end);
    box->ensureCursorVisible();
    QTextDocument* document = box->document();
    document->setUndoRedoEnabled(false);
    box->insertPlainText(ToQString(text));
    document->setUndoRedoEnabled(true);
    // As an edit box does after any change: the caret stays in view.
    box->ensureCursorVisible();
}
