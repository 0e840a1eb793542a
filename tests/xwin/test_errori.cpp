// Failures of what the user asked for, met as the user meets them on an X
// display: each ends with a message on screen, never in silence.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "apri_report.h"
#include "db.h"
#include "helper_xwin.h"
#include "menuprincipale.h"
#include "report.h"
#include "state.h"

using qz::Finestra;

namespace {

// Each test breaks one thing the user asks for, an export, a save or a print, and then reads the
// message boxes that follow. The fixture opens the main window; the test drives its menus, toolbar
// and editors with typed text and clicks, while database rows written directly set the scene. Box
// texts are collected first and checked afterwards, along with what must survive the failure: the
// stored row, the typed text, the log line or the report file.
class Errori : public xwin::ConPrincipale<> {};


TEST_F(Errori, PluExportToAFileThatCannotBeCreatedSaysWhyAndNoFinito)
{
    qz::Archivio.DB->execute(QStringLiteral("INSERT INTO \"PLU_001\" (Cod, Descrizione1, Prezzo) VALUES (7, 'MELE', 1.5)"));
    // The test never creates MANCANTE, so the CSV has no directory to be created in and opening it
    // fails.
    const QString percorso = ambiente->cartella.file("MANCANTE/EXPPLU.CSV");
    QStringList messaggi;
    // The handlers answer the windows in order of appearance: first the file dialog, which gets
    // the path, then the box with the outcome.
    const int viste = xwin::conModali([] { xwin::clicMenu(principale, "MnPLU9"); },
                                      {[&](QWidget* m) {
                                           // fileNameEdit is the object name inside Qt's own file
                                           // dialog; a native platform dialog would have no such
                                           // child.
                                           auto* nome = m->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                                           ASSERT_NE(nome, nullptr);
                                           xwin::scrivi(nome, percorso);
                                           xwin::tasto(nome, Qt::Key_Return);
                                       },
                                       [&](QWidget* m) {
                                           messaggi << xwin::testoModale(m);
                                           xwin::clic(xwin::pulsante(m, "OK"));
                                       }});
    // Two windows: the file dialog and a single message box.
    EXPECT_EQ(viste, 2);
    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_TRUE(messaggi[0].contains("ESPORTAZIONE PLU NON RIUSCITA")) << messaggi[0].toStdString();
    EXPECT_TRUE(messaggi[0].contains("File o cartella inesistente")) << messaggi[0].toStdString();
    EXPECT_FALSE(messaggi[0].contains("FINITO!"));
    EXPECT_TRUE(ambiente->cartella.read("LOG_TX.TXT").contains("ERRORE |ESPORTAZIONE PLU NON RIUSCITA"));
}

TEST_F(Errori, PluEditorSaveOntoACodeTakenMeanwhileSaysWhyAndKeepsTheArticle)
{
    QWidget* w = xwin::apriDaToolbar(principale, "ARTICOLI", Finestra::Plu);
    ASSERT_NE(w, nullptr);
    auto* codice = w->findChild<QLineEdit*>(QStringLiteral("TXT0"));
    ASSERT_NE(codice, nullptr);
    // Code 21 is not in PLU_001 yet, so the editor takes it as a new article.
    EXPECT_EQ(xwin::passo([&] {
                  xwin::scrivi(codice, "21");
                  xwin::tasto(codice, Qt::Key_Return);
              }),
              QStringList{"ARTICOLO NUOVO!"});
    auto* descrizione = w->findChild<QLineEdit*>(QStringLiteral("TXT1"));
    ASSERT_NE(descrizione, nullptr);
    // The description box can only be typed in once the confirmed code has made it visible.
    ASSERT_TRUE(qztest::attendiFinche([descrizione] { return descrizione->isVisible(); }));
    xwin::scrivi(descrizione, "PERE");
    // Another window stores article 21 first.
    qz::Archivio.DB->execute(
        QStringLiteral("INSERT INTO \"PLU_001\" (Cod, Descrizione1, Prezzo) VALUES (21, 'ALTRO', 1)"));
    const QString atteso = QStringLiteral("PLU n. 21 NON SALVATO");
    // Both buttons are tried on the same taken code. The second round depends on the first having
    // left code and description in place.
    for (const char* bottone : {"Salva", "Salva & Duplica"}) {
        SCOPED_TRACE(bottone);
        const QStringList messaggi = xwin::passo([&] { xwin::clic(xwin::pulsante(w, bottone)); });
        ASSERT_EQ(messaggi.size(), 1);
        EXPECT_TRUE(messaggi[0].contains(atteso)) << messaggi[0].toStdString();
        EXPECT_TRUE(messaggi[0].contains("gia' usato")) << messaggi[0].toStdString();
        // What was typed stays, ready for another code.
        EXPECT_EQ(codice->text(), "21");
        EXPECT_EQ(descrizione->text(), "PERE");
        // The row stored by the other window must keep ALTRO; PERE here would mean the refused
        // save had overwritten it.
        EXPECT_EQ(qz::Archivio.DB->scalar("SELECT Descrizione1 FROM PLU_001 WHERE Cod = 21").toString(), "ALTRO");
    }
}

// No program opens the report: the user reads where it is. An empty list
// printed says so.
TEST_F(Errori, PrintWithoutAViewerSaysWhereTheReportIs)
{
    // No desktop opener on the search path, as on a machine without one.
    QTemporaryDir vuota;
    const QByteArray percorso = qgetenv("PATH");
    // The directory is empty, so a program looked up through PATH is not found.
    qputenv("PATH", QFile::encodeName(vuota.path()));
    const QByteArray browser = qgetenv("BROWSER");
    qunsetenv("BROWSER");
    qz::installaApriReport();

    QWidget* w = xwin::apriDaToolbar(principale, "TOTALI", Finestra::F_TOTALI);
    ASSERT_NE(w, nullptr);
    // VENDPLU has no sales yet, so the list is empty and the box comes before any report is
    // opened.
    EXPECT_EQ(xwin::passo([&] { xwin::clic(xwin::pulsante(w, "Stampa")); }),
              QStringList{"NESSUNA RIGA DA STAMPARE!"});

    qz::Archivio.DB->execute(QStringLiteral("INSERT INTO VENDPLU (Cod, Descrizione1, Data, IdBanco, Qta, NumOP, "
                                            "TotOP, NumST, TotST, NumSC, TotSC) "
                                            "VALUES (5, 'UVA', '01/02/2026', 1, 1, 1, 2, 0, 0, 0, 0)"));
    // The sale was inserted behind the open window's back; the list is recalculated so that there
    // is a row to print.
    xwin::passo([&] { xwin::clic(xwin::pulsante(w, "Ricalcola")); });
    const QStringList messaggi = xwin::passo([&] { xwin::clic(xwin::pulsante(w, "Stampa")); });
    qputenv("PATH", percorso);
    // qgetenv gives an empty array for an unset variable, so BROWSER stays unset if it was unset
    // before.
    if (!browser.isEmpty())
        qputenv("BROWSER", browser);
    qz::setApriReport({});

    ASSERT_EQ(messaggi.size(), 1);
    EXPECT_TRUE(messaggi[0].contains("Nessun programma per aprire il file.")) << messaggi[0].toStdString();
    EXPECT_TRUE(messaggi[0].contains(QDir::toNativeSeparators(qz::reportPath()))) << messaggi[0].toStdString();
    // Only the opening fails: the report itself has been written and can be opened by hand.
    EXPECT_TRUE(QFile::exists(qz::reportPath()));
}

} // namespace
