// The partial totals window on a real database: its two pages and their
// orders, the re-sort by column, the print of the page shown, the exports
// and the opening from the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "ask.h"
#include "db.h"
#include "f_parziali.h"
#include "helper_archivio.h"
#include "helper_totali.h"
#include "menuprincipale.h"
#include "report.h"
#include "state.h"
#include "totali_api.h"
#include "totali_comune.h"

using namespace qztest;
using qz::F_PARZIALI;

namespace {

// Each test gets its own archive with four PLU rows and three operator rows, and the two openers
// are replaced by recorders, so a print or an export leaves its path in aperti and starts no
// viewer.
class Parziali : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and skips the test body, so the inserts below run only
        // on an archive that opened.
        ASSERT_TRUE(db.ok());
        qz::IMPOSTA_COLORI();
        // Net: 17 -> 9,00; 3 -> 4,00; 250 -> 30,00; 8 -> -0,50.
        inserisciPlu("VENDPLUTEMP", {17, "MELE GOLDEN DEL TRENTINO", {}, 0, 1.5, 4, 10.0, 1, 0.5, 1, 0.5});
        // PLU 3 has the same quantity as PLU 17, 1.5, so their order depends on the second sort
        // key: 17 comes first with 10.0 against 4.0.
        inserisciPlu("VENDPLUTEMP", {3, "ARANCE", {}, 0, 1.5, 2, 4.0, 0, 0, 0, 0});
        inserisciPlu("VENDPLUTEMP", {250, "BANANE", {}, 0, 12.25, 1, 30.0, 0, 0, 0, 0});
        // Voids larger than sales: 1.0 - 1.5 gives -0,50, a negative net that must lower the grand
        // total and not be dropped or clamped.
        inserisciPlu("VENDPLUTEMP", {8, "ZUCCHINE", {}, 0, 0.2, 9, 1.0, 1, 1.5, 0, 0});
        // The operators go in as 9, 2, 1, so a list showing 1, 2, 9 has been sorted and does not
        // just follow insertion.
        inserisciOp("VENDOPTEMP", {9, "SINGLE TICKET       ", {}, 0, 2, 6.0, 1, 1.0, 0, 0, 0, 0});
        inserisciOp("VENDOPTEMP", {2, "BEATRICE ANNA MARIA ", {}, 0, 5, 40.0, 0, 0, 1, 2.0, 1, 1.0});
        inserisciOp("VENDOPTEMP", {1, "ANNA                ", {}, 0, 3, 12.0, 0, 0, 0, 0, 0, 0});
        // Both recorders append to the same list and capture this, so they must not outlive the
        // fixture.
        qz::setApriReport([this](const QString& p) { aperti << p; });
        qz::setApriFileTotali([this](const QString& p) { aperti << p; });
        // The tests compare whole lists and counts of questions, so they start from empty ones.
        db.domande.asked.clear();
        db.domande.fileRequests.clear();
    }
    // The openers are set outside the fixture; left in place, they would write into a destroyed
    // aperti during a later test.
    void TearDown() override
    {
        qz::setApriReport({});
        qz::setApriFileTotali({});
    }
    // The lists fill after show(), while the event loop runs. Waiting for two finished loads keeps
    // a test from reading a list that is still empty; a timeout is reported, but the window is
    // still returned.
    std::unique_ptr<F_PARZIALI> apri()
    {
        auto w = std::make_unique<F_PARZIALI>();
        w->show();
        EXPECT_TRUE(qztest::attendiFinche([&] { return w->caricamenti() >= 2; }));
        return w;
    }
    // Emits the header's signal directly, so no mouse position or visible page is needed, and the
    // operator list can be sorted while the PLU page is in front.
    static void clicca(F_PARZIALI& w, int lista, int colonna)
    {
        // The load runs inside the click.
        w.LISTA(lista)->header()->sectionClicked(colonna);
    }

    ArchivioProva db;
    QStringList aperti;
};

} // namespace

TEST_F(Parziali, OpeningShowsBothPagesInTheirOrders)
{
    auto w = apri();
    EXPECT_EQ(w->windowTitle(), "TOTALI PARZIALI");
    EXPECT_EQ(w->SSTab1()->tabText(0), "CLASSIFICA PLU");
    EXPECT_EQ(w->SSTab1()->tabText(1), "TOTALI OPERATORI");
    EXPECT_EQ(w->SSTab1()->currentIndex(), 0);
    EXPECT_EQ(w->BT(0)->text(), "Stampa");
    EXPECT_EQ(w->BT(1)->text(), "Chiudi");
    EXPECT_EQ(w->BT(2)->text(), "Aggiorna");
    EXPECT_EQ(w->BT(2)->geometry(), QRect(210, 570, 180, 40));
    EXPECT_EQ(intestazioni(w->LISTA(0)), QStringList({"N. PLU", "NOME", "QUANTITA'", "OPERAZ.", "TOTALE", "N.STORNI",
                                                      "TOT.STORNI", "N.SCONTI", "TOT.SCONTI"}));
    EXPECT_EQ(intestazioni(w->LISTA(1)), QStringList({"N.", "NOME", "OPERAZ.", "TOTALE", "N.RESI", "TOT.RESI",
                                                      "N.STORNI", "TOT.STORNI", "N.SCONTI", "TOT.SCONTI"}));
    // Quantity, smallest first, then the largest amount.
    EXPECT_EQ(colonna(w->LISTA(0), 0), QStringList({"0008", "0017", "0003", "0250"}));
    EXPECT_EQ(righe(w->LISTA(0)).at(1), QStringList({"0017", "MELE GOLDEN DEL TREN", "1,500", "4", "9,00", "1",
                                                     "0,50", "1", "0,50"}));
    // Amounts are net of voids and discounts: PLU 17 shows 10.0 - 0.5 - 0.5 = 9,00. The label sums
    // the nets: -0,50 + 9,00 + 4,00 + 30,00 = 42,50.
    EXPECT_EQ(colonna(w->LISTA(0), 4), QStringList({"-0,50", "9,00", "4,00", "30,00"}));
    EXPECT_EQ(w->LBL_TOTG(0)->text(), "42,50");
    EXPECT_EQ(colonna(w->LISTA(1), 0), QStringList({"1", "2", "9"}));
    // For operators returns are subtracted too. Operator 2 nets 40 - 2 - 1 = 37,00 and operator 9
    // nets 6 - 1 = 5,00; with 12,00 of operator 1 the page total is 54,00. The name is cut to 15
    // characters.
    EXPECT_EQ(righe(w->LISTA(1)).at(1), QStringList({"2", "BEATRICE ANNA M", "5", "37,00", "0", "0,00", "1", "2,00",
                                                     "1", "1,00"}));
    EXPECT_EQ(w->LBL_TOTG(1)->text(), "54,00");
    EXPECT_TRUE(w->LISTA(0)->isVisibleTo(w.get()));
}

TEST_F(Parziali, ColumnClicksReSortWithoutChangingTheSums)
{
    // The cases run in sequence on one window, so their order matters: a column that does nothing
    // is expected to show the order left by the click before it. Codes and names sort upwards,
    // quantities, operations and amounts downwards.
    struct Caso {
        int lista, colonna;
        QStringList prima;   // first column after the click
    } casi[] = {
        {0, 0, {"0003", "0008", "0017", "0250"}},
        {0, 1, {"0003", "0250", "0017", "0008"}},
        {0, 2, {"0250", "0017", "0003", "0008"}},
        {0, 3, {"0008", "0017", "0003", "0250"}},
        {0, 3, {"0008", "0017", "0003", "0250"}},   // the same order again, no toggling
        {0, 4, {"0250", "0017", "0003", "0008"}},   // by the gross amount
        {0, 5, {"0250", "0017", "0003", "0008"}},   // "N.STORNI" and after: nothing
        {0, 8, {"0250", "0017", "0003", "0008"}},
        {1, 1, {"1", "2", "9"}},
        {1, 2, {"2", "1", "9"}},
        {1, 3, {"2", "1", "9"}},
        {1, 0, {"1", "2", "9"}},
        {1, 4, {"1", "2", "9"}},                    // "N.RESI" and after: nothing
    };
    auto w = apri();
    for (const Caso& c : casi) {
        clicca(*w, c.lista, c.colonna);
        EXPECT_EQ(colonna(w->LISTA(c.lista), 0), c.prima) << c.lista << ":" << c.colonna;
        // Both totals are checked after each click, since a reload that added to the old sums
        // instead of restarting them would show here.
        EXPECT_EQ(w->LBL_TOTG(0)->text(), "42,50");
        EXPECT_EQ(w->LBL_TOTG(1)->text(), "54,00");
    }
    // 1.5 + 1.5 + 12.25 + 0.2 = 15.45, compared with a float tolerance because the sum is not
    // exact in binary.
    EXPECT_FLOAT_EQ(w->somme(0).quantita, 15.45f);
}

TEST_F(Parziali, PrintFollowsThePageShown)
{
    auto w = apri();
    w->BT(0)->click();
    QStringList r = tabella("SELECT Rigo FROM STAMPE ORDER BY Id");
    // One row per PLU, in the order of the list on screen, so index 1 is PLU 17 as in the opening
    // order.
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r.at(1), QStringLiteral("0017 MELE GOLDEN DEL TREN 1,500 Kg.      4         9,00 E      1        0,50 E"
                                      "      1        0,50 E"));
    EXPECT_EQ(r.at(1).size(), 99);
    EXPECT_EQ(qz::PiedeStampa.Rigo[0], "TOTALE    KG.     15,450");
    EXPECT_EQ(qz::PiedeStampa.Rigo[1], "TOTALE   EURO      42,50");
    // The footer adds up columns the window has no label for: voids 0.5 + 1.5 = 2,00 and discounts
    // 0,50.
    EXPECT_EQ(qz::PiedeStampa.Rigo[2], "TOTALE STORNI       2,00");
    EXPECT_EQ(qz::PiedeStampa.Rigo[3], "TOTALE SCONTI       0,50");
    EXPECT_EQ(aperti, QStringList{qz::reportPath()});

    // The operator page prints the operator report while the PLU list holds rows.
    w->SSTab1()->setCurrentIndex(1);
    w->BT(0)->click();
    r = tabella("SELECT Rigo FROM STAMPE ORDER BY Id");
    // Three rows and not seven: a print replaces the rows of the previous one in STAMPE.
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r.at(1), QStringLiteral("2 BEATRICE ANNA M      5       37,00      0        0,00      1        2,00"
                                      "      1        1,00"));
    // Despite the caption, the figure is the sum of the operators' operations: 3 + 5 + 2 = 10.
    EXPECT_EQ(qz::PiedeStampa.Rigo[0], "TOTALE SCONTR.         10");
    EXPECT_EQ(qz::PiedeStampa.Rigo[1], "TOTALE    EURO      54,00");
}

TEST_F(Parziali, ExportsOfBothPages)
{
    auto w = apri();
    const QString plu = db.cartella.file("P.CSV");
    // The replies are queued before the click because the dialog and the question are both
    // answered inside it.
    db.domande.answerFile(plu);
    db.domande.answer(qz::vbNo);
    w->CmdESP(0)->click();
    ASSERT_EQ(db.domande.fileRequests.size(), 1);
    EXPECT_EQ(db.domande.fileRequests.at(0).fileName, "PARZIALI_PLU.CSV");
    EXPECT_EQ(db.domande.fileRequests.at(0).filter, "Csv (*.csv)|*.csv");
    EXPECT_EQ(db.domande.asked, QStringList{"APRO IL FILE ESPORTATO?"});
    EXPECT_TRUE(aperti.isEmpty());
    // The file follows the list's current order and its formatted, cut texts, with decimal commas;
    // this is why the separator is a semicolon.
    EXPECT_EQ(db.cartella.read("P.CSV"),
              "COD.   ;NOME                ;Q.ta'        ;N.Oper.   ;Totale         ;N.St.   ;Storni       ;N.Sc.   ;Sconti        ;\r\n"
              "0008   ;ZUCCHINE            ;0,200;9;-0,50;1;1,50;0;0,00;\r\n"
              "0017   ;MELE GOLDEN DEL TREN;1,500;4;9,00;1;0,50;1;0,50;\r\n"
              "0003   ;ARANCE              ;1,500;2;4,00;0;0,00;0;0,00;\r\n"
              "0250   ;BANANE              ;12,250;1;30,00;0;0,00;0;0,00;\r\n");

    const QString op = db.cartella.file("O.CSV");
    db.domande.answerFile(op);
    db.domande.answer(qz::vbYes);
    w->CmdESP(1)->click();
    EXPECT_EQ(db.domande.fileRequests.at(1).fileName, "PARZIALI_OP.CSV");
    EXPECT_EQ(db.domande.fileRequests.at(1).title, "ESPORTA TOTALI OPERATORI");
    // Only the second export was answered with yes, so only its path reaches the opener.
    EXPECT_EQ(aperti, QStringList{op});
    EXPECT_EQ(db.cartella.read("O.CSV"),
              "N. ;NOME           ;N.Oper. ;Totale         ;N.Re.   ;Resi       ;N.St.   ;Storni     ;N.Sc.   ;Sconti        ;\r\n"
              "1;ANNA           ;3;12,00;0;0,00;0;0,00;0;0,00;\r\n"
              "2;BEATRICE ANNA M;5;37,00;0;0,00;1;2,00;1;1,00;\r\n"
              "9;SINGLE TICKET  ;2;5,00;1;1,00;0;0,00;0;0,00;\r\n");

    // A cancelled dialog writes nothing and asks nothing.
    db.domande.asked.clear();
    w->CmdESP(0)->click();
    EXPECT_TRUE(db.domande.asked.isEmpty());
    // The third request shows that the dialog did open and that the export stopped there, before
    // the question.
    EXPECT_EQ(db.domande.fileRequests.size(), 3);
}

TEST_F(Parziali, EmptyTablesGiveEmptyListsAndAnEmptyPrint)
{
    qz::Archivio.DB->execute("DELETE FROM VENDPLUTEMP");
    qz::Archivio.DB->execute("DELETE FROM VENDOPTEMP");
    auto w = apri();
    EXPECT_EQ(w->LISTA(0)->topLevelItemCount(), 0);
    EXPECT_EQ(w->LBL_TOTG(0)->text(), "0,00");
    EXPECT_EQ(w->LBL_TOTG(1)->text(), "0,00");
    w->BT(0)->click();
    // With no rows the print stores nothing and opens no report, while the export below still
    // writes its heading line.
    EXPECT_EQ(qz::Archivio.DB->scalar("SELECT COUNT(*) FROM STAMPE").toLongLong(), 0);
    EXPECT_TRUE(aperti.isEmpty());
    db.domande.answerFile(db.cartella.file("V.CSV"));
    db.domande.answer(qz::vbNo);
    w->CmdESP(1)->click();
    EXPECT_EQ(db.cartella.read("V.CSV"), qz::rigaEtichetteCsv(qz::colonneCsvParzialiOperatori()));
}

TEST_F(Parziali, MainWindowOpensOneInstanceFromMenuAndToolbar)
{
    qz::REGISTRA_TOTALI();
    {
        // The inner block destroys the main window before the window registrations are removed
        // below.
        qz::MENUPRINCIPALE main;
        main.show();
        QAction* voce = main.findChild<QAction*>("MnTOT1");
        QAction* pulsante = main.findChild<QAction*>("MONITORVEN");
        ASSERT_TRUE(voce && pulsante);
        EXPECT_TRUE(voce->isEnabled());
        voce->trigger();
        auto* w = qobject_cast<F_PARZIALI*>(main.finestra(qz::Finestra::F_PARZIALI));
        ASSERT_TRUE(w);
        ASSERT_TRUE(qztest::attendiFinche([&] { return w->caricamenti() >= 2; }));
        pulsante->trigger();
        EXPECT_EQ(main.area()->subWindowList().size(), 1);
        EXPECT_EQ(main.finestra(qz::Finestra::F_PARZIALI), w);
        EXPECT_EQ(w->caricamenti(), 2);   // brought forward, not loaded again
        w->BT(1)->click();
        // Closing only schedules the deletion; delivering the deferred delete now lets the next
        // line see that the main window has forgotten the instance.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(main.finestra(qz::Finestra::F_PARZIALI), nullptr);
    }
    // Registrations are global, so they are cleared to keep later tests from finding these windows
    // available.
    qz::registraFinestra(qz::Finestra::F_TOTALI, nullptr);
    qz::registraFinestra(qz::Finestra::F_PARZIALI, nullptr);
}
