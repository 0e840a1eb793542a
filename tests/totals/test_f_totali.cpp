// The stored totals window on a real database: both views, the filters, the
// order and the net amounts, the emptying with its two confirmations, the
// print (report lines, footers and title in the PDF) and the CSV export,
// and the opening from the main window's menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "ask.h"
#include "db.h"
#include "f_parziali.h"
#include "f_totali.h"
#include "helper_archivio.h"
#include "helper_totali.h"
#include "menuprincipale.h"
#include "report.h"
#include "state.h"
#include "totali_api.h"
#include "totali_comune.h"

using namespace qztest;
using qz::F_TOTALI;

namespace {

// At 24 characters this name is longer than the 20 the PLU list, print and export keep, so it
// appears as "MELE GOLDEN DEL TREN" wherever the cut is checked.
const QString kMele = QStringLiteral("MELE GOLDEN DEL TRENTINO");

// Each test gets a new fixture, so the sample sales below are stored afresh and a test may delete
// them without affecting the next. Questions and file dialogs are answered from queues in
// db.domande, which also records what was asked, and files that would be opened are collected in
// aperti.
class TotaliMemorizzati : public ::testing::Test {
protected:
    // After the date, a PLU row holds counter, quantity, operations, sales amount, then number and
    // amount of voids and of discounts. Net is amount less voids less discounts: A gives 10,00 -
    // 1,00 - 0,50 = 8,50 and C gives 2,00 - 3,00 - 0,25 = -1,25. Operator rows have no quantity
    // and carry returns before the voids.
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running on a database that did not open.
        ASSERT_TRUE(db.ok());
        qz::IMPOSTA_COLORI();
        qz::StatoProgramma.BANCO = 1;
        // Counter 1 is the one given a description here; the print title test relies on counter 3
        // having none to show.
        db.aggiorna("BANCHI", "IdBanco", 1, {{"Descrizione", "SALUMERIA"}});
        // Net: A 8,50; B 20,00; C -1,25; D 7,50.
        inserisciPlu("VENDPLU", {1, kMele, "01/02/2026", 1, 2.5, 3, 10.0, 1, 1.0, 1, 0.5});    // A
        inserisciPlu("VENDPLU", {1, kMele, "02/02/2026", 1, 2.5, 2, 20.0, 0, 0, 0, 0});         // B
        inserisciPlu("VENDPLU", {7, "PANE", "01/02/2026", 3, 0.75, 1, 2.0, 1, 3.0, 1, 0.25});   // C
        inserisciPlu("VENDPLU", {12, "LATTE", "01/02/2026", 1, 10.0, 5, 7.5, 0, 0, 0, 0});      // D
        inserisciOp("VENDOP", {2, "GIOVANNI BATTISTA ROSSI", "01/02/2026", 1, 4, 30.0, 1, 2.0, 1, 1.5, 1, 0.5});
        inserisciOp("VENDOP", {1, "ANNA", "01/02/2026", 1, 2, 5.0, 0, 0, 0, 0, 1, 6.0});
        inserisciOp("VENDOP", {2, "GIOVANNI BATTISTA ROSSI", "02/02/2026", 1, 1, 3.0, 0, 0, 0, 0, 0, 0});
        // Both hooks capture this fixture and outlive it unless replaced, which is why TearDown
        // resets them.
        qz::setApriReport([this](const QString& p) { aperti << p; });
        qz::setApriFileTotali([this](const QString& p) { aperti << p; });
        // Tests count questions and file requests from zero, so whatever was recorded during the
        // setup is dropped.
        db.domande.asked.clear();
        db.domande.fileRequests.clear();
    }
    void TearDown() override
    {
        qz::setApriReport({});
        qz::setApriFileTotali({});
    }
    // The view travels through the shared FiltroTotali, so it is set before the window is
    // constructed. The fill is not finished when show() returns; waiting for the first completed
    // load lets the caller read a full list.
    std::unique_ptr<F_TOTALI> apri(int16_t vista)
    {
        qz::FiltroTotali.Tipo = vista;
        auto w = std::make_unique<F_TOTALI>();
        w->show();
        EXPECT_TRUE(qztest::attendiFinche([&] { return w->caricamenti() >= 1; }));
        return w;
    }
    // Sets the three filter boxes together, so nothing is left over from an earlier query. In the
    // PLU view the second box is the counter, in the operator view it is the operator number.
    static void ricalcola(F_TOTALI& w, const QString& cod, const QString& numero, const QString& data)
    {
        w.TXT(0)->setText(cod);
        w.TXT(1)->setText(numero);
        w.TXT(2)->setText(data);
        // The load count is read before the click, so the wait works whether the fill ends inside
        // the click or later in the event loop.
        const int prima = w.caricamenti();
        w.BT(0)->click();
        EXPECT_TRUE(qztest::attendiFinche([&] { return w.caricamenti() > prima; }));
    }
    // Returns the report lines left in STAMPE in Id order, which the print tests compare by
    // position.
    QStringList stampe() const { return tabella("SELECT Rigo FROM STAMPE ORDER BY Id"); }

    ArchivioProva db;
    // Paths of reports and exports share this one list, so an empty list proves that neither kind
    // was opened.
    QStringList aperti;
};

} // namespace

TEST_F(TotaliMemorizzati, OpeningOnThePluViewListsEveryRowInQuantityOrder)
{
    auto w = apri(qz::VISTA_PLU);
    EXPECT_EQ(w->windowTitle(), "TOTALI BANCO PER PLU");
    EXPECT_EQ(w->ETI(0)->text(), "N.Banco (0=Tutti):");
    EXPECT_EQ(intestazioni(w->LISTA()),
              QStringList({"DATA", "N. PLU", "NOME", "QUANTITA'", "OPERAZ.", "TOTALE", "N.STORNI", "TOT.STORNI",
                           "N.SCONTI", "TOT.SCONTI"}));
    // The integer division gives a width of 233 pixels.
    EXPECT_EQ(w->LISTA()->columnWidth(2), 3500 / 15);
    ASSERT_EQ(w->LISTA()->topLevelItemCount(), 4);
    // Smallest quantity first; equal quantities by decreasing sales amount.
    EXPECT_EQ(righe(w->LISTA()).at(0),
              QStringList({"01/02/2026", "7", "PANE                ", "0,750", "1", "-1,25", "1", "3,00", "1", "0,25"}));
    EXPECT_EQ(righe(w->LISTA()).at(2),
              QStringList({"01/02/2026", "1", "MELE GOLDEN DEL TREN", "2,500", "3", "8,50", "1", "1,00", "1", "0,50"}));
    // The order follows from the stored values: C has 0,750; B and A both have 2,500, and B comes
    // first with sales of 20,00 against 10,00; D closes with 10,000.
    EXPECT_EQ(colonna(w->LISTA(), 5), QStringList({"-1,25", "20,00", "8,50", "7,50"}));
    // The sum of the net column: -1,25 + 20,00 + 8,50 + 7,50.
    EXPECT_EQ(w->LBL_TOTG()->text(), "34,75");
    EXPECT_TRUE(w->LISTA()->isVisible());
    // The mask looks at the right flag alone, so a vertical alignment flag would not disturb the
    // check.
    EXPECT_EQ(w->LISTA()->topLevelItem(0)->textAlignment(5) & Qt::AlignRight, Qt::AlignRight);
    const QStringList testi{"Ricalcola", "Stampa", "Cancella Venduto", "Esci", "Esporta"};
    // Positions go by button index, not by place on screen: the export button is index 4 but sits
    // at 520, left of "Esci" at 800.
    const int sinistra[] = {5, 175, 345, 800, 520};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(w->BT(i)->text(), testi.at(i));
        EXPECT_EQ(w->BT(i)->geometry(), QRect(sinistra[i], 620, 150, 35));
    }
    // A zero in either number box and an empty date mean no filter, which is why the four rows are
    // listed.
    EXPECT_EQ(w->TXT(0)->text(), "0");
    EXPECT_EQ(w->TXT(1)->text(), "0");
    EXPECT_EQ(w->TXT(2)->text(), "");
}

TEST_F(TotaliMemorizzati, FiltersOfThePluView)
{
    // The code box is rounded for the query but may keep its text: "0,5" rounds to 0 and filters
    // nothing, "1,5" rounds to 2 and finds no such PLU, and both stay as typed. Text that is no
    // number, or a number out of range, becomes "0" in the box. The date must match the stored
    // text, so "1/2/2026" finds nothing. With counter 1 on 01/02/2026, rows A and D remain: 8,50 +
    // 7,50 = 16,00.
    struct Caso {
        const char* cod;
        const char* numero;
        const char* data;
        QStringList codici;     // column "N. PLU" in list order
        const char* codDopo;    // the code box after the query
        const char* totale;
    } casi[] = {
        {"", "", "", {"7", "1", "1", "12"}, "0", "34,75"},
        {"0", "0", "", {"7", "1", "1", "12"}, "0", "34,75"},
        {"1", "0", "", {"1", "1"}, "1", "28,50"},
        {"", "3", "", {"7"}, "0", "-1,25"},
        {"abc", "1", "01/02/2026", {"1", "12"}, "0", "16,00"},
        {"1", "0", "1/2/2026", {}, "1", "0,00"},          // a day typed without its zeros
        {"0,5", "", "", {"7", "1", "1", "12"}, "0,5", "34,75"},  // a half goes to the even neighbour
        {"1,5", "", "", {}, "1,5", "0,00"},
        {"99999", "", "", {"7", "1", "1", "12"}, "0", "34,75"},  // beyond 16 bits: no filter
        {"12", "1", "01/02/2026", {"12"}, "12", "7,50"},
    };
    auto w = apri(qz::VISTA_PLU);
    // One window serves the whole table, so a query must also clear the rows and the total of the
    // query before it, including when it finds nothing.
    for (const Caso& c : casi) {
        ricalcola(*w, c.cod, c.numero, c.data);
        EXPECT_EQ(colonna(w->LISTA(), 1), c.codici) << c.cod << "/" << c.numero << "/" << c.data;
        EXPECT_EQ(w->TXT(0)->text(), c.codDopo) << c.cod;
        EXPECT_EQ(w->LBL_TOTG()->text(), c.totale) << c.cod << "/" << c.numero << "/" << c.data;
        // The date box is left exactly as typed, even when it matches no row.
        EXPECT_EQ(w->TXT(2)->text(), c.data);
    }
    EXPECT_EQ(intestazioni(w->LISTA()).size(), 10);   // an empty result keeps its headings
}

// The operator view has its own table, columns and net formula, so its results are checked apart
// from the PLU ones. Names are cut to 15 characters here, not 20.
TEST_F(TotaliMemorizzati, OperatorViewColumnsNetAndFilters)
{
    auto w = apri(qz::VISTA_OPERATORI);
    EXPECT_EQ(w->windowTitle(), "TOTALI OPERATORI");
    EXPECT_EQ(w->ETI(0)->text(), "Numero Operatore:");
    EXPECT_EQ(intestazioni(w->LISTA()),
              QStringList({"DATA", "N.", "NOME", "OPERAZ.", "TOTALE", "N.RESI", "TOT.RESI", "N.STORNI",
                           "TOT.STORNI", "N.SCONTI", "TOT.SCONTI"}));
    // In the order stored; net = sales - discounts - voids - returns.
    EXPECT_EQ(righe(w->LISTA()).at(0), QStringList({"01/02/2026", "2", "GIOVANNI BATTIS", "4", "26,00", "1", "2,00",
                                                    "1", "1,50", "1", "0,50"}));
    // Worked from the stored rows: 30,00 - 0,50 - 1,50 - 2,00 = 26,00; then 5,00 - 6,00 = -1,00;
    // then 3,00 with nothing to take away.
    EXPECT_EQ(colonna(w->LISTA(), 4), QStringList({"26,00", "-1,00", "3,00"}));
    EXPECT_EQ(w->LBL_TOTG()->text(), "28,00");
    // 4 + 2 + 1 operations. Small whole numbers are exact in a float, so plain equality holds.
    EXPECT_EQ(w->somme().operazioni, 7.0f);

    // The PLU code box is read but does not filter.
    ricalcola(*w, "5", "2", "");
    // Operator 2 has a row on each of two days and they stay separate rows; a code filter of 5
    // would have left the list empty.
    EXPECT_EQ(colonna(w->LISTA(), 1), QStringList({"2", "2"}));
    EXPECT_EQ(w->TXT(0)->text(), "5");
    ricalcola(*w, "", "", "02/02/2026");
    EXPECT_EQ(colonna(w->LISTA(), 2), QStringList({"GIOVANNI BATTIS"}));
}

TEST_F(TotaliMemorizzati, EmptyingAsksTwiceAndEmptiesOnlyTheViewsTable)
{
    // The cases share one database, so the one that really empties the table has to come last. The
    // answer 0 stands for a box closed without a choice and stops the emptying just as No does.
    struct Caso {
        QList<int> risposte;
        bool svuota;
        int domande;
    } casi[] = {
        {{qz::vbNo}, false, 1},
        {{qz::vbYes, qz::vbNo}, false, 2},
        {{0}, false, 1},                 // box closed
        {{qz::vbYes, qz::vbYes}, true, 2},
    };
    for (const Caso& c : casi) {
        auto w = apri(qz::VISTA_PLU);
        // The filters narrow the list to row A before the emptying. The confirmed case still
        // expects zero rows left in VENDPLU, so the deletion covers the whole table and not just
        // what is listed.
        ricalcola(*w, "1", "1", "01/02/2026");
        // Answers are queued before the click because both questions are put and answered inside
        // it.
        db.domande.asked.clear();
        for (int r : c.risposte)
            db.domande.answer(r);
        const int prima = w->caricamenti();
        w->BT(2)->click();
        EXPECT_EQ(db.domande.asked.size(), c.domande);
        // value(0) yields an empty string if nothing was asked, so a missing question fails the
        // comparison instead of stopping the program.
        EXPECT_EQ(db.domande.asked.value(0), "ATTENZIONE:\r\nLe vendite saranno azzerate!\r\nProcedo?");
        if (c.domande > 1) {
            EXPECT_EQ(db.domande.asked.value(1), "ATTENZIONE:\r\nSeconda conferma operazione irreversibile!\r\nProcedo?");
        }
        // Counted right after the click and before the wait for the refill: the rows are already
        // gone when the click returns, and only the list follows later.
        const qint64 plu = qz::Archivio.DB->scalar("SELECT COUNT(*) FROM VENDPLU").toLongLong();
        EXPECT_EQ(qz::Archivio.DB->scalar("SELECT COUNT(*) FROM VENDOP").toLongLong(), 3);
        if (c.svuota) {
            // The refill after the emptying is awaited, as the list and total read below would
            // otherwise be the old ones.
            ASSERT_TRUE(qztest::attendiFinche([&] { return w->caricamenti() > prima; }));
            EXPECT_EQ(plu, 0);
            EXPECT_EQ(w->LISTA()->topLevelItemCount(), 0);
            EXPECT_EQ(w->LBL_TOTG()->text(), "0,00");
            EXPECT_EQ(w->TXT(0)->text(), "0");
            EXPECT_EQ(w->TXT(1)->text(), "0");
            EXPECT_EQ(w->TXT(2)->text(), "");
            // The date is reset in the shared filter too, not just in the box, so the next query
            // starts without it.
            EXPECT_TRUE(qz::FiltroTotali.Data.isEmpty());
        } else {
            EXPECT_EQ(plu, 4);
            // After a refusal the filtered list, the boxes and the shared filter remain as they
            // were.
            EXPECT_EQ(w->LISTA()->topLevelItemCount(), 1);
            EXPECT_EQ(w->TXT(2)->text(), "01/02/2026");
            EXPECT_EQ(qz::FiltroTotali.Data, "01/02/2026");
        }
    }
}

TEST_F(TotaliMemorizzati, PluPrintLinesFootersAndTitle)
{
    auto w = apri(qz::VISTA_PLU);
    w->BT(1)->click();
    const QStringList r = stampe();
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r.at(2), "1      MELE GOLDEN DEL TREN 2,500 Kg.      3         8,50 E      1        1,00 E      1      0,50 E");
    EXPECT_EQ(r.at(0), "7      PANE                 0,750 Kg.      1        -1,25 E      1        3,00 E      1      0,25 E");
    // Lines are padded to the full report width, so their columns line up.
    for (const QString& s : r)
        EXPECT_EQ(s.size(), qz::REPORT_LARGHEZZA);
    // The footers add up the listed rows: 0,750 + 2,500 + 2,500 + 10,000 for the weight, 1,00 +
    // 3,00 for the voids and 0,50 + 0,25 for the discounts.
    EXPECT_EQ(qz::PiedeStampa.Rigo[0], "TOTALE    KG.     15,750");
    EXPECT_EQ(qz::PiedeStampa.Rigo[1], "TOTALE   EURO      34,75");
    EXPECT_EQ(qz::PiedeStampa.Rigo[2], "TOTALE STORNI       4,00");
    EXPECT_EQ(qz::PiedeStampa.Rigo[3], "TOTALE SCONTI       0,75");
    ASSERT_EQ(aperti, QStringList{qz::reportPath()});

    // The title names the filtered counter, or [TUTTI] for none or an unknown one.
    struct Caso {
        const char* numero;
        const char* titolo;
    } casi[] = {{"0", "TOTALI BANCO [TUTTI]"}, {"1", "TOTALI BANCO [SALUMERIA]"}, {"3", "TOTALI BANCO [TUTTI]"}};
    // Counter 3 has one sale, so it does print, but no description was stored for it and the title
    // falls back to [TUTTI].
    for (const Caso& c : casi) {
        ricalcola(*w, "0", c.numero, "");
        // The previous PDF is removed first, so a title from an earlier case cannot satisfy the
        // check.
        QFile::remove(qz::reportPath());
        w->BT(1)->click();
        // An empty list makes no PDF to read. With the sample sales the three cases list 4, 3 and
        // 1 rows, so none is skipped.
        if (w->LISTA()->topLevelItemCount() == 0)
            continue;
        QProcess testo;
        // Needs the pdftotext program on the machine. The "-" sends the text to standard output;
        // if the program cannot start, the wait returns false and the test fails there.
        testo.start("pdftotext", {"-layout", qz::reportPath(), "-"});
        ASSERT_TRUE(testo.waitForFinished(60000));
        const QString pdf = QString::fromLatin1(testo.readAllStandardOutput());
        EXPECT_TRUE(pdf.contains(c.titolo)) << pdf.left(300).toStdString();
    }
}

// Quantities wider than their field are printed whole, in the PDF too.
TEST_F(TotaliMemorizzati, AWideQuantityIsPrintedWhole)
{
    inserisciPlu("VENDPLU", {21, "PROSCIUTTO", "03/02/2026", 1, 1234.5, 4, 90.0, 0, 0, 0, 0});
    // A float of this size has no room for decimals, as its steps are 1 wide between 8388608 and
    // 16777216. The row therefore prints 12345678,000 although 12345678.123 was stored.
    inserisciPlu("VENDPLU", {22, "FARINA", "03/02/2026", 1, 12345678.123, 6, 55.0, 0, 0, 0, 0});
    auto w = apri(qz::VISTA_PLU);
    // The date is one the sample sales do not use, so just the two wide rows are printed.
    ricalcola(*w, "0", "0", "03/02/2026");
    QFile::remove(qz::reportPath());
    w->BT(1)->click();
    const QStringList r = stampe();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r.at(0).toStdString(), "21     PROSCIUTTO          1234,500 Kg.    4        90,00 E      0        0,00 E      0      0,00 E");
    EXPECT_EQ(r.at(1).toStdString(), "22     FARINA              12345678,000 Kg. 6       55,00 E      0        0,00 E      0      0,00 E");
    QProcess testo;
    testo.start("pdftotext", {"-layout", qz::reportPath(), "-"});
    ASSERT_TRUE(testo.waitForFinished(60000));
    // The PDF's spacing is the text tool's own: compare the words.
    const QString pdf = QString::fromLatin1(testo.readAllStandardOutput()).simplified();
    EXPECT_TRUE(pdf.contains("PROSCIUTTO 1234,500 Kg. 4 90,00 E")) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains("FARINA 12345678,000 Kg. 6 55,00 E")) << pdf.toStdString();
    // The footer is the sum of the two rows as printed.
    EXPECT_TRUE(pdf.contains("TOTALE KG. 12346912,500")) << pdf.toStdString();
}

TEST_F(TotaliMemorizzati, OperatorPrintAndAnEmptyListPrintsNothing)
{
    auto w = apri(qz::VISTA_OPERATORI);
    w->BT(1)->click();
    const QStringList r = stampe();
    ASSERT_EQ(r.size(), 3);
    // The columns after the name are operations, net, then number and amount of returns, voids and
    // discounts. Anna's net is below zero because her discounts of 6,00 exceed her sales of 5,00.
    EXPECT_EQ(r.at(1), "1   ANNA                 2       -1,00      0        0,00      0        0,00      1        6,00");
    EXPECT_EQ(r.at(1).size(), 95);
    // This footer counts operations, 4 + 2 + 1, and so has no decimals.
    EXPECT_EQ(qz::PiedeStampa.Rigo[0], "TOTALE SCONTR.          7");
    EXPECT_EQ(qz::PiedeStampa.Rigo[1], "TOTALE    EURO      28,00");

    aperti.clear();
    // No operator 5 is stored, so the list is empty when the print button is pressed.
    ricalcola(*w, "0", "5", "");
    w->BT(1)->click();
    // The three lines of the first print are gone as well: an empty print clears STAMPE even
    // though no report is made or opened.
    EXPECT_TRUE(stampe().isEmpty());
    EXPECT_TRUE(aperti.isEmpty());
    // The footers are recalculated too, so they do not keep the 28,00 of the earlier print.
    EXPECT_EQ(qz::PiedeStampa.Rigo[1], "TOTALE    EURO       0,00");
}

TEST_F(TotaliMemorizzati, PluExportWritesTheListWithoutTheDay)
{
    auto w = apri(qz::VISTA_PLU);
    const QString file = db.cartella.file("vendite plu.csv");
    // The file name and the Yes are queued beforehand, since the dialog and the question both run
    // inside the click.
    db.domande.answerFile(file);
    db.domande.answer(qz::vbYes);
    w->BT(4)->click();
    ASSERT_EQ(db.domande.fileRequests.size(), 1);
    const qz::FileRequest& rq = db.domande.fileRequests.first();
    EXPECT_TRUE(rq.save);
    EXPECT_EQ(rq.fileName, "VENDUTO_PLU.CSV");
    EXPECT_EQ(rq.filter, "Csv (*.csv)|*.csv");
    EXPECT_EQ(rq.filterIndex, 1);
    EXPECT_TRUE(rq.overwritePrompt);
    EXPECT_TRUE(rq.defaultExt.isEmpty());
    // Both paths are normalized, so a trailing slash or another spelling of the same folder does
    // not matter.
    EXPECT_EQ(QDir::cleanPath(rq.initDir), QDir::cleanPath(db.cartella.path()));
    EXPECT_EQ(db.domande.asked, QStringList{"APRO IL FILE ESPORTATO?"});
    EXPECT_EQ(aperti, QStringList{file});
    // Rows come in list order. Code and name are padded to their column widths while figures are
    // written bare, and a line ends with a semicolon before its CR LF. With no date column, the
    // two rows of PLU 1 can be told apart only by their figures.
    const QByteArray atteso =
        "COD.   ;NOME                ;Q.ta'        ;N.Oper.   ;Totale         ;N.St.   ;Storni       ;N.Sc.   ;Sconti        ;\r\n"
        "7      ;PANE                ;0,750;1;-1,25;1;3,00;1;0,25;\r\n"
        "1      ;MELE GOLDEN DEL TREN;2,500;2;20,00;0;0,00;0;0,00;\r\n"
        "1      ;MELE GOLDEN DEL TREN;2,500;3;8,50;1;1,00;1;0,50;\r\n"
        "12     ;LATTE               ;10,000;5;7,50;0;0,00;0;0,00;\r\n";
    EXPECT_EQ(db.cartella.read("vendite plu.csv"), atteso);
}

TEST_F(TotaliMemorizzati, OperatorExportCancelledOrAnsweredNo)
{
    auto w = apri(qz::VISTA_OPERATORI);
    // Cancelled: no file, no question.
    w->BT(4)->click();
    // No file answer was queued, which counts as cancelling the dialog; the request itself is
    // still recorded.
    EXPECT_TRUE(db.domande.asked.isEmpty());
    ASSERT_EQ(db.domande.fileRequests.size(), 1);
    EXPECT_EQ(db.domande.fileRequests.first().fileName, "VENDUTO_OP.CSV");
    EXPECT_EQ(db.domande.fileRequests.first().title, "ESPORTA TOTALI OPERATORI");

    // No to the question: the file stays, nothing is opened.
    const QString file = db.cartella.file("OP.CSV");
    QFile vecchio(file);
    ASSERT_TRUE(vecchio.open(QIODevice::WriteOnly));
    // The old file is longer than the export, which takes a little over 300 bytes at most, so
    // leftover x's at the end would show that it had not been truncated.
    vecchio.write(QByteArray(500, 'x'));
    vecchio.close();
    db.domande.answerFile(file);
    db.domande.answer(qz::vbNo);
    w->BT(4)->click();
    EXPECT_TRUE(aperti.isEmpty());
    // Splitting at the line feed leaves the carriage return on each full line, hence the extra
    // character in the sizes and the \r in the row below.
    const QList<QByteArray> linee = db.cartella.read("OP.CSV").split('\n');
    ASSERT_EQ(linee.size(), 5);   // labels, three rows, nothing after the last CR LF
    EXPECT_EQ(linee.at(0).size(), 122 + 1);
    EXPECT_EQ(linee.at(1), "01/02/2026;2;GIOVANNI BATTIS;4;26,00;1;2,00;1;1,50;1;0,50;\r");
    EXPECT_TRUE(linee.at(4).isEmpty());
}

TEST_F(TotaliMemorizzati, MainWindowMenusOpenOneWindowInItsView)
{
    // The window must be registered before the main window is built for this test: the menu entry
    // is then enabled and can create it.
    qz::REGISTRA_TOTALI();
    {
        qz::MENUPRINCIPALE main;
        main.show();
        QAction* banco = main.findChild<QAction*>("MnTOT2");
        QAction* operatori = main.findChild<QAction*>("MnTOT3");
        ASSERT_TRUE(banco && operatori);
        EXPECT_TRUE(banco->isEnabled());
        banco->trigger();
        auto* w = qobject_cast<F_TOTALI*>(main.finestra(qz::Finestra::F_TOTALI));
        ASSERT_TRUE(w);
        ASSERT_TRUE(qztest::attendiFinche([&] { return w->caricamenti() >= 1; }));
        EXPECT_EQ(w->LISTA()->topLevelItemCount(), 4);
        // The other view brings the open window forward; it keeps its own table.
        operatori->trigger();
        EXPECT_EQ(main.finestra(qz::Finestra::F_TOTALI), w);
        EXPECT_EQ(main.area()->subWindowList().size(), 1);
        // The operator menu was used last, yet the open window is still the PLU one.
        EXPECT_EQ(w->vista(), qz::VISTA_PLU);
        db.domande.answer(qz::vbYes);
        db.domande.answer(qz::vbYes);
        w->BT(2)->click();
        // Emptying follows the view of the window itself: the PLU sales go and the three operator
        // rows stay, although the operator menu was the last one chosen.
        EXPECT_EQ(qz::Archivio.DB->scalar("SELECT COUNT(*) FROM VENDOP").toLongLong(), 3);
        EXPECT_EQ(qz::Archivio.DB->scalar("SELECT COUNT(*) FROM VENDPLU").toLongLong(), 0);
        // "Esci" closes it; the next opening is a new window in the view asked.
        w->BT(3)->click();
        // A deferred deletion waits for the event loop, which is not running here. Posting it by
        // hand destroys the closed window, so the main window no longer finds it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(main.finestra(qz::Finestra::F_TOTALI), nullptr);
        operatori->trigger();
        auto* w2 = qobject_cast<F_TOTALI*>(main.finestra(qz::Finestra::F_TOTALI));
        ASSERT_TRUE(w2);
        EXPECT_EQ(w2->windowTitle(), "TOTALI OPERATORI");
        ASSERT_TRUE(qztest::attendiFinche([&] { return w2->caricamenti() >= 1; }));
        EXPECT_EQ(w2->LISTA()->topLevelItemCount(), 3);
    }
    // The registrations do not end with the main window, so they are taken back after it is
    // destroyed, leaving later tests without them.
    qz::registraFinestra(qz::Finestra::F_TOTALI, nullptr);
    qz::registraFinestra(qz::Finestra::F_PARZIALI, nullptr);
}

TEST_F(TotaliMemorizzati, TheWindowGoingAwayDuringAFillOrAnExportEndsThemCleanly)
{
    {
        // One transaction around the 300 inserts avoids a commit for each row. With the four
        // sample rows the list is long enough to be caught half filled.
        qz::db::Transaction t(*qz::Archivio.DB);
        for (int i = 0; i < 300; ++i)
            inserisciPlu("VENDPLU", {100 + i, "RIGA", "03/02/2026", 1, 1.0 * i, 1, 1.0, 0, 0, 0, 0});
        t.commit();
    }
    // Deleted while the first fill yields.
    {
        qz::FiltroTotali.Tipo = qz::VISTA_PLU;
        // The timer deletes this window, so a plain new with a QPointer is used: the pointer turns
        // null on deletion, where an owning pointer would delete a second time.
        QPointer<F_TOTALI> w = new F_TOTALI;
        w->show();
        QTimer via;
        QObject::connect(&via, &QTimer::timeout, [&] {
            // Ten rows of 304 show that the fill is under way but far from its end. Testing w
            // first matters because the timer keeps firing after the deletion.
            if (w && w->LISTA()->topLevelItemCount() >= 10)
                delete w.data();
        });
        // An interval of zero fires whenever events are processed, which includes the moments when
        // the fill yields.
        via.start(0);
        ASSERT_TRUE(qztest::attendiFinche([&] { return w.isNull(); }));
    }
    // Deleted while the export writes: nothing is asked and nothing opened.
    {
        auto w = apri(qz::VISTA_PLU);
        // Ownership is released for the same reason: the timer does the deleting.
        QPointer<F_TOTALI> p = w.release();
        int giri = 0;
        QTimer via;
        QObject::connect(&via, &QTimer::timeout, [&] {
            // Only firings while the window is busy are counted, so the tenth one falls inside the
            // export and not before it.
            if (p && p->occupato() && ++giri == 10)
                delete p.data();
        });
        via.start(0);
        db.domande.answerFile(db.cartella.file("X.CSV"));
        // A Yes is waiting in case the question came after all; it would then be recorded and the
        // file opened, and the checks below would fail.
        db.domande.answer(qz::vbYes);
        // The window is destroyed inside this call, so afterwards p may only be tested for null.
        p->BT(4)->click();
        EXPECT_TRUE(p.isNull());
        EXPECT_TRUE(db.domande.asked.isEmpty());
        EXPECT_TRUE(aperti.isEmpty());
    }
}

TEST_F(TotaliMemorizzati, WritersGivenNoNameWriteTotaliFilesInTheProgramFolder)
{
    // The partial totals live in their own table, and this single row is what the partial PLU
    // writer is expected to find.
    inserisciPlu("VENDPLUTEMP", {5, "UVA", {}, 0, 1.0, 1, 2.0, 0, 0, 0, 0});
    auto plu = apri(qz::VISTA_PLU);
    // Opening this window changes the shared view, but the first window goes on exporting its own
    // PLU rows.
    auto op = apri(qz::VISTA_OPERATORI);
    qz::F_PARZIALI parziali;
    parziali.show();
    // The partial window is ready after two loads, not one.
    ASSERT_TRUE(qztest::attendiFinche([&] { return parziali.caricamenti() >= 2; }));
    // Each writer is called directly, without the file dialog, so the empty name reaches it. The
    // row counts are 4 and 3 stored sales, 1 partial PLU, and 0 partial operators, where the label
    // line alone is written.
    struct Caso {
        std::function<void()> scrivi;
        const char* file;
        QByteArray etichette;
        int righe;
    } casi[] = {
        {[&] { plu->ESPORTA_CSV_PLU({}); }, "TotaliPLU.csv", qz::rigaEtichetteCsv(qz::colonneCsvPlu()), 4},
        {[&] { op->ESPORTA_CSV_OPERATORI({}); }, "TotaliOP.csv", qz::rigaEtichetteCsv(qz::colonneCsvOperatori()), 3},
        {[&] { parziali.ESPORTA_PARZIALI_PLU({}); }, "TotaliPLU.csv", qz::rigaEtichetteCsv(qz::colonneCsvPlu()), 1},
        {[&] { parziali.ESPORTA_PARZIALI_OPERATORI({}); }, "TotaliOP.csv",
         qz::rigaEtichetteCsv(qz::colonneCsvParzialiOperatori()), 0},
    };
    for (const Caso& c : casi) {
        // The stored and partial writers share file names, so the file is removed first to be sure
        // the current writer made it.
        QFile::remove(db.cartella.file(c.file));
        db.domande.asked.clear();
        db.domande.answer(qz::vbYes);
        aperti.clear();
        c.scrivi();
        const QByteArray testo = db.cartella.read(c.file);
        EXPECT_TRUE(testo.startsWith(c.etichette)) << c.file;
        // One CR LF for the labels and one for each row.
        EXPECT_EQ(testo.count("\r\n"), 1 + c.righe) << c.file;
        EXPECT_EQ(db.domande.asked, QStringList{"APRO IL FILE ESPORTATO?"});
        ASSERT_EQ(aperti.size(), 1);
        EXPECT_EQ(QDir::cleanPath(aperti.first()), QDir::cleanPath(db.cartella.file(c.file)));
    }
}

// Each command made to fail: the user reads what failed and why, the log
// keeps the same line, no question of success and nothing else changes.
TEST_F(TotaliMemorizzati, FailedCommandsAreShownAndLogged)
{
    // A folder bearing the name of a CSV file makes the export fail at the place where it would
    // write.
    QDir(db.cartella.path()).mkdir("CARTELLA.CSV");
    const QString cartella = db.cartella.file("CARTELLA.CSV");
    struct Caso {
        const char* nome;
        std::function<void(F_TOTALI&)> fai;
        QString atteso;
    } casi[] = {
        {"export to a full disk",
         [&](F_TOTALI& w) {
             // On Linux this device refuses writes as if the disk were full, which gives the error
             // without filling a real disk.
             db.domande.answerFile("/dev/full");
             w.BT(4)->click();
         },
         "ESPORTAZIONE NON RIUSCITA\nImpossibile scrivere il file /dev/full: Spazio su disco insufficiente"},
        {"export onto a folder",
         [&](F_TOTALI& w) {
             db.domande.answerFile(cartella);
             w.BT(4)->click();
         },
         "ESPORTAZIONE NON RIUSCITA\nImpossibile scrivere il file " + cartella +
             ": Al posto del file c'e' una cartella"},
        {"print without its table",
         [&](F_TOTALI& w) {
             // The table is renamed away only for the click and put back at once, as the following
             // case runs on the same database.
             qz::Archivio.DB->execute("ALTER TABLE STAMPE RENAME TO STAMPE_VIA");
             w.BT(1)->click();
             qz::Archivio.DB->execute("ALTER TABLE STAMPE_VIA RENAME TO STAMPE");
         },
         "STAMPA NON RIUSCITA\nImpossibile trovare la tabella 'STAMPE'."},
        {"sales that cannot be deleted",
         [&](F_TOTALI& w) {
             // The trigger aborts the deletion with its own text, and that text must reach the
             // user as the reason. It is dropped after the click so that it affects nothing else.
             qz::Archivio.DB->execute("CREATE TRIGGER FERMO BEFORE DELETE ON VENDPLU "
                                      "BEGIN SELECT RAISE(ABORT, 'bloccato'); END");
             db.domande.answer(qz::vbYes);
             db.domande.answer(qz::vbYes);
             w.BT(2)->click();
             qz::Archivio.DB->execute("DROP TRIGGER FERMO");
         },
         "TOTALI NON AZZERATI\nErrore del database: bloccato"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        auto w = apri(qz::VISTA_PLU);
        db.domande.asked.clear();
        aperti.clear();
        // The log is removed so that the line found afterwards belongs to this case.
        QFile::remove(db.cartella.file("LOG_TX.TXT"));
        c.fai(*w);
        // Must be fatal, because last() below needs a list that is not empty.
        ASSERT_FALSE(db.domande.asked.isEmpty());
        // The failed emptying first records its two confirmations, so the error message is looked
        // for at the end of the list.
        EXPECT_EQ(db.domande.asked.last().toStdString(), c.atteso.toStdString());
        EXPECT_FALSE(db.domande.asked.contains("APRO IL FILE ESPORTATO?"));
        EXPECT_TRUE(aperti.isEmpty());
        const QString log = QString::fromLatin1(db.cartella.read("LOG_TX.TXT"));
        // The log joins title and reason with a colon on one line, while the message box puts them
        // on two; only the part up to the colon is compared.
        EXPECT_TRUE(log.contains("ERRORE |" + c.atteso.section('\n', 0, 0) + ": ")) << log.toStdString();
        // The four sales survive, including in the case where their deletion was confirmed twice.
        EXPECT_EQ(tabella("SELECT COUNT(*) FROM VENDPLU"), QStringList{"4"});
        EXPECT_TRUE(QFileInfo(cartella).isDir());
    }
}
