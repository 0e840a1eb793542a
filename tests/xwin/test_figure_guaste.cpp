// Damaged pictures chosen as a user does on an X display, in the real file
// dialog, from the windows that take a picture: each is refused with its
// reason in a box, and what the window showed before stays. One screenshot
// of each box and of each window after it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "fbil.h"
#include "figure_guaste.h"
#include "finestre.h"
#include "helper_xwin.h"
#include "menuprincipale.h"
#include "uclistaimmaggini.h"

namespace {

// Each test cuts a valid picture short, offers it to a window and compares the refusal with the
// exact text expected. The files are written to a temporary directory by the fixture, and a
// Risponditore polls for dialogs while the test clicks, so a dialog that blocks the click still
// gets its answer. The test and the Risponditore share two members: file must be set before the
// click that opens the dialog, and messaggi is read afterwards. Screenshots go to
// QZ_SCREENSHOT_DIR, or to a screenshots directory under the current one.
QString schermata(const QString& nome)
{
    QString d = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
    if (d.isEmpty())
        d = QDir::currentPath() + QStringLiteral("/screenshots");
    QDir().mkpath(d);
    return d + u'/' + nome + QStringLiteral(".png");
}

// Answers what opens over `sotto` while it lives: a file dialog gets the
// file typed in, a message box is noted, photographed and closed ("No"
// where it asks).
class Risponditore {
public:
    // `sotto` is a modal window already open that must be left alone; it is null when the window
    // under test is not modal.
    Risponditore(QWidget* sotto, QString nomeSchermata) : sotto_(sotto), nome_(std::move(nomeSchermata))
    {
        // The timer is a member, so the connection ends with the object and the captured this
        // cannot outlive it.
        QObject::connect(&guarda_, &QTimer::timeout, [this] { guarda(); });
        guarda_.start(20);
    }
    QString file;
    QStringList messaggi;

private:
    void guarda()
    {
        QWidget* sopra = QApplication::activeModalWidget();
        if (!sopra || sopra == sotto_ || !sopra->isVisible())
            return;
        // Stopped while a dialog is handled: typing, waiting and clicking may run the event loop,
        // and another tick would enter here again for the same dialog.
        guarda_.stop();
        if (auto* dialogo = qobject_cast<QFileDialog*>(sopra)) {
            QLineEdit* nome = dialogo->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            xwin::scrivi(nome, file);
            xwin::tasto(nome, Qt::Key_Return);
        } else if (auto* box = qobject_cast<QMessageBox*>(sopra)) {
            // Noted before the screenshot, so the first box is saved as _messaggio1.
            messaggi << box->text();
            xwin::attendiDisegno(box);
            xwin::cattura(box).save(schermata(nome_ + QStringLiteral("_messaggio%1").arg(messaggi.size())));
            // button() returns null where the box offers no "No"; its first button is then
            // clicked.
            QAbstractButton* no = box->button(QMessageBox::No);
            xwin::clic(no ? no : box->buttons().value(0));
        }
        // start() without an argument keeps the 20 ms interval.
        guarda_.start();
    }
    QWidget* sotto_;
    QString nome_;
    QTimer guarda_;
};

class FigureGuaste : public xwin::ConPrincipale<> {
protected:
    void SetUp() override { ASSERT_TRUE(cartella.isValid()); }
    // Returns the full path. The QFile closes as it goes out of scope, so the bytes are on disk
    // before the caller uses the path.
    QString scrivi(const QString& nome, const QByteArray& byte)
    {
        const QString f = cartella.filePath(nome);
        QFile out(f);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(byte);
        return f;
    }
    QTemporaryDir cartella;
};

} // namespace

TEST_F(FigureGuaste, TheScaleEditorTellsACutBitmapAndKeepsItsPicture)
{
    const QString buona = scrivi("BUONA.PNG", qztest::datiFigura(qztest::sfumatura(600, 250), "PNG"));
    // A 120 x 80 bitmap at 3 bytes a pixel takes 28800 bytes plus 54 of headers, 28854 in all. The
    // first 12000 keep the headers and lose most of the rows.
    const QString tagliata =
        scrivi("TAGLIATA.BMP", qztest::datiFigura(qztest::sfumatura(120, 80), "BMP").left(12000));
    auto* w = qobject_cast<qz::FBIL*>(xwin::apriDaToolbar(principale, "BILANCIA", qz::Finestra::FBIL));
    ASSERT_NE(w, nullptr);
    qztest::attendiFinche([w] { return w->pronta(); });
    // The editor is an MDI child, not a modal window, so there is nothing to exclude.
    Risponditore r(nullptr, QStringLiteral("FBIL_figura_tagliata"));
    xwin::scrivi(w->TXT(0), QStringLiteral("1"));
    xwin::tasto(w->TXT(0), Qt::Key_Return);
    xwin::clic(w->BT(10));
    ASSERT_TRUE(w->IMMAGINE()->isVisible());

    r.file = buona;
    xwin::clic(w->IMMAGINE());
    qztest::attendiFinche([w] { return !w->IMMAGINE()->disegno().isNull(); });
    // The good picture, 600 x 250, is kept as the reference for the comparison after the refusal.
    const QImage prima = w->IMMAGINE()->disegno();
    ASSERT_EQ(prima.size(), QSize(600, 250));

    r.file = tagliata;
    xwin::clic(w->IMMAGINE());
    qztest::attendiFinche([&] { return !r.messaggi.isEmpty(); });
    // Comparing the whole list also proves that loading the good picture raised no message.
    EXPECT_EQ(r.messaggi, QStringList{"Immagine non caricata: TAGLIATA.BMP\nfile incompleto: 12000 byte su 28854"});
    EXPECT_EQ(w->IMMAGINE()->disegno(), prima);
    xwin::attendiDisegno(w);
    xwin::cattura(w->window()).save(schermata(QStringLiteral("FBIL_figura_tagliata_dopo")));
}

TEST_F(FigureGuaste, ThePictureGridTellsACutGif)
{
    // GIF stores palette indexes, hence the conversion to 8-bit indexed colour first.
    const QByteArray gif = qztest::gif(qztest::sfumatura(64, 48).convertToFormat(QImage::Format_Indexed8));
    const QString tagliata = scrivi("TAGLIATA.GIF", gif.left(gif.size() / 2));
    // Created before the window opens, because the question after the load needs an answer too.
    Risponditore r(nullptr, QStringLiteral("F_IMMAGINI_gif_tagliata"));
    QWidget* w = xwin::apriDaMenu(principale, "MnPLU8", qz::Finestra::F_IMMAGINI);
    ASSERT_NE(w, nullptr);
    // The question after the load ("No") comes first.
    qztest::attendiFinche([&] { return !r.messaggi.isEmpty(); });
    auto* griglia = w->findChild<qz::UcListaImmaggini*>();
    ASSERT_NE(griglia, nullptr);
    r.file = tagliata;
    QTest::mouseDClick(griglia->IMG(3), Qt::LeftButton, {}, QPoint(40, 26));
    qztest::attendiFinche([&] { return r.messaggi.size() == 2; });
    // The first message is that question, the second the refusal.
    ASSERT_EQ(r.messaggi.size(), 2);
    EXPECT_EQ(r.messaggi.last(), QStringLiteral("Immagine non caricata: TAGLIATA.GIF\nfile incompleto: %1 byte, manca "
                                                "la fine dell'immagine")
                                     .arg(gif.size() / 2));
    // The cell that was double-clicked must not have gained a thumbnail.
    EXPECT_FALSE(griglia->haMiniatura(3));
    xwin::attendiDisegno(w);
    xwin::cattura(w->window()).save(schermata(QStringLiteral("F_IMMAGINI_gif_tagliata_dopo")));
}

TEST_F(FigureGuaste, TheLogoSenderTellsACutJpeg)
{
    const QByteArray jpg = qztest::datiFigura(qztest::sfumatura(400, 120), "JPG");
    const QString tagliata = scrivi("TAGLIATA.JPG", jpg.left(jpg.size() / 2));
    QStringList messaggi;
    // Starts as true so that the final check fails if the handler never reads the button.
    bool inviaAttivo = true;
    EXPECT_TRUE(xwin::conModale([] { xwin::clicMenu(principale, "MnTX3"); }, [&](QWidget* m) {
        // The logo window is itself modal, so it is passed as the one to leave alone; only what
        // opens above it is answered.
        Risponditore r(m, QStringLiteral("LOGO_jpeg_tagliato"));
        r.file = tagliata;
        QLabel* cornice = nullptr;
        // The picture frame is found by size: the visible label with the largest area among the
        // window's direct children.
        for (QLabel* l : m->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (l->isVisible() && (!cornice || l->width() * l->height() > cornice->width() * cornice->height()))
                cornice = l;
        xwin::clic(cornice);
        qztest::attendiFinche([&] { return !r.messaggi.isEmpty(); });
        // Copied out because the Risponditore ends with this handler.
        messaggi = r.messaggi;
        inviaAttivo = xwin::pulsante(m, "Invia")->isEnabled();
        xwin::attendiDisegno(m);
        xwin::cattura(m).save(schermata(QStringLiteral("LOGO_jpeg_tagliato_dopo")));
        // Closes the modal window, so that the menu click that opened it can return.
        xwin::clic(xwin::pulsante(m, "Chiudi"));
    }));
    EXPECT_EQ(messaggi, QStringList{QStringLiteral("Immagine non leggibile!\nfile incompleto: %1 byte, manca la fine "
                                                   "dell'immagine")
                                        .arg(jpg.size() / 2)});
    EXPECT_FALSE(inviaAttivo);
}
