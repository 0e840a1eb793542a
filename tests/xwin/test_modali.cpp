// The windows shown over the main window, opened as a user opens them on an
// X display with an administrator logged in: the transmit and reception
// windows, the logo sender, the settings behind the keypad, the message box,
// the database verify window, the PLU export's file dialog, the replace
// dialog and SIMBAL's window. Each is checked, photographed and driven with
// real clicks and keys through its main command.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

#include "colori_qt.h"
#include "db.h"
#include "fmain.h"
#include "fsostituisci.h"
#include "f_panello.h"
#include "helper_xwin.h"
#include "menuprincipale.h"
#include "set_info.h"
#include "state.h"

using qz::Finestra;

namespace {

// Each test describes the window it expects in an xwin::Attese and lets xwin::controlla compare it
// with the real one while that window is open. centrata fills the description for centred windows,
// colore supplies the background from the program's own colour settings, and controllaEChiudi
// joins the check and the closing click into one handler. conModale runs an opening action with
// one handler, conModali with a list of them for windows that follow each other. A handler has to
// close its window, since the opening action waits on it. Texts needed after that are copied into
// locals first.
QColor colore(int32_t c) { return qz::coloreVb(c); }

// Describes a window by its size alone: the position in the frame stays 0, 0 because centrata asks
// for centring instead. Without a sfondo the colour is an invalid QColor, as for F_SETTING and
// SIMBAL.
xwin::Attese centrata(const char* nome, int larghezza, int altezza, QColor sfondo = QColor())
{
    xwin::Attese a;
    a.nome = QString::fromLatin1(nome);
    a.cornice = {0, 0, larghezza, altezza};
    a.centrata = true;
    a.sfondo = sfondo;
    return a;
}

class Modali : public xwin::ConPrincipale<> {
protected:
    // Checks the modal window, then closes it with the button of that caption.
    static std::function<void(QWidget*)> controllaEChiudi(const xwin::Attese& a, const char* chiudi)
    {
        // The handler runs after this function has returned, so the description is captured by
        // value. Of the caption only the pointer is kept, which is enough for the string literals
        // passed here.
        return [a, chiudi](QWidget* m) {
            xwin::controlla(m, m, a);
            QAbstractButton* b = xwin::pulsante(m, QString::fromLatin1(chiudi));
            EXPECT_NE(b, nullptr) << chiudi;
            // A missing button is reported with EXPECT, not ASSERT, so that the handler still gets
            // here and closes the window; left open, it would hold up the whole run.
            if (b)
                xwin::clic(b);
            else
                m->close();
        };
    }
};

// The scale link windows, from every menu item and button that opens them.
struct CasoLink {
    // Also the last part of the googletest name, so it must be unique and made of letters, digits
    // and underscores. Its first three letters name the window.
    const char* nome;
    char via;              // 'm' menu, 't' toolbar, 'i' info bar
    // Read according to via: a menu item's name, a toolbar key, or the index of an info bar button
    // written as digits.
    const char* comando;
    int sfondo;            // the Colori member, 11 or 12
};

class FinestreLink : public Modali, public ::testing::WithParamInterface<CasoLink> {};

TEST_P(FinestreLink, OpenCentredAtTheirSizeAndCloseWithChiudi)
{
    const CasoLink c = GetParam();
    // The case carries a number instead of a colour, so Colori is read when the test runs and not
    // when the table of cases is built. Any value other than 11 selects Colore12.
    const QColor sfondo = colore(c.sfondo == 11 ? qz::Colori.Colore11 : qz::Colori.Colore12);
    xwin::Attese a = centrata(c.nome, 12000, 9000, sfondo);
    // Cases that open the same window get the same key: "FTX_toolbar" and "FTX_infobar" both give
    // "FTX".
    a.chiave = QString::fromLatin1(c.nome).left(3);
    const bool visto = xwin::conModale(
        [&] {
            // Any via other than 'm' and 't' counts as the info bar. For FTX_infobar the text "3"
            // becomes BINFO(3); a text that is not a number would become 0.
            if (c.via == 'm')
                xwin::clicMenu(principale, c.comando);
            else if (c.via == 't')
                xwin::clicToolbar(principale, c.comando);
            else
                xwin::clic(principale->info()->BINFO(QByteArray(c.comando).toInt()));
        },
        controllaEChiudi(a, "Chiudi"));
    EXPECT_TRUE(visto) << c.nome;
    // The closing click must leave no modal window behind, or the main window would stay blocked.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Three ways lead to the transmit window and four to the reception window, the totals entries
// among them. A new way in needs only a new CasoLink here.
INSTANTIATE_TEST_SUITE_P(Tutte, FinestreLink,
                         ::testing::Values(CasoLink{"FTX", 'm', "MnTX0", 11}, CasoLink{"FTX_toolbar", 't', "SEND", 11},
                                           CasoLink{"FTX_infobar", 'i', "3", 11},
                                           CasoLink{"FRX", 'm', "MnTX1", 12},
                                           CasoLink{"FRX_toolbar", 't', "RECEIVE", 12},
                                           CasoLink{"FRX_totali", 'm', "MnTOT0", 12},
                                           CasoLink{"FRX_totali_toolbar", 't', "CLOSE", 12}),
                         [](const auto& i) { return std::string(i.param.nome); });

// A counter whose second slot holds no scale: the buttons of the first and
// third scales stand where they would with all four shown.
TEST_F(Modali, AnEmptyScaleSlotLeavesItsGapInTheLinkWindows)
{
    // OR IGNORE keeps a scale 3 that is already in the database, so the test works with or without
    // one.
    qz::Archivio.DB->execute(
        "INSERT OR IGNORE INTO BILANCE (ID, NBanco, Modello, Porta, IP) VALUES (3, 1, 1, 1001, '127.0.0.3')");
    qz::Archivio.DB->execute("UPDATE BANCHI SET IDBIL01 = 1, IDBIL02 = 0, IDBIL03 = 3, IDBIL04 = 0 WHERE IdBanco = 1");
    for (const auto& [finestra, voce] : {std::pair{"FTX", "MnTX0"}, std::pair{"FRX", "MnTX1"}}) {
        EXPECT_TRUE(xwin::conModale([voce = voce] { xwin::clicMenu(principale, voce); }, [&](QWidget* m) {
            QWidget* primo = m->findChild<QWidget*>("SelBil0");
            QWidget* terzo = m->findChild<QWidget*>("SelBil2");
            ASSERT_TRUE(primo && primo->isVisible() && terzo && terzo->isVisible()) << finestra;
            // The button of the empty slot must exist and be hidden; it is used without a null
            // check.
            EXPECT_FALSE(m->findChild<QWidget*>("SelBil1")->isVisible()) << finestra;
            // Two button widths is the least distance if the second place is kept. With buttons
            // 100 wide and the first at 10, a third at 210 passes (200), while one moved up to 110
            // fails (100).
            if (terzo->x() - primo->x() < 2 * primo->width())
                xwin::guasto(QString::fromLatin1(finestra), "lacuna",
                             QStringLiteral("scale 3's button at %1, scale 1's at %2, %3 wide: the gap closed up")
                                 .arg(terzo->x()).arg(primo->x()).arg(primo->width()));
            xwin::clic(xwin::pulsante(m, "Chiudi"));
        })) << finestra;
    }
}

TEST_F(Modali, LogoSenderOpensCentredAtItsWidth)
{
    xwin::Attese a = centrata("FrmTXLogo", 17100, 0, QColor(240, 230, 240));
    // The two message lines run into the logo frame, as designed.
    a.sovrapposti = {{"@585,10", "@10,5"}, {"@585,10", "@10,30"}};
    EXPECT_TRUE(xwin::conModale([] { xwin::clicMenu(principale, "MnTX3"); }, controllaEChiudi(a, "Chiudi")));
}

TEST_F(Modali, SettingsOpenAfterTheCodeTypedOnTheKeypad)
{
    QString titolo;
    // The handlers are used in order, the first for the keypad and the second for the settings
    // window that its code opens.
    const int viste = xwin::conModali(
        [] { xwin::clic(principale->info()->BINFO(4)); },
        {[](QWidget* m) {
             auto* p = qobject_cast<qz::F_PANELLO*>(m);
             ASSERT_NE(p, nullptr);
             xwin::Attese a = centrata("F_PANELLO", 9000, 7000, colore(qz::Colori.Colore08));
             a.sovrapposti = {{"Txt", "@0,29"}};   // the display on its strip
             xwin::controlla(p, p, a);
             for (const char* cifra : {"4", "3", "2", "1"})
                 xwin::clic(xwin::pulsante(p, QString::fromLatin1(cifra)));
             // Four digits give four asterisks: the display shows how many were typed, not which.
             EXPECT_EQ(p->Txt->text(), "****");
             // Confirms the code; the settings window handled next depends on this click.
             xwin::clic(p->Cmd[0]);
         },
         [&](QWidget* m) {
             titolo = m->windowTitle();
             // controllaEChiudi only returns a handler, so it is called here at once with the
             // window. The title is read before it because the handler also closes the window.
             controllaEChiudi(centrata("F_SETTING", 10080, 7530), "Annulla")(m);
         }});
    // A count of 1 would mean that the keypad appeared but the settings did not follow.
    EXPECT_EQ(viste, 2);
    EXPECT_EQ(titolo, "SETTING QZ");
}

TEST_F(Modali, MessageBoxAsksBeforeTheOldFormatUpgrade)
{
    xwin::Attese a;
    a.nome = QStringLiteral("frmMsgBox");
    a.senzaLuogo = true;   // sized by its text
    QString testo;
    EXPECT_TRUE(xwin::conModale([] { xwin::clicMenu(principale, "MnDB3"); }, [&](QWidget* m) {
        // The text has to be read first, as the next line closes the box. "ANNULLA" declines the
        // question, so the test does not ask for the upgrade.
        testo = xwin::testoModale(m);
        controllaEChiudi(a, "ANNULLA")(m);
    }));
    EXPECT_TRUE(testo.contains("Questa operazione puo' comportare perdita di dati! Procedo?")) << testo.toStdString();
}

TEST_F(Modali, MessageBoxTellsThatSimbalIsMissing)
{
    xwin::Attese a;
    a.nome = QStringLiteral("MsgBox_simbal");
    a.senzaLuogo = true;
    QString testo;
    // The expected message appears only where the main window does not find the SIMBAL program, so
    // the test relies on its absence.
    EXPECT_TRUE(xwin::conModale([] { xwin::clic(principale->info()->BINFO(5)); }, [&](QWidget* m) {
        testo = xwin::testoModale(m);
        controllaEChiudi(a, "OK")(m);
    }));
    EXPECT_TRUE(testo.contains("Programma SIMBAL non trovato!")) << testo.toStdString();
}

TEST_F(Modali, DatabaseVerifyWindowOpensCentred)
{
    xwin::Attese a = centrata("FrmCHECKDB", 12000, 9000, colore(qz::Colori.Colore11));
    // The window is only opened, checked and closed; the handler starts nothing in it.
    EXPECT_TRUE(xwin::conModale([] { xwin::clicMenu(principale, "MnDB4"); }, controllaEChiudi(a, "Chiudi")));
}

TEST_F(Modali, PluExportWritesTheFileNamedInItsDialog)
{
    // The description is the trace to look for: it is searched in the written file at the end.
    qz::Archivio.DB->execute(QStringLiteral("INSERT INTO \"PLU_001\" (Cod, Descrizione1, Prezzo) VALUES (7, 'MELE', 1.5)"));
    const QString percorso = ambiente->cartella.file("USCITA.CSV");
    xwin::Attese a;
    a.nome = QStringLiteral("EXPORT_PLU");
    a.senzaLuogo = true;
    QString finito;
    const int viste = xwin::conModali([] { xwin::clicMenu(principale, "MnPLU9"); },
                                      {[&](QWidget* m) {
                                           EXPECT_EQ(m->windowTitle(), "EXPORT PLU");
                                           xwin::controlla(m, m, a);
                                           // The name typed in the name box, then Enter.
                                           auto* nome = m->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                                           // fileNameEdit is the name box of Qt's own file dialog;
                                           // a native dialog would not have it. A failed ASSERT
                                           // leaves only this lambda, not the test.
                                           ASSERT_NE(nome, nullptr);
                                           xwin::scrivi(nome, percorso);
                                           xwin::tasto(nome, Qt::Key_Return);
                                       },
                                       [&](QWidget* m) {
                                           // This second window is the program's message after the
                                           // export, so the file is read only once it has been
                                           // closed.
                                           finito = xwin::testoModale(m);
                                           xwin::clic(xwin::pulsante(m, "OK"));
                                       }});
    EXPECT_EQ(viste, 2);
    EXPECT_TRUE(finito.contains("FINITO!")) << finito.toStdString();
    // Opened under exactly the path that was typed, so a file written elsewhere or under another
    // name fails here.
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("MELE"));
}

TEST_F(Modali, ReplaceDialogChangesTheChosenCellOfTheImport)
{
    qz::Archivio.DB->execute(
        QStringLiteral("INSERT INTO IMPORTAPLU (Id, Cod, Descrizione1, Prezzo, Categoria, Reparto, Barcode, ModoVEN, "
                       "GGScad, NumTasto, FlgImporta) VALUES (1, 5, 'MELE', 1.5, 'FRUTTA', 1, '', 0, 0, 0, 1)"));
    xwin::clicMenu(principale, "MnPLU6");
    // The import window lives inside the main window and is not modal, so the test waits for
    // finestra() to return it instead of using conModale.
    ASSERT_TRUE(qztest::attendiFinche([] { return principale->finestra(Finestra::F_IMPORTAPLU_DANEA); }));
    QWidget* w = principale->finestra(Finestra::F_IMPORTAPLU_DANEA);
    auto* lista = w->findChild<QTableWidget*>();
    ASSERT_NE(lista, nullptr);
    // The window may exist before its rows do, so the cell is awaited separately.
    ASSERT_TRUE(qztest::attendiFinche([lista] { return !lista->findItems("MELE", Qt::MatchExactly).isEmpty(); }));
    QTableWidgetItem* cella = lista->findItems("MELE", Qt::MatchExactly).first();
    xwin::attendiDisegno(lista);
    // visualItemRect gives coordinates of the viewport, so the click goes there; sent to the table
    // itself it would be shifted by the headers.
    xwin::clic(lista->viewport(), lista->visualItemRect(cella).center());
    // The dialog works on the current cell, so the test stops here if the click chose another one.
    ASSERT_EQ(lista->currentItem(), cella);

    xwin::Attese a = centrata("FSOSTITUISCI", 8910, 3570, QColor(239, 235, 233));
    EXPECT_TRUE(xwin::conModale([w] { xwin::clic(xwin::pulsante(w, "Sostituisci")); }, [&](QWidget* m) {
        xwin::controlla(m, m, a);
        auto* d = qobject_cast<qz::FSOSTITUISCI*>(m);
        ASSERT_NE(d, nullptr);
        // The first box must already hold the text of the chosen cell; the second takes the
        // replacement, and Command1[0] applies it.
        EXPECT_EQ(d->Text1[0]->text(), "MELE");
        xwin::scrivi(d->Text1[1], "PERE");
        xwin::clic(d->Command1[0]);
    }));
    // Read from the table at the cell's own position, so the change must have reached the list and
    // not only the dialog.
    EXPECT_EQ(lista->item(cella->row(), cella->column())->text(), "PERE");
}

// The window is created directly by the test and is not modal, so it is checked and driven in
// plain sequence with no handler.
TEST_F(Modali, SimbalWindowListensAfterAvvia)
{
    simbal::FMAIN f;
    f.show();
    xwin::Attese a = centrata("SIMBAL", 9615, 7020);
    xwin::controlla(&f, &f, a);
    xwin::scrivi(f.IP, "127.0.0.2");
    // The port comes from the process number and stays between 20000 and 39999, which makes it
    // unlikely that two test runs at once ask for the same one. Process 45678 gives 20000 + 5678 =
    // 25678.
    xwin::scrivi(f.PORTA, QString::number(20000 + QCoreApplication::applicationPid() % 20000));
    xwin::clic(f.CmdGO);
    EXPECT_TRUE(f.inAscolto()) << f.AVVISO->text().toStdString();
    xwin::clic(f.CmdSTOP);
    // Checked after the stop as well, so inAscolto() is seen to change both ways.
    EXPECT_FALSE(f.inAscolto());
}

} // namespace

namespace {

TEST_F(Modali, DatabaseSaveAsShowsItsFileDialogAndCancels)
{
    xwin::Attese a;
    a.nome = QStringLiteral("SALVA_DATABASE");
    a.senzaLuogo = true;
    QString titolo;
    EXPECT_TRUE(xwin::conModale([] { xwin::clicMenu(principale, "MnDB2"); }, [&](QWidget* m) {
        // Copied while the dialog is open; afterwards the test asks only that there was a title,
        // not what it said.
        titolo = m->windowTitle();
        xwin::controlla(m, m, a);
        xwin::clic(xwin::pulsante(m, "Annulla"));
    }));
    EXPECT_FALSE(titolo.isEmpty());
    // Cancelled: the database in use stays the one opened.
    EXPECT_TRUE(QFileInfo(qz::StatoProgramma.ATTUALEDB).exists());
}

} // namespace
