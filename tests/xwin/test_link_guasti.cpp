// The transmit and reception windows, opened from the main window on an X
// display, against a scale that takes the connection and never answers: the
// user clicks as always and is told the data did not go, the marks and the
// partial totals stay. One screenshot of each end.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QLabel>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>

#include "database.h"
#include "fmain.h"
#include "db.h"
#include "helper_fakescale.h"
#include "helper_xwin.h"
#include "menuprincipale.h"
#include "state.h"

namespace {

// A fake scale in this process takes the messages that the real windows send, and the outcome is
// read from three places: the window's status label, the database and the fake's list of received
// messages. SetUp starts the scale, makes it silent and gives its address to scale 1 of counter 1,
// so it has to be done before a window opens. In each test conModale runs the opening click and
// hands the modal window to a second lambda, which drives and closes it. What must outlive the
// window is copied into locals and checked afterwards.
class LinkGuasti : public xwin::ConPrincipale<> {
protected:
    void SetUp() override
    {
        // A scale that cannot start ends the set-up here, so BILANCE never receives the address of
        // something that is not running.
        ASSERT_TRUE(scala.avvia());
        scala.setScript(qztest::comportamento(qztest::Comportamento::Muta));
        // The row with ID 1 is the scale that the next statement puts in the first slot of counter
        // 1; both updates are needed for the windows to reach the fake.
        qz::Archivio.DB->execute("UPDATE BILANCE SET IP = ?, Porta = ? WHERE ID = 1", {scala.host(), scala.porta()});
        qz::Archivio.DB->execute("UPDATE BANCHI SET IDBIL01 = 1, FLGTUTTE = 0 WHERE IdBanco = 1");
    }
    // Builds the full path of a screenshot and makes sure its folder exists. With
    // QZ_SCREENSHOT_DIR unset or empty, "FTX_bilancia_muta" becomes
    // screenshots/FTX_bilancia_muta.png under the current directory.
    static QString schermata(const char* nome)
    {
        QString d = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
        if (d.isEmpty())
            d = QDir::currentPath() + QStringLiteral("/screenshots");
        // Saving an image does not create missing folders; mkpath also succeeds when the folder is
        // already there.
        QDir().mkpath(d);
        return d + QLatin1Char('/') + QLatin1String(nome) + QStringLiteral(".png");
    }
    // Reads the window's status line. The label is used without a null check, so the window must
    // own a child named MESS.
    static QString stato(QWidget* m) { return m->findChild<QLabel*>(QStringLiteral("MESS"))->text(); }

    // googletest builds a new fixture object for each test, so every test starts with its own
    // scale and an empty message list.
    qztest::FakeScale scala;
};

} // namespace

TEST_F(LinkGuasti, ChangedPlusToASilentScaleAreNotMarkedAsSent)
{
    const QString plu = qz::Archivio.PLU->table();
    qz::Archivio.DB->execute("DELETE FROM " + plu + " WHERE Cod = 12");
    // The PLU is marked as changed in two ways, the flag and thirty '1' characters; both are read
    // back at the end and must be untouched.
    qz::Archivio.DB->execute("INSERT INTO " + plu + " (Cod, Prezzo, Descrizione1, FlgVariato, CampiModificati) "
                             "VALUES (12, 1.5, 'PANE', 1, ?)", {QString(30, u'1')});
    const QString atteso = "La bilancia non risponde: invio non completato. Messaggi senza risposta n. 1";
    QString visto;
    EXPECT_TRUE(xwin::conModale([] { xwin::clicMenu(principale, "MnTX0"); }, [&](QWidget* m) {
        xwin::clic(xwin::pulsante(m, "Invia PLU variati"));
        // The result of the wait is not checked: if the text never comes, visto holds whatever the
        // label shows and the comparison below reports it.
        qztest::attendiFinche([&] { return stato(m) == atteso; });
        visto = stato(m);
        xwin::attendiDisegno(m);
        xwin::cattura(m).save(schermata("FTX_bilancia_muta"));
        xwin::clic(xwin::pulsante(m, "Chiudi"));
    }));
    EXPECT_EQ(visto, atteso);
    // One message arrived: the scale was really reached, and the window sent nothing more after
    // the missing answer.
    EXPECT_EQ(scala.messaggi().size(), 1);
    EXPECT_EQ(qz::Archivio.DB->scalar("SELECT FlgVariato FROM " + plu + " WHERE Cod = 12").toInt(), 1);
    EXPECT_EQ(qz::Archivio.DB->scalar("SELECT CampiModificati FROM " + plu + " WHERE Cod = 12").toString(),
              QString(30, u'1'));
}

TEST_F(LinkGuasti, PartialTotalsFromASilentScaleKeepThePreviousOnes)
{
    // The table is emptied so that the row for code 7 stands for the earlier totals. The final
    // count of 1 fails if that row is deleted and also if it is doubled.
    qz::Archivio.DB->execute("DELETE FROM VENDPLUTEMP");
    qz::Archivio.DB->execute("INSERT INTO VENDPLUTEMP (Cod, Descrizione1, NumOP, TotOP, NumST, TotST, NumSC, TotSC, "
                             "Qta, TotGEN) VALUES (7, 'PRIMA', 1, 2, 0, 0, 0, 0, 0, 0)");
    const QString atteso = "La bilancia non risponde: ricezione non completata. Record ricevuti n. 0";
    QString visto;
    EXPECT_TRUE(xwin::conModale([] { xwin::clicMenu(principale, "MnTOT0"); }, [&](QWidget* m) {
        // "Procedo?" is answered with the mouse as well.
        const bool confermato = xwin::conModale([&] { xwin::clic(xwin::pulsante(m, "Parziali Banco")); },
                                                [](QWidget* box) {
                                                    auto* mb = qobject_cast<QMessageBox*>(box);
                                                    ASSERT_NE(mb, nullptr);
                                                    // The button is found by its role, so the test does
                                                    // not depend on the caption the box gives it.
                                                    xwin::clic(mb->button(QMessageBox::Yes));
                                                });
        EXPECT_TRUE(confermato);
        qztest::attendiFinche([&] { return stato(m) == atteso; });
        visto = stato(m);
        xwin::attendiDisegno(m);
        xwin::cattura(m).save(schermata("FRX_bilancia_muta"));
        xwin::clic(xwin::pulsante(m, "Chiudi"));
    }));
    EXPECT_EQ(visto, atteso);
    EXPECT_EQ(scala.messaggi().size(), 1);
    EXPECT_EQ(qz::Archivio.DB->scalar("SELECT COUNT(*) FROM VENDPLUTEMP WHERE Cod = 7").toInt(), 1);
}

// SIMBAL answers "OK" to everything: read back as a scale it would overwrite
// every PLU. The reception stores nothing and tells the user why.
TEST_F(LinkGuasti, APluReceptionFromSimbalStoresNothing)
{
    simbal::FMAIN f;
    f.show();
    const quint16 porta = qztest::FakeScale::portaLibera();
    xwin::scrivi(f.IP, "127.0.0.2");
    xwin::scrivi(f.PORTA, QString::number(porta));
    xwin::clic(f.CmdGO);
    // SIMBAL must be listening before the reception starts; if it is not, the failure shows its
    // own warning text.
    ASSERT_TRUE(f.inAscolto()) << f.AVVISO->text().toStdString();
    // Replaces the address written by SetUp: for this test scale 1 is the SIMBAL window, and the
    // silent scale is left out.
    qz::Archivio.DB->execute("UPDATE BILANCE SET IP = '127.0.0.2', Porta = ? WHERE ID = 1", {porta});

    const QString plu = qz::Archivio.PLU->table();
    qz::Archivio.DB->execute("DELETE FROM " + plu);
    // With a single known row, an added PLU changes the count and an overwritten one changes the
    // description, so the two checks at the end cover both.
    qz::Archivio.DB->execute("INSERT INTO " + plu + " (Cod, Prezzo, Descrizione1) VALUES (1, 2.5, 'PANE')");
    const QString atteso = "Il dispositivo non risponde come una bilancia: nessun dato memorizzato";
    QString visto;
    EXPECT_TRUE(xwin::conModale([] { xwin::clicMenu(principale, "MnTX1"); }, [&](QWidget* m) {
        xwin::clic(xwin::pulsante(m, "PLU"));
        qztest::attendiFinche([&] { return stato(m) == atteso; });
        visto = stato(m);
        xwin::attendiDisegno(m);
        xwin::cattura(m).save(schermata("FRX_simbal"));
        xwin::clic(xwin::pulsante(m, "Chiudi"));
    }));
    EXPECT_EQ(visto, atteso);
    EXPECT_EQ(qz::Archivio.DB->scalar("SELECT COUNT(*) FROM " + plu).toInt(), 1);
    EXPECT_EQ(qz::Archivio.DB->scalar("SELECT Descrizione1 FROM " + plu + " WHERE Cod = 1").toString(), "PANE");
    xwin::clic(f.CmdSTOP);
}

// The logo sender against a scale that takes the connection and never
// answers: the send ends not completed with a message, and a second send is
// stopped at once by "Interrompi", with "Chiudi" back in view.
TEST_F(LinkGuasti, TheLogoSenderToASilentScaleEndsAndStopsAtOnce)
{
    // The folder is deleted when this object goes out of scope, so it is declared here, outside
    // the lambda, to outlive the sender window.
    QTemporaryDir cartella;
    ASSERT_TRUE(cartella.isValid());
    const QString file = cartella.filePath("LOGO.BMP");
    QImage logo(64, 8, QImage::Format_RGB32);
    logo.fill(Qt::black);
    ASSERT_TRUE(logo.save(file, "BMP"));

    QStringList messaggi;
    bool fermoSubito = false, chiudiVisibile = false;
    EXPECT_TRUE(xwin::conModale([] { xwin::clicMenu(principale, "MnTX3"); }, [&](QWidget* m) {
        // The file dialog and the message boxes open over the window: each
        // is answered as the user would.
        QTimer guarda;
        // A modal dialog runs its own event loop inside the click that opened it, so the code
        // after that click waits. The timer keeps firing within that loop and answers the dialog
        // from there.
        QObject::connect(&guarda, &QTimer::timeout, [&] {
            QWidget* sopra = QApplication::activeModalWidget();
            // Nothing to answer yet: no modal window, only the sender itself, or a dialog not
            // shown so far. The next tick looks again.
            if (!sopra || sopra == m || !sopra->isVisible())
                return;
            if (auto* dialogo = qobject_cast<QFileDialog*>(sopra)) {
                // Stopped while the dialog is driven, because typing and clicking can process
                // events and a tick would enter this handler again for the same dialog. The
                // start() at the end resumes with the 20 ms interval.
                guarda.stop();
                QLineEdit* nome = dialogo->findChild<QLineEdit*>("fileNameEdit");
                xwin::scrivi(nome, file);
                xwin::tasto(nome, Qt::Key_Return);
            } else if (auto* box = qobject_cast<QMessageBox*>(sopra)) {
                guarda.stop();
                messaggi << box->text();
                xwin::attendiDisegno(box);
                xwin::cattura(box).save(schermata("LOGO_non_completato"));
                xwin::clic(box->buttons().value(0));
            }
            guarda.start();
        });
        guarda.start(20);
        auto* tx = qobject_cast<QPushButton*>(xwin::pulsante(m, "Invia"));
        // The picture frame: the largest picture area of the window.
        QLabel* cornice = nullptr;
        // The frame is picked by area among the visible direct children: a label of 300 by 200
        // (60000) wins over a text line of 400 by 20 (8000).
        for (QLabel* l : m->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (l->isVisible() && (!cornice || l->width() * l->height() > cornice->width() * cornice->height()))
                cornice = l;
        // This click opens the file dialog, which the timer fills in; "Invia" becoming enabled is
        // the sign that the picture was taken.
        xwin::clic(cornice);
        qztest::attendiFinche([&] { return tx->isEnabled(); });
        ASSERT_TRUE(tx->isEnabled());

        xwin::clic(tx);
        // The first send is left to end by itself; the timer stores the text of its box, and that
        // ends the wait.
        qztest::attendiFinche([&] { return !messaggi.isEmpty(); });

        // The list is cleared so that a size of 1 below means a message of the second send, not
        // one left from the first.
        scala.azzera();
        xwin::clic(tx);
        qztest::attendiFinche([&] { return scala.messaggi().size() == 1; });
        QAbstractButton* stop = xwin::pulsante(m, "Interrompi");
        ASSERT_NE(stop, nullptr);
        xwin::attendiDisegno(m);
        xwin::cattura(m).save(schermata("LOGO_in_attesa"));
        xwin::clic(stop);
        // Looked up straight after the click, with no wait in between: a button that went away
        // only later would make this false.
        fermoSubito = xwin::pulsante(m, "Interrompi") == nullptr;
        QAbstractButton* chiudi = xwin::pulsante(m, "Chiudi");
        chiudiVisibile = chiudi != nullptr;
        xwin::attendiDisegno(m);
        xwin::cattura(m).save(schermata("LOGO_interrotto"));
        if (chiudi)
            xwin::clic(chiudi);
    }));
    // The timer still watches during the second send, so a box shown after "Interrompi" would make
    // this 2. It is an ASSERT because first() needs a list that is not empty.
    ASSERT_EQ(messaggi.size(), 1);
    // Only the beginning is compared, which leaves out the total number of messages after "su".
    EXPECT_TRUE(messaggi.first().startsWith("Invio del logo non completato: messaggi confermati 0 su"))
        << messaggi.first().toStdString();
    EXPECT_TRUE(fermoSubito);
    EXPECT_TRUE(chiudiVisibile);
}
